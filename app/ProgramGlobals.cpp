#include "ProgramGlobals.h"

namespace
{
ProgramGlobalsWatcher g_watcher = nullptr;
}

void ProgramGlobalsSetWatcher(ProgramGlobalsWatcher watcher)
{
    g_watcher = watcher;
}

void ProgramGlobalsNote(int row, bool made)
{
    if (g_watcher) g_watcher(row, made);
}

ProgramGlobals* ProgramGetGlobals()
{
    // Made once and destroyed after the program ends, members in reverse.
    static ProgramGlobals globals;
    return &globals;
}

EngMatrix* ProgramGetSplashMatrix()
{
    static EngMatrix matrix = *EngMatrix().SetIdentity();
    return &matrix;
}
