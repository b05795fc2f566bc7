#include "Challenges.h"

Challenges::Challenges(GameRegistry* game) : m_game(game) {}

Challenges::~Challenges()
{
    FreeLists();
}

bool Challenges::LoadFromFile(const char*)
{
    return true;
}

bool Challenges::SaveToFile(const char*)
{
    return true;
}

void Challenges::FreeLists() {}
