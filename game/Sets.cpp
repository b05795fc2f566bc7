#include "Sets.h"

Sets::Sets(Game* game) : m_game(game) {}

Sets::~Sets() {}

void Sets::DestroyGraphics() {}

void Sets::BoardUpdateTablePosition() {}
