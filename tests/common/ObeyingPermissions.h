#pragma once
// Running a piece of a test in a child process that obeys the permissions of
// files and folders. The superuser (as a CI machine runs the tests) writes
// into a read-only folder anyway, so the child first gives up the rights that
// override permissions; then a folder made read-only is read-only to it too.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The child's exit code (the body's result), or -1 when it did not exit
// normally; 100 when it could not give up its rights.
inline int RunObeyingPermissions(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct rights[2]{};
        if (syscall(SYS_capget, &header, rights) != 0) _exit(100);
        for (unsigned right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            rights[right / 32].effective &= ~(1u << (right % 32));
        if (syscall(SYS_capset, &header, rights) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
