// What the engine's entry asks of the application: the program object, the
// window's title, class name and parameters, and their deletion.
#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "MainConstants.h"
#include "MainEntry.h"
#include "PlatDisplay.h"
#include "ProgramGlobals.h"
#include "Resolution.h"
#include "Program.h"

namespace
{
Program* g_program = nullptr;
bool g_fail_program_allocation = false;
_EngCreateWindowParms g_window_parms;

void SetDefaultWindowParms()
{
    memset(&g_window_parms, 0, sizeof(g_window_parms));
    g_window_parms.x = -1;
    g_window_parms.y = -1;
    g_window_parms.width = 1024;
    g_window_parms.height = 768;
    g_window_parms.bit_depth = 32;
    g_window_parms.windowed = 1;
    g_window_parms.refresh_rate = 60;
}
} // namespace

char MainCreateAndInitMainProgram(void* instance, char* command_line, int* exit_code)
{
    if (g_program) return 1;
    static bool engine_services_ready = false;
    if (!engine_services_ready)
    {
        if (!ProgramSetupEngineServices())
        {
            if (exit_code) *exit_code = -1;
            return 0;
        }
        engine_services_ready = true;
        // Without a display the start-up dialog would open unseen and wait
        // for ever: say so where the player looks, and end.
        char reason[256];
        if (!PlatDisplayCanShowWindows(reason, (int)sizeof(reason)))
        {
            fprintf(stderr, "Could not open a window: %s\n", reason);
            DebugError(ENG_FN, "Could not open a window: %s", reason);
            engine_services_ready = false;
            if (exit_code) *exit_code = PLAT_DISPLAY_NONE_STATUS;
            return 0;
        }
        // The objects of the whole run exist before the program object.
        ProgramGetGlobals();
        ProgramGetSplashMatrix();
        ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
        ResolutionLoadSettings();
    }
    SetDefaultWindowParms();
    g_program = g_fail_program_allocation ? nullptr : new (std::nothrow) Program();
    if (!g_program)
    {
        DebugError(ENG_FN, "No memory");
        if (exit_code) *exit_code = -1;
        return 0;
    }
    DebugRawLine("%s", MainGetProgramTitle());
    DebugRawLine("%s", MainGetDashLine());
    char result = g_program->Init(instance, command_line);
    if (result == 1) return 1;
    if (result == 0)
    {
        DebugError(ENG_FN, "Init Failed");
        // The display gone by the start-up dialog ends as it does at the check.
        if (exit_code) *exit_code = PlatDisplayNoWindowReported() ? PLAT_DISPLAY_NONE_STATUS : -1;
    }
    else if (exit_code)
        *exit_code = 0; // a quiet stop
    return 0;
}

void MainFailProgramAllocationForTests(bool fail)
{
    g_fail_program_allocation = fail;
}

const char* MainGetWindowClassName()
{
    return "Cribbage Class";
}

_EngCreateWindowParms* MainGetCreateWindowParms()
{
    return &g_window_parms;
}

void MainDeleteMainProgram()
{
    if (!g_program) return;
    // The shut-down runs the exit callback (a download may be one) before the
    // transfer library goes.
    g_program->Shutdown();
    delete g_program;
    g_program = nullptr;
    ProgramEndTransfers();
}
