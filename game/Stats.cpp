#include "Stats.h"

Stats::Stats(Game* game) : m_game(game) {}

Stats::~Stats() {}
