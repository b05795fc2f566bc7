/*
 * Builds a small options page with two choices and connects them to the settings they change. The
 * row table gives the layout to the base controller, and StartingCB registers the address of a
 * setting with each choice, so a selection works on the setting itself. ButtonsCallback does only
 * what is left over: the popups, writing the display settings after the second choice, and leaving
 * the page. The first choice changes the user options in memory, and nothing here writes them to a
 * file.
 */
#include "StartupScreen.h"

#include "EngLanguages.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "UserInfoRecords.h"

namespace
{
typedef StartupCollectionController S;

// The columns that are equal in every row are fixed here. The enumerator goes in first, which ties
// a row to the index GetButton takes.
#define STARTUP_ROW(m, id, texbut, kind, caption, x, y, w, h, align)                                                   \
    {                                                                                                                  \
        S::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 0           \
    }
// clang-format off
const _ScreenRow k_startup_rows[] = {
    STARTUP_ROW(M_BG, "Bg", "Back1", MWIN_BUTTON_PUSH, "", 101, 173, 438, 83, 1),
    STARTUP_ROW(M_ALWAYS_START_TEXT, "AlwaysStartText", "MWIN_TEXBUT_NONE", MWIN_BUTTON_PUSH,
                "Always Start With Current Player", 109.54f, 185, 238.46f, 25, 2),
    STARTUP_ROW(M_ALWAYS_START, "AlwaysStart", "MWIN_TEXBUT_DEFAULT", MWIN_BUTTON_CHOICE, " ", 352, 185, 150, 25, 1),
    STARTUP_ROW(M_ALWAYS_START_INFO, "AlwaysStartInfo", "MWIN_TEXBUT_DEFAULT", MWIN_BUTTON_PUSH, "?", 510, 185, 19, 25,
                1),
    STARTUP_ROW(M_SHOW_RES_WIN_TEXT, "ShowResWinText", "MWIN_TEXBUT_NONE", MWIN_BUTTON_PUSH, "Startup Window", 109.54f,
                216, 238.46f, 25, 2),
    STARTUP_ROW(M_SHOW_RES_WIN, "ShowResWin", "MWIN_TEXBUT_DEFAULT", MWIN_BUTTON_CHOICE, " ", 352, 216, 178, 25, 1),
};
// clang-format on
#undef STARTUP_ROW
// The row count is M_NUM, so a new button needs an enumerator, a row and a larger ScreenPointers
// argument in the header, now 6.
const _ScreenTable k_startup_normal = {0, 0, 640, 480, k_startup_rows, S::M_NUM};
const _ScreenDef k_startup_def = {"Startup",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_startup_normal, nullptr, nullptr, nullptr, nullptr},
                                  S::M_NUM};
} // namespace

// ScreenPointers is the first base, so its pointers already exist when their addresses go to
// ScreenLayoutController.
StartupCollectionController::StartupCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_startup_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

void StartupCC::StartingCB(void*)
{
    MWinButton* always = GetButton(M_ALWAYS_START);
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (always && options)
    {
        always->ChoiceSetStringsLanguageToken(2, "Common_NoYesList");
        always->ChoiceRegisterCharVariable((char*)&options->AlwaysLoad, MWIN_NOTIFY_NEVER);
    }
    // The cast gives null when the screens object is not an OptionsHost; the second choice then
    // gets neither strings nor a variable.
    OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens);
    if (MWinButton* show = GetButton(M_SHOW_RES_WIN))
        if (host)
        {
            show->ChoiceSetStringsLanguageToken(2, "Common_OffOnList");
            show->ChoiceRegisterCharVariable((char*)host->StartupWindowSetting(), MWIN_NOTIFY_NEVER);
        }
    OptionsControlMoveButtons(m_game, Bg());
}

char StartupCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button || !m_game) return 0;
    MWin* mwin = m_game->GetMWin(1);
    OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens);
    if (button == GetButton(M_ALWAYS_START_INFO))
    {
        if (mwin)
            mwin->PopupMessageTitled(EngLanguagesGetStringForToken("Startup_AlwaysStartWithCurrentPlayer"),
                                     EngLanguagesGetStringForToken("Startup_AlwaysStartWithCurrentPlayerMessage"));
        return 1;
    }
    if (button == GetButton(M_SHOW_RES_WIN))
    {
        if (!host) return 1;
        // A zero setting brings up the message, but the settings are written whatever was chosen.
        if (!*host->StartupWindowSetting() && mwin)
            mwin->PopupMessageTitled(nullptr, EngLanguagesGetStringForToken("Startup_StartupWindowPC"));
        host->WriteDisplaySettings();
        return 1;
    }
    // Only a page shown as a screen of its own has a hide button of its own.
    MWinWindow* own = GetWindow();
    if (own && button == own->GetHideButton())
    {
        PlayersView(m_game)->DoneWithScreen();
        return 1;
    }
    // A press on the first choice ends here too: its registered variable needs no further step.
    return 0;
}
