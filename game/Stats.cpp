#include "Stats.h"

Stats::Stats(Game* game) : m_game(game) {}

Stats::~Stats() {}

bool Stats::CheckFileOk(char, char)
{
    return true;
}

void Stats::FreeAll() {}

bool Stats::AddCurrentGame(int, const char*, int, int)
{
    return true;
}
