// The tournaments script "/networking/ToursMain.php": fn=1 creates a
// tournament, fn=2 lists a program's tournaments. Every free text arrives
// coded: Blowfish under the tournament key (CRIBBAGE_TOURNAMENT_KEY), then
// base32 over an alphabet without L, O, 0 and 1. The tournaments are kept in
// the service's records; an access password only as a salted PBKDF2 hash.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WebService.h"
#include "WebServiceCodec.h"
#include "WebServiceRecords.h"
#include "WebServiceSecrets.h"

namespace
{
// Each symbol's index is its 5-bit value: A is 0, Z is 23, 2 is 24 and 9 is 31. Another order
// would change what every coded field decodes to.
const char k_alphabet[] = "ABCDEFGHIJKMNPQRSTUVWXYZ23456789";
const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
// The longest text a field may decode to (the game's fields hold 63 characters).
const size_t k_max_text = 64;

// A variable that is set but empty counts as not set: the fallback is used then too.
std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

void Answer(WebResponse& response, const std::string& text)
{
    response.set_content(text, "text/plain");
}

// A coded field back as text: whole 8-byte blocks in exactly as many symbols
// as they code to, deciphered, cut at the padding. Printable ASCII only, so
// nothing stored can break the JSON documents.
bool DecodeField(const std::string& key, const WebRequest& request, const char* name, std::string* text)
{
    if (!request.has_param(name)) return false;
    const std::string coded = request.get_param_value(name);
    const size_t bytes = coded.size() * 5 / 8;
    // Only lengths the coding can produce pass: 8 bytes take 13 symbols (65 bits, the last
    // unused), 16 take 26. For 14 symbols bytes is still 8, but 13 is not 14, so the field is
    // refused. Up to 128 bytes may arrive for 64 characters of text, as the padding is cut only
    // after deciphering.
    if (bytes == 0 || bytes % 8 != 0 || (bytes * 8 + 4) / 5 != coded.size() || bytes > 2 * k_max_text) return false;
    std::string block;
    unsigned long long bits = 0;
    int held = 0;
    for (char c : coded)
    {
        // Asked for a zero byte, strchr finds the string's own terminator, which would pass as the
        // value 32, so that byte is ruled out first.
        const char* at = c ? strchr(k_alphabet, c) : nullptr;
        if (!at) return false;
        bits = (bits << 5) | (unsigned long long)(at - k_alphabet);
        held += 5;
        if (held >= 8)
        {
            held -= 8;
            // The oldest 8 of the held bits come out, and at most 4 stay for the next symbol. Bits
            // already taken still stand above them in the word; the mask keeps those out.
            if (block.size() < bytes) block += (char)((bits >> held) & 0xFF);
        }
    }
    if (block.size() != bytes || !webcodec::Blowfish(key, &block, false)) return false;
    *text = block.substr(0, block.find('\0'));
    if (text->size() > k_max_text) return false;
    for (unsigned char c : *text)
        if (c < 32 || c > 126) return false;
    return true;
}

// The value of a one-digit parameter, or -1 when it is missing, not a single digit or out of
// range. The ranges asked for start at 1, so -1 is never a value.
int SmallNumber(const WebRequest& request, const char* name, int low, int high)
{
    if (!request.has_param(name)) return -1;
    const std::string text = request.get_param_value(name);
    if (text.size() != 1 || !isdigit((unsigned char)text[0])) return -1;
    const int value = text[0] - '0';
    return value >= low && value <= high ? value : -1;
}

void Create(WebServiceRecords& records, const std::string& key, const WebRequest& request, WebResponse& response)
{
    std::string program, settings, name, password, desc1, desc2;
    const int type = SmallNumber(request, "tt", 1, 4), access = SmallNumber(request, "re", 1, 2);
    // All six texts must be present, even those that may be empty: a blank password or description
    // still arrives as at least one coded block, deciphered to a zero first byte.
    if (!DecodeField(key, request, "pn", &program) || !DecodeField(key, request, "se", &settings) ||
        !DecodeField(key, request, "tn", &name) || !DecodeField(key, request, "pa", &password) ||
        !DecodeField(key, request, "d1", &desc1) || !DecodeField(key, request, "d2", &desc2) || type < 0 ||
        access < 0 || program.empty() || name.empty() || settings.empty())
        return Answer(response, "X BADDATA");
    if (settings.find_first_not_of("0123456789") != std::string::npos) return Answer(response, "X BADDATA");
    if (access == 2 && password.empty()) return Answer(response, "X BADDATA");

    WebServiceTour tour;
    tour.program = program;
    tour.name = name;
    // Stored as text and counted from zero: a tt of 1 becomes "0", and below an re of 2 becomes
    // "1".
    tour.type = std::to_string(type - 1);
    tour.access = std::to_string(access - 1);
    tour.settings = settings;
    tour.desc1 = desc1;
    tour.desc2 = desc2;
    // The password is stretched before the transaction.
    if (!password.empty())
    {
        // The 20000 iterations take time in which an open transaction could keep other writers
        // waiting. The hash is made with the raw salt but the hex form is stored, so a check
        // against it has to turn the hex back into bytes.
        const std::string salt = WebServiceRandomBytes(k_salt_bytes);
        tour.hash = WebServiceStretch(password, salt, k_hash_iterations);
        if (tour.hash.empty()) return Answer(response, "X NODB");
        tour.salt = WebServiceHex(salt);
        tour.iterations = k_hash_iterations;
    }
    // The search for an existing name and the insert share one transaction, and Y is answered only
    // once Commit has succeeded. A name has to be new only within its program.
    WebServiceRecords::Transaction transaction(records);
    bool exists = false;
    if (!transaction.IsOpen() || !records.TourExists(program, name, &exists)) return Answer(response, "X NODB");
    if (exists) return Answer(response, "X EXISTS");
    // The tournament's number is its row's.
    if (!records.AddTour(&tour) || !transaction.Commit()) return Answer(response, "X NODB");
    Answer(response, "Y " + std::to_string(tour.id));
}

void List(WebServiceRecords& records, const std::string& key, const WebRequest& request, WebResponse& response)
{
    std::string program;
    if (!DecodeField(key, request, "pn", &program) || program.empty()) return Answer(response, "X BADDATA");
    std::vector<WebServiceTour> tours;
    if (!records.ToursOf(program, &tours)) return Answer(response, "X NODB");
    // Made an array from the start, so that a program without tournaments gets an empty ToursList
    // and not a null one.
    nlohmann::json list = nlohmann::json::array();
    for (const WebServiceTour& tour : tours)
        list.push_back({{"id", std::to_string(tour.id)},
                        {"na", tour.name},
                        {"ty", tour.type},
                        {"np", tour.num_players},
                        {"gp", tour.games_played},
                        {"se", tour.settings}});
    Answer(response, "Y " + nlohmann::json{{"ToursList", list}}.dump());
}

bool AddTourForms(WebRouter& server, const WebServiceOptions& options)
{
    std::string folder = options.Get("data");
    if (!folder.empty() && !WebServiceRecords::Open(folder)) folder.clear();
    const std::string key = KeySetting("CRIBBAGE_TOURNAMENT_KEY", "MapleQuivers");
    // The handler outlives this function, so it holds folder and key by copy. The key is read
    // once, here, not at each request.
    server.Get("/networking/ToursMain.php",
               [folder, key](const WebRequest& request, WebResponse& response)
               {
                   // Asked for at each request, on the thread that runs the form. Without records
                   // the answer is X NODB, whatever fn holds.
                   WebServiceRecords* records = WebServiceRecords::Here(folder);
                   if (!records) return Answer(response, "X NODB");
                   const std::string function = request.has_param("fn") ? request.get_param_value("fn") : "";
                   if (function == "1") return Create(*records, key, request, response);
                   if (function == "2") return List(*records, key, request, response);
                   Answer(response, "X BADFN");
               });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_tour_forms = {"tours", {}, AddTourForms};
