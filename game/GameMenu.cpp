#include "GameMenu.h"

#include "Cameras.h"
#include "Cribbage.h"
#include "CribbageTypes.h"
#include "DecksManage.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GameTime.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "Sets.h"
#include "UserInfoRecords.h"

namespace
{
const EngUInt32 options_screen = ENG_FOURCC('O', 'P', 'T', 'N');
const EngUInt32 board_sets_screen = ENG_FOURCC('m', 'S', 'E', 'T');
const EngUInt32 board_editor_screen = ENG_FOURCC('m', 'S', 'E', 'D');
const EngUInt32 deck_generator_screen = ENG_FOURCC('c', 'D', 'G', 'N');

GameMenuDeckScreenExitCB g_deck_screen_exit = nullptr;
GameMenuNetworkGameExitCB g_network_game_exit = nullptr;
} // namespace

void GameMenuSetDeckScreenExitHook(GameMenuDeckScreenExitCB hook)
{
    g_deck_screen_exit = hook;
}
void GameMenuSetNetworkGameExitHook(GameMenuNetworkGameExitCB hook)
{
    g_network_game_exit = hook;
}

GameMenu::GameMenu(GameRegistry* game) : m_game(game), m_mwin(nullptr), m_gen_class(nullptr)
{
    if (!game)
    {
        DebugError(ENG_FN, "No game");
        return;
    }
    m_gen_class = game->GetGenClass();
    if (!m_gen_class) DebugError(ENG_FN, "No gen");
    m_mwin = game->GetMWin(0);
}

GameMenu::~GameMenu() {}

void GameMenu::HandleAccelerators()
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No m_mwin_p");
        return;
    }
    MWinScreens* screens = m_mwin->PeekScreens();
    // Shortcuts work only at the table.
    if (screens && screens->IsOn()) return;
    // A press fires once (auto-repeat fires it again), judged by Control
    // and Shift as they were held with it; Control comes before Shift.
    MWin* mwin = m_mwin;
    auto fires = [mwin](int key, int modifiers)
    {
        int held = mwin->KeyPressModifiers(key);
        if (held < 0) return false;
        if (held & MWIN_KEY_CONTROL) held = MWIN_KEY_CONTROL;
        return held == modifiers && mwin->TakeKeyPress(key);
    };
    for (int digit = 1; digit <= 9; digit++)
        if (fires(GAME_MENU_KEY_0 + digit, MWIN_KEY_CONTROL)) BoardsCB((EngInt8)(digit - 1));
    if (fires(GAME_MENU_KEY_0, MWIN_KEY_CONTROL)) BoardsCB(SETS_NUM_BUILT_IN);
    if (fires(GAME_MENU_KEY_D, MWIN_KEY_SHIFT)) EditDeckCB();
    if (fires(GAME_MENU_KEY_B, MWIN_KEY_SHIFT)) EditBoardCB();
    for (int n = 0; n < 10; n++)
        if (fires(GAME_MENU_KEY_F1 + n, 0)) CamerasCB(n);
    if (fires(GAME_MENU_KEY_O, 0)) OptionsCB();
    if (fires(GAME_MENU_KEY_ESCAPE, 0)) ReturnToMainMenu();
}

void GameMenu::StartScreen(EngUInt32 id)
{
    MWinScreens* screens = m_mwin ? m_mwin->PeekScreens() : nullptr;
    if (!m_mwin || !screens)
    {
        DebugError(ENG_FN, "No m_mwin_p");
        return;
    }
    if (screens->IsOn()) screens->End(0);
    screens->StartScreen(id, -1);
}

void GameMenu::ReturnToMainMenu()
{
    if (!m_mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_mwin->PopupTurnOff();
    // A deck screen over the table gives the table's mode back first, so that
    // the game below is saved like one left from the table.
    const EngInt8 mode = m_game->GetScreenMode();
    if ((mode == GAME_MODE_DECK_GENERATOR || mode == GAME_MODE_DECK_PREVIEW) && g_deck_screen_exit)
        g_deck_screen_exit(m_game, mode);
    Cribbage* cribbage = m_game->GetCribbage(1);
    if (cribbage && cribbage->GetEffects()) cribbage->GetEffects()->Stop();
    MWinScreens* screens = m_mwin->PeekScreens();
    if (screens && screens->IsOn()) screens->End(0);
    if (m_game->GetScreenMode() == GAME_MODE_TABLE && m_game->IsNetworkGame())
    {
        m_game->SetScreenMode(GAME_MODE_MENUS);
        if (g_network_game_exit) g_network_game_exit(m_game, m_game->IsGameOver() ? 1 : 0);
        return;
    }
    LeaveTableForMenus();
    if (screens) screens->StartScreen(GAME_MAIN_SCREEN_ID, -1);
}

void GameMenu::LeaveTableForMenus()
{
    if (m_game->GetScreenMode() == GAME_MODE_TABLE)
    {
        if (GameTime* game_time = m_game->GetGameTime(1)) game_time->Update(1);
        if (m_gen_class) m_gen_class->SaveGame(0, 0);
        // The game's time is kept in the player's file: it is written with
        // the game, so a program that dies after this resumes the game with
        // the time it was left at.
        m_game->SaveUser(0);
    }
    // No network game is being set up or played from here on; the network
    // game object takes note of it when it exists.
    m_game->SetGameType(GAME_TYPE_SINGLE);
    m_game->SetScreenMode(GAME_MODE_MENUS);
}

void GameMenu::OptionsCB()
{
    StartScreen(options_screen);
}

void GameMenu::BoardsCB(EngInt8 n)
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No m_mwin_p");
        return;
    }
    if (n == GAME_MENU_BOARD_SET_SCREEN)
    {
        SetsCB();
        return;
    }
    Sets* sets = m_game->GetSets(1);
    if (!sets || n < 0 || n >= sets->GetNumSets()) return;
    EngInt16* number = sets->GetCurrentSetNumDesktop();
    if (!number) return;
    *number = n;
    // What the board sets page does when a set is picked.
    m_game->ReloadBoardSet();
}

void GameMenu::SetsCB()
{
    MWinScreens* screens = m_mwin ? m_mwin->PeekScreens() : nullptr;
    if (!screens || screens->IsOn()) return;
    StartScreen(board_sets_screen);
}

void GameMenu::CamerasCB(int n)
{
    if (n < 0) return;
    _UserOptions* options = m_game->GetUserOptions(1);
    Cameras* cameras = m_game->GetCameras(1);
    if (!options || !cameras) return;
    options->CurrentCamera = (EngInt16)n;
    cameras->SetCamera(-1);
    m_game->ApplySceneSettings();
}

// The editors open only from the table itself: no screen and no popup over
// it. The toolkit stays started under a game (the table's own pop-ups use
// it), so what tells a screen is the screens' state, not the toolkit's.
bool GameMenu::AtTheBareTable() const
{
    MWinScreens* screens = m_mwin ? m_mwin->PeekScreens() : nullptr;
    if (!m_mwin || (screens && screens->IsOn()) || m_mwin->IsPopupOn()) return false;
    return m_game->GetScreenMode() == GAME_MODE_TABLE;
}

void GameMenu::EditDeckCB()
{
    _UserOptions* options = m_game->GetUserOptions(1);
    if (!options || !m_mwin) return;
    const EngInt16 standard = DecksGetNumDecks(m_game, true);
    const EngInt16 all = DecksGetNumDecks(m_game, false);
    const EngInt16 current = DecksGetCurrentDeckNum(m_game);
    const EngInt16 chosen = options->DeckOptions.Deck;
    // Only the player's own decks can be edited.
    if (current < standard || current >= all || chosen < standard || chosen >= all) return;
    if (!AtTheBareTable()) return;
    StartScreen(deck_generator_screen);
}

void GameMenu::EditBoardCB()
{
    Sets* sets = m_game->GetSets(1);
    if (!sets || !m_mwin) return;
    if (!AtTheBareTable()) return;
    const EngInt16* number = sets->GetCurrentSetNumDesktop();
    // Only the player's own sets can be edited.
    if (!number || *number < SETS_NUM_BUILT_IN || *number >= sets->GetNumSets()) return;
    StartScreen(board_editor_screen);
}
