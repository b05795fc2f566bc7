#pragma once
// The game's hooks on the player's record: the default options of a new or
// reset player and the clearing of its game time.
#include "UserInfo.h"

class Game;

void SetDefaultUserOptions(Game* game, _UserInfo* info);
void GameClearUserGameTime(_UserInfo* info);
