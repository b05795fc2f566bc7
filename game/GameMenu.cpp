#include "GameMenu.h"

#include "CribbageTypes.h"
#include "EngDebug.h"
#include "Game.h"
#include "MWin.h"
#include "MWinScreens.h"

GameMenu::GameMenu(Game* game) : m_game(game) {}

GameMenu::~GameMenu() {}

void GameMenu::HandleAccelerators() {}

void GameMenu::ReturnToMainMenu()
{
    MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr;
    if (!mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    mwin->PopupTurnOff();
    MWinScreens* screens = mwin->PeekScreens();
    if (screens && screens->IsOn()) screens->End(0);
    m_game->SetGameType(GAME_TYPE_SINGLE);
    m_game->SetScreenMode(GAME_MODE_MENUS);
    if (screens) screens->StartScreen(GAME_MAIN_SCREEN_ID, -1);
}
