// The program started where no window can be shown: it says so on standard
// error and ends with a failure instead of waiting for ever on an unseen
// start-up dialog.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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
// max_seconds: the program must not wait for a window nobody sees.
int RunProgram(const std::vector<std::string>& environment, int max_seconds, std::string* errors)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -2;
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
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("Could not open a window: "), std::string::npos) << errors;
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
}
