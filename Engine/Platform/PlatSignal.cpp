#include "PlatSignal.h"

#include <SDL.h>
#include <csignal>
#include <cstring>

namespace
{
volatile sig_atomic_t g_quit_signal = 0;

void QuitSignalHandler(int signal_number)
{
    g_quit_signal = signal_number;
}
} // namespace

void PlatSignalInstallQuitHandler()
{
    // SDL would otherwise turn the signals into a quit event that a loop
    // reading only its own window's events never sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = QuitSignalHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int PlatSignalQuitRequested()
{
    return g_quit_signal;
}

void PlatSignalResetForTests()
{
    g_quit_signal = 0;
}
