#pragma once
// The pointer as a player moves it over the whole program's window, and a
// slider's thumb dragged with it, for the screenshot tests of the editors.
#include <gtest/gtest.h>

#include <cstring>

#include "MWin.h"
#include "MWinScrollbar.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

// The pointer moved as the window reports it (positions travel as float bits).
inline void PointerTo(MWin* mwin, float x, float y)
{
    int a, b;
    memcpy(&a, &x, sizeof a);
    memcpy(&b, &y, sizeof b);
    mwin->HandleInput(1, a, b);
}

// The thumb pressed in its middle (the pointer moved onto it and a pixel on,
// with a frame between), dragged dx to the side and held while `name` is
// grabbed into *held, then let go with `after` frames run. A failure is fatal
// to the caller only through ASSERT_NO_FATAL_FAILURE.
inline void DragThumb(Program& program, MWin* mwin, MWinHorzScrollbar* bar, float dx, const char* name, Frame* held,
                      int after)
{
    const _Dimension thumb = bar->GetThumbArea();
    const float x = thumb.x + thumb.w / 2, y = thumb.y + thumb.h / 2;
    PointerTo(mwin, x, y);
    PointerTo(mwin, x + 1, y);
    RunFrames(program, 1);
    mwin->HandleInput(2, 0, 1);
    ASSERT_TRUE(bar->IsDragging());
    PointerTo(mwin, x + dx, y);
    RunFrames(program, 3);
    *held = Grab(name);
    mwin->HandleInput(2, 0, 0);
    RunFrames(program, after);
}
