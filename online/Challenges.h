#pragma once
// The player's online challenges: the choices of the challenges screen, kept
// per player in a small enciphered ".cha" file, the web server's date and
// time, the challenge games of one period and the standings of one period
// (both fetched on demand), and the deal seed of a challenge game.
#include "EngMiscDate.h"
#include "EngTypes.h"

class EngIndexedList;
class GameRegistry;

#define CHALLENGES_VERSION 100
#define CHALLENGE_NAME_SIZE 20

enum _ChallengeRange
{
    CHALLENGE_RANGE_DAILY = 0,
    CHALLENGE_RANGE_WEEKLY = 1,
    CHALLENGE_RANGE_MONTHLY = 2,
};

// The ".cha" file's plain content, 8 bytes little-endian.
struct _ChallengeChoices
{
    EngUInt16 Version;
    EngUInt8 What; // 0 standings, 1 games
    EngUInt8 RangeType;
    EngUInt8 DailyIndex;
    EngUInt8 WeeklyIndex;
    EngUInt8 MonthlyIndex;
    EngUInt8 GameNumber;
};

struct _ChallengeEntry
{
    char Name[CHALLENGE_NAME_SIZE];
    EngUInt8 GameNumber;    // 1-10
    EngUInt8 UserScore;     // 0-121
    EngUInt8 ComputerScore; // 0-121
    EngUInt16 GameTime;     // seconds
};

struct _ChallengeStanding
{
    char Name[CHALLENGE_NAME_SIZE];
    EngUInt8 Played; // 1-10
    EngUInt8 Won;    // 0-10
    EngInt16 PointsDifference;
    // 200 x won + points difference; held in 32 bits, which 16 could not
    // (ten wins and a large difference overflowed and ranked last).
    EngInt32 Score;
    EngUInt16 Place; // 0 first
};

class Challenges
{
  public:
    // A fatal error without a game ("No game.").
    explicit Challenges(GameRegistry* game);
    ~Challenges();
    Challenges(const Challenges&) = delete;
    Challenges& operator=(const Challenges&) = delete;

    // Zero choices (version too), the server time from the local clock and
    // both lists empty.
    void Reset();
    bool SaveToFile(const char* path);
    // An unreadable file or one of another version is deleted and the
    // choices reset.
    bool LoadFromFile(const char* path);
    // Empties both lists.
    void FreeLists();

    bool UpdateServerTime();
    bool GetGamesListFromServer(_ChallengeRange range, const _EngMiscDate* date);
    bool GetStandingsFromServer(_ChallengeRange range, const _EngMiscDate* date);
    // The plain answers, line by line: "#"-separated fields, the first skipped.
    void ReadGamesList(const char* text);
    void ReadStandings(const char* text);

    int GetNumGames() const;
    int GetNumStandings() const;
    _ChallengeEntry* GetGame(int n);
    _ChallengeStanding* GetStanding(int n);
    EngUInt32 GetSeed(int game_number);

    _ChallengeChoices* GetChoices() { return &m_choices; }
    const _EngMiscDateAndTime& GetServerTime() const { return m_server_time; }

  private:
    // The answer of a list script, inflated and deciphered; false leaves the
    // list as it was. An empty answer gives an empty text.
    bool FetchList(const char* caller, const char* tag, const char* script, const char* what, _ChallengeRange range,
                   const _EngMiscDate* date, char** plain);

    GameRegistry* m_game;
    _ChallengeChoices m_choices;
    _EngMiscDateAndTime m_server_time;
    EngIndexedList* m_games;
    EngIndexedList* m_standings;
};
