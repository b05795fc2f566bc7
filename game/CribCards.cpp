#include "CribCards.h"

CribCards::CribCards(Game* game) : m_game(game) {}

CribCards::~CribCards() {}

bool CribCards::CreateGraphicsPart(int)
{
    return true;
}

void CribCards::DestroyGraphics() {}
