#include "Sounds.h"

Sounds::Sounds(Game* game) : m_game(game) {}

Sounds::~Sounds() {}
