// The start-up dialog's help boxes are native message boxes. On a bare X
// server (xvfb-run, no desktop) a box must show rather than fail and leave
// its text on standard error. Without an X server or xdotool this says skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatMessageBox.h"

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
    const std::set<std::string> before = Windows();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        setenv("CRIBBAGE_TEST_SHOW_BOX", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("CRIBBAGE_HEADLESS");
        // The box process is ended from outside: no leak report is wanted of it.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl("/proc/self/exe", "test_x11_message_box", "--gtest_filter=MessageBoxOnXTest.ShowsOneBoxWhenAskedTo",
              (char*)nullptr);
        _exit(127);
    }
    // Either the box shows, or the call gives up and the process ends.
    bool shown = false, ended = false;
    int status = 0;
    while (!shown && !ended)
    {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) shown = Windows() != before;
        if (!shown && !ended) usleep(100 * 1000);
    }
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(shown) << "the message box failed and returned at once";
}
