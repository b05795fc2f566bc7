#include "PlatMessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatLog.h"
#include "PlatSignal.h"

namespace
{
PlatMessageBoxRecord g_record = {0, "", "", 0};
}

bool PlatIsHeadless()
{
    const char* flag = getenv("CRIBBAGE_HEADLESS");
    if (flag && strcmp(flag, "1") == 0) return true;
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return true;
    return false;
}

int PlatShowMessageBox(const char* title, const char* text, PlatMessageBoxIcon icon, PlatMessageBoxButtons buttons,
                       PlatMessageBoxResult default_result)
{
    title = title ? title : "";
    text = text ? text : "";
    g_record.count++;
    snprintf(g_record.title, sizeof(g_record.title), "%s", title);
    snprintf(g_record.text, sizeof(g_record.text), "%s", text);
    g_record.buttons = buttons;

    // Once asked to close by a signal, nobody may be there to answer.
    if (PlatIsHeadless() || PlatSignalQuitRequested())
    {
        PlatLogNote("Message box [%s] %s (answered %d)", title, text, (int)default_result);
        return default_result;
    }

    SDL_MessageBoxButtonData ok_button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLAT_RESULT_OK, "OK"};
    SDL_MessageBoxButtonData yes_no[2] = {
        {default_result == PLAT_RESULT_YES ? (Uint32)SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0u, PLAT_RESULT_YES,
         "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
             (default_result == PLAT_RESULT_NO ? (Uint32)SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0u),
         PLAT_RESULT_NO, "No"},
    };
    SDL_MessageBoxData data;
    memset(&data, 0, sizeof(data));
    data.flags = icon == PLAT_ICON_ERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == PLAT_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                             : SDL_MESSAGEBOX_INFORMATION;
    data.title = title;
    data.message = text;
    data.numbuttons = buttons == PLAT_BUTTONS_YES_NO ? 2 : 1;
    data.buttons = buttons == PLAT_BUTTONS_YES_NO ? yes_no : &ok_button;
    int pressed = default_result;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
    {
        // No display to show it on: keep the text where the player can find it.
        fprintf(stderr, "%s: %s\n", title, text);
        return default_result;
    }
    return pressed < 0 ? (buttons == PLAT_BUTTONS_YES_NO ? PLAT_RESULT_NO : PLAT_RESULT_OK) : pressed;
}

const PlatMessageBoxRecord* PlatGetMessageBoxRecord()
{
    return &g_record;
}

void PlatResetMessageBoxRecord()
{
    memset(&g_record, 0, sizeof(g_record));
}
