// The start-up dialog's help boxes are native message boxes. On a bare X
// server (xvfb-run, no desktop) a box must show rather than fail and leave
// its text on standard error; and a program showing its exit box still ends
// on SIGTERM, as it does at any other time. Without an X server or xdotool
// this says skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    if (!getenv("DISPLAY") || !HaveCommand("xdotool")) GTEST_SKIP() << "needs an X server and xdotool";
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
    if (!getenv("DISPLAY") || !HaveCommand("xdotool")) GTEST_SKIP() << "needs an X server and xdotool";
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
