/*
 * Builds the credits screen from a constant table of rows, fills in its run-time texts at each
 * start and routes its button clicks. AboutCollectionController hands the table to the layout base
 * and creates the titled window; AboutCC adds the behaviour on top. StartingCB may navigate away
 * and back before it fills anything, with m_reentry telling the outer call from the nested one.
 * Both StartingCB and ButtonsCallback choose their path by whether the game is in table mode.
 */
#include "AboutScreen.h"

#include <cstdio>
#include <cstring>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "Game.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainConstants.h"
#include "Various.h"

namespace
{
// Text in the menus' white; `a` its alpha. A colour of 0 alpha leaves the button's own.
#define ABOUT_ROW(member, id, kind, texbut, caption, x, y, w, h, text_a, sx, sy, a)                                    \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, text_a, sx, sy, 1, a > 0, 1, 1, 1, a, 0        \
    }

// The credits' boxes, the skin's light panel dimmed so that the menus' white
// reads clearly on it.
#define ABOUT_BOX(member, id, x, y, w, h)                                                                              \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_STATIC, "Back2", "", x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, 1, 1, 0.3f, 0.3f, 0.3f,  \
            1, 0                                                                                                       \
    }

// clang-format off
const _ScreenRow k_about_rows[] = {
    ABOUT_ROW(ABOUT_FRAME1, "Frame1", MWIN_BUTTON_PUSH, "Back1", "", 170, 15, 300, 420, 0.7f, 1, 1, 0),
    ABOUT_ROW(ABOUT_TITLE, "Title", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "BRINDLEWOOD' CRIBBAGE", 195, 20, 253, 37,
              0.75f, 1.3f, 1.42f, 0),
    ABOUT_ROW(ABOUT_VERSION, "Version", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Version", 250, 50, 145, 23, 0.7f, 0.9f,
              0.95f, 0),
    ABOUT_BOX(ABOUT_BOXCREATED, "BoxCreated", 197.5f, 85, 245, 65),
    ABOUT_ROW(ABOUT_CREATED1, "Created1", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "created by", 197.5f, 90, 240, 24,
              0.7f, 0.9f, 0.95f, 1),
    ABOUT_ROW(ABOUT_CREATED2, "Created2", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Brindlewood", 197.5f, 115, 240, 25,
              0.75f, 1.3f, 1.42f, 0),
    ABOUT_BOX(ABOUT_BOXREST, "BoxRest", 197.5f, 165, 245, 105),
    ABOUT_ROW(ABOUT_COPYRIGHT, "Copyright", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "Copyright 2026 Brindlewood",
              235, 400, 172, 25, 0.7f, 0.9f, 0.95f, 0.787f),
    ABOUT_ROW(ABOUT_CARD1, "Card1", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "lettering: DejaVu fonts", 197.5f, 220, 240,
              24, 0.7f, 0.9f, 0.95f, 1),
    ABOUT_ROW(ABOUT_CARD2, "Card2", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "dejavu-fonts.github.io", 197.5f, 240, 240,
              22, 0.7f, 1, 1, 0),
    ABOUT_ROW(ABOUT_DECKS1, "Decks1", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "court cards: the Paris deck (GPL)",
              197.5f, 170, 240, 24, 0.7f, 0.9f, 0.95f, 1),
    ABOUT_ROW(ABOUT_DECKS2, "Decks2", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "games.kde.org (KDE card decks)", 197.5f,
              190, 240, 22, 0.7f, 1, 1, 0),
    ABOUT_ROW(ABOUT_HOME, "Home", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Home Page", 180, 370, 85, 25, 0.7f, 1, 1,
              0),
    ABOUT_ROW(ABOUT_LOGS, "Logs", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Logs", 277.5f, 370, 85, 25, 0.7f, 1, 1, 0),
    ABOUT_ROW(ABOUT_FORUMS, "Forums", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Forums", 375, 370, 85, 25, 0.7f, 1, 1,
              0),
};
// clang-format on
const _ScreenTable k_about_normal = {0,   30,           640,
                                     450, k_about_rows, (int)(sizeof(k_about_rows) / sizeof(k_about_rows[0]))};
// Just the first of the five table slots is used. The count at the end comes from the enum, which
// also sizes the ScreenPointers base, so a new member has to go before ABOUT_NUM_MEMBERS.
const _ScreenDef k_about_def = {"About",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_DEFAULT",
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_DEFAULT",
                                {&k_about_normal, nullptr, nullptr, nullptr, nullptr},
                                ABOUT_NUM_MEMBERS};
} // namespace

// Bases are constructed in the order of the class declaration, so ScreenPointers is already built
// when ScreenLayoutController receives these addresses. Swapping the two bases would break that.
AboutCollectionController::AboutCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_about_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* AboutCollectionController::GetDef()
{
    return &k_about_def;
}

// Returns 0 only when the window cannot be made. A failure to add the buttons is logged and still
// counts as success, which is why the code that uses GetButton checks for null.
char AboutCollectionController::CreateCollection(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, "About", "Back");
    if (!window) return 0;
    if (!AddButtonsToWindow(window, 0)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    return 1;
}

// The number is padded to at least six characters: "Version" and 1.5 give "Version", the
// separating space, then "  1.50", so three spaces in a row. Text that is too long is cut to size
// - 1 characters and still terminated.
void AboutCC::FormatVersion(char* buffer, int size, const char* word, float version)
{
    // A negative size has to stop here, since the cast to size_t below would turn it into a huge
    // limit.
    if (!buffer || size <= 0) return;
    snprintf(buffer, (size_t)size, "%s %6.2f", word ? word : "", version);
}

void AboutCC::StartingCB(void*)
{
    // Without the maker's web site there is no home page or forum to open.
    for (int member : {ABOUT_HOME, ABOUT_FORUMS})
        if (MWinButton* button = GetButton(member))
        {
            // Both branches are needed because this runs at every start and the button may still
            // carry the state set by an earlier one.
            if (MainGetWebSiteAddress())
                button->Show();
            else
                button->Hide();
        }
    if (!m_reentry)
    {
        // Set before any switching, so that the nested start skips this block and goes straight to
        // the filling; otherwise the two switches would repeat without end.
        m_reentry = 1;
        if (m_game && m_game->GetScreenMode() != GAME_MODE_TABLE)
        {
            // From the menus the history behind this screen is always the main
            // menu: the second switch starts this screen again and fills it.
            if (m_screens)
            {
                m_screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
                m_screens->GotoScreen(CRIB_SCREEN_ABOUT, nullptr);
            }
            // The nested start has already cleared the flag, but without m_screens there was none,
            // and a flag left set would make the next start skip the switching.
            m_reentry = 0;
            return;
        }
        if (GetWindow()) GetWindow()->CenterAllButtons(1, 1);
    }
    MWinWindow* window = GetWindow();
    if (window)
    {
        // The first button found in the order Done, Back, hide button becomes the one for Escape.
        MWinButton* escape = window->GetButtonFromID("Done", 0);
        if (!escape) escape = window->GetButtonFromID("Back", 0);
        if (!escape) escape = window->GetHideButton();
        if (escape) escape->SetEscapeButtonForParentWindow();
    }
    char version[ABOUT_VERSION_SIZE];
    FormatVersion(version, sizeof(version), EngLanguagesGetStringForToken("Startup_Version"), MainGetGameVersion());
    if (MWinButton* button = GetButton(ABOUT_VERSION)) button->SetText(version);
    if (MWinButton* button = GetButton(ABOUT_TITLE)) button->SetText(MainGetProgramTitle());
    // Reached once per visit even from the menus, because the outer call returns before it.
    m_setups++;
    m_reentry = 0;
}

// Returns 1 for a click handled here and 0 for any other button.
char AboutCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Also keeps the comparisons below sound: GetButton may give null for an absent member, and a
    // null button would match it.
    if (!button) return 0;
    if (button->IsHideButtonOfParentWindow() || strcmp(button->GetID(), "Done") == 0)
    {
        // Without a game the click takes the menu route.
        if (m_game && m_game->GetScreenMode() == GAME_MODE_TABLE)
            GameOf(m_game)->DoneWithScreen();
        else if (m_screens)
            m_screens->GotoScreen(CRIB_SCREEN_MAIN, nullptr);
        return 1;
    }
    if (button == GetButton(ABOUT_HOME))
    {
        VariousGoOnlineToWebSitePage(m_mwinp, nullptr, "cribbage", 0, 0, 1, 0);
        return 1;
    }
    if (button == GetButton(ABOUT_FORUMS))
    {
        VariousGoOnlineToWebSitePage(m_mwinp, nullptr, "cribbage/forum", 0, 0, 1, 0);
        return 1;
    }
    if (button == GetButton(ABOUT_LOGS))
    {
        // The log opens through the game's own screens object, not m_screens. With no game nothing
        // opens, yet the click still counts as handled.
        if (MWinScreens* screens = m_game ? (MWinScreens*)GameOf(m_game)->GetScreens(1) : nullptr)
            screens->GotoScreen(CRIB_SCREEN_LOG, nullptr);
        return 1;
    }
    return 0;
}
