#pragma once
// Tournaments on the maker's tournament service: creating a league from a
// filled-in record and fetching the list of tournaments. Both requests go to
// "/networking/ToursMain.php" with every free text coded: zero-padded to
// whole 8-byte blocks, enciphered with Blowfish under the tournament key and
// written in base32 over an alphabet without L, O, 0 and 1.
#include "EngList.h"
#include "EngTypes.h"

class MWin;

#define TOUR_NAME_SIZE 64
#define TOUR_DESC_SIZE 64
#define TOUR_PASSWORD_SIZE 14
// What the form lets the player type into the password.
#define TOUR_PASSWORD_EDIT_SIZE 12
#define TOUR_SETTINGS_SIZE 32
#define TOUR_PROGRAM_NAME_SIZE 32
#define TOURS_QUERY_SIZE 512
#define TOURS_ANSWER_MAX 10000
#define TOURS_TIMEOUT_SECONDS 15
#define TOURS_SCRIPT "/networking/ToursMain.php"
#define TOURS_ALPHABET "ABCDEFGHIJKMNPQRSTUVWXYZ23456789"

enum _TourType
{
    TOUR_TYPE_CUP = 0,
    TOUR_TYPE_LEAGUE = 1,
    TOUR_TYPE_KNOCKOUT = 2,
    TOUR_TYPE_LADDER = 3,
};

enum _TourAccess
{
    TOUR_ACCESS_OPEN = 0,
    TOUR_ACCESS_RESTRICTED = 1,
};

struct _TourInfo
{
    EngInt32 id;
    char name[TOUR_NAME_SIZE];
    char desc1[TOUR_DESC_SIZE];
    char desc2[TOUR_DESC_SIZE];
    EngUInt8 type;
    EngUInt8 access;
    char password[TOUR_PASSWORD_SIZE];
    EngInt32 num_players;
    EngInt32 count2;
    EngInt32 games_played;
    EngInt32 count4;
    // One decimal digit per setting; for a league: plays, game length, games per match.
    char settings[TOUR_SETTINGS_SIZE];
};

// "Cup", "League", "Knockout", "Ladder"; "Unknown" for any other type.
const char* TourTypeName(int type);
// One settings digit; digits are written in index order (the next byte
// becomes the terminator). An index above 30 writes nothing; a value outside
// 0-9 writes '0'.
void TourSetSettingsChar(_TourInfo* info, int index, char value);
// Letters, digits and blanks, and with allow_punctuation the 22 characters
// !@#$&*()-=_+/:;"',.<>?; an empty text only with allow_empty.
bool TourIsTextOk(const char* text, bool allow_empty, bool allow_punctuation);

// One coded text, made at construction.
class EngCodedData
{
  public:
    EngCodedData(const char* key, const char* text);
    ~EngCodedData();
    EngCodedData(const EngCodedData&) = delete;
    EngCodedData& operator=(const EngCodedData&) = delete;
    // The coded text; without one (no memory) the program ends.
    const char* GetData() const;
    bool HasData() const { return m_data != nullptr; }

  private:
    char* m_data = nullptr;
};

// A text coded with the tournament key (CRIBBAGE_TOURNAMENT_KEY).
class ToursCodedData : public EngCodedData
{
  public:
    explicit ToursCodedData(const char* text);
};

class ToursList
{
  public:
    ToursList() = default;
    ToursList(const ToursList&) = delete;
    ToursList& operator=(const ToursList&) = delete;

    void SetProgramName(const char* name);
    // Null, logged, while no program name is set.
    const char* GetProgramName();
    bool AddTour(int id, const char* name, int type, int num_players, int games_played, const char* settings);
    int GetNumTours() const { return m_list.GetNumEntries(); }
    // Null outside the list.
    const _TourInfo* GetTour(int index);
    void Clear() { m_list.RemoveAllEntries(); }

  private:
    char m_program_name[TOUR_PROGRAM_NAME_SIZE] = {};
    EngIndexedList m_list;
};

class Tours
{
  public:
    // The program name the service files the tournaments under.
    explicit Tours(const char* program_name);
    Tours(const Tours&) = delete;
    Tours& operator=(const Tours&) = delete;

    // Sends a new tournament; problems are shown in error popups on mwin.
    bool CreateNewTour(MWin* mwin, _TourInfo* info);
    // Replaces the list's tournaments with the service's.
    bool GetToursList();
    // Reads a list answer ("Y " and the JSON text) into the list.
    bool ReadToursList(const char* answer);

    _TourInfo* GetNewTour() { return &m_new_tour; }
    ToursList* GetList() { return &m_list; }

  private:
    _TourInfo m_new_tour = {};
    ToursList m_list;
};
