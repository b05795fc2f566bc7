// The in-game browser's game side, against a window-less stand-in program
// that speaks the browser program's protocol and records what it is told.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EngBrowser.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "EngMisc.h"

namespace
{
// Stands in for the game's window. The hook functions take no context argument, so its state is
// one global, which SetUp returns to a windowed game with no toggles and no raises.
struct FakeFrame
{
    bool window = true;
    bool windowed = true;
    int toggles = 0;
    int raises = 0;
};
FakeFrame g_frame;
bool FakeHasWindow()
{
    return g_frame.window;
}
bool FakeIsWindowed()
{
    return g_frame.windowed;
}
// Flipping windowed lets a test see both how often the game was toggled and how it was left: two
// toggles from full screen end in full screen.
bool FakeToggle()
{
    g_frame.toggles++;
    g_frame.windowed = !g_frame.windowed;
    return true;
}
void FakeRaise()
{
    g_frame.raises++;
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A read's text as a string (null as "<none>"), released when it was owned.
std::string Take(char* text, char owns)
{
    if (!text) return "<none>";
    // The copy has to be made before the release, and only a block marked as owned may be freed,
    // since an empty title comes back unowned.
    std::string value = text;
    if (owns) EngFree(text, 1, "test");
    return value;
}

std::string ReadUrl(EngBrowser& browser)
{
    char owns = 0;
    char* text = browser.GetURL(&owns);
    return Take(text, owns);
}

// The address once the program has pushed one (or whatever the read gives
// after a minute: the program may be slow to start on a busy machine).
std::string WaitForUrl(EngBrowser& browser)
{
    const double until = Seconds() + 60.0;
    std::string url;
    do
    {
        url = ReadUrl(browser);
        if (!url.empty()) return url;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Seconds() < until);
    return url;
}

// A child that ended but was not waited for still answers waitpid, so ECHILD shows that the
// browser class has collected it. Signal 0 sends nothing and only asks whether the process exists.
// errno is read right after each call, before the other can overwrite it.
bool IsReaped(int pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD && kill(pid, 0) == -1 && errno == ESRCH;
}

bool AnyRecordHolds(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class EngBrowserTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        g_frame = FakeFrame();
        // The current hooks are copied and only the four window ones replaced, so the others stay
        // as they were; TearDown puts the whole set back for later tests.
        saved_hooks = EngFrameGetHooks();
        EngFrameHooks hooks = saved_hooks;
        hooks.has_window = FakeHasWindow;
        hooks.is_windowed = FakeIsWindowed;
        hooks.toggle_fullscreen = FakeToggle;
        hooks.raise_window = FakeRaise;
        EngFrameSetHooks(&hooks);
        fake_program = std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake";
        EngBrowser::SetProgramForTests(fake_program.c_str());
        char pattern[] = "/tmp/browser_fake_XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        log_path = pattern;
        // A started program inherits the environment of that moment, so this setting, and the die
        // or deaf mode of a single test, must be made before Start.
        setenv("CRIBBAGE_FAKE_BROWSER_LOG", log_path.c_str(), 1);
        unsetenv("CRIBBAGE_FAKE_BROWSER_MODE");
        int left, top;
        EngMiscGetDesktopArea(&left, &top, &area_width, &area_height, 1);
    }
    void TearDown() override
    {
        EngFrameSetHooks(&saved_hooks);
        EngBrowser::SetProgramForTests(nullptr);
        unsetenv("CRIBBAGE_FAKE_BROWSER_LOG");
        unsetenv("CRIBBAGE_FAKE_BROWSER_MODE");
        remove(log_path.c_str());
    }

    // The command lines the program has received so far.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> lines;
        std::ifstream in(log_path);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    // Waits up to a minute until the program has received count commands.
    std::vector<std::string> WaitForCommands(size_t count)
    {
        const double until = Seconds() + 60.0;
        std::vector<std::string> lines = Commands();
        // On a timeout the lines received so far are returned, so a caller must check the size
        // before indexing.
        while (lines.size() < count && Seconds() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines = Commands();
        }
        return lines;
    }

    EngFrameHooks saved_hooks;
    std::string fake_program;
    std::string log_path;
    int area_width = 0;
    int area_height = 0;
};

TEST_F(EngBrowserTest, EveryOperationRefusesWhileOff)
{
    EngBrowser browser;
    char owns = 7;
    EXPECT_EQ(browser.GetURL(&owns), nullptr);
    EXPECT_EQ(browser.GetTitle(&owns), nullptr);
    EXPECT_EQ(browser.GetHtml(&owns), nullptr);
    EXPECT_FALSE(browser.ShowWindow());
    EXPECT_EQ(EngLogErrorCount(), 4);
    EXPECT_TRUE(EngLogHasError("Browser not on"));
    EXPECT_FALSE(browser.IsOn());
    browser.Stop();
    EXPECT_EQ(g_frame.raises, 0);
    EXPECT_EQ(g_frame.toggles, 0);
}

TEST_F(EngBrowserTest, StartRefusesMissingOrNonWebAddressPostDataAndMissingProgram)
{
    struct Case
    {
        const char* url;
        const char* post;
        const char* program;
        const char* error;
    } cases[] = {
        {"", nullptr, nullptr, "No URL"},
        {nullptr, nullptr, nullptr, "No URL"},
        {"file:///etc/passwd", nullptr, nullptr, "Only http and https pages open."},
        {"javascript:alert(1)", nullptr, nullptr, "Only http and https pages open."},
        {"FILE:///etc/passwd", nullptr, nullptr, "Only http and https pages open."},
        {"http://127.0.0.1/", "a=1", nullptr, "post_fields_data not implemented."},
        {"http://127.0.0.1/", nullptr, "/nonexistent/cribbage-web", "Could not start the browser."},
        // A line break would let the address add commands of its own.
        {"http://127.0.0.1/\nQUIT", nullptr, nullptr, "Could not navigate to page."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        DebugResetForTests();
        EngBrowser::SetProgramForTests(c.program ? c.program : fake_program.c_str());
        EngBrowser browser;
        const double start = Seconds();
        EXPECT_FALSE(browser.Start(1, 300, 200, c.url, 0, nullptr, c.post));
        EXPECT_LT(Seconds() - start, 1.0);
        EXPECT_TRUE(EngLogHasError(c.error));
        EXPECT_FALSE(browser.IsOn());
        EXPECT_EQ(browser.GetProcessForTests(), -1);
    }
    // The command file is not emptied between the cases, so one look at the end covers them
    // together.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(EngBrowserTest, NegativeSizeShowsAsLargeAsTheWorkArea)
{
    EngBrowser browser;
    // A size of -1 asks for the whole work area, and centring that in itself gives position 0 0.
    // The program gets the address before it is told to show.
    ASSERT_TRUE(browser.Start(1, -1, -1, "http://127.0.0.1:1/a", 0, nullptr, nullptr));
    EXPECT_TRUE(browser.IsOn());
    EXPECT_TRUE(browser.IsShown());
    EXPECT_EQ(browser.GetWidth(), area_width);
    EXPECT_EQ(browser.GetHeight(), area_height);
    const std::vector<std::string> lines = WaitForCommands(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "NAV http://127.0.0.1:1/a");
    EXPECT_EQ(lines[1], "SHOW 0 0 " + std::to_string(area_width) + " " + std::to_string(area_height));
}

TEST_F(EngBrowserTest, ShownCentredOnceAndSecondShowRefused)
{
    EngBrowser browser;
    // A first argument of 0 starts the browser hidden, so the SHOW command comes from ShowWindow
    // and not from Start.
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/b", 0, nullptr, nullptr));
    EXPECT_FALSE(browser.IsShown());
    EXPECT_TRUE(browser.ShowWindow());
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(browser.ShowWindow());
    EXPECT_TRUE(EngLogHasError("Already shown"));
    const std::vector<std::string> lines = WaitForCommands(2);
    ASSERT_EQ(lines.size(), 2u);
    // Half the area less half the size: in an area of 1920 by 1080 the browser goes to 810, 440.
    // In an area narrower than 300 the difference would be negative and is held at 0.
    const int x = std::max(0, area_width / 2 - 150), y = std::max(0, area_height / 2 - 100);
    EXPECT_EQ(lines[1], "SHOW " + std::to_string(x) + " " + std::to_string(y) + " 300 200");
}

TEST_F(EngBrowserTest, ShowWithoutGameWindowIsRefused)
{
    g_frame.window = false;
    EngBrowser browser;
    // A false from Start does not prove that the browser is off: here the program was started and
    // only the showing failed, so IsOn has to be asked separately.
    EXPECT_FALSE(browser.Start(1, 300, 200, "http://127.0.0.1:1/c", 0, nullptr, nullptr));
    EXPECT_TRUE(EngLogHasError("No window"));
    EXPECT_TRUE(browser.IsOn());
    EXPECT_FALSE(browser.IsShown());
}

TEST_F(EngBrowserTest, ReadsAnswerThePushedAddressTitleAndHtml)
{
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/plain#access_token=EAAtok123", 0, nullptr, nullptr));
    EXPECT_EQ(WaitForUrl(browser), "http://127.0.0.1:1/plain#access_token=EAAtok123");

    // A page without a title: an empty text that is not a heap block.
    char owns = 7;
    char* title = browser.GetTitle(&owns);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "");
    EXPECT_EQ(owns, 0);

    char* html = browser.GetHtml(&owns);
    EXPECT_EQ(owns, 1);
    EXPECT_EQ(Take(html, owns), "<body><p>fake page</p></body>");
    EXPECT_EQ(EngLogErrorCount(), 0);
    // Sign-in tokens never reach the log.
    EXPECT_FALSE(AnyRecordHolds("EAAtok123"));
    browser.Stop();
    EXPECT_FALSE(AnyRecordHolds("EAAtok123"));
}

TEST_F(EngBrowserTest, Utf8TitleArrivesIntact)
{
    // The title mixes characters of one, two and three bytes and travels to the program inside the
    // address, so a step that cut or converted single bytes on the way there or back would change
    // it.
    const std::string title = "Caf\xC3\xA9 \xE2\x99\xA3 \xE5\x90\x8D\xE5\x89\x8D";
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(0, 300, 200, ("http://127.0.0.1:1/t?title=" + title).c_str(), 0, nullptr, nullptr));
    ASSERT_FALSE(WaitForUrl(browser).empty());
    char owns = 0;
    char* text = browser.GetTitle(&owns);
    EXPECT_EQ(owns, 1);
    EXPECT_EQ(Take(text, owns), title);
}

TEST_F(EngBrowserTest, FullScreenGameBecomesAWindowForTheBrowserAndReturns)
{
    // The game begins in full screen, so showing the browser has to toggle it once. Stop toggles
    // it back, which makes 2, and raises the game window.
    g_frame.windowed = false;
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(1, 300, 200, "http://127.0.0.1:1/d", 0, nullptr, nullptr));
    EXPECT_EQ(g_frame.toggles, 1);
    EXPECT_TRUE(g_frame.windowed);
    browser.Stop();
    EXPECT_EQ(g_frame.toggles, 2);
    EXPECT_FALSE(g_frame.windowed);
    EXPECT_EQ(g_frame.raises, 1);
    EXPECT_FALSE(browser.IsOn());

    // A windowed game stays as it is.
    g_frame = FakeFrame();
    ASSERT_TRUE(browser.Start(1, 300, 200, "http://127.0.0.1:1/e", 0, nullptr, nullptr));
    browser.Stop();
    EXPECT_EQ(g_frame.toggles, 0);
    // The raise does not depend on a toggle: Stop brings the game forward in both cases.
    EXPECT_EQ(g_frame.raises, 1);
}

TEST_F(EngBrowserTest, StartWhileOnReplacesTheOldBrowser)
{
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/f", 0, nullptr, nullptr));
    // The id must be taken now, because the second Start replaces the process. By the time that
    // call returns, the first process has to be ended and waited for.
    const int first = browser.GetProcessForTests();
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/g", 0, nullptr, nullptr));
    EXPECT_TRUE(EngLogHasError("Warning: Already on"));
    EXPECT_TRUE(IsReaped(first));
    EXPECT_EQ(WaitForUrl(browser), "http://127.0.0.1:1/g");
}

TEST_F(EngBrowserTest, ProgramThatDiesFailsReadsUntilStopped)
{
    setenv("CRIBBAGE_FAKE_BROWSER_MODE", "die", 1);
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/h", 0, nullptr, nullptr));
    const int pid = browser.GetProcessForTests();
    const double until = Seconds() + 60.0;
    std::string url;
    // Reads may still succeed or be empty until the end of the program is noticed, so the loop
    // runs on to the first null.
    while ((url = ReadUrl(browser)) != "<none>" && Seconds() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(url, "<none>");
    EXPECT_TRUE(EngLogHasError("Could not get URL"));
    // 7 is neither 0 nor 1, so the 0 expected below must have been written by the failed reads.
    char owns = 7;
    EXPECT_EQ(browser.GetTitle(&owns), nullptr);
    EXPECT_EQ(browser.GetHtml(&owns), nullptr);
    EXPECT_EQ(owns, 0);
    EXPECT_FALSE(browser.ShowWindow());
    EXPECT_TRUE(EngLogHasError("Warning: Could not get browser HWND."));
    // A failed show stops the browser, as the user's Stop would.
    EXPECT_FALSE(browser.IsOn());
    EXPECT_TRUE(IsReaped(pid));
}

TEST_F(EngBrowserTest, ReadsFailAfterDeathAndOnFlagStaysUntilStop)
{
    setenv("CRIBBAGE_FAKE_BROWSER_MODE", "die", 1);
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/i", 0, nullptr, nullptr));
    const int pid = browser.GetProcessForTests();
    const double until = Seconds() + 60.0;
    while (ReadUrl(browser) != "<none>" && Seconds() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Losing the program does not switch the browser off: reads fail while IsOn stays true, and
    // the owner still has to call Stop.
    EXPECT_TRUE(browser.IsOn());
    browser.Stop();
    // Nothing was waited for: there was no program to tell to quit.
    EXPECT_FALSE(EngLogHasError("did not quit"));
    EXPECT_FALSE(browser.IsOn());
    EXPECT_TRUE(IsReaped(pid));
}

TEST_F(EngBrowserTest, StopEndsAListeningProgramAtOnce)
{
    EngBrowser browser;
    ASSERT_TRUE(browser.Start(1, 300, 200, "http://127.0.0.1:1/j", 0, nullptr, nullptr));
    const int pid = browser.GetProcessForTests();
    // An address can only come from a program that is up and connected, so the quit below is sent
    // to one that can hear it.
    WaitForUrl(browser);
    browser.Stop();
    // It quit when told, long before it would have been killed.
    EXPECT_FALSE(EngLogHasError("did not quit"));
    EXPECT_TRUE(IsReaped(pid));
    // The process has ended by now, so its command file is complete and the last line is the last
    // command it received.
    EXPECT_EQ(Commands().back(), "QUIT");
}

TEST_F(EngBrowserTest, ProgramIgnoringQuitIsKilledAfterThreeSeconds)
{
    setenv("CRIBBAGE_FAKE_BROWSER_MODE", "deaf", 1);
    int pid;
    double took;
    {
        EngBrowser browser;
        ASSERT_TRUE(browser.Start(0, 300, 200, "http://127.0.0.1:1/k", 0, nullptr, nullptr));
        pid = browser.GetProcessForTests();
        WaitForUrl(browser);
        const double start = Seconds();
        browser.Stop();
        took = Seconds() - start;
    }
    // The lower bound leaves a tenth of a second below the three seconds for timing differences;
    // the upper one is wide because a busy machine may be slow.
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 60.0) << "killed after its time, not waited on for ever";
    EXPECT_TRUE(IsReaped(pid));
    EXPECT_TRUE(EngLogHasError("did not quit"));
}
} // namespace
