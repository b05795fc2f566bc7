#include "Effects.h"

#include "EngDebug.h"

Effects::Effects(Game* game) : m_game(game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
}

void Effects::Reset() {}
void Effects::StartWinLose(bool) {}
void Effects::StartSkunk(bool) {}
