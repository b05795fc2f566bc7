/*
 * Stores finished games in one file per opponent and reads them back for display. A file is a
 * header holding the version, followed by fixed-size records whose bytes are placed one by one, so
 * the layout does not depend on how the compiler arranges the structs. AddCurrentGame rewrites a
 * file with one more record, while Load runs DoLoad twice, first to count and then to fill
 * m_games, converting old files and dropping bad records on the way. The opponent list is built
 * from the file names alone, so GetFilename and GetOppFromFilename must agree on their form. Both
 * get the player's part from GetPlayerName, which needs a loaded user unless m_files_of names one.
 */
#include "Stats.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngMiscDate.h"
#include "EngUnicode.h"
#include "GameRegistry.h"
#include "GameTime.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"

// Bytes per deal in the old record, against seven in the present one.
#define STATS_OLD_DEAL_SIZE 4

namespace
{
void PutInt32(EngUInt8* out, EngInt32 value)
{
    // Shifting the unsigned copy is well defined for negative values too. The low byte goes first:
    // 300 is stored as 2C 01 00 00.
    EngUInt32 v = (EngUInt32)value;
    out[0] = (EngUInt8)(v & 0xFF);
    out[1] = (EngUInt8)((v >> 8) & 0xFF);
    out[2] = (EngUInt8)((v >> 16) & 0xFF);
    out[3] = (EngUInt8)((v >> 24) & 0xFF);
}

EngInt32 GetInt32(const EngUInt8* in)
{
    // Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a
    // signed int.
    return (EngInt32)((EngUInt32)in[0] | ((EngUInt32)in[1] << 8) | ((EngUInt32)in[2] << 16) | ((EngUInt32)in[3] << 24));
}

// Writes seven bytes, one per field, in the order GetDeal reads them; values outside a byte's
// range would be cut.
void PutDeal(EngUInt8* out, const _DealRecord* deal)
{
    out[0] = (EngUInt8)deal->Dealer;
    out[1] = (EngUInt8)deal->HandPoints;
    out[2] = (EngUInt8)deal->CribPoints;
    out[3] = (EngUInt8)deal->PeggingPoints;
    out[4] = (EngUInt8)deal->HandMuggins;
    out[5] = (EngUInt8)deal->CribMuggins;
    out[6] = (EngUInt8)deal->Nibs;
}

// A full record, or the first four bytes of one (version 1.5) with the rest zero.
void GetDeal(const EngUInt8* in, _DealRecord* deal, int size)
{
    // Clearing first is what leaves the last three fields zero for a four-byte deal.
    memset(deal, 0, sizeof(*deal));
    deal->Dealer = (EngInt8)in[0];
    deal->HandPoints = (EngInt8)in[1];
    deal->CribPoints = (EngInt8)in[2];
    deal->PeggingPoints = (EngInt8)in[3];
    if (size < 7) return;
    deal->HandMuggins = (EngInt8)in[4];
    deal->CribMuggins = (EngInt8)in[5];
    deal->Nibs = (EngInt8)in[6];
}

bool IsVersion(float version, float wanted)
{
    // Digits past the third decimal are cut before the comparison, so a tiny difference in the
    // stored float does not matter.
    return EngMathTruncateFloat(version, 3) == wanted;
}

// The version in a file's header; false when the header cannot be read.
bool ReadFileVersion(const char* path, float* version)
{
    *version = 0.0f;
    EngFile file;
    EngUInt8 header[STATS_HEADER_SIZE];
    // Tells the caller nothing about why it failed: a file that cannot be opened and one shorter
    // than the header look the same.
    if (!file.TryOpenForReading(path, 0) || !file.Read(header, sizeof(header), 0)) return false;
    *version = StatsReadHeader(header);
    return true;
}
} // namespace

void StatsWriteGame(const _StatsGame* game, EngUInt8* out)
{
    // The layout leaves gaps at bytes 6-7 and 9-11; clearing first keeps stray memory out of the
    // file.
    memset(out, 0, STATS_RECORD_SIZE);
    PutInt32(out + 0, game->Year);
    out[4] = (EngUInt8)game->Month;
    out[5] = (EngUInt8)game->Day;
    out[8] = (EngUInt8)game->LongGame;
    PutInt32(out + 12, game->PlayerScore);
    PutInt32(out + 16, game->OppScore);
    for (int i = 0; i < STATS_MAX_DEALS; i++)
    {
        // Seven bytes a deal: the player's start at 20 and the opponent's at 160, so deal 2 of the
        // player is at 34. The 140 bytes between the two blocks hold twenty deals, and raising the
        // number of deals would run one block into the next.
        PutDeal(out + 20 + i * 7, &game->PlayerDeals[i]);
        PutDeal(out + 160 + i * 7, &game->OppDeals[i]);
    }
    PutInt32(out + 300, game->NumDeals);
}

// Mirrors StatsWriteGame offset for offset and checks nothing; StatsIsGameValid must pass the
// result before NumDeals is trusted as an index limit.
void StatsReadGame(const EngUInt8* in, _StatsGame* out)
{
    memset(out, 0, sizeof(*out));
    out->Year = GetInt32(in + 0);
    out->Month = (EngInt8)in[4];
    out->Day = (EngInt8)in[5];
    out->LongGame = (EngInt8)in[8];
    out->PlayerScore = GetInt32(in + 12);
    out->OppScore = GetInt32(in + 16);
    for (int i = 0; i < STATS_MAX_DEALS; i++)
    {
        GetDeal(in + 20 + i * 7, &out->PlayerDeals[i], 7);
        GetDeal(in + 160 + i * 7, &out->OppDeals[i], 7);
    }
    out->NumDeals = GetInt32(in + 300);
}

// The fields before the deals sit where they do in the present record. Deals are four bytes, so
// the blocks start at 20 and 100 and the count follows at 180.
void StatsReadOldGame(const EngUInt8* in, _StatsGame* out)
{
    memset(out, 0, sizeof(*out));
    out->Year = GetInt32(in + 0);
    out->Month = (EngInt8)in[4];
    out->Day = (EngInt8)in[5];
    out->LongGame = (EngInt8)in[8];
    out->PlayerScore = GetInt32(in + 12);
    out->OppScore = GetInt32(in + 16);
    for (int i = 0; i < STATS_MAX_DEALS; i++)
    {
        GetDeal(in + 20 + i * STATS_OLD_DEAL_SIZE, &out->PlayerDeals[i], STATS_OLD_DEAL_SIZE);
        GetDeal(in + 100 + i * STATS_OLD_DEAL_SIZE, &out->OppDeals[i], STATS_OLD_DEAL_SIZE);
    }
    out->NumDeals = GetInt32(in + 180);
}

void StatsWriteHeader(float version, EngUInt8* out)
{
    // Only the first four bytes carry data; the rest of the header is zero.
    memset(out, 0, STATS_HEADER_SIZE);
    EngUInt32 bits;
    // Copies the float's bits without converting its value, so StatsReadHeader gets back exactly
    // the same number.
    memcpy(&bits, &version, 4);
    PutInt32(out, (EngInt32)bits);
}

float StatsReadHeader(const EngUInt8* in)
{
    EngUInt32 bits = (EngUInt32)GetInt32(in);
    float version;
    memcpy(&version, &bits, 4);
    return version;
}

bool StatsIsGameValid(const _StatsGame* game)
{
    // A zeroed record fails on the year. The upper limit on NumDeals keeps loops over the two deal
    // arrays inside them.
    return game->Year != 0 && game->Month >= 1 && game->Month <= 12 && game->Day >= 1 && game->Day <= 31 &&
           (game->LongGame == 0 || game->LongGame == 1) && game->NumDeals >= 0 && game->NumDeals <= STATS_MAX_DEALS;
}

// Makes the opponent's part of a file name; out needs STATS_OPP_NAME_LENGTH + 1 bytes. Longer
// names are cut, and "a_b/c" becomes "a-b-c". DoesOppExist and GetOppNum pass names through here
// as well, so they compare the same form that the file names hold.
bool StatsMakeOppFileName(const char* name, char* out)
{
    out[0] = 0;
    if (!name || !name[0]) return false;
    bool only_dots = true;
    int i = 0;
    for (; i < STATS_OPP_NAME_LENGTH && name[i]; i++)
    {
        char c = name[i];
        // The name comes from the peer: nothing in it may lead out of the
        // folder, and "_" is kept for the separator of id and name, so the
        // name read back from the file is the one written.
        if (c == '/' || c == '\\' || c == '_' || (c >= 0 && c < 32) || c == 127) c = '-';
        if (c != '.') only_dots = false;
        out[i] = c;
    }
    out[i] = 0;
    // Refuses "." and "..", which are folder references and not names.
    if (only_dots)
    {
        out[0] = 0;
        return false;
    }
    return true;
}

Stats::Stats(GameRegistry* game)
    : m_game(game), m_vars(nullptr), m_games(nullptr), m_num_games(0), m_games_room(0), m_opps(nullptr), m_num_opps(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    m_vars = game ? game->GetGameVars() : nullptr;
    DebugAssert(m_vars != nullptr, ENG_FN, "No gv");
    m_name_buffer[0] = 0;
    m_filename[0] = 0;
}

Stats::~Stats()
{
    FreeAll();
}

// Gives the player's name in a form fit for a file name. A name set by DeleteAllFiles wins over
// the loaded user, which lets files be found with nobody loaded.
bool Stats::GetPlayerName(char* out, int size)
{
    out[0] = 0;
    char name[USER_NAME_SIZE + 1];
    if (m_files_of)
        EngSafeStrcpy(name, m_files_of, sizeof(name));
    else
    {
        if (!m_game || !m_game->IsUserLoaded())
        {
            DebugError(ENG_FN, "User not loaded");
            return false;
        }
        _UserInfo* info = m_game->GetUserInfo(1);
        if (!info) return false;
        // The name may fill its whole field with no end mark, so a zero is added in the extra
        // byte.
        memcpy(name, info->Name, USER_NAME_SIZE);
        name[USER_NAME_SIZE] = 0;
    }
    if (EngFileMakeSafeFileName(name, out, size) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid user name <%s>", name);
        return false;
    }
    return true;
}

// With id 0 and no name the path is the player's own file, "Ann.sta"; with both it is
// "Ann_12_Bob.sta". One without the other is an error. The result points into m_filename and lasts
// until the next call, so callers that go on working copy it.
char* Stats::GetFilename(EngUInt16 id, const char* name)
{
    m_filename[0] = 0;
    char player[USER_NAME_SIZE + 1];
    if (!GetPlayerName(player, sizeof(player))) return nullptr;

    const bool has_name = name && name[0];
    char opp[STATS_OPP_NAME_LENGTH + 1];
    if (id != 0 && has_name)
    {
        if (!StatsMakeOppFileName(name, opp))
        {
            DebugError(ENG_FN, "Invalid opp name");
            return nullptr;
        }
    }
    else if (id != 0 || has_name)
    {
        DebugError(ENG_FN, "Invalid opp id %u", (unsigned)id);
        return nullptr;
    }

    std::string folder = PrefFolderGetSubFolder("Users", 1);
    int n = id == 0 ? snprintf(m_filename, sizeof(m_filename), "%s%s%s.sta", folder.c_str(), "\\", player)
                    : snprintf(m_filename, sizeof(m_filename), "%s%s%s_%u_%s.sta", folder.c_str(), "\\", player,
                               (unsigned)id, opp);
    // snprintf returns the length it needed, so a result as large as the buffer means the path was
    // cut; a cut path could name another file and is thrown away.
    if (n < 0 || n >= (int)sizeof(m_filename))
    {
        DebugError(ENG_FN, "Path too long");
        m_filename[0] = 0;
        return nullptr;
    }
    return m_filename;
}

// Renames a file out of the way; false means it is still in place, and callers must then not write
// over it.
bool Stats::SetFileAside(const char* path)
{
    // A player's records are never deleted: each unreadable file keeps its own name.
    char aside[STATS_FILENAME_SIZE + 16];
    if (!EngFileMoveAside(path, ".bad", aside, sizeof(aside)))
    {
        DebugError(ENG_FN, "Could not keep <%s> aside", path);
        return false;
    }
    DebugNoteWithCaller(ENG_FN, "Stats> Kept <%s> aside as <%s>", path, aside);
    return true;
}

// Returns 1 for a file of the present or the old version. Zero covers both no file and one that
// was set aside, so AddCurrentGame checks afterwards whether something is still there.
char Stats::CheckFileOk(EngUInt16 id, const char* name)
{
    char* found = GetFilename(id, name);
    if (!found) return 0;
    std::string path = found;
    if (!EngFileExists(path.c_str(), 0)) return 0;
    float version = 0.0f;
    if (ReadFileVersion(path.c_str(), &version) &&
        (IsVersion(version, STATS_VERSION) || IsVersion(version, STATS_OLD_VERSION)))
        return 1;
    DebugError(ENG_FN, "Got version %f not %f", (double)version, (double)STATS_VERSION);
    // Whatever it holds stays readable beside the new file.
    SetFileAside(path.c_str());
    return 0;
}

// Adds the finished game to the file, or with reset clears the mark of an earlier add. Exactly one
// of add and reset must be set. StatsMark guards against counting a game twice: 0 means not added,
// and 2 is set here.
char Stats::AddCurrentGame(EngUInt16 id, const char* name, char add, char reset)
{
    _Gen* gen = m_game ? m_game->GetGen() : nullptr;
    if (!gen || !m_vars)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return 0;
    }
    // A network game has to name its opponent, or it would land in the file of games against the
    // computer.
    if (gen->GameType == GAME_TYPE_NETWORK && (id == 0 || !name || !name[0]))
    {
        if (add && !reset) DebugError(ENG_FN, "No opp specified");
        return 0;
    }
    // Tried before the mark is set, so a name that makes no path leaves the game unmarked.
    if (!GetFilename(id, name)) return 0;
    if ((add != 0) == (reset != 0))
    {
        DebugError(ENG_FN, "Parameter Error");
        return 0;
    }
    if (gen->StatsMark != 0)
    {
        // Only a mark of 2 can be undone; other non-zero marks refuse both add and reset.
        if (reset && gen->StatsMark == 2)
        {
            gen->StatsMark = 0;
            return 1;
        }
        DebugError(ENG_FN, "Game already added to stats (%d,%d)", (int)add, (int)reset);
        return 0;
    }
    if (reset) return 1;

    // Marked before the file work, so a second add is refused until a reset.
    gen->StatsMark = 2;
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    GameTime* game_time = m_game->GetGameTime(1);
    // The game's time is stored with the profile as it stands at the end.
    if (game_time) game_time->Update(1);

    _StatsGame game;
    memset(&game, 0, sizeof(game));
    game.Year = (EngInt32)today.year;
    game.Month = today.month;
    game.Day = today.day;
    game.LongGame = gen->LongGame ? 1 : 0;
    game.PlayerScore = m_vars->Scores[0];
    game.OppScore = m_vars->Scores[1];
    // Held between 0 and the array size, since it sets how many bytes the two copies below move.
    int deals = m_vars->DealIndex;
    if (deals < 0) deals = 0;
    if (deals > STATS_MAX_DEALS) deals = STATS_MAX_DEALS;
    game.NumDeals = deals;
    memcpy(game.PlayerDeals, m_vars->DealRecords[0], deals * sizeof(_DealRecord));
    memcpy(game.OppDeals, m_vars->DealRecords[1], deals * sizeof(_DealRecord));

    // Runs before the write because it may move an unreadable file away, leaving the path free for
    // a new one.
    const bool known = CheckFileOk(id, name) != 0;
    std::string path = GetFilename(id, name);
    // A file that could not be kept aside is not written over.
    if (!known && EngFileExists(path.c_str(), 0))
    {
        DebugError(ENG_FN, "Could not open stats file");
        return 0;
    }
    std::string body;
    if (known)
    {
        float version = 0.0f;
        if (ReadFileVersion(path.c_str(), &version) && IsVersion(version, STATS_OLD_VERSION))
        {
            // Old records are converted first, so the new one follows records of its own size.
            Load(id, name);
            // Load was wanted for the conversion it makes on disk; the loaded games are not
            // needed, as the records are read back below as raw bytes.
            FreeGames();
        }
        // Accepts the present version only, so a file still in the old version after the attempt
        // above is refused here.
        if (!ReadRecords(path.c_str(), &body))
        {
            // Not convertible: kept aside, and the game starts a new file.
            if (!SetFileAside(path.c_str()))
            {
                DebugError(ENG_FN, "Could not open stats file");
                return 0;
            }
            body.clear();
        }
    }

    EngUInt8 header[STATS_HEADER_SIZE];
    EngUInt8 record[STATS_RECORD_SIZE];
    StatsWriteHeader(STATS_VERSION, header);
    StatsWriteGame(&game, record);
    EngFile out;
    // The file is written whole: a new header, the earlier records unchanged, then the new game at
    // the end.
    if (!out.CreateForReplacing(path.c_str(), 0))
    {
        DebugError(ENG_FN, "Could not open stats file");
        return 0;
    }
    out.Write(header, sizeof(header));
    if (!body.empty()) out.Write(body.data(), (EngUInt32)body.size());
    out.Write(record, sizeof(record));
    // The add counts as done only when this step succeeds.
    if (!out.FinishReplacing())
    {
        DebugError(ENG_FN, "Could not write stats file");
        return 0;
    }
    return 1;
}

// One pass over a file, returning the number of valid games or -1. With count_only it stores
// nothing; otherwise it fills m_games, which Load must have sized from the first pass, and then
// repairs or converts the file if needed.
int Stats::DoLoad(EngUInt16 id, const char* name, char count_only)
{
    char* found = GetFilename(id, name);
    if (!found) return -1;
    std::string path = found;
    EngFile file;
    if (!file.TryOpenForReading(path.c_str(), 0)) return -1;
    EngUInt8 header[STATS_HEADER_SIZE];
    if (!file.Read(header, sizeof(header), 1)) return -1;
    const float version = StatsReadHeader(header);
    const bool old = IsVersion(version, STATS_OLD_VERSION);
    if (!old && !IsVersion(version, STATS_VERSION))
    {
        DebugError(ENG_FN, "Got version %f not %f", (double)version, (double)STATS_VERSION);
        return -1;
    }
    const EngUInt32 record_size = old ? STATS_OLD_RECORD_SIZE : STATS_RECORD_SIZE;
    // Cannot wrap below zero, because a full header has just been read.
    EngUInt32 remaining = file.GetSize() - STATS_HEADER_SIZE;
    int count = 0;
    int bad = 0;
    while (remaining > 0)
    {
        EngUInt8 bytes[STATS_RECORD_SIZE];
        // Two and a half records give two games. The message is left to the second pass, so it
        // appears once per load.
        if (remaining < record_size)
        {
            // A record cut short by a write that never finished ends the file;
            // the whole records before it are the player's games.
            if (!count_only)
                DebugError(ENG_FN, "Stats> Ignored %u bytes of a partial record <%s>", (unsigned)remaining,
                           path.c_str());
            break;
        }
        if (!file.Read(bytes, record_size, 0))
        {
            DebugError(ENG_FN, "%s", old ? "Internal Error (ov)" : "Internal Error");
            return -1;
        }
        remaining -= record_size;
        _StatsGame game;
        if (old)
            StatsReadOldGame(bytes, &game);
        else
            StatsReadGame(bytes, &game);
        // Bad records are skipped without using a place in m_games, so the good ones stay packed
        // from index 0.
        if (!StatsIsGameValid(&game))
        {
            bad++;
            continue;
        }
        if (count == INT_MAX)
        {
            DebugError(ENG_FN, "Too many entries ( > max int) => Deleting all");
            file.Close();
            EngFileDelete(path.c_str(), 1);
            return -1;
        }
        if (!count_only)
        {
            // The file could have grown since the counting pass; this keeps the store below inside
            // the allocation.
            if (count >= m_games_room)
            {
                DebugError(ENG_FN, "Internal Error");
                return -1;
            }
            m_games[count] = game;
        }
        count++;
    }
    file.Close();
    // The counting pass ends before any repair, since it has put no games in memory to write back.
    if (count_only) return count;

    // One bad record costs only itself: the file as it was is kept aside and
    // the good records are written again, as an old file is converted.
    if (bad > 0)
    {
        DebugError(ENG_FN, "Invalid entry in file (%d of %d) <%s>", bad, bad + count, path.c_str());
        // Without a copy kept aside the file is not rewritten; the good games are still returned.
        if (!SetFileAside(path.c_str())) return count;
    }
    else if (!old)
        return count;
    else
        DebugNoteWithCaller(ENG_FN, "Stats> Converting to new version.");
    // RewriteFile takes its count from this member, and Load sets it only after this call returns.
    m_num_games = count;
    // A failed rewrite is logged but does not fail the load, as the games are already in memory.
    if (!RewriteFile(path.c_str())) DebugError(ENG_FN, "Could not open stats file for conversion");
    return count;
}

// Reads everything after the header as raw bytes for AddCurrentGame to copy on. Records are not
// checked one by one, and body is usable only when this returns true.
bool Stats::ReadRecords(const char* path, std::string* body)
{
    body->clear();
    EngFile in;
    if (!in.OpenForReading(path, 0, 1)) return false;
    const EngUInt32 size = in.GetSize();
    EngUInt8 header[STATS_HEADER_SIZE];
    if (size < STATS_HEADER_SIZE || !in.Read(header, sizeof(header), 1) ||
        !IsVersion(StatsReadHeader(header), STATS_VERSION))
        return false;
    body->resize(size - STATS_HEADER_SIZE);
    if (!body->empty() && !in.Read(&(*body)[0], (EngUInt32)body->size(), 1)) return false;
    // A record cut short by an earlier failed write is dropped.
    const size_t whole = body->size() / STATS_RECORD_SIZE * STATS_RECORD_SIZE;
    if (whole != body->size())
    {
        DebugError(ENG_FN, "Stats> Dropped %d bytes of a partial record", (int)(body->size() - whole));
        body->resize(whole);
    }
    return true;
}

// Writes m_games under a present-version header; m_num_games must already be right.
bool Stats::RewriteFile(const char* path)
{
    EngFile out;
    if (!out.CreateForReplacing(path, 0)) return false;
    EngUInt8 header[STATS_HEADER_SIZE];
    StatsWriteHeader(STATS_VERSION, header);
    out.Write(header, sizeof(header));
    for (int i = 0; i < m_num_games; i++)
    {
        EngUInt8 record[STATS_RECORD_SIZE];
        StatsWriteGame(&m_games[i], record);
        out.Write(record, sizeof(record));
    }
    return out.FinishReplacing();
}

// Replaces the games in memory with those of one opponent. The file is read twice, to count and
// then to fill, so a single allocation is enough. A result of 1 with no games is possible.
char Stats::Load(EngUInt16 id, const char* name)
{
    FreeGames();
    int count = DoLoad(id, name, 1);
    if (count < 0) return 0;
    // Room for one at least, so the second pass runs even over a file of bad
    // records and sets it aside.
    const int room = count > 0 ? count : 1;
    // EngMalloc is given a 32-bit size, so the product is checked by division before it is formed.
    if ((size_t)room > UINT_MAX / sizeof(_StatsGame))
    {
        DebugError(ENG_FN, "No memory [%d]", room);
        return 0;
    }
    m_games = (_StatsGame*)EngMalloc((EngUInt32)(room * sizeof(_StatsGame)), "Stats::Load", 1);
    if (!m_games)
    {
        DebugError(ENG_FN, "No memory [%d]", room);
        return 0;
    }
    m_games_room = room;
    int loaded = DoLoad(id, name, 0);
    // Both passes apply the same checks, so differing counts mean the reads did not agree and the
    // array cannot be trusted.
    if (loaded != count)
    {
        DebugError(ENG_FN, "Internal Error");
        FreeGames();
        return 0;
    }
    m_num_games = count;
    return 1;
}

// The pointer leads into m_games and dies with the next Load or FreeGames. log_bad lets a caller
// probe past the end without an error in the log.
_StatsGame* Stats::GetStatsGame(int i, char log_bad)
{
    if (!m_games || i < 0 || i >= m_num_games)
    {
        if (log_bad) DebugError(ENG_FN, "Bad index %d (%d)", i, m_num_games);
        return nullptr;
    }
    return &m_games[i];
}

void Stats::FreeGames()
{
    if (m_games) EngFree(m_games, 0, "Stats::FreeGames");
    // Clearing the pointer and both counts together makes GetStatsGame refuse every index and a
    // second free harmless.
    m_games = nullptr;
    m_num_games = 0;
    m_games_room = 0;
}

void Stats::FreeOpps()
{
    if (m_opps) EngFree(m_opps, 0, "Stats::FreeOpps");
    m_opps = nullptr;
    m_num_opps = 0;
}

void Stats::FreeAll()
{
    FreeGames();
    FreeOpps();
}

bool StatsOppDirListMatchCB(int, const char* name, const char*, void* user)
{
    Stats* stats = (Stats*)user;
    EngUInt32 id = 0;
    // A file matches when its name can be taken apart. This overwrites the name buffer of the
    // Stats object, so a name from GetOppFromFilename has to be copied before the listing moves
    // on.
    return stats && name && stats->GetOppFromFilename(name, &id) != nullptr;
}

// Splits "<player>_<id>_<name>.sta". For player "Ann", "Ann_12_Bob.sta" gives id 12 and "Bob",
// while "Ann.sta" gives null. The returned name is in m_name_buffer and lasts until the next call.
const char* Stats::GetOppFromFilename(const char* file, EngUInt32* id)
{
    if (id) *id = 0;
    if (!file) return nullptr;
    if (!m_files_of && (!m_game || !m_game->IsUserLoaded())) return nullptr;
    char player[USER_NAME_SIZE + 1];
    if (!GetPlayerName(player, sizeof(player))) return nullptr;
    const size_t length = strlen(file);
    const size_t player_length = strlen(player);
    if (length < 4 || EngUnicodeCompareNoCase(file + length - 4, ".sta", 4) != 0) return nullptr;
    // The 5 is one separator plus the four-character ending, so the index at player_length is
    // inside the name and before the ending.
    if (length < player_length + 5 || strncmp(file, player, player_length) != 0 || file[player_length] != '_')
        return nullptr;
    const char* id_text = file + player_length + 1;
    const char* end = file + length - 4;
    const char* last = nullptr;
    // The name starts after the last "_"; StatsMakeOppFileName turns "_" in names into "-", so
    // that one is the separator.
    for (const char* p = id_text; p < end; p++)
        if (*p == '_') last = p;
    if (!last) return nullptr;
    unsigned value = 0;
    // Reading stops at the first character that is not a digit, so the rest of the file name does
    // no harm.
    if (sscanf(id_text, "%u", &value) != 1) return nullptr;
    size_t name_length = (size_t)(end - (last + 1));
    if (name_length == 0) return nullptr;
    if (name_length > STATS_OPP_NAME_LENGTH) name_length = STATS_OPP_NAME_LENGTH;
    memcpy(m_name_buffer, last + 1, name_length);
    m_name_buffer[name_length] = 0;
    if (id) *id = value;
    return m_name_buffer;
}

// Counts the opponents' files, or with fill also stores them in m_opps, which must already have
// room. Entry 0 belongs to the computer, so file number n goes to entry n + 1.
bool Stats::ScanOpps(int* count, char fill)
{
    *count = 0;
    std::string folder = PrefFolderGetSubFolder("Users", 1);
    DirList list;
    if (!list.OpenDir(folder.c_str(), StatsOppDirListMatchCB, this)) return false;
    if (!fill)
    {
        *count = list.CountMatchedFilesInDir();
        list.CloseDir();
        return true;
    }
    if (list.PrepareToGetFilenamesInDir())
    {
        for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
        {
            EngUInt32 id = 0;
            const char* name = GetOppFromFilename(file, &id);
            if (!name) continue;
            // Files beyond the room are counted but not stored, so LoadOpps sees a total that
            // differs from its first count.
            if (1 + *count >= m_num_opps)
            {
                (*count)++;
                continue;
            }
            StatsOpp* opp = &m_opps[1 + *count];
            EngSafeStrcpy(opp->Name, name, sizeof(opp->Name));
            opp->Id = id;
            (*count)++;
        }
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    return true;
}

// Builds the list in two scans, as Load does with games. A folder that cannot be opened counts as
// no files, which still leaves a valid list with the computer alone.
char Stats::LoadOpps()
{
    if (m_opps)
    {
        DebugNoteWithCaller(ENG_FN, "Opps already loaded.");
        FreeOpps();
    }
    int count = 0;
    ScanOpps(&count, 0);
    // One more than the files found, for the computer at entry 0.
    m_opps = (StatsOpp*)EngMalloc((EngUInt32)((count + 1) * sizeof(StatsOpp)), "Stats::LoadOpps", 1);
    if (!m_opps)
    {
        DebugError(ENG_FN, "No memory [%d]", count + 1);
        return 0;
    }
    m_num_opps = count + 1;
    EngSafeStrcpy(m_opps[0].Name, "Computer", sizeof(m_opps[0].Name));
    m_opps[0].Id = 0;
    int found = 0;
    if (count > 0) ScanOpps(&found, 1);
    if (found != count)
    {
        DebugError(ENG_FN, "Error getting opps.");
        // If the folder changed between the scans the entries may be incomplete, so just the
        // computer is kept.
        m_num_opps = 1;
    }
    return 1;
}

int Stats::GetNumOpps()
{
    if (!m_opps)
    {
        DebugError(ENG_FN, "Opps are not loaded.");
        return 0;
    }
    // Includes the computer: two opponents' files give 3.
    return m_num_opps;
}

// Returns 0 for a bad index too, which is also the computer's id, so check the index against
// GetNumOpps first.
EngUInt32 Stats::GetOppID(int num)
{
    if (!m_opps)
    {
        DebugError(ENG_FN, "Opps are not loaded.");
        return 0;
    }
    if (num < 0 || num >= m_num_opps)
    {
        DebugError(ENG_FN, "Bad opp num %d", num);
        return 0;
    }
    return m_opps[num].Id;
}

const char* Stats::GetOppName(int num)
{
    if (!m_opps)
    {
        DebugError(ENG_FN, "Opps are not loaded.");
        return "?";
    }
    if (num < 0 || num >= m_num_opps) return "?";
    return m_opps[num].Name;
}

char Stats::DoesOppExist(EngUInt16 id, const char* name)
{
    if (!m_opps)
    {
        DebugError(ENG_FN, "Opps are not loaded.");
        return 0;
    }
    // Id 0 is the computer, which is in the list whether or not it has a file.
    if (id == 0) return 1;
    char opp[STATS_OPP_NAME_LENGTH + 1];
    if (!StatsMakeOppFileName(name, opp)) return 0;
    // Id and name must both match, as the same id under another name has a file of its own.
    for (int i = 1; i < m_num_opps; i++)
        if (m_opps[i].Id == id && strncmp(m_opps[i].Name, opp, STATS_OPP_NAME_LENGTH) == 0) return 1;
    return 0;
}

// Gives the index for GetOppID and GetOppName: 0 for the computer, -1 when there is no such
// opponent.
int Stats::GetOppNum(EngUInt16 id, const char* name)
{
    if (!m_opps)
    {
        DebugError(ENG_FN, "Opps are not loaded.");
        return -1;
    }
    if (id == 0) return 0;
    char opp[STATS_OPP_NAME_LENGTH + 1];
    if (StatsMakeOppFileName(name, opp))
        for (int i = 1; i < m_num_opps; i++)
            if (m_opps[i].Id == id && strncmp(m_opps[i].Name, opp, STATS_OPP_NAME_LENGTH) == 0) return i;
    DebugError(ENG_FN, "Could not find opp [%u:%s]", (unsigned)id, name ? name : "");
    return -1;
}

void Stats::DeleteOppFile(EngUInt16 id, const char* name)
{
    // The games in memory may come from the file about to go, so they are dropped whichever file
    // is named.
    FreeGames();
    char* path = GetFilename(id, name);
    if (path && EngFileExists(path, 0)) EngFileDelete(path, 1);
}

void Stats::DeleteAllFiles(const char* player)
{
    // A player is deleted from the players' screens, where nobody is loaded:
    // the files are found by the name given.
    if (player && player[0])
    {
        // The inner call runs with the given name in force; its early returns all come back here,
        // so the borrowed pointer is cleared before the caller's string can go away.
        m_files_of = player;
        DeleteAllFiles(nullptr);
        m_files_of = nullptr;
        return;
    }
    FreeGames();
    char* own = GetFilename(0, nullptr);
    if (!own) return;
    if (EngFileExists(own, 0)) EngFileDelete(own, 1);
    // The opponents' files are removed by the names they have on disk: an id
    // written with extra text or an opponent's name with "_" in it would not
    // be found again from the listed id and name.
    std::string folder = PrefFolderGetSubFolder("Users", 1);
    DirList list;
    if (!list.OpenDir(folder.c_str(), StatsOppDirListMatchCB, this)) return;
    // Names are gathered first and deleted after the folder is closed, so the listing is not
    // changed while it is being walked.
    std::vector<std::string> files;
    if (list.PrepareToGetFilenamesInDir())
    {
        for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
            files.push_back(folder + "\\" + file);
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    for (const std::string& file : files)
        EngFileDelete(file.c_str(), 1);
    // The list would still name opponents whose files are gone; LoadOpps must run before it is
    // used again.
    FreeOpps();
}
