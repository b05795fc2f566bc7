#include "PlatShell.h"

#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

#include "EngDebug.h"
#include "PlatMessageBox.h"

extern char** environ;

namespace
{
bool Spawn(const char* target)
{
    if (PlatIsHeadless())
    {
        DebugNote("Not opening <%s> in a headless run", target);
        return false;
    }
    char program[] = "xdg-open";
    char* argv[] = {program, (char*)target, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    {
        DebugError(ENG_FN, "Could not start xdg-open");
        return false;
    }
    // xdg-open hands the target on and exits; reap it without waiting here.
    std::thread([pid] {
        int status;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
} // namespace

bool PlatOpenFile(const char* path)
{
    if (!path || !path[0]) return false;
    return Spawn(path);
}

bool PlatOpenUrl(const char* url)
{
    if (!url || !(strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0))
    {
        DebugError(ENG_FN, "Refused to open <%s>", url ? url : "");
        return false;
    }
    return Spawn(url);
}
