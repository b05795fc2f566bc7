#include "GameMenu.h"

GameMenu::GameMenu(Game* game) : m_game(game) {}

GameMenu::~GameMenu() {}
