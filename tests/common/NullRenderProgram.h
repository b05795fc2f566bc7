#pragma once
// The start of a test that draws on the recording null back-end: the log and
// the engine cleared and a fresh record, then the program's main window from
// WindowedParms(640, 480), so that layout units are pixels. As in
// ProgramWindow.h, each test keeps its own CreateMainWindowAndDevice call.
#include <cstdlib>
#include <lodepng.h>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngMain.h"
#include "PlatRender.h"
#include "ProgramWindow.h"

inline void ResetForNullRender()
{
    DebugResetForTests();
    EngMainResetForTests();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    PlatNullRenderReset();
}

// A new folder from pattern ("/tmp/name_XXXXXX") holding "white.png", 8x8 and
// white; false when either could not be made.
inline bool MakeWhitePngFolder(const char* pattern, std::string* dir, std::string* file)
{
    std::string name = pattern;
    if (!mkdtemp(&name[0])) return false;
    *dir = name;
    *file = name + "/white.png";
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    return lodepng_encode32_file(file->c_str(), pixels.data(), 8, 8) == 0;
}
