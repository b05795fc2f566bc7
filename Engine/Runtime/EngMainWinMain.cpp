// The process entry and its calls into the application shell, kept apart from
// the rest of the main module so that the engine's other modules (and their
// tests) do not pull in the application.
#include <cstdio>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "PlatDisplay.h"
#include "PlatSignal.h"

char EngMainCreateMainWindowAndDevice()
{
    if (!eng_main_program)
    {
        DebugError(ENG_FN, "No main program");
        return 0;
    }
    return eng_main_program->CreateMainWindowAndDevice(MainGetProgramTitle(), MainGetWindowClassName(),
                                                       MainGetCreateWindowParms());
}

int WinMain(void* instance, void*, char* command_line, int)
{
    if (eng_main_program)
    {
        DebugError(ENG_FN, "eng_main_program already exists.");
        return -1;
    }
    // Before any window: a signal during the start-up dialog closes it.
    PlatSignalInstallQuitHandler();
    int exit_code = 0;
    char result = MainCreateAndInitMainProgram(instance, command_line, &exit_code);
    if (result != 1)
    {
        if (exit_code != 0)
        {
            DebugError(ENG_FN, "Init returned %d,  Exit %d.", (int)(signed char)result, exit_code);
            EngMainShowPrematureExitMessage();
            MainDeleteMainProgram();
            return exit_code;
        }
        MainDeleteMainProgram();
        return 0;
    }
    if (!eng_main_program)
    {
        DebugError(ENG_FN, "eng_main_program was not created.");
        EngMainShowPrematureExitMessage();
        MainDeleteMainProgram();
        return -1;
    }
    EngMainCheckInternals();
    char created = EngMainCreateMainWindowAndDevice();
    if (created < 0) return created;
    if (created == 0)
    {
        fprintf(stderr, "Could not open a window: the game's window or its graphics device could not be made\n");
        DebugError(ENG_FN, "Could not open a window: the game's window or its graphics device could not be made");
        EngMainShowPrematureExitMessage();
        MainDeleteMainProgram();
        // The display gone by the game's window ends as it does at the check.
        return PlatDisplayNoWindowReported() ? PLAT_DISPLAY_NONE_STATUS : -1;
    }
    eng_main_program->RunMainLoop();
    MainDeleteMainProgram();
    // A fatal check on a worker thread only asked the loop to end.
    return EngMainGetWorkerExitCode();
}
