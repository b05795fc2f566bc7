#include "GameTime.h"

GameTime::GameTime(Game* game) : m_game(game) {}

GameTime::~GameTime() {}

void GameTime::Tick() {}

void GameTime::Stop() {}
