// Starting a lobby table's game and handing its peer over to the game.
#include "EngDebug.h"
#include "MpSystem.h"

bool MpSystem::LobbyStartGameCB()
{
    DebugError(ENG_FN, "(%s) Starting a game is not possible yet.", m_name);
    return false;
}
