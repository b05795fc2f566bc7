// The browser program itself: a real web view on an X server (the tests'
// own, started by cribbage-xserver-run) against a page server on 127.0.0.1. Without the program built,
// or without a display, every test reports itself skipped.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EngFile.h"
#include "LocalWebServer.h"
#include "PlatBrowser.h"

// Last: Xlib's macros (Success, None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Served by /page alone, so a wait for this title ends only when that page has been reached.
const char* const k_title = "Success code=4/P7q-Xy_z9";
// A fragment is not sent in an HTTP request, so the page server does not see it; the test has to
// read it from the browser's own address.
const char* const k_fragment = "#access_token=EAAtok123&expires_in=5183999";

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string ProgramPath()
{
    return std::string(EngFileGetExecutableFolder()) + "/cribbage-web";
}

// Every process below pid, by their parent links in /proc.
std::set<int> Descendants(int pid)
{
    std::map<int, std::vector<int>> children;
    DIR* dir = opendir("/proc");
    if (!dir) return {};
    while (dirent* entry = readdir(dir))
    {
        // Names that are not numbers, such as "self" or "..", turn into 0 and are passed over.
        const int child = atoi(entry->d_name);
        if (child <= 0) continue;
        char path[64];
        snprintf(path, sizeof(path), "/proc/%d/stat", child);
        FILE* file = fopen(path, "r");
        // A process can end between the directory read and this open.
        if (!file) continue;
        char line[512] = {0};
        const bool got = fgets(line, sizeof(line), file) != nullptr;
        fclose(file);
        // The command name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are read after the last one: "42 (a) b) S 7" gives state S and parent 7. Zombies
        // are left out of the map.
        const char* close_paren = got ? strrchr(line, ')') : nullptr;
        int parent = 0;
        char state = 0;
        if (close_paren && sscanf(close_paren + 1, " %c %d", &state, &parent) == 2 && state != 'Z')
            children[parent].push_back(child);
    }
    closedir(dir);
    std::set<int> found;
    // Walks down from pid, which is not itself put in the result; a child is queued only the first
    // time it is found, so the walk ends.
    std::vector<int> todo = {pid};
    while (!todo.empty())
    {
        const int next = todo.back();
        todo.pop_back();
        for (int child : children[next])
            if (found.insert(child).second) todo.push_back(child);
    }
    return found;
}

// A zombie counts as ended, since it has exited and only waits for its parent to collect it.
bool IsLive(int pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", pid);
    FILE* file = fopen(path, "r");
    if (!file) return false;
    char line[512] = {0};
    const bool got = fgets(line, sizeof(line), file) != nullptr;
    fclose(file);
    const char* close_paren = got ? strrchr(line, ')') : nullptr;
    return close_paren && close_paren[1] == ' ' && close_paren[2] != 'Z';
}

// The web process starts slowly on a loaded machine (a megabyte page under a
// sanitizer build took over 20 s there); the waits end as soon as the event comes.
constexpr double k_wait_seconds = 60.0;

// The condition is tested before the clock, so it runs at least once, and a condition that has
// come true wins over a deadline that has passed. Callers that need news from the browser poll it
// inside the condition.
bool WaitUntil(const std::function<bool()>& done, double seconds)
{
    const double until = Seconds() + seconds;
    while (!done())
    {
        if (Seconds() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class BrowserProgramTest : public ::testing::Test
{
  protected:
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does, with
    // display null if it was not opened.
    void SetUp() override
    {
        if (access(ProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "the browser program is not built";
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "the X display cannot be opened";

        httplib::Server& s = web.server;
        // The way to the title has three steps: a 302 from /start to /script, a script's
        // location.replace to /page, then the page itself.
        s.Get("/start", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/script", 302); });
        s.Get("/script",
              [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("<html><body><script>location.replace('/page');</script></body></html>", "text/html");
              });
        s.Get("/page",
              [](const httplib::Request&, httplib::Response& res)
              {
                  res.set_content(std::string("<html><head><title>") + k_title +
                                      "</title></head><body><p>signed in</p></body></html>",
                                  "text/html");
              });
        s.Get("/meta",
              [](const httplib::Request&, httplib::Response& res)
              {
                  res.set_content(std::string("<html><head><meta http-equiv=\"refresh\" content=\"0;url=/landing") +
                                      k_fragment + "\"></head><body>wait</body></html>",
                                  "text/html");
              });
        s.Get("/landing", [](const httplib::Request&, httplib::Response& res)
              { res.set_content("<html><body>landed</body></html>", "text/html"); });
        // The handler reads big_text when a request comes, not when the route is set, so the text
        // may be filled further down as long as that happens before the server starts.
        s.Get("/big",
              [this](const httplib::Request&, httplib::Response& res)
              {
                  // The title is set at the end, once the whole body has been parsed.
                  res.set_content("<html><body><p>" + big_text +
                                      "</p><p>end</p><script>document.title = 'big';</script></body></html>",
                                  "text/html");
              });
        big_text.reserve(1 << 20);
        // 1048576 letters, running a to z over and over; the last one is 'v', as 1048576 % 26 is
        // 22.
        for (int i = 0; i < (1 << 20); i++)
            big_text += (char)('a' + i % 26);
        // Comes last, so that the routes and big_text are complete before a request can arrive.
        ASSERT_TRUE(web.Start());
    }
    void TearDown() override
    {
        browser.Stop(3.0);
        if (display) XCloseDisplay(display);
    }

    // The address is sent straight after the start, without waiting for the window to be ready.
    void StartAt(const std::string& path)
    {
        ASSERT_TRUE(browser.Start(ProgramPath().c_str()));
        ASSERT_TRUE(browser.Send("NAV " + web.Url(path)));
    }
    bool WaitForTitle(const std::string& title)
    {
        return WaitUntil(
            [&]
            {
                browser.Poll();
                return browser.Title() == title;
            },
            k_wait_seconds);
    }
    // A program that dies ends the wait early instead of using up the full minute. The result of
    // the wait is dropped, so the returned id is what a caller has to check against 0.
    Window WaitForWindow()
    {
        WaitUntil(
            [&]
            {
                browser.Poll();
                return browser.IsReady() || !browser.IsAlive();
            },
            k_wait_seconds);
        return (Window)browser.WindowId();
    }
    // IsViewable also requires every ancestor to be mapped. The window must still exist, because
    // Xlib's default error handler ends the process on a bad window.
    bool IsMapped(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return false;
        return attributes.map_state == IsViewable;
    }
    // The window's place on the screen and its size.
    bool Place(Window window, int* x, int* y, int* w, int* h)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return false;
        Window child;
        // The x and y in the attributes are relative to the parent, which can be a window
        // manager's frame; translating the window's own corner to the root gives the place on the
        // screen.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
        *w = attributes.width;
        *h = attributes.height;
        return true;
    }
    bool WaitForPlace(Window window, int x, int y, int w, int h)
    {
        return WaitUntil(
            [&]
            {
                browser.Poll();
                int px, py, pw, ph;
                // The order matters: Place fills the four numbers only when it succeeds, so they
                // are compared after it.
                return IsMapped(window) && Place(window, &px, &py, &pw, &ph) && px == x && py == y && pw == w &&
                       ph == h;
            },
            10.0);
    }

    LocalWebServer web;
    PlatBrowser browser;
    Display* display = nullptr;
    // Kept in the fixture because the /big handler serves it and the test looks for the same text
    // in the answer.
    std::string big_text;
};

TEST_F(BrowserProgramTest, HiddenBrowserFollowsRedirectsToTheSignedInPage)
{
    StartAt("/start");
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForTitle(k_title));
    EXPECT_EQ(browser.Uri(), web.Url("/page"));
    // No SHOW was sent: the window has an id but must stay unmapped while pages load in it.
    EXPECT_FALSE(IsMapped(window));
}

TEST_F(BrowserProgramTest, MetaRefreshKeepsTheTokenInTheAddress)
{
    StartAt("/meta");
    const std::string wanted = web.Url("/landing") + k_fragment;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            browser.Poll();
            return browser.Uri() == wanted;
        },
        k_wait_seconds))
        << browser.Uri();
}

TEST_F(BrowserProgramTest, OuterHtmlOfAMegabyteBodyArrivesWhole)
{
    StartAt("/big");
    // The script that sets this title stands after the long text, so the HTML is asked for only
    // once the text has been parsed.
    ASSERT_TRUE(WaitForTitle("big"));
    std::string html;
    ASSERT_TRUE(browser.RequestHtml(k_wait_seconds, &html));
    // Searching backwards from position 0 matches only at the very start, so the answer must open
    // with the body element.
    EXPECT_EQ(html.rfind("<body>", 0), 0u) << html.substr(0, 40);
    EXPECT_NE(html.find(big_text), std::string::npos) << html.size();
    EXPECT_NE(html.find("<p>end</p><script>"), std::string::npos);
}

// The numbers are x, y, width and height. MOVE changes all four, so a value left over from SHOW
// makes the second wait fail.
TEST_F(BrowserProgramTest, ShowMoveAndHideMapPlaceAndUnmapTheWindow)
{
    StartAt("/page");
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(browser.Send("SHOW 100 120 400 300"));
    EXPECT_TRUE(WaitForPlace(window, 100, 120, 400, 300));
    ASSERT_TRUE(browser.Send("MOVE 200 220 500 350"));
    EXPECT_TRUE(WaitForPlace(window, 200, 220, 500, 350));
    ASSERT_TRUE(browser.Send("HIDE"));
    EXPECT_TRUE(WaitUntil([&] { return !IsMapped(window); }, 10.0));
}

TEST_F(BrowserProgramTest, UserCloseTellsTheGameAndEndsTheWebProcess)
{
    StartAt("/page");
    const Window window = WaitForWindow();
    ASSERT_TRUE(WaitForTitle(k_title));
    ASSERT_TRUE(browser.Send("SHOW 50 50 400 300"));
    ASSERT_TRUE(WaitUntil([&] { return IsMapped(window); }, 10.0));
    // Collected while the program still runs; once processes end, their parent links can no longer
    // be followed.
    const std::set<int> helpers = Descendants(browser.Pid());
    EXPECT_FALSE(helpers.empty());

    // The window manager's close button, as a client message.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs: the protocol atom first, then a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request, and the waits below make no X call on this connection
    // that would send it.
    XFlush(display);

    EXPECT_TRUE(WaitUntil(
        [&]
        {
            browser.Poll();
            return browser.IsClosed();
        },
        10.0));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (int pid : helpers)
                if (IsLive(pid)) return false;
            return true;
        },
        10.0));
    // Closing the window ends the helper processes but not the program itself.
    EXPECT_TRUE(browser.IsRunning());
}

// Escape in the window closes it as its close button does, whatever the page
// (here one that does not load, as offline), and the game is told.
TEST_F(BrowserProgramTest, EscapeClosesTheWindowEvenOverAPageThatDidNotLoad)
{
    if (system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    LocalSilentPort refused(false);
    ASSERT_TRUE(browser.Start(ProgramPath().c_str()));
    ASSERT_TRUE(browser.Send("NAV http://127.0.0.1:" + std::to_string(refused.Port()) + "/wiki/Cribbage"));
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(browser.Send("SHOW 50 50 400 300"));
    // The window has to be viewable before it is given the focus, or the X server answers with an
    // error.
    ASSERT_TRUE(WaitUntil([&] { return IsMapped(window); }, k_wait_seconds));
    // The key goes to the window with the keyboard focus, as a player's key does.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // xdotool has its own connection to the X server, so the focus change must have been
    // processed, not just sent, before the key is pressed.
    XSync(display, False);
    ASSERT_EQ(system("xdotool key Escape"), 0);
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            browser.Poll();
            return browser.IsClosed();
        },
        k_wait_seconds));
    EXPECT_TRUE(WaitUntil([&] { return !IsMapped(window); }, k_wait_seconds));
}

TEST_F(BrowserProgramTest, ClosingTheSocketEndsTheProgramAndItsWebProcesses)
{
    StartAt("/page");
    WaitForWindow();
    ASSERT_TRUE(WaitForTitle(k_title));
    // Read before the disconnect, since the test waits for the process by its number afterwards.
    const int pid = browser.Pid();
    const std::set<int> helpers = Descendants(pid);
    EXPECT_FALSE(helpers.empty());
    browser.Disconnect();
    int status = 0;
    // waitpid gives 0 while the program runs and its pid once it has ended, which also collects
    // it. It must have exited by itself, not by a signal.
    EXPECT_TRUE(WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10.0));
    EXPECT_TRUE(WIFEXITED(status));
    // The helpers are not children of the test, so waitpid cannot be used for them and /proc is
    // asked instead.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (int helper : helpers)
                if (IsLive(helper)) return false;
            return true;
        },
        10.0));
}
} // namespace
