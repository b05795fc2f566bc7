/*
 * Hands files and web addresses to xdg-open and runs a program given by its path, each as a child
 * process. An address must pass the scheme check before it reaches Start, which also turns down
 * headless runs. Each started child has to be collected with waitpid, either by a detached thread
 * or by the polling loop of PlatOpenUrlAndWait. A true result means the child was started; its
 * exit status is not looked at.
 */
#include "PlatShell.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

#include "PlatLog.h"
#include "PlatMessageBox.h"

extern char** environ;

bool PlatIsWebAddress(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
}

namespace
{
void ReapLater(pid_t pid)
{
    std::thread(
        [pid]
        {
            int status;
            waitpid(pid, &status, 0);
        })
        .detach();
}

// Starts xdg-open for the target; pid_out receives its process, which the
// caller reaps.
bool Start(const char* target, pid_t* pid_out)
{
    if (PlatIsHeadless())
    {
        PlatLogNote("Not opening <%s> in a headless run", target);
        return false;
    }
    char program[] = "xdg-open";
    char* argv[] = {program, (char*)target, nullptr};
    if (posix_spawnp(pid_out, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    {
        PlatLogError(ENG_FN, "Could not start xdg-open");
        return false;
    }
    return true;
}

bool Spawn(const char* target)
{
    pid_t pid;
    if (!Start(target, &pid)) return false;
    // xdg-open hands the target on and exits; reap it without waiting here.
    ReapLater(pid);
    return true;
}

bool IsWebAddress(const char* url)
{
    if (PlatIsWebAddress(url)) return true;
    PlatLogError(ENG_FN, "Refused to open <%s>", url ? url : "");
    return false;
}
} // namespace

bool PlatOpenFile(const char* path)
{
    if (!path || !path[0]) return false;
    return Spawn(path);
}

bool PlatOpenUrl(const char* url)
{
    if (!IsWebAddress(url)) return false;
    return Spawn(url);
}

bool PlatOpenUrlAndWait(const char* url, double max_seconds)
{
    if (!IsWebAddress(url)) return false;
    pid_t pid;
    if (!Start(url, &pid)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    for (;;)
    {
        int status;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        // Tested after the poll, so a max_seconds of 0 still checks the child once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child outlived the deadline and is still uncollected, so the waiting passes to a
    // detached thread and the result stays true.
    ReapLater(pid);
    return true;
}

bool PlatStartProgram(const char* program, const char* argument, const char* folder)
{
    if (!program || !program[0] || !argument) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The folder change happens in the child alone; a null or empty folder leaves it in this
    // process's current one.
    if (folder && folder[0] && posix_spawn_file_actions_addchdir_np(&actions, folder) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    char* argv[] = {(char*)program, (char*)argument, nullptr};
    pid_t pid;
    // The program is named by its path: no search, no shell, no quoting.
    const int result = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so strerror is given result.
    if (result != 0)
    {
        PlatLogError(ENG_FN, "Could not start <%s>: %s", program, strerror(result));
        return false;
    }
    ReapLater(pid);
    return true;
}
