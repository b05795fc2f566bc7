// The program started where no window can be shown, or whose display goes
// away after its check at start: it says so on standard error and ends with a
// failure instead of waiting for ever on an unseen start-up dialog, with one
// status, however far it got.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Runs the program with the environment given; its exit status, and what it
// wrote on standard error. Gives up (status -1, child killed) after
// max_seconds: the program must not wait for a window nobody sees. With
// hold, standard error has room for one line when the program starts, and
// is read only once hold has returned: the program's second line (the video
// system's note as the start-up dialog opens, after the one as the display
// is checked) waits until then.
int RunProgram(const std::vector<std::string>& environment, int max_seconds, std::string* errors,
               const std::function<void()>& hold = nullptr)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -2;
    if (hold)
    {
        const int room = (int)strlen("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n") + 10;
        const int size = fcntl(pipe_fds[1], F_GETPIPE_SZ);
        const std::string filler(size > room ? (size_t)(size - room) : 0, '#');
        if (size <= room || write(pipe_fds[1], filler.data(), filler.size()) != (ssize_t)filler.size()) return -2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(CRIBBAGE_PROGRAM), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, CRIBBAGE_PROGRAM, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0)
    {
        close(pipe_fds[0]);
        return -2;
    }
    if (hold) hold();
    // Standard error closes when the program ends: read until then, or until
    // the time is up.
    pollfd entry{pipe_fds[0], POLLIN, 0};
    int waited_ms = 0;
    char buffer[4096];
    while (waited_ms < max_seconds * 1000)
    {
        const int ready = poll(&entry, 1, 100);
        if (ready == 0)
        {
            waited_ms += 100;
            continue;
        }
        const ssize_t got = read(pipe_fds[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        errors->append(buffer, (size_t)got);
    }
    close(pipe_fds[0]);
    int status = 0;
    if (waited_ms >= max_seconds * 1000)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    if (waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

TEST(NoDisplayTest, WithoutADisplayTheProgramSaysSoAndEndsWithAFailure)
{
    char pattern[] = "/tmp/cribbage-nodisplay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    // DISPLAY names no server, there is no Wayland, and neither a video
    // driver nor a headless run is asked for.
    std::vector<std::string> environment = {"HOME=" + home,          "USER=Anna",
                                            "DISPLAY=:59",           "PATH=/usr/bin:/bin",
                                            "SDL_AUDIODRIVER=dummy", "CRIBBAGE_RENDERER=null"};
    if (const char* asan = getenv("ASAN_OPTIONS")) environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    std::string errors;
    // The program ends within seconds; the sanitizer build on a busy machine
    // is given more, but never the for ever it waited before.
    const int status = RunProgram(environment, 60, &errors);
    EXPECT_NE(status, -1) << "still running after 60 s";
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("Could not open a window: "), std::string::npos) << errors;
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
}

void StartWithDisplayGoneAfterCheck(const char* xvfb, bool held);

// A display that is there for the check at start and gone for the first
// window: an X server that ends when its first client leaves (as a server
// that resets then does), the check being that client. SDL then falls back to
// its offscreen driver without a word, where the start-up dialog would wait
// unseen for ever.
TEST(NoDisplayTest, ADisplayGoneAfterTheCheckEndsTheProgramWithTheSameMessageAndStatus)
{
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    // The program finds the display gone at its check at start or, when the
    // server ends only after the check, as its start-up dialog opens: the
    // second is made sure of by holding the program back until the server
    // has ended.
    for (bool held : {false, true})
    {
        SCOPED_TRACE(held ? "the dialog finds the display gone" : "unheld");
        ASSERT_NO_FATAL_FAILURE(StartWithDisplayGoneAfterCheck(xvfb, held));
    }
}

void StartWithDisplayGoneAfterCheck(const char* xvfb, bool held)
{
    char pattern[] = "/tmp/cribbage-gonedisplay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;

    // The server names its display on a pipe once it listens.
    int display_fds[2];
    ASSERT_EQ(pipe(display_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, display_fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* server_argv[] = {const_cast<char*>(xvfb),         const_cast<char*>("-displayfd"),
                           const_cast<char*>("3"),          const_cast<char*>("-terminate"),
                           const_cast<char*>("-nolisten"),  const_cast<char*>("tcp"),
                           const_cast<char*>("-screen"),    const_cast<char*>("0"),
                           const_cast<char*>("800x600x24"), nullptr};
    pid_t server = -1;
    const int spawned = posix_spawn(&server, xvfb, &actions, nullptr, server_argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(display_fds[1]);
    ASSERT_EQ(spawned, 0);
    std::string display;
    pollfd entry{display_fds[0], POLLIN, 0};
    char buffer[64];
    while (display.find('\n') == std::string::npos && poll(&entry, 1, 60000) > 0)
    {
        const ssize_t got = read(display_fds[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        display.append(buffer, (size_t)got);
    }
    close(display_fds[0]);
    if (display.find('\n') == std::string::npos)
    {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb did not start";
    }
    display = ":" + display.substr(0, display.find('\n'));

    // A fresh home: the start-up dialog is the first window.
    std::vector<std::string> environment = {"HOME=" + home,          "USER=Anna",
                                            "DISPLAY=" + display,    "PATH=/usr/bin:/bin",
                                            "SDL_AUDIODRIVER=dummy", "CRIBBAGE_RENDERER=null"};
    // The status is the program's own: the sanitizer's leak report (SDL's
    // D-Bus library leaves a buffer behind on this way out) would end it
    // with status 1 whatever the program returned.
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan && asan[0] ? std::string(asan) + ":" : "") +
                          "detect_leaks=0");
    std::string errors;
    bool server_ended = false;
    const int status = RunProgram(environment, 120, &errors,
                                  held ? std::function<void()>(
                                             [&]
                                             {
                                                 server_ended = waitpid(server, nullptr, 0) == server;
                                                 if (server_ended) server = -1;
                                             })
                                       : nullptr);
    if (held)
    {
        EXPECT_TRUE(server_ended);
    }
    EXPECT_NE(status, -1) << "still running after 120 s: a window nobody sees";
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("Could not open a window: "), std::string::npos) << errors;

    if (server > 0)
    {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
}
