#pragma once
// The main window that whole-program tests open and the frames they run in it.
// The tests keep their own CreateMainWindowAndDevice call, so each one shows
// its title and class and fails on its own line when the window does not open.
#include "EngProgram.h"
#include "EngWindow.h"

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

// n frames as the main loop runs them: a tick, then its render. The clock is
// left alone; tests that move it do so themselves.
inline void RunFrames(EngProgram& program, int n)
{
    for (int i = 0; i < n; i++)
    {
        program.TickCB();
        program.RenderCB();
    }
}
