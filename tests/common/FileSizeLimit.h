#pragma once
// Running a piece of a test in a child process whose files may not grow past a
// size, as on a full disk: the system refuses the bytes beyond it, often only
// when buffered data is flushed at close.
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit code (the body's result), or -1 when it did not exit normally.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0)
    {
        // Past the limit the system sends SIGXFSZ; ignored, the write fails with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit cap = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &cap) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
