// What the network session owner keeps between games: the record of a game
// the player quit, the players of the last rated game, and the final clean-up.
#include <cstdio>
#include <cstring>
#include <new>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMiscDate.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpKeptReports.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "NetworkRegistry.h"
#include "UPnPObject.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

// Adding or resizing a field stops the build here, but swapping fields of equal size does not, so
// their order must be kept by hand.
static_assert(sizeof(_MpSystemPlayerQuittingGameVars) == 22, "the quitting record is a stored format");

namespace
{
MpReportQuitterFn g_reportQuitter = nullptr;
// The one heap record, shared by all sessions and null when there is none. Pointers handed out by
// GetSavedPlayers point at this object and dangle once FreeSavedPlayers has run.
_MpSavedPlayers* g_savedPlayers = nullptr;

// A null source becomes an empty string. Text that is too long is cut to size - 1 characters, and
// the result is terminated.
void CopyText(char* to, const char* from, size_t size)
{
    snprintf(to, size, "%s", from ? from : "");
}

void FreeSavedPlayers()
{
    delete g_savedPlayers;
    g_savedPlayers = nullptr;
}
} // namespace

void MpSetReportQuitterHook(MpReportQuitterFn report)
{
    g_reportQuitter = report;
}

// Dropping the old list makes the next SaveCurrentPlayersIfNeeded build a new one. Otherwise a
// rematch of the same players in the same room would match the old record and inherit its finished
// mark.
void Mp::NewGameStarted()
{
    if (logNotes) DebugNote("MP> New game started.");
    ClearSavedPlayers();
}

// ---------------------------------------------------------------------------
// The quitting record

bool Mp::UpdateLocalPlayerQuittingVar(char quit, char anyGameType)
{
    if (!game || !quittingRecord)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // A non-zero anyGameType skips this check, which lets CheckLocalPlayerQuittingVar wipe the
    // record whatever the session's type is.
    if (!anyGameType && !IsGameTypeCompetitiveOrCasual())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (quit == 0)
    {
        memset(quittingRecord, 0, sizeof(*quittingRecord));
        return true;
    }
    if (quit != 1)
    {
        DebugError(ENG_FN, "Bad value %d.", (int)quit);
        return false;
    }
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // Zeroing first leaves no bytes of an earlier record behind the new, possibly shorter, room
    // name.
    memset(quittingRecord, 0, sizeof(*quittingRecord));
    quittingRecord->Flag = 1;
    quittingRecord->GameType = gameType;
    CopyText(quittingRecord->RoomName, roomName, sizeof(quittingRecord->RoomName));
    quittingRecord->Mark = 'c';
    // Only the year within its thousand is kept, to fit one byte: 2025 is stored as 25.
    // CheckLocalPlayerQuittingVar adds the thousands back from the current date.
    quittingRecord->Year = (EngUInt8)(today.year % 1000);
    quittingRecord->Month = (EngUInt8)today.month;
    quittingRecord->Day = (EngUInt8)today.day;
    UserClass* user = PlayersView(game)->GetUser(1);
    // False can also mean that the save failed; the record in memory is then already filled in.
    return user && user->Save(0);
}

// Passes a remembered quit to the report hook and returns true only when the hook accepted it. A
// record that is malformed or fails to be reported stays as it is; one that is too old or was
// reported is wiped.
bool Mp::CheckLocalPlayerQuittingVar()
{
    static const char* const tag = "MP_PLPQ";
    if (!game)
    {
        DebugErrorCode(tag, ENG_RESULT_IERR);
        return false;
    }
    Account* account = GetAccount();
    const char* user = account && account->IsSetup() ? account->GetUserNameA() : nullptr;
    if (!user || !user[0])
    {
        DebugError(tag, "%s [2REI]", DebugGetResultCodeText(ENG_RESULT_IERR));
        return false;
    }
    const char* program = NetProgramName();
    if (!program || !program[0] || !quittingRecord)
    {
        DebugErrorCode(tag, ENG_RESULT_NSTP);
        return false;
    }
    _MpSystemPlayerQuittingGameVars* record = quittingRecord;
    // This tests the type of the current session; the type stored in the record is tested
    // separately below, and it is the stored one that gets reported.
    if (!IsGameTypeCompetitiveOrCasual())
    {
        DebugError(tag, "BGT:%d", (int)gameType);
        return false;
    }
    if (record->Flag == 0) return false;
    if (record->Flag != 1)
    {
        DebugError(tag, "Started: %d.", (int)record->Flag);
        return false;
    }
    if (record->Mark != 'c')
    {
        DebugError(tag, "extra: %d.", (int)record->Mark);
        return false;
    }
    if (record->GameType != MPS_GAME_TYPE_COMPETITIVE && record->GameType != MPS_GAME_TYPE_CASUAL)
    {
        DebugError(tag, "GameType: %d.", (int)record->GameType);
        return false;
    }
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    _EngMiscDate quit;
    // Takes the thousands from today's year: a stored 25 read in 2026 gives 25 + 2 * 1000 = 2025.
    quit.year = record->Year + (today.year / 1000) * 1000;
    quit.month = (EngInt8)record->Month;
    quit.day = (EngInt8)record->Day;
    if (!EngMiscIsDateValid(&quit, 0))
    {
        DebugError(tag, "Date invalid.");
        return false;
    }
    if (EngMiscIsDateAfter(quit, today))
    {
        DebugError(tag, "Date later [%d/%d/%d].", (int)quit.day, (int)quit.month, (int)quit.year);
        return false;
    }
    // Both day numbers are made signed before subtracting, so a reversed order shows up as a
    // negative count and is caught by the next test.
    const long days = (long)EngMiscGetDaysFromDate(&today) - (long)EngMiscGetDaysFromDate(&quit);
    if (days < 0)
    {
        DebugError(tag, "DSQ: %ld.", days);
        return false;
    }
    // A quit on the 10th can still be reported on the 13th, 3 days later; on the 14th the
    // difference is 4 and the record is dropped unreported.
    if (days >= 4)
    {
        UpdateLocalPlayerQuittingVar(0, 1);
        return false;
    }
    char room[sizeof(record->RoomName) + 1];
    CopyText(room, record->RoomName, sizeof(room));
    // A missing hook counts as a failed report. The record is kept in both cases, so a later call
    // can try again until it expires.
    if (!g_reportQuitter ||
        !g_reportQuitter(user, program, room, (EngInt8)record->GameType, nullptr, MpAccountCredential(account).c_str()))
    {
        DebugError(tag, "Failed.");
        return false;
    }
    // Wiped only after the hook has accepted it, so the same quit is not reported twice.
    UpdateLocalPlayerQuittingVar(0, 1);
    return true;
}

// ---------------------------------------------------------------------------
// The players of the last rated game

void Mp::ClearSavedPlayers()
{
    FreeSavedPlayers();
}

// Returns the record only if it belongs to the current user, program, game type and room. This is
// more than a lookup: on a mismatch, or when the details can't be read, it deletes the record, so
// older pointers to it must not be used afterwards.
_MpSavedPlayers* Mp::GetSavedPlayers(char quiet)
{
    (void)quiet;
    if (!g_savedPlayers) return nullptr;
    _MpSystemUserInfo info;
    memset(&info, 0, sizeof(info));
    if (!GetDetails(&info))
    {
        FreeSavedPlayers();
        return nullptr;
    }
    const _MpSavedPlayers* saved = g_savedPlayers;
    if (saved->updated > 0 && strcmp(saved->userName, info.userName) == 0 && saved->userId == info.userId &&
        strcmp(saved->netProgramName, info.netProgramName) == 0 && saved->gameType == info.gameType &&
        strcmp(saved->roomName, info.userExtraInfo) == 0)
        return g_savedPlayers;
    DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Warning: Removing old saved players.");
    FreeSavedPlayers();
    return nullptr;
}

// Makes sure a record of the current players exists, and marks it finished if asked. A matching
// record is kept rather than rebuilt, so repeated calls don't lose its leave reasons or its
// finished mark.
bool Mp::SaveCurrentPlayersIfNeeded(char finished)
{
    if (logNotes) DebugNote("MP> Saving current players (finished:%d).", (int)finished);
    if (!game || !PlayersView(game)->GetUser(1) || !game->IsUserLoaded())
    {
        DebugError(ENG_FN, "User not loaded.");
        return false;
    }
    if (!game->IsNetworkGame()) return false;
    if (gameType == MPS_GAME_TYPE_PRIVATE) return false;
    if (!IsGameTypeCompetitiveOrCasual())
    {
        DebugError(ENG_FN, "Game type: %d.", (int)gameType);
        return false;
    }
    if (!preGameControl)
    {
        DebugError(ENG_FN, "No mppg");
        return false;
    }
    const int numPlayers = preGameControl->GetNumPlayers();
    // The count indexes the players array and is later narrowed to one byte, so it must be in
    // range before either happens.
    if (numPlayers < 1 || numPlayers > MP_MAX_SAVED_PLAYERS)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    _MpSystemUserInfo info;
    memset(&info, 0, sizeof(info));
    if (!GetDetails(&info)) return false;
    _MpSavedPlayers* saved = GetSavedPlayers(1);
    if (saved)
    {
        if (saved->numPlayers != numPlayers)
        {
            DebugError(ENG_FN, "NP %d != %d", (int)saved->numPlayers, numPlayers);
            FreeSavedPlayers();
        }
        else
            for (int i = 0; i < numPlayers; i++)
            {
                // Names are compared by position, so the same players in another order also cause
                // a rebuild, as does a missing name.
                const char* name = preGameControl->GetPlayerName(i);
                if (name && strcmp(saved->players[i].name, name) == 0) continue;
                DebugError(ENG_FN, "Player name %d [%s] != [%s]", i, saved->players[i].name, name ? name : "(none)");
                FreeSavedPlayers();
                break;
            }
    }
    // Tests the global and not the local pointer, which may still hold the address of a record
    // freed just above.
    if (!g_savedPlayers)
    {
        saved = new (std::nothrow) _MpSavedPlayers;
        if (!saved)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return false;
        }
        memset(saved, 0, sizeof(*saved));
        saved->userId = info.userId;
        CopyText(saved->userName, info.userName, sizeof(saved->userName));
        saved->gameType = info.gameType;
        CopyText(saved->netProgramName, info.netProgramName, sizeof(saved->netProgramName));
        CopyText(saved->roomName, info.userExtraInfo, sizeof(saved->roomName));
        saved->numPlayers = (EngUInt8)numPlayers;
        // Every slot gets -1, not just those in use, because the memset left 0 there.
        for (_MpSavedPlayer& player : saved->players)
            player.leftReason = -1;
        for (int i = 0; i < numPlayers; i++)
            CopyText(saved->players[i].name, preGameControl->GetPlayerName(i), sizeof(saved->players[i].name));
        // GetSavedPlayers accepts a record only when this time is above zero.
        saved->updated = eng_main_time;
        g_savedPlayers = saved;
        DebugNote("Created: [%s:%d] [%s:%s:%d].", saved->userName, (int)saved->userId, saved->netProgramName,
                  saved->roomName, (int)saved->gameType);
        for (int i = 0; i < numPlayers; i++)
            DebugNote("   P%d:  [%s:%d]", i, saved->players[i].name, (int)saved->players[i].leftReason);
    }
    // A record exists by now, either kept or just created. The mark is only ever set here; it goes
    // away with the record itself.
    if (finished)
    {
        if (!g_savedPlayers->gameFinished)
        {
            g_savedPlayers->gameFinished = 1;
            DebugNote("Game is finished.");
        }
        else
            DebugNote("Game already finished.");
    }
    return true;
}

bool Mp::NetworkGameHasBeenFinished()
{
    Account* account = GetAccount();
    if (!account)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!IsGameTypeCompetitiveOrCasualOrTest()) return false;
    // Done before the casual test, so an unrated casual game is still marked finished although the
    // account isn't told. The result is ignored: a failed save doesn't hold back the account call.
    SaveCurrentPlayersIfNeeded(1);
    if (gameType == MPS_GAME_TYPE_CASUAL && !MpSystemAreCasualGamesRated()) return false;
    return account->NetworkGameHasBeenFinished(roomName, (EngInt8)gameType);
}

// ---------------------------------------------------------------------------

void MpFinalExit(char removeMappings)
{
    MpBaseExit();
    PortMappingThreadedDestroy();
    PortMappingThreadedFinalExit(removeMappings);
    // The saved players are a global that no session object owns, so they are released explicitly
    // here.
    FreeSavedPlayers();
    MpKeptReportsStop();
}
