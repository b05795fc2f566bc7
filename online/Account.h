#pragma once
// The online side of the player's account: the module settings the network
// game glue makes at start-up and the checks of what a player types at the
// sign-in and registration screens. The record itself, with its files, sits
// with the player (AccountRecord.h).
#include "AccountRecord.h"

// The five module settings, once, before any account is made: whether the
// program record is wanted, whether ratings are available, whether casual
// lobby games are offered, whether network games are stored, and how many
// game types have ratings (above 0).
void Account_SetupGlobals(int program_record_wanted, int ratings_available, int casual_games, int net_games_stored,
                          EngInt16 rated_game_types);
// A user name or password: letters and digits, with blanks inside only.
bool Account_IsTextAllowed(const char* text);
bool Account_IsEmailValid(const char* text);
