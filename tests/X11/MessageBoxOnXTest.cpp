// The start-up dialog's help boxes are native message boxes. On a bare X
// server (Xvfb, no desktop) a box must show rather than fail and leave its
// text on standard error; and a program showing its exit box still ends on
// SIGTERM, as it does at any other time, and counts as closed when its
// display goes away. Each case starts an X server of its own; without Xvfb
// or xdotool it says skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "OwnXServer.h"
#include "PlatMessageBox.h"
#include "PlatSignal.h"

namespace
{
bool HaveCommand(const char* name)
{
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The windows on the X server, by id: the box makes its own.
std::set<std::string> Windows()
{
    std::set<std::string> ids;
    FILE* list = popen("xdotool search --class '.*' 2>/dev/null", "r");
    if (!list) return ids;
    char line[64];
    while (fgets(line, sizeof(line), list))
        ids.insert(line);
    pclose(list);
    return ids;
}

// Ends a box process left showing its box; its box, in a process group of
// its own, goes with the X server.
void KillBoxProcess(pid_t child)
{
    int status = 0;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

// An X server of the case's own, named by DISPLAY for the case and the
// processes it starts, until the case ends.
struct CaseDisplay
{
    OwnXServer server;
    std::string why;
    bool started = false;
    std::string saved;
    bool had = false;

    CaseDisplay()
    {
        if (!HaveCommand("xdotool") || !OwnXServer::Available())
        {
            why = "needs Xvfb and xdotool";
            return;
        }
        started = server.Start("640x480x24", {}, &why);
        if (!started) return;
        const char* old = getenv("DISPLAY");
        had = old != nullptr;
        saved = old ? old : "";
        setenv("DISPLAY", server.Display().c_str(), 1);
    }
    ~CaseDisplay()
    {
        if (!started) return;
        if (had)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
};

// Runs this test program again as a process of its own with the given case
// and waits until its box shows (true) or the process ends (false).
bool StartBoxProcess(const char* filter, pid_t* child, int* status)
{
    const std::set<std::string> before = Windows();
    *child = fork();
    if (*child < 0) return false;
    if (*child == 0)
    {
        setenv("CRIBBAGE_TEST_SHOW_BOX", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("CRIBBAGE_HEADLESS");
        // The box process is ended from outside: no leak report is wanted of it.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const std::string argument = std::string("--gtest_filter=") + filter;
        execl("/proc/self/exe", "test_x11_message_box", argument.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Either the box shows, or the call gives up and the process ends.
    while (true)
    {
        if (waitpid(*child, status, WNOHANG) == *child) return false;
        if (Windows() != before) return true;
        usleep(100 * 1000);
    }
}
} // namespace

// Run again by the test below as a process of its own: shows one help box.
TEST(MessageBoxOnXTest, ShowsOneBoxWhenAskedTo)
{
    if (!getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP() << "run by AHelpBoxShowsOnABareXServer";
    PlatShowMessageBox("Anti-Aliasing", "Anti-aliasing removes the jagged edges.", PLAT_ICON_NONE, PLAT_BUTTONS_OK,
                       PLAT_RESULT_OK);
    // Only a box that could not be shown comes back by itself.
    FAIL() << "the message box returned at once";
}

TEST(MessageBoxOnXTest, AHelpBoxShowsOnABareXServer)
{
    if (getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP();
    CaseDisplay display;
    if (!display.started) GTEST_SKIP() << display.why;
    pid_t child = -1;
    int status = 0;
    const bool shown = StartBoxProcess("MessageBoxOnXTest.ShowsOneBoxWhenAskedTo", &child, &status);
    if (shown) KillBoxProcess(child);
    EXPECT_TRUE(shown) << "the message box failed and returned at once";
}

// Run again by the test below: the program's exit box, with the program's
// own signal handling; the process ends when the box is answered or closed.
TEST(MessageBoxOnXTest, ShowsTheExitBoxWhenAskedTo)
{
    if (!getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP() << "run by ASignalEndsTheExitBox";
    PlatSignalInstallQuitHandler();
    const int answer = PlatShowMessageBox(
        "Error Running Program", "The program had to terminate prematurely.\n\nDo you wish to see the log file ?",
        PLAT_ICON_ERROR, PLAT_BUTTONS_YES_NO, PLAT_RESULT_YES);
    // Closed by the signal: as by its Escape key, so no log file is opened.
    exit(answer == PLAT_RESULT_NO && PlatSignalQuitRequested() == SIGTERM ? 0 : 1);
}

// SDL's box waits in a child process for the player's click: a program whose
// exit box shows would wait there for SIGTERM too. It ends, and the box goes.
TEST(MessageBoxOnXTest, ASignalEndsTheExitBox)
{
    if (getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP();
    CaseDisplay display;
    if (!display.started) GTEST_SKIP() << display.why;
    const std::set<std::string> before = Windows();
    pid_t child = -1;
    int status = 0;
    ASSERT_TRUE(StartBoxProcess("MessageBoxOnXTest.ShowsTheExitBoxWhenAskedTo", &child, &status))
        << "the exit box did not show";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(child, SIGTERM), 0);
    // A minute is far more than the program needs; without the signal being
    // seen the box would wait for ever.
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::seconds(60))
    {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(20 * 1000);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (!ended) KillBoxProcess(child);
    ASSERT_TRUE(ended) << "still showing its exit box a minute after SIGTERM";
    printf("ended %.2f s after SIGTERM\n", seconds);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The box's own processes went with it.
    for (int i = 0; i < 600 && Windows() != before; i++)
        usleep(100 * 1000);
    EXPECT_EQ(Windows(), before) << "the box is still on the screen";
}

// Run again by the test below: the exit box, until its display goes away.
TEST(MessageBoxOnXTest, ShowsTheExitBoxUntilItsDisplayGoes)
{
    if (!getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP() << "run by ADisplayThatGoesClosesTheExitBox";
    const int answer = PlatShowMessageBox(
        "Error Running Program", "The program had to terminate prematurely.\n\nDo you wish to see the log file ?",
        PLAT_ICON_ERROR, PLAT_BUTTONS_YES_NO, PLAT_RESULT_YES);
    // Yes would open the log file for nobody.
    exit(answer == PLAT_RESULT_NO ? 0 : answer == PLAT_RESULT_YES ? 2 : 1);
}

// The display goes away while the exit box shows (the X server ends): nobody
// answered the box, which counts as closed, as by its Escape key.
TEST(MessageBoxOnXTest, ADisplayThatGoesClosesTheExitBox)
{
    if (getenv("CRIBBAGE_TEST_SHOW_BOX")) GTEST_SKIP();
    CaseDisplay display;
    if (!display.started) GTEST_SKIP() << display.why;
    pid_t child = -1;
    int status = 0;
    const bool shown = StartBoxProcess("MessageBoxOnXTest.ShowsTheExitBoxUntilItsDisplayGoes", &child, &status);
    // The display goes; its number stays the case's, so the box finds no
    // other server there should it look again.
    EXPECT_TRUE(display.server.KillKeepingNumber()) << "another X server took the display's number";
    ASSERT_TRUE(shown) << "the exit box did not show";
    // The box process ends with its display; a minute is far more than it needs.
    bool ended = false;
    for (int i = 0; i < 600 && !ended; i++)
    {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(100 * 1000);
    }
    if (!ended) KillBoxProcess(child);
    ASSERT_TRUE(ended) << "still waiting a minute after its display went";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 2 ? "answered Yes: the log would be opened"
                                                                   : "no answer");
}
