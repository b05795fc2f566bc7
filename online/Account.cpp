#include "Account.h"

#include "EngMisc.h"
#include "MpSystem.h"

void Account_SetupGlobals(int program_record_wanted, int ratings_available, int casual_games, int net_games_stored,
                          EngInt16 rated_game_types)
{
    _AccountGlobals globals{};
    globals.ProgramRecordWanted = program_record_wanted;
    globals.RatingsAvailable = ratings_available;
    globals.CasualGames = casual_games;
    globals.NetGamesStored = net_games_stored;
    globals.RatedGameTypes = rated_game_types;
    AccountStoreGlobals(&globals);
    MpSystemSetCasualGamesAvailable(casual_games != 0);
}

bool Account_IsTextAllowed(const char* text)
{
    if (!text || !text[0]) return false;
    for (const char* at = text; *at; ++at)
    {
        const char c = *at;
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter_or_digit) continue;
        if (c == ' ' && at != text && at[1] != 0) continue;
        return false;
    }
    return true;
}

bool Account_IsEmailValid(const char* text) { return EngMiscIsEmailAddressValid(text, 100); }
