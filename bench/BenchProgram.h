#pragma once
// A program frame with its window and device, on the null back-end for the
// benchmarks of the frame and the device, or on OpenGL for the drawing ones.
#include <cstdlib>

#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatMemory.h"
#include "PlatRender.h"

// Null when the window or device could not be made.
inline EngProgram* BenchCreateProgram(PlatRenderKind kind = PLAT_RENDER_NULL)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("CRIBBAGE_HEADLESS", "1", 0);
    // As the program starts: freed memory stays with the process.
    PlatMemorySetupAllocator();
    PlatRenderSetKind(kind);
    EngMainResetForTests();
    EngProgram* program = new EngProgram();
    _EngCreateWindowParms parms = {};
    parms.x = parms.y = -1;
    parms.width = 1024;
    parms.height = 768;
    parms.bit_depth = 32;
    parms.windowed = 1;
    if (program->CreateMainWindowAndDevice("Bench", "Bench", &parms) == 1) return program;
    delete program;
    return nullptr;
}

inline void BenchDeleteProgram(EngProgram* program)
{
    delete program;
    EngMainResetForTests();
}
