#include "EngMisc.h"

#include <SDL.h>
#include <cstring>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatClock.h"
#include "PlatMessageBox.h"

namespace
{
int g_popup_type = ENG_POPUP_NONE;
char g_popup_title[100] = "";
char g_popup_text[400] = "";
} // namespace

void EngMiscSleep(double seconds)
{
    if (seconds <= 0) return;
    PlatClockSleepMs((int)(seconds * 1000.0));
}

void EngMiscWaitForSeconds(double seconds)
{
    if (seconds <= 0) return;
    double until = EngMainUpdateTime() + seconds;
    while (eng_main_time < until)
    {
        PlatClockSleepMs(10);
        EngMainUpdateTime();
    }
}

void EngMiscRequestProgramExit()
{
    if (eng_main_program) eng_main_program->QuitMainLoopQuietly();
}

void EngMiscSetPopupMessage(int type, const char* title, const char* text)
{
    g_popup_type = type;
    EngSafeStrcpy(g_popup_title, title ? title : "", sizeof(g_popup_title));
    EngSafeStrcpy(g_popup_text, text ? text : "", sizeof(g_popup_text));
}

bool EngMiscIsPopupMessageSet() { return g_popup_type != ENG_POPUP_NONE; }

const char* EngMiscGetPopupTitle() { return g_popup_title; }
const char* EngMiscGetPopupText() { return g_popup_text; }

char EngMiscShowMessageBox_PC(int type, const char* title, const char* text)
{
    if (eng_main_window_was_created)
    {
        EngMainEmptyMessageQueue_PC(2.0);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
    }
    PlatMessageBoxIcon icon = type == ENG_POPUP_ERROR     ? PLAT_ICON_ERROR
                              : type == ENG_POPUP_WARNING ? PLAT_ICON_WARNING
                                                          : PLAT_ICON_NONE;
    return (char)PlatShowMessageBox(title, text, icon, PLAT_BUTTONS_OK, PLAT_RESULT_OK);
}

char EngMiscShowPopupMessage(int type, const char* title, const char* text)
{
    if (type || (title && title[0]) || (text && text[0])) EngMiscSetPopupMessage(type, title, text);
    if (eng_main_window && eng_main_window->HasDevice())
    {
        DebugError(ENG_FN, "POPUP: No device <%s> <%s>", g_popup_title, g_popup_text);
        if (!EngMiscExitProgramNow(1)) return 0;
    }
    char result = EngMiscShowMessageBox_PC(g_popup_type, g_popup_title, g_popup_text);
    g_popup_type = ENG_POPUP_NONE;
    return result;
}

bool EngMiscExitProgramNow(char box)
{
    const bool had_device = eng_main_window && eng_main_window->HasDevice();
    if (had_device)
    {
        eng_main_window->Close();
        DebugNote("Exiting main program.");
    }
    else
        DebugNote("Exiting main program.");
    if (eng_main_program) eng_main_program->Shutdown();
    if (box)
        return !(eng_main_window && eng_main_window->HasDevice() && !eng_screen_windowed);
    // Let the window system settle, then leave.
    EngMainEmptyMessageQueue_PC(4.0);
    EngMainCallExit(0);
    return true;
}
