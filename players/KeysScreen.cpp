/*
 * Lays out the list of playing shortcuts and ends the page when the player is done with it. The
 * rows are constant data that reach the layout controller through the table and the screen
 * definition. A shortcut is a pair of rows at the same height, what it does on the left and its
 * key on the right. The page is left in two ways, by the K key noticed in the tick or by its own
 * hide button, and both end in the same DoneWithScreen call.
 */
#include "KeysScreen.h"

#include "EngWindow.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"

namespace
{
typedef KeysCollectionController K;

// The macro fills a row's fields by position, so the order here has to follow the order of the
// fields in _ScreenRow. The member name is pasted after K::, which ties the row to its value in
// the enum.
#define KEYS_ROW(m, id, texbut, caption, x, y, w, h, align, sx, sy, coloured)                                          \
    {                                                                                                                  \
        K::m, id, MWIN_BUTTON_PUSH, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, coloured, 1, 1, \
            1, 0.742f, 0                                                                                               \
    }
// What a key does, right-aligned, and the key, left-aligned on a light band.
#define KEYS_ACTION(m, id, caption, y)                                                                                 \
    KEYS_ROW(m, id, "MWIN_TEXBUT_NONE", caption, 165.75f, y, 153.51f, 11.93f, 2, 0.9f, 0.95f, 0)
// The action column runs from 165.75 to 319.26 (165.75 + 153.51) and the keys begin at 321.8,
// which leaves a gap of about 2.5 units. A pair lines up only while both macros are given the same
// y.
#define KEYS_KEY(m, id, caption, y) KEYS_ROW(m, id, "MWIN_TEXBUT_NONE", caption, 321.8f, y, 154, 13, 0, 0.9f, 0.95f, 1)

// clang-format off
const _ScreenRow k_keys_rows[] = {
    KEYS_ROW(M_BG, "Bg", "Back1", "", 150, 89, 341, 302, 1, 1, 1.1f, 0),
    KEYS_ROW(M_NOTE, "Note", "MWIN_TEXBUT_NONE", "The following keys can be used while playing a game:", 150, 92, 341,
             18, 1, 0.9f, 0.95f, 0),
    KEYS_ROW(M_TEXT_BG, "TextBg", "Back3", "", 159, 111, 323, 274, 1, 0.9f, 0.95f, 0),
    KEYS_ACTION(M_MAIN_OPTIONS, "MainOptions", "Show Options", 260),
    KEYS_ACTION(M_CAMERAS2, "Cameras2", "Select Camera", 272.75f),
    KEYS_ACTION(M_BOARDS2, "Boards2", "Select Board", 285.5f),
    KEYS_ACTION(M_EDIT_BOARD, "EditBoard", "Edit Created Board", 298.25f),
    KEYS_ACTION(M_EDIT_DECK, "EditDeck", "Edit Created Card Deck", 311),
    KEYS_ACTION(M_MAIN_MENU, "MainMenu", "Main Menu", 367),
    KEYS_KEY(M_MAIN_OPTIONS_KEY, "MainOptionsKey", "O", 260),
    KEYS_KEY(M_CAMERAS2_KEY, "Cameras2Key", "Function Keys", 272.75f),
    KEYS_KEY(M_BOARDS2_KEY, "Boards2Key", "Control + Number Keys", 285.5f),
    KEYS_KEY(M_EDIT_BOARD_KEY, "EditBoardKey", "Shift + B", 298.25f),
    KEYS_KEY(M_EDIT_DECK_KEY, "EditDeckKey", "Shift + D", 311),
    KEYS_KEY(M_MAIN_MENU_KEY, "MainMenuKey", "Escape", 367),
    KEYS_ACTION(M_SELECT_CARDS_TEXT, "SelectCardsText", "Select Cards in Hand", 152),
    KEYS_ACTION(M_SELECT_STARTER_CARD_TEXT, "SelectStarterCardText", "Select Starter Card", 164.86f),
    KEYS_ACTION(M_COUNT1, "Count1", "Count a 15", 177.71f),
    KEYS_KEY(M_SELECT_CARDS_KEY, "SelectCardsKey", "Q,W,E,R,T,Y", 152),
    KEYS_KEY(M_SELECT_STARTER_CARD_KEY, "SelectStarterCardKey", "T", 164.86f),
    KEYS_KEY(M_COUNT1_KEY, "Count1Key", "1", 177.71f),
    KEYS_ACTION(M_COUNT2, "Count2", "Count a Pair", 190.57f),
    KEYS_KEY(M_COUNT2_KEY, "Count2Key", "2", 190.57f),
    KEYS_ACTION(M_COUNT3, "Count3", "Count a Run", 203.43f),
    KEYS_KEY(M_COUNT3_KEY, "Count3Key", "3", 203.43f),
    KEYS_ACTION(M_COUNT4, "Count4", "Count a Flush", 216.29f),
    KEYS_KEY(M_COUNT4_KEY, "Count4Key", "4", 216.29f),
    KEYS_ACTION(M_COUNT5, "Count5", "Count Nobs", 229.14f),
    KEYS_KEY(M_COUNT5_KEY, "Count5Key", "5", 229.14f),
    KEYS_ACTION(M_COUNT_DONE, "CountDone", "Finish Counting", 242),
    KEYS_KEY(M_COUNT_DONE_KEY, "CountDoneKey", "Enter", 242),
    KEYS_ACTION(M_SELECT_CUT_TEXT, "SelectCutText", "Select Cards to Cut", 118),
    KEYS_ACTION(M_CUT_TEXT, "CutText", "Cut the Deck", 131),
    KEYS_KEY(M_SELECT_CUT_KEYS, "SelectCutKeys", "Left Arrow, Right Arrow", 118),
    KEYS_KEY(M_CUT_KEY, "CutKey", "Enter", 131),
    KEYS_ACTION(M_CHAT, "Chat", "Start Chat", 330),
    KEYS_KEY(M_CHAT_KEY, "ChatKey", "Space", 330),
    KEYS_ACTION(M_TOGGLE_FULLSCREEN, "ToggleFullscreen", "Enter/Exit Fullscreen Mode", 348),
    KEYS_KEY(M_TOGGLE_FULLSCREEN_KEY, "ToggleFullscreenKey", "Alt+Enter", 348),
};
// clang-format on
#undef KEYS_KEY
#undef KEYS_ACTION
#undef KEYS_ROW
// M_NUM stands in for the length of k_keys_rows, 39 for both. A member added to the enum without a
// row here would make the table claim more rows than the array holds.
const _ScreenTable k_keys_normal = {0, 0, 640, 480, k_keys_rows, K::M_NUM};
const _ScreenDef k_keys_def = {"Keys",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_keys_normal, nullptr, nullptr, nullptr, nullptr},
                               K::M_NUM};

// The K key's virtual-key code.
const int k_key_k = 0x4B;
} // namespace

// The pointer storage belongs to the first base class, so it is already built when its members are
// passed to the layout controller.
KeysCollectionController::KeysCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_keys_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

void KeysCC::StartingCB(void*)
{
    OptionsControlMoveButtons(m_game, Bg());
}

void KeysCC::TickCB()
{
    // The window pointer is tested first, so a tick without one does nothing. Without a game a
    // press of K has no further effect.
    if (!m_mwinp || !m_mwinp->TakeKeyPress(k_key_k)) return;
    if (m_game) PlayersView(m_game)->DoneWithScreen();
}

char KeysCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Only a page shown as a screen of its own has a hide button of its own.
    MWinWindow* own = GetWindow();
    // A page without a window of its own ends here too and returns 0, the answer for a button that
    // is not dealt with. The rows of the list also get 0, as they are only there to be read.
    if (!button || !own || button != own->GetHideButton()) return 0;
    if (m_game) PlayersView(m_game)->DoneWithScreen();
    return 1;
}
