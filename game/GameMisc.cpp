#include "GameMisc.h"

GameMisc::GameMisc(Game* game) : m_game(game) {}

GameMisc::~GameMisc() {}
