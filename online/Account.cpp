#include "Account.h"

Account::Account(Game* game, const char*) : m_game(game) {}

Account::~Account() {}
