/*
 * Describes the help, pause and message pages as constant rows and gives each a controller that
 * builds it and reacts to its buttons. A definition names the collection and its table; the
 * controller's constructor hands it to ScreenLayoutController with the addresses of the
 * collection, window and button pointers, which the callbacks later use to recognise a click.
 * Leaving a page differs: help goes back one screen, pause goes through HelpDoneCB, which decides
 * by the game's screen mode, and the message page ends the screens and shows the menu button
 * again.
 */
#include "HelpScreens.h"

#include "CribScreens.h"
#include "EngDebug.h"
#include "Game.h"
#include "GameMisc.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinScriptButton.h"
#include "MWinWindow.h"

namespace
{
// One row with the settings these pages share, such as the font and text colour; only the place,
// look, caption and the two scales sx and sy vary.
#define PAGE_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy)                                                \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, 0              \
    }

// The script area is made apart, as a script button, after these rows.
// clang-format off
const _ScreenRow k_help_rows[] = {
    PAGE_ROW(HELP_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 209, 92, 425, 318, 1, 1.1f),
    PAGE_ROW(HELP_TITLE, "Title", MWIN_BUTTON_PUSH, "Title", "Title", 209, 56, 425, 36, 1, 1.1f),
    PAGE_ROW(HELP_DONE, "Done", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Done", 365, 410, 112, 31, 1, 1.1f),
};
// clang-format on
const _ScreenRow k_help_script =
    PAGE_ROW(HELP_SCRIPT, "Script", MWIN_BUTTON_SCRIPT, "Back3", "", 214, 96, 413, 258, 1, 1.1f);
// The parts join without gaps: the title runs from y 56 to 92, where the background starts, and
// that ends at 92 + 318 = 410, where Done starts. Moving one means moving its neighbours.
const _ScreenTable k_help_normal = {0, 0, 640, 480, k_help_rows, (int)(sizeof(k_help_rows) / sizeof(k_help_rows[0]))};
// HELP_NUM_MEMBERS is 4 although the table has 3 rows, because the script area also needs a button
// slot.
const _ScreenDef k_help_def = {"Help",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_help_normal, nullptr, nullptr, nullptr, nullptr},
                               HELP_NUM_MEMBERS};

// clang-format off
const _ScreenRow k_pause_rows[] = {
    PAGE_ROW(PAUSE_DONE, "Done", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Resume", 264, 302, 112, 30, 1, 1.1f),
    PAGE_ROW(PAUSE_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "GAME PAUSED", 167, 178, 306, 124, 1, 1.1f),
};
// clang-format on
const _ScreenTable k_pause_normal = {
    0, 0, 640, 480, k_pause_rows, (int)(sizeof(k_pause_rows) / sizeof(k_pause_rows[0]))};
// Panel and button share the middle x of 320 (167 + 306 / 2 and 264 + 112 / 2), and Resume starts
// at 178 + 124 = 302, the panel's lower edge.
const _ScreenDef k_pause_def = {"Pause",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_NONE",
                                "",
                                {&k_pause_normal, nullptr, nullptr, nullptr, nullptr},
                                PAUSE_NUM_MEMBERS};

// clang-format off
const _ScreenRow k_popup_rows[] = {
    PAGE_ROW(POPUP_FRAME1, "Frame1", MWIN_BUTTON_PUSH, "Back1", "", 149, 125, 343, 231, 1, 1.1f),
    PAGE_ROW(POPUP_TITLE, "Title", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Unset", 186, 133, 268, 15, 1.3f, 1.4f),
    PAGE_ROW(POPUP_TEXT, "Text", MWIN_BUTTON_PUSH, "Back3", "", 155, 161, 333, 90, 1, 1.1f),
    PAGE_ROW(POPUP_OK, "Ok", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "OK", 270, 319, 101, 23, 1, 1.1f),
    PAGE_ROW(POPUP_SHOWAGAIN, "ShowAgain", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Show this message again", 213.57f,
             273, 212.85f, 20, 1, 1.1f),
};
// clang-format on
const _ScreenTable k_popup_normal = {
    0, 0, 640, 480, k_popup_rows, (int)(sizeof(k_popup_rows) / sizeof(k_popup_rows[0]))};
const _ScreenDef k_popup_def = {"Popup",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_NONE",
                                "",
                                {&k_popup_normal, nullptr, nullptr, nullptr, nullptr},
                                POPUP_NUM_MEMBERS};
} // namespace

// Asserts and then tests the pointer again, so a null game does nothing even if the assertion lets
// the program go on. The pending escape is cleared on both ways out.
void HelpDoneCB(Game* game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (!game) return;
    game->ClearPendingEscape();
    // Without a running game (the menus, or the player screens before any
    // player) there is no table to return to: back one screen.
    const EngInt8 mode = game->GetScreenMode();
    if (mode == GAME_MODE_MENUS || mode == GAME_MODE_PLAYERS)
    {
        MWin* mwin = game->GetMWin();
        if (MWinScreens* screens = mwin ? mwin->GetScreens() : nullptr) screens->GoBack();
        return;
    }
    if (CribScreens* screens = game->GetScreens()) screens->End(-1);
    // Set even when the game has no screens object, so the mode returns to the table in any case.
    game->SetScreenMode(GAME_MODE_TABLE);
}

// ---------------------------------------------------------------- help

HelpCollectionController::HelpCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_help_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    // A null argument leaves the screens pointer as the base class set it. The pointer members
    // come from ScreenPointers, which is listed as the first base and so exists before its
    // addresses are passed on.
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* HelpCollectionController::GetDef()
{
    return &k_help_def;
}

// The base makes the window from the rows first, since the script button is added to that window.
char HelpCollectionController::CreateCollection(MWin* mwin)
{
    if (!ScreenLayoutController::CreateCollection(mwin)) return 0;
    MWinWindow* window = GetWindow();
    if (!window) return 0;
    const _ScreenRow& row = k_help_script;
    MWinScriptButton* script = window->AddScriptButton(row.id, row.texbut, row.x, row.y, row.w, row.h);
    if (!script)
    {
        DebugError(ENG_FN, "Could not add button(s) to window");
        // Success all the same: the page opens with its frame and Done, only without the script
        // area.
        return 1;
    }
    script->SetFont(row.font);
    script->SetTextColour(row.text_r, row.text_g, row.text_b, row.text_a);
    script->SetTextScale(row.scale_x, row.scale_y);
    script->SetTextAlign((_MWinTextAlign)row.align);
    // Puts the button in its slot by hand, so that GetButton(HELP_SCRIPT) can find it like the
    // members made from rows.
    m_buttons_p[HELP_SCRIPT] = script;
    return 1;
}

void HelpCC::StartingCB(void*)
{
    // Lets the escape key act as Done; both the window and the button must have been made.
    if (GetWindow() && GetButton(HELP_DONE)) GetWindow()->SetEscapeButton(GetButton(HELP_DONE));
}

char HelpCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Null is refused first, because a missing Done button would also be null and the two would
    // compare equal.
    if (!button || button != GetButton(HELP_DONE)) return 0;
    if (m_game) GameOf(m_game)->ClearPendingEscape();
    if (MWinScreens* screens = m_mwinp ? m_mwinp->GetScreens() : nullptr) screens->GoBack();
    return 1;
}

// ---------------------------------------------------------------- pause

PauseCollectionController::PauseCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_pause_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* PauseCollectionController::GetDef()
{
    return &k_pause_def;
}

char PauseCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button || button != GetButton(PAUSE_DONE)) return 0;
    // With a running game this ends the screens and returns to the table; from the menus it goes
    // back one screen.
    HelpDoneCB(GameOf(m_game));
    return 1;
}

// ---------------------------------------------------------------- message

PopupCollectionController::PopupCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_popup_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* PopupCollectionController::GetDef()
{
    return &k_popup_def;
}

char PopupCollectionController::CreateCollection(MWin* mwin)
{
    if (!ScreenLayoutController::CreateCollection(mwin)) return 0;
    if (MWinButton* text = GetButton(POPUP_TEXT)) text->SetSecondText("Unset");
    return 1;
}

// The common end for starting the page and for OK. Unlike HelpDoneCB it does not touch the screen
// mode.
void PopupCC::Close()
{
    if (MWinScreens* screens = m_mwinp ? m_mwinp->GetScreens() : nullptr) screens->End(-1);
    if (GameMisc* misc = m_game ? GameOf(m_game)->GetGameMisc(1) : nullptr) misc->ShowMenuButton(1);
}

void PopupCC::StartingCB(void*)
{
    Close();
}

char PopupCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // A click on the check box also ends here with 0, so it does not close the page.
    if (!button || button != GetButton(POPUP_OK)) return 0;
    Close();
    return 1;
}
