#pragma once
// The main window that whole-program tests open and the frames they run in it.
// The tests keep their own CreateMainWindowAndDevice call, so each one shows
// its title and class and fails on its own line when the window does not open.
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatClock.h"

// A window of this size on the desktop, 32 bits deep at 60 Hz, placed where
// the desktop puts it; every other field zero. Tests that need another field
// (full screen, double clicks) set it on the result.
inline _EngCreateWindowParms WindowedParms(int width, int height)
{
    _EngCreateWindowParms parms{};
    parms.x = parms.y = -1;
    parms.width = width;
    parms.height = height;
    parms.bit_depth = 32;
    parms.windowed = 1;
    parms.refresh_rate = 60;
    return parms;
}

// The start screen's pending load of the last player, where the players'
// screens are linked in (engine-only tests have none).
double UserScreensGetAutoLoadTime() __attribute__((weak));

// Waits, on the program's clock, for the start screen's load of a last
// player marked always-load, so that the next tick makes it.
inline void WaitForStartScreenLoad()
{
    const double due = UserScreensGetAutoLoadTime ? UserScreensGetAutoLoadTime() : 0;
    for (int i = 0; due > 0 && EngMainUpdateTime() <= due && i < 100; i++)
        PlatClockSleepMs(5);
}

// For tests that run the program on a clock of their own: the clock is set to
// `seconds`, or to the start screen's due load of the last player when that
// lies later (a slow start-up on a busy machine), so that their first frame
// after it makes the load as the main loop would.
inline void StartOwnClockAt(double seconds)
{
    const double due = UserScreensGetAutoLoadTime ? UserScreensGetAutoLoadTime() : 0;
    eng_main_time = seconds > due ? seconds : due;
}

// n frames as the main loop runs them: a tick, then its render. The clock is
// left alone, except that a pending load of the start screen is waited for;
// tests that move the clock do so themselves.
inline void RunFrames(EngProgram& program, int n)
{
    for (int i = 0; i < n; i++)
    {
        WaitForStartScreenLoad();
        program.TickCB();
        program.RenderCB();
    }
}
