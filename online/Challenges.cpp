/*
 * Keeps a player's challenge choices in an enciphered eight-byte file and turns the web server's
 * answers into two lists in memory. A list request goes through FetchList, which downloads and
 * deciphers the text, and then to ReadGamesList or ReadStandings, where ReadLines splits it and a
 * lambda fills one record per line. Standings are also scored, sorted and given places. A
 * successful fetch replaces its whole list, and GetGame and GetStanding index whatever is there
 * now.
 */
#include "Challenges.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngList.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngZlib.h"
#include "OnlineSettings.h"

namespace
{
const int k_timeout_seconds = 15;
const EngUInt32 k_max_time_answer = 64;
const EngUInt32 k_max_list_answer = 4096;
const int k_line_size = 512;
const int k_field_size = 128;

// Byte by byte, low byte of the version first, so the file does not depend on struct padding or
// the machine's byte order. Version 100 is written as 100, 0. ReadChoices must mirror any change
// made here.
void WriteChoices(const _ChallengeChoices& c, EngUInt8* bytes)
{
    bytes[0] = (EngUInt8)(c.Version & 0xFF);
    bytes[1] = (EngUInt8)(c.Version >> 8);
    bytes[2] = c.What;
    bytes[3] = c.RangeType;
    bytes[4] = c.DailyIndex;
    bytes[5] = c.WeeklyIndex;
    bytes[6] = c.MonthlyIndex;
    bytes[7] = c.GameNumber;
}

void ReadChoices(const EngUInt8* bytes, _ChallengeChoices* c)
{
    c->Version = (EngUInt16)(bytes[0] | (bytes[1] << 8));
    c->What = bytes[2];
    c->RangeType = bytes[3];
    c->DailyIndex = bytes[4];
    c->WeeklyIndex = bytes[5];
    c->MonthlyIndex = bytes[6];
    c->GameNumber = bytes[7];
}

// Most played first, then the highest score, then names in descending byte
// order.
int CompareStandings(const void* a, const void* b)
{
    const _ChallengeStanding* x = (const _ChallengeStanding*)EngIndexedList_GetDataFromSortPointer(a, 1);
    const _ChallengeStanding* y = (const _ChallengeStanding*)EngIndexedList_GetDataFromSortPointer(b, 1);
    if (!x || !y) return 0;
    if (x->Played != y->Played) return x->Played > y->Played ? -1 : 1;
    if (x->Score != y->Score) return x->Score > y->Score ? -1 : 1;
    // The minus sign reverses strcmp: with equal games and score, "Bob" comes before "Ann".
    return -strcmp(x->Name, y->Name);
}

// Every field of a line after the first, in turn; false when a field that
// is there does not parse.
template <typename Fill> void ReadLines(const char* text, Fill fill)
{
    _EngMiscGetLineFromDataInfo lines = {text, 0};
    char line[k_line_size];
    while (EngMiscGetLineFromData(&lines, line, sizeof(line)))
    {
        _EngMiscGetFieldFromDataInfo fields = {line, '#', 0};
        char field[k_field_size];
        // Reads the first field only to drop it, so index 0 below is the line's second field, the
        // name.
        if (!EngMiscGetFieldFromData(&fields, field, sizeof(field))) continue;
        int index = 0;
        bool ok = true, named = false;
        while (ok && EngMiscGetFieldFromData(&fields, field, sizeof(field)))
        {
            if (index == 0) named = field[0] != 0;
            // A refused field ends the line at once and nothing is stored for it. A line that
            // merely stops early is still stored, with the missing fields left at zero.
            ok = fill(index++, field, false);
        }
        // A line without a name (a blank line, a trailing one) is no record.
        if (ok && named) fill(-1, nullptr, true);
    }
}
} // namespace

Challenges::Challenges(GameRegistry* game) : m_game(game), m_choices(), m_server_time()
{
    // Either list may be null when memory runs out, which is why the other methods test the
    // pointers before use.
    m_games = new (std::nothrow) EngIndexedList();
    m_standings = new (std::nothrow) EngIndexedList();
    DebugAssert(game != nullptr, ENG_FN, "No game.");
    Reset();
}

Challenges::~Challenges()
{
    delete m_games;
    delete m_standings;
}

void Challenges::Reset()
{
    memset(&m_choices, 0, sizeof(m_choices));
    EngMiscGetCurrentDateAndTime(&m_server_time);
    FreeLists();
}

void Challenges::FreeLists()
{
    if (m_games) m_games->RemoveAllEntries();
    if (m_standings) m_standings->RemoveAllEntries();
}

bool Challenges::SaveToFile(const char* path)
{
    // Reset leaves the version at zero, and LoadFromFile refuses anything but CHALLENGES_VERSION,
    // so it is stamped before each save.
    m_choices.Version = CHALLENGES_VERSION;
    EngUInt8 bytes[8];
    WriteChoices(m_choices, bytes);
    EngFile file;
    // The order matters: FinishReplacing is reached only when the file was created and the
    // enciphered bytes were written.
    const bool written = path && file.CreateForReplacing(path, 0) &&
                         EngEncryptionEncryptAndWriteToOpenFile(&file, bytes, sizeof(bytes)) && file.FinishReplacing();
    if (!written) DebugError(ENG_FN, "Could not save challenges file.");
    return written;
}

bool Challenges::LoadFromFile(const char* path)
{
    EngFile file;
    // A file that cannot be opened leaves the choices and lists as they were. Only one that opens
    // but has bad content is deleted and causes a reset, further down.
    if (!path || !file.OpenForReading(path, 0, 1))
    {
        DebugError(ENG_FN, "Could not open challenges file.");
        return false;
    }
    EngUInt8 bytes[8];
    if (EngEncryptionReadFromOpenFileAndDecrypt(&file, bytes, sizeof(bytes)))
    {
        _ChallengeChoices read;
        // Goes into a local copy first, so m_choices changes only once the version has been
        // accepted.
        ReadChoices(bytes, &read);
        if (read.Version == CHALLENGES_VERSION)
        {
            m_choices = read;
            FreeLists();
            file.Close();
            return true;
        }
    }
    DebugError(ENG_FN, "Deleting invalid challenges file.");
    // Closed before the deletion, since some platforms refuse to delete an open file.
    file.Close();
    EngFileDelete(path, 1);
    Reset();
    return false;
}

bool Challenges::UpdateServerTime()
{
    const char* address = OnlineSettingsGetScriptAddress("/cgi-bin/common/GetServerTime.cgi");
    // A missing address gives a null curl, so the next test covers both cases. The unique_ptr
    // frees the object on every return.
    std::unique_ptr<CurlInterface> curl(address ? new (std::nothrow) CurlInterface("Challenges::GetServerTime", 0)
                                                : nullptr);
    if (!curl || !curl->DownloadFromUrl(address, nullptr, k_max_time_answer, 1, k_timeout_seconds, nullptr))
    {
        DebugError(ENG_FN, "Problem getting time from server.");
        return false;
    }
    const char* data = curl->GetDownloadedData();
    if (!data)
    {
        DebugError(ENG_FN, "No data received from server time.");
        return false;
    }
    if (!curl->GetDownloadedDataSize() || !data[0])
    {
        DebugError(ENG_FN, "Could not get server time from server.");
        return false;
    }
    EngUInt32 length = 0;
    // The answer is Base64 text around compressed, enciphered data. The result is a buffer of our
    // own, which each path below has to release with EngFree.
    char* plain = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(
        OnlineSettingsGetKey(ONLINE_KEY_SERVER_TIME), data, &length);
    if (!plain)
    {
        DebugError(ENG_FN, "Could not parse server time.");
        return false;
    }
    _EngMiscDateAndTime time;
    // The parse result is tested first, because time is uninitialised until the parse succeeds.
    // The limits are inclusive, so hour 23 passes and hour 24 is refused.
    const bool valid = EngMiscSetDateAndTimeStructFromString(plain, &time) && time.date.year > 1899 &&
                       time.date.month >= 1 && time.date.month <= 12 && time.date.day >= 1 && time.date.day <= 31 &&
                       time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
                       time.second <= 59;
    if (!valid)
    {
        DebugError(ENG_FN, "Invalid server time received.");
        // Only an answer that deciphers but holds a bad time falls back to the local clock; the
        // earlier failures keep the previous m_server_time.
        EngMiscGetCurrentDateAndTime(&m_server_time);
        EngFree(plain, 0, ENG_FN);
        return false;
    }
    m_server_time = time;
    DebugNote("Server time: [%s]", plain);
    EngFree(plain, 0, ENG_FN);
    return true;
}

// On success the caller owns *plain and frees it with EngFree; on failure it is null. The caller
// argument makes errors appear under the public method's name.
bool Challenges::FetchList(const char* caller, const char* tag, const char* script, const char* what,
                           _ChallengeRange range, const _EngMiscDate* date, char** plain)
{
    *plain = nullptr;
    if (!date)
    {
        DebugError(caller, "No date.");
        return false;
    }
    const char* site_address = OnlineSettingsGetScriptAddress(script);
    char address[512];
    // snprintf returns the length it needed, so a result of 512 or more means the address was cut
    // short, and it is not used. The date is zero-padded: day 5 of month 3 ends in 0305.
    if (!site_address ||
        snprintf(address, sizeof(address), "%s?range_type=%d&date=%04d%02d%02d", site_address, (int)range,
                 (int)date->year, (int)date->month, (int)date->day) >= (int)sizeof(address))
    {
        DebugError(caller, "Problem connecting to server.");
        return false;
    }
    DebugNote("Getting %s for %d [%d/%d/%d]", what, (int)range, (int)date->day, (int)date->month, (int)date->year);
    DebugNote("%s", address);
    std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface(tag, 0));
    if (!curl || !curl->DownloadFromUrl(address, nullptr, k_max_list_answer, 1, k_timeout_seconds, nullptr))
    {
        DebugError(caller, "Problem connecting to server.");
        return false;
    }
    const char* data = curl->GetDownloadedData();
    const EngUInt32 size = curl->GetDownloadedDataSize();
    // Tested before the data pointer, so that an empty answer counts as success even without data.
    // The reader then empties the list, as there are no records for that period.
    if (size == 0)
    {
        *plain = (char*)EngMalloc(1, ENG_FN, 1);
        return *plain != nullptr;
    }
    if (!data)
    {
        DebugError(caller, "No data received from server.");
        return false;
    }
    EngUInt32 length = 0;
    *plain = (char*)EngZlibUncompressDataAndDecrpytIt(OnlineSettingsGetKey(ONLINE_KEY_CHALLENGES), data, size, &length);
    return *plain != nullptr;
}

bool Challenges::GetGamesListFromServer(_ChallengeRange range, const _EngMiscDate* date)
{
    char* plain = nullptr;
    if (!FetchList(ENG_FN, "Challenges::GetGamesListFromServer", "/cgi-bin/cribbage/challenges/GetGamesList.cgi",
                   "games", range, date, &plain))
        return false;
    // Reached only after a successful fetch, because ReadGamesList empties the list before it
    // reads.
    ReadGamesList(plain);
    EngFree(plain, 0, ENG_FN);
    return true;
}

bool Challenges::GetStandingsFromServer(_ChallengeRange range, const _EngMiscDate* date)
{
    char* plain = nullptr;
    if (!FetchList(ENG_FN, "Challenges::GetStandingsFromServer", "/cgi-bin/cribbage/challenges/GetStandings.cgi",
                   "standings", range, date, &plain))
        return false;
    ReadStandings(plain);
    EngFree(plain, 0, ENG_FN);
    return true;
}

// The lambda is called once per field with its index, then once more with store set when the line
// is complete. For example, "7#Ann#3#121#98#412" drops the 7 and stores Ann, game 3, 121 to 98, in
// 412 seconds. Null text just leaves the list empty.
void Challenges::ReadGamesList(const char* text)
{
    if (!m_games) return;
    m_games->RemoveAllEntries();
    if (!text) return;
    _ChallengeEntry entry{};
    ReadLines(text,
              [&](int index, const char* field, bool store)
              {
                  if (store)
                  {
                      // The same entry is reused for the next line, so this relies on the list
                      // keeping its own copy of the bytes.
                      m_games->Add(&entry, (int)sizeof(entry));
                      entry = _ChallengeEntry{};
                      return true;
                  }
                  switch (index)
                  {
                  case 0:
                      // Each line starts afresh: a refused line leaves nothing behind.
                      entry = _ChallengeEntry{};
                      EngSafeStrcpy(entry.Name, field, sizeof(entry.Name));
                      return true;
                  case 1:
                      // A number outside the limits returns false, which drops the whole line:
                      // game 11 is not stored.
                      return EngMiscGetUCharFromString(field, &entry.GameNumber, 1, 10);
                  case 2:
                      return EngMiscGetUCharFromString(field, &entry.UserScore, 0, 121);
                  case 3:
                      return EngMiscGetUCharFromString(field, &entry.ComputerScore, 0, 121);
                  case 4:
                      return EngMiscGetUInt16FromString(field, &entry.GameTime, 0, 65535);
                  // Extra fields are accepted and ignored, so a longer line still gives its
                  // record.
                  default:
                      return true;
                  }
              });
}

void Challenges::ReadStandings(const char* text)
{
    if (!m_standings) return;
    m_standings->RemoveAllEntries();
    if (!text) return;
    _ChallengeStanding standing{};
    ReadLines(text,
              [&](int index, const char* field, bool store)
              {
                  if (store)
                  {
                      // Worked out here because the server sends only its parts. 7 wins with +45
                      // make 1445 and 6 wins with +260 make 1460, so the second ranks higher when
                      // both have played the same number of games.
                      standing.Score = 200 * (EngInt32)standing.Won + (EngInt32)standing.PointsDifference;
                      m_standings->Add(&standing, (int)sizeof(standing));
                      standing = _ChallengeStanding{};
                      return true;
                  }
                  switch (index)
                  {
                  case 0:
                      standing = _ChallengeStanding{};
                      EngSafeStrcpy(standing.Name, field, sizeof(standing.Name));
                      return true;
                  case 1:
                      return EngMiscGetUCharFromString(field, &standing.Played, 1, 10);
                  case 2:
                      return EngMiscGetUCharFromString(field, &standing.Won, 0, 10);
                  case 3:
                      return EngMiscGetInt16FromString(field, &standing.PointsDifference, -32767, 32767);
                  default:
                      return true;
                  }
              });
    // The loop below compares each standing only with the one before it, so equal ones must
    // already be neighbours.
    m_standings->Sort(CompareStandings);
    const int count = m_standings->GetNumEntries();
    // Equal standings share a place and the next one skips the places they used. With equal games
    // played, scores 900, 900, 700, 600 get places 0, 0, 2, 3: the tie sets shared to 1, so the
    // third moves on by 1 + 1.
    int place = 0, shared = 0;
    _ChallengeStanding* before = nullptr;
    for (int i = 0; i < count; i++)
    {
        _ChallengeStanding* s = (_ChallengeStanding*)m_standings->GetEntryData(i, nullptr);
        if (!s) continue;
        // Both values must match: the same score from a different number of games is not a tie.
        if (before && s->Played == before->Played && s->Score == before->Score)
            shared++;
        else if (before)
        {
            place += 1 + shared;
            shared = 0;
        }
        s->Place = (EngUInt16)place;
        before = s;
    }
}

int Challenges::GetNumGames() const
{
    // A list that could not be allocated counts as empty, so the range check in GetGame also keeps
    // it from using a null list.
    return m_games ? m_games->GetNumEntries() : 0;
}

int Challenges::GetNumStandings() const
{
    return m_standings ? m_standings->GetNumEntries() : 0;
}

_ChallengeEntry* Challenges::GetGame(int n)
{
    if (n < 0 || n >= GetNumGames())
    {
        DebugError(ENG_FN, "Bad game num %d.", n);
        return nullptr;
    }
    // Points at the list's own record, not a copy. The next fetch, FreeLists or Reset removes it,
    // so do not keep the pointer across those calls.
    return (_ChallengeEntry*)m_games->GetEntryData(n, nullptr);
}

_ChallengeStanding* Challenges::GetStanding(int n)
{
    // Index 0 is the best standing, as the list is kept in sorted order. Tied players have
    // different indexes but the same Place, so the two are not interchangeable.
    if (n < 0 || n >= GetNumStandings())
    {
        DebugError(ENG_FN, "Bad standing num %d.", n);
        return nullptr;
    }
    return (_ChallengeStanding*)m_standings->GetEntryData(n, nullptr);
}

EngUInt32 Challenges::GetSeed(int game_number)
{
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // The same date and game number always give the same seed, hence the same deal. The factors
    // keep dates apart: a day stays below 40, and day plus 40 x month is at most 511, below 800.
    // The factor 200 leaves room for game numbers 0 to 198 before the next day's seeds begin. Day
    // 5, month 3, year 2024 gives 1619325, and game 0 then gets 323865001.
    const EngUInt32 seed =
        ((EngUInt32)today.day + 40u * (EngUInt32)today.month + 800u * today.year) * 200u + (EngUInt32)game_number + 1u;
    DebugNote("Challenge> Today's seed: %lu", (unsigned long)seed);
    return seed;
}
