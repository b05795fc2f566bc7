#pragma once
// The game's hooks on the player's record: the default options of a new or
// reset player, the clearing of its game time, and the removal of a player's
// statistics files and saved game.
#include "UserInfoRecords.h"

class GameRegistry;

void SetDefaultUserOptions(GameRegistry* game, _UserInfo* info);
void GameClearUserGameTime(_UserInfo* info);
// Unless keep, removes the loaded player's statistics files.
void GameDeleteUserStats(GameRegistry* game, _UserInfo* info, char keep);
// Removes the statistics files (unless keep_stats) and the saved game of the
// player called name; the profile's own name is put back afterwards.
void GameDeleteUserFiles(GameRegistry* game, _UserInfo* info, const char* name, char keep_stats);
