#pragma once
// The steps around a run of the whole program on OpenGL (SDL's offscreen
// driver) in a home of its own under /tmp, which the screenshot tests and
// OpenGLProgramSession share: the home made, the process prepared as a new one
// is, and, once the Program has gone, everything put back and the home removed.
#include <cstdlib>
#include <string>

#include "EngMain.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "ProgramStart.h"

extern "C" void __lsan_enable() __attribute__((weak));

// A new folder from pattern ("/tmp/name_XXXXXX"); empty when none was made.
inline std::string MakeTempHome(const char* pattern)
{
    std::string name = pattern;
    return mkdtemp(&name[0]) ? name : std::string();
}

// Under the HOME the test has set (ProgramHome): a fresh preference folder,
// the modules as a new process has them, drawing on OpenGL, and the display
// settings the start reads.
inline void PrepareOpenGLProgram()
{
    FreshPrefFolder();
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
}

// After the Program has gone: back to the null renderer, the engine and the
// preference folder reset, and the leak checker on again.
inline void EndOpenGLProgram()
{
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
}

// The home removed with everything in it: system()'s result.
inline int RemoveTempHome(const std::string& home)
{
    return system(("rm -rf '" + home + "'").c_str());
}
