// Runs a command on an X server of its own: cribbage-xserver-run SCREEN
// COMMAND [ARGUMENTS]. The server takes its display number itself and the
// number stays held until the command has ended (see OwnXServer.h). When no
// server can be started, the command runs with no DISPLAY at all, so that
// the tests that need one say skipped. Ends with the command's status.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "OwnXServer.h"

namespace
{
volatile pid_t g_child = -1;

// A signal that ends the run (ctest's time-out) is passed on to the command;
// the server goes once the command has ended.
void PassOn(int signal_number)
{
    if (g_child > 0) kill(g_child, signal_number);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s SCREEN COMMAND [ARGUMENTS]\n", argv[0]);
        return 2;
    }
    OwnXServer server;
    std::string why;
    if (OwnXServer::Available() && server.Start(argv[1], {}, &why))
        setenv("DISPLAY", server.Display().c_str(), 1);
    else
    {
        fprintf(stderr, "%s: no X server (%s): running without a display\n", argv[0],
                why.empty() ? "no Xvfb" : why.c_str());
        unsetenv("DISPLAY");
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0)
    {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    g_child = child;
    signal(SIGINT, PassOn);
    signal(SIGTERM, PassOn);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 2;
    server.Release();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
