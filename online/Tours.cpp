/*
 * Talks to the tournament service and keeps the list it returns. Each request is one query string
 * whose texts pass through ToursCodedData, and Ask sends it and collects the whole answer before
 * anything is read. CreateNewTour checks the filled-in record, sends it and turns the answer into
 * success or a popup. GetToursList sends the list request and leaves the parsing to ReadToursList,
 * which fills ToursList. A program name must be set in the list first, since both requests are
 * refused without one.
 */
#include "Tours.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CurlInterface.h"
#include "EngBase64.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "MWin.h"
#include "OnlineSettings.h"

namespace
{
// The order follows the _TourType values, so TourTypeName can use the type as an index.
const char* const k_type_names[4] = {"Cup", "League", "Knockout", "Ladder"};
const char k_punctuation[] = "!@#$&*()-=_+/:;\"',.<>?";

// The service's answer to one request, or false when the transfer failed.
bool Ask(const char* tag, const char* query, std::string* answer)
{
    const char* address = OnlineSettingsGetScriptAddress(TOURS_SCRIPT);
    if (!address) return false;
    std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface(tag, 0));
    if (!curl)
    {
        DebugError(ENG_FN, "Out of memory.");
        return false;
    }
    char exiting = 0;
    if (!curl->DownloadFromUrl(address, query, TOURS_ANSWER_MAX, 1, TOURS_TIMEOUT_SECONDS, &exiting)) return false;
    const char* data = curl->GetDownloadedData();
    // The size is passed along with the pointer, so the answer need not be terminated. Missing
    // data becomes an empty answer, which the callers treat apart from a failed transfer.
    answer->assign(data ? data : "", data ? curl->GetDownloadedDataSize() : 0);
    return true;
}

// The query as the log may hold it: the access password's value hidden.
std::string Masked(const char* query)
{
    std::string text = query;
    // The coded values contain neither '&' nor '=', so this can only match the parameter itself.
    // "&pa=QX7&d1=AB" becomes "&pa=*****&d1=AB", and a password at the very end is replaced up to
    // the end of the text.
    const size_t at = text.find("&pa=");
    if (at == std::string::npos) return text;
    const size_t end = text.find('&', at + 4);
    text.replace(at + 4, (end == std::string::npos ? text.size() : end) - at - 4, "*****");
    return text;
}
} // namespace

const char* TourTypeName(int type)
{
    return type >= 0 && type < 4 ? k_type_names[type] : "Unknown";
}

void TourSetSettingsChar(_TourInfo* info, int index, char value)
{
    if (!info) return;
    if (index < 0 || index > TOUR_SETTINGS_SIZE - 2)
    {
        DebugError(ENG_FN, "Invalid index [%d]", index);
        return;
    }
    if (value < 0 || value > 9)
    {
        DebugError(ENG_FN, "Invalid val [%d] (func. can be updated)", value);
        value = 0;
    }
    info->settings[index] = (char)('0' + value);
    // Writing 0, 1, 0 at indices 0, 1, 2 gives "010". Writing index 0 again afterwards would cut
    // the text back to one digit.
    info->settings[index + 1] = 0;
}

bool TourIsTextOk(const char* text, bool allow_empty, bool allow_punctuation)
{
    if (!text) return false;
    if (!text[0]) return allow_empty;
    for (const char* c = text; *c; c++)
    {
        // isalnum needs a non-negative value, hence the unsigned char. The limit of 128 keeps out
        // accented letters that some locales would accept.
        const unsigned char ch = (unsigned char)*c;
        if (ch < 128 && (isalnum(ch) || ch == ' ')) continue;
        if (allow_punctuation && ch < 128 && strchr(k_punctuation, ch)) continue;
        return false;
    }
    return true;
}

EngCodedData::EngCodedData(const char* key, const char* text)
{
    if (!key || !text) return;
    const EngUInt32 length = (EngUInt32)strlen(text);
    // Blowfish works on 8-byte blocks, so the length is rounded up: 5 characters take 8 bytes, 8
    // take 8 and 9 take 16. An empty text still gets one block, so it too has a coded form.
    const EngUInt32 n = length == 0 ? 8 : (length + 7) / 8 * 8;
    char* plain = (char*)EngMalloc(n, ENG_FN, 1);
    if (!plain) return;
    memcpy(plain, text, length);
    const EngUInt32 symbols = Base32GetEncodedLength(n);
    // The buffer is enciphered in place, so from here on plain holds the ciphertext. The coded
    // buffer is only allocated when that worked.
    char* coded = EngEncryptionEncryptDataUsingBlowfishEncryption(key, plain, n)
                      ? (char*)EngMalloc(symbols + 1, ENG_FN, 1)
                      : nullptr;
    if (coded && Base32EncodeToValues(plain, n, coded) && Base32MapValuesToAlphabet(coded, symbols, TOURS_ALPHABET))
    {
        // The mapping leaves symbols characters without an end mark; the extra byte allocated
        // above is for this terminator. Ownership passes to m_data, which the destructor frees.
        coded[symbols] = 0;
        m_data = coded;
    }
    else if (coded)
        EngFree(coded, 0, ENG_FN);
    EngFree(plain, 0, ENG_FN);
}

EngCodedData::~EngCodedData()
{
    if (m_data) EngFree(m_data, 0, ENG_FN);
}

const char* EngCodedData::GetData() const
{
    DebugAssertPlainName(m_data != nullptr, "EngCodedData", "No memory");
    return m_data;
}

ToursCodedData::ToursCodedData(const char* text) : EngCodedData(OnlineSettingsGetKey(ONLINE_KEY_TOURNAMENT), text) {}

void ToursList::SetProgramName(const char* name)
{
    EngSafeStrcpy(m_program_name, name ? name : "", sizeof(m_program_name));
}

const char* ToursList::GetProgramName()
{
    if (!m_program_name[0])
    {
        DebugError(ENG_FN, "Program name not setup");
        return nullptr;
    }
    return m_program_name;
}

bool ToursList::AddTour(int id, const char* name, int type, int num_players, int games_played, const char* settings)
{
    _TourInfo info;
    // Clearing first leaves the fields that a list answer does not carry, such as the access and
    // the descriptions, at zero.
    memset(&info, 0, sizeof(info));
    info.id = id;
    EngSafeStrcpy(info.name, name ? name : "", sizeof(info.name));
    info.type = (EngUInt8)(type & 0xFF);
    info.num_players = num_players;
    info.games_played = games_played;
    EngSafeStrcpy(info.settings, settings ? settings : "", sizeof(info.settings));
    return m_list.Add(&info, (int)sizeof(info)) >= 0;
}

const _TourInfo* ToursList::GetTour(int index)
{
    if (index < 0 || index >= m_list.GetNumEntries()) return nullptr;
    int size = 0;
    const _TourInfo* info = (const _TourInfo*)m_list.GetEntryData(index, &size);
    // An entry of another size is not a _TourInfo and is reported as missing instead of being read
    // as one.
    return info && size == (int)sizeof(_TourInfo) ? info : nullptr;
}

Tours::Tours(const char* program_name)
{
    m_list.SetProgramName(program_name);
}

bool Tours::CreateNewTour(MWin* mwin, _TourInfo* info)
{
    const char* program = m_list.GetProgramName();
    if (!program)
    {
        DebugError(ENG_FN, "Tours list not setup");
        if (mwin) mwin->PopupError("Internal Error (NT1)");
        return false;
    }
    // Only a fresh record may be sent: it needs a name and at least one setting, and its four
    // counters must still be zero.
    if (!info || !info->name[0] || info->num_players || info->count2 || info->games_played || info->count4 ||
        !info->settings[0])
    {
        DebugError(ENG_FN, "Tour info not ok");
        if (mwin) mwin->PopupError("Internal Error (NT2)");
        return false;
    }
    // Every field is read within its own size, terminated or not.
    const std::string settings(info->settings, strnlen(info->settings, sizeof(info->settings)));
    const std::string name(info->name, strnlen(info->name, sizeof(info->name)));
    const std::string password(info->password, strnlen(info->password, sizeof(info->password)));
    const std::string desc1(info->desc1, strnlen(info->desc1, sizeof(info->desc1)));
    const std::string desc2(info->desc2, strnlen(info->desc2, sizeof(info->desc2)));
    ToursCodedData pn(program), se(settings.c_str()), tn(name.c_str()), pa(password.c_str()), d1(desc1.c_str()),
        d2(desc2.c_str());
    // snprintf cuts a query that is too long without a word. A full 64-byte text is 512 bits and
    // codes to 103 characters at 5 bits each, so three of them already take 309 of the 512;
    // recheck this size when a text field grows.
    char query[TOURS_QUERY_SIZE];
    // Type and access count from 1 on the wire: a league, type 1, goes out as tt=2, and open
    // access, 0, as re=1.
    snprintf(query, sizeof(query), "fn=1&pn=%s&tt=%d&re=%d&se=%s&tn=%s&pa=%s&d1=%s&d2=%s", pn.GetData(), info->type + 1,
             info->access + 1, se.GetData(), tn.GetData(), pa.GetData(), d1.GetData(), d2.GetData());
    // The coded password decodes with the shared key: the log never holds it.
    DebugNote("[%s]", Masked(query).c_str());

    std::string answer;
    // Success returns from inside the chain, so whenever control reaches the popup below, problem
    // has been set.
    const char* problem = nullptr;
    if (!Ask("ToursCNT", query, &answer))
        problem = "Could not get data from the server.";
    else if (answer.empty())
        problem = "No data returned from the server.";
    else if (answer.compare(0, 2, "Y ") == 0)
        return true;
    else if (answer == "X EXISTS")
        problem = "A tournament with this name already exists.";
    else
    {
        DebugNote("%lu : <%s>", (unsigned long)answer.size(), answer.c_str());
        problem = "Un unexpected result was received from the server.";
    }
    if (mwin) mwin->PopupError(problem);
    return false;
}

bool Tours::GetToursList()
{
    // Cleared before the request, so after a failed fetch the list is empty and does not show old
    // tournaments.
    m_list.Clear();
    const char* program = m_list.GetProgramName();
    if (!program) return false;
    ToursCodedData pn(program);
    char query[TOURS_QUERY_SIZE];
    snprintf(query, sizeof(query), "fn=2&pn=%s", pn.GetData());
    DebugNote("<%s>", query);
    std::string answer;
    if (!Ask("TousGTL", query, &answer)) return false;
    return ReadToursList(answer.c_str());
}

bool Tours::ReadToursList(const char* answer)
{
    m_list.Clear();
    if (!answer || strlen(answer) <= 1 || strncmp(answer, "Y ", 2) != 0)
    {
        DebugError(ENG_FN, "Error returned from internet: <%s>", answer ? answer : "");
        return false;
    }
    try
    {
        // The parser starts after the two characters "Y ".
        const json::UnknownElement document = json::UnknownElement::parse(answer + 2);
        const json::UnknownElement& tours = document.at("ToursList");
        // Anything but an array throws the reader's own type error here.
        if (!tours.is_array()) (void)tours.at(0);
        for (const json::UnknownElement& tour : tours)
        {
            // Every value is expected as a JSON string, numbers included. A missing key or a bare
            // number throws and ends the whole read.
            const std::string id = tour.at("id").get<std::string>();
            const std::string name = tour.at("na").get<std::string>();
            const std::string type = tour.at("ty").get<std::string>();
            const std::string players = tour.at("np").get<std::string>();
            const std::string played = tour.at("gp").get<std::string>();
            const std::string settings = tour.at("se").get<std::string>();
            m_list.AddTour(atoi(id.c_str()), name.c_str(), atoi(type.c_str()), atoi(players.c_str()),
                           atoi(played.c_str()), settings.c_str());
        }
    }
    catch (const json::Exception& exception)
    {
        DebugError(ENG_FN, "json::Exception <%s>", exception.what());
        // Tournaments added before the bad one are dropped too, so the list is never left half
        // filled.
        m_list.Clear();
        return false;
    }
    return true;
}
