#include "CribCards.h"

CribCards::CribCards(Game* game) : m_game(game) {}

CribCards::~CribCards() {}
