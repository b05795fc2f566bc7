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
#include <atomic>
#include <thread>

#include "OwnXServer.h"

namespace
{
// The program's whole environment: a home of its own, the display given, no
// sound, and neither a video driver nor a headless run asked for.
std::vector<std::string> ProgramEnvironment(const std::string& home, const std::string& display)
{
    std::vector<std::string> environment = {"HOME=" + home, "USER=Anna", "DISPLAY=" + display};
    environment.insert(environment.end(), {"PATH=/usr/bin:/bin", "SDL_AUDIODRIVER=dummy", "CRIBBAGE_RENDERER=null"});
    return environment;
}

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
    // DISPLAY names no server (a number this test holds, so that none can
    // start there meanwhile), there is no Wayland, and neither a video
    // driver nor a headless run is asked for.
    OwnXServer nobody;
    ASSERT_TRUE(nobody.TakeNumberWithoutServer());
    std::vector<std::string> environment = ProgramEnvironment(home, nobody.Display());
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

bool StartWithDisplayGoneAfterCheck(bool held, std::string* skip);

// A display that is there for the check at start and gone for the first
// window: an X server that ends when its first client leaves (as a server
// that resets then does), the check being that client. SDL then falls back to
// its offscreen driver without a word, where the start-up dialog would wait
// unseen for ever.
TEST(NoDisplayTest, ADisplayGoneAfterTheCheckEndsTheProgramWithTheSameMessageAndStatus)
{
    if (!OwnXServer::Available()) GTEST_SKIP() << "no Xvfb";
    // The program finds the display gone at its check at start or, when the
    // server ends only after the check, as its start-up dialog opens: the
    // second is made sure of by holding the program back until the server
    // has ended.
    for (bool held : {false, true})
    {
        SCOPED_TRACE(held ? "the dialog finds the display gone" : "unheld");
        // The gone display's number is taken by the test the moment its
        // server has ended; another server starting in that moment spoils
        // the run, which is then made again.
        bool kept = false;
        std::string skip;
        for (int attempt = 0; attempt < 3 && !kept && skip.empty(); attempt++)
            kept = StartWithDisplayGoneAfterCheck(held, &skip);
        if (!skip.empty()) GTEST_SKIP() << skip;
        EXPECT_TRUE(kept) << "another X server took the gone display's number in each of three runs";
    }
}

// One run; false when the gone display's number could not be kept. Says why
// in skip when no X server could be started.
bool StartWithDisplayGoneAfterCheck(bool held, std::string* skip)
{
    char pattern[] = "/tmp/cribbage-gonedisplay-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;

    OwnXServer server;
    if (!server.Start("800x600x24", {"-terminate"}, skip))
    {
        if (skip->empty()) *skip = "no X server";
        EXPECT_EQ(rmdir(home.c_str()), 0);
        return true;
    }
    // A fresh home: the start-up dialog is the first window.
    std::vector<std::string> environment = ProgramEnvironment(home, server.Display());
    // The status is the program's own: the sanitizer's leak report (SDL's
    // D-Bus library leaves a buffer behind on this way out) would end it
    // with status 1 whatever the program returned.
    const char* asan = getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan && asan[0] ? std::string(asan) + ":" : "") +
                          "detect_leaks=0");
    std::string errors;
    // The server ends once the program's check has left it; its number is
    // then taken at once, while the program goes on.
    std::atomic<bool> server_ended{false}, kept{false};
    auto keep = [&]
    {
        server_ended = server.WaitForServerEnd(120);
        kept = server_ended && server.KeepNumber();
    };
    int status;
    if (held)
        status = RunProgram(environment, 120, &errors, keep);
    else
    {
        std::thread watch(keep);
        status = RunProgram(environment, 120, &errors);
        watch.join();
    }
    EXPECT_TRUE(server_ended);
    EXPECT_NE(status, -1) << "still running after 120 s: a window nobody sees";
    if (server_ended && !kept)
    {
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
        return false;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("Could not open a window: "), std::string::npos) << errors;
    EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    return true;
}
