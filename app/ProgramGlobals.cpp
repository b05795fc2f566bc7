#include "ProgramGlobals.h"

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
