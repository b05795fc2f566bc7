#pragma once
// The player's statistics files: one record per finished game, appended at
// game over. Games against the computer go to the player's own file in the
// "Users" folder ("<player>.sta"), network games to one file per opponent
// ("<player>_<id>_<opponent>.sta"). Older files (version 1.5) are converted
// when loaded; a file holding impossible records is kept aside as ".bad" and
// written again from its good records.
//
// The files are little-endian and read and written field by field through
// StatsReadGame / StatsWriteGame, never as a memory image.
#include <string>

#include "EngTypes.h"
#include "GenClass.h"

class GameRegistry;
struct _GameVars;

#define STATS_VERSION 3.0f
#define STATS_OLD_VERSION 1.5f
#define STATS_HEADER_SIZE 16
#define STATS_RECORD_SIZE 304
#define STATS_OLD_RECORD_SIZE 184
#define STATS_MAX_DEALS 20
#define STATS_OPP_NAME_LENGTH 20
#define STATS_FILENAME_SIZE 512

// One finished game.
struct _StatsGame
{
    EngInt32 Year;
    EngInt8 Month;    // 1..12
    EngInt8 Day;      // 1..31
    EngInt8 LongGame; // 1 to 121, 0 to 61
    EngInt32 PlayerScore;
    EngInt32 OppScore;
    _DealRecord PlayerDeals[STATS_MAX_DEALS];
    _DealRecord OppDeals[STATS_MAX_DEALS];
    EngInt32 NumDeals; // valid records per side, 0..20
};

// One opponent with a statistics file; entry 0 is the computer.
struct StatsOpp
{
    char Name[STATS_OPP_NAME_LENGTH + 1];
    EngUInt32 Id;
};

// The 304-byte form of a record, and the 184-byte form of version 1.5 files
// (deal records of four bytes, widened with zeros).
void StatsWriteGame(const _StatsGame* game, EngUInt8* out);
void StatsReadGame(const EngUInt8* in, _StatsGame* out);
void StatsReadOldGame(const EngUInt8* in, _StatsGame* out);
// The 16-byte header: the version, then twelve zero bytes.
void StatsWriteHeader(float version, EngUInt8* out);
float StatsReadHeader(const EngUInt8* in);
// Whether every field of a record lies in its range.
bool StatsIsGameValid(const _StatsGame* game);
// An opponent's name as it may stand in a file name: cut to 20 characters,
// "/", "\", "_" and control characters made "-". False (out empty) for a missing
// name or one made only of dots. out holds STATS_OPP_NAME_LENGTH + 1.
bool StatsMakeOppFileName(const char* name, char* out);

class Stats
{
  public:
    explicit Stats(GameRegistry* game);
    ~Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    // The file of the computer's games (id 0, no name) or of one network
    // opponent; null when there is none to name. The text lives in this object
    // until the next call.
    char* GetFilename(EngUInt16 id, const char* name);
    // Whether the file has a known version; another file is set aside.
    char CheckFileOk(EngUInt16 id, const char* name);
    // Adds the finished game to the file (add), or lets the game be added
    // again (reset); exactly one of the two.
    char AddCurrentGame(EngUInt16 id, const char* name, char add, char reset);

    // Every good record of one file, oldest first.
    char Load(EngUInt16 id, const char* name);
    int GetNumGames() const { return m_num_games; }
    _StatsGame* GetStatsGame(int i, char log_bad);
    void FreeGames();
    void FreeOpps();
    void FreeAll();

    // The opponents that have a file, after entry 0, the computer.
    char LoadOpps();
    bool AreOppsLoaded() const { return m_opps != nullptr; }
    int GetNumOpps();
    EngUInt32 GetOppID(int num);
    const char* GetOppName(int num);
    char DoesOppExist(EngUInt16 id, const char* name);
    int GetOppNum(EngUInt16 id, const char* name);

    void DeleteOppFile(EngUInt16 id, const char* name);
    // The player's own file and every opponent's file: of the named player
    // (who need not be loaded), or of the loaded one.
    void DeleteAllFiles(const char* player = nullptr);
    // The opponent's name of a statistics file of the player, with its id;
    // null for any other file. The name lives in this object until the next call.
    const char* GetOppFromFilename(const char* file, EngUInt32* id);

  private:
    // One pass over a file: counts the good records, or (count_only 0) also
    // copies them into the loaded records, which hold room for all of them.
    // -1 when the file cannot be read.
    int DoLoad(EngUInt16 id, const char* name, char count_only);
    // The records of a version 3.0 file as they stand, whole records only.
    bool ReadRecords(const char* path, std::string* body);
    // The file written again as a version 3.0 file of the loaded records.
    bool RewriteFile(const char* path);
    // The file renamed to "<path>.bad"; false when that failed.
    bool SetFileAside(const char* path);
    bool ScanOpps(int* count, char fill);
    // The player's name as it stands in file names (the loaded player, or the
    // one whose files are being deleted); false without one.
    bool GetPlayerName(char* out, int size);

    GameRegistry* m_game;
    _GameVars* m_vars;
    _StatsGame* m_games;
    int m_num_games;
    int m_games_room;
    StatsOpp* m_opps;
    int m_num_opps;
    char m_name_buffer[STATS_OPP_NAME_LENGTH + 1];
    char m_filename[STATS_FILENAME_SIZE];
    // The player whose files are being deleted, in place of the loaded one.
    const char* m_files_of = nullptr;
};

// The directory scan's filter for the opponents' files; user is the Stats.
bool StatsOppDirListMatchCB(int index, const char* name, const char* directory, void* user);
