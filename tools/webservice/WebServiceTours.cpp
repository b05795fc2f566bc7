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

#include "WebService.h"
#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceSecrets.h"

namespace
{
const char k_alphabet[] = "ABCDEFGHIJKMNPQRSTUVWXYZ23456789";
const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
// The longest text a field may decode to (the game's fields hold 63 characters).
const size_t k_max_text = 64;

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
    if (bytes == 0 || bytes % 8 != 0 || (bytes * 8 + 4) / 5 != coded.size() || bytes > 2 * k_max_text) return false;
    std::string block;
    unsigned long long bits = 0;
    int held = 0;
    for (char c : coded)
    {
        const char* at = c ? strchr(k_alphabet, c) : nullptr;
        if (!at) return false;
        bits = (bits << 5) | (unsigned long long)(at - k_alphabet);
        held += 5;
        if (held >= 8)
        {
            held -= 8;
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

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

int SmallNumber(const WebRequest& request, const char* name, int low, int high)
{
    if (!request.has_param(name)) return -1;
    const std::string text = request.get_param_value(name);
    if (text.size() != 1 || !isdigit((unsigned char)text[0])) return -1;
    const int value = text[0] - '0';
    return value >= low && value <= high ? value : -1;
}

void Create(WebServiceData& data, const std::string& key, const WebRequest& request, WebResponse& response)
{
    std::string program, settings, name, password, desc1, desc2;
    const int type = SmallNumber(request, "tt", 1, 4), access = SmallNumber(request, "re", 1, 2);
    if (!DecodeField(key, request, "pn", &program) || !DecodeField(key, request, "se", &settings) ||
        !DecodeField(key, request, "tn", &name) || !DecodeField(key, request, "pa", &password) ||
        !DecodeField(key, request, "d1", &desc1) || !DecodeField(key, request, "d2", &desc2) || type < 0 ||
        access < 0 || program.empty() || name.empty() || settings.empty())
        return Answer(response, "X BADDATA");
    if (settings.find_first_not_of("0123456789") != std::string::npos) return Answer(response, "X BADDATA");
    if (access == 2 && password.empty()) return Answer(response, "X BADDATA");

    std::lock_guard<std::mutex> guard(data.Lock());
    WebServiceTransaction transaction(data);
    if (!transaction.IsOpen()) return Answer(response, "X NODB");
    WebServiceSql exists(data.Db(), "SELECT 1 FROM tours WHERE program = ? AND name_key = ?");
    exists.Bind(program).Bind(Lower(name));
    if (exists.Row()) return Answer(response, "X EXISTS");
    if (!exists.Ok()) return Answer(response, "X NODB");
    nlohmann::json tour = {{"program", program},
                           {"name", name},
                           {"type", std::to_string(type - 1)},
                           {"access", std::to_string(access - 1)},
                           {"settings", settings},
                           {"desc1", desc1},
                           {"desc2", desc2},
                           {"num_players", "0"},
                           {"games_played", "0"}};
    if (!password.empty())
    {
        const std::string salt = WebServiceRandomBytes(k_salt_bytes);
        const std::string hash = WebServiceStretch(password, salt, k_hash_iterations);
        if (hash.empty()) return Answer(response, "X NODB");
        tour["salt"] = WebServiceHex(salt);
        tour["hash"] = hash;
        tour["iterations"] = k_hash_iterations;
    }
    // The tournament's number is its row's.
    if (!WebServiceSql(data.Db(), "INSERT INTO tours(program, name_key, record) VALUES(?, ?, '{}')")
             .Bind(program)
             .Bind(Lower(name))
             .Run())
        return Answer(response, "X NODB");
    const std::string id = std::to_string(sqlite3_last_insert_rowid(data.Db()));
    tour["id"] = id;
    if (!WebServiceSql(data.Db(), "UPDATE tours SET record = ? WHERE id = ?")
             .Bind(WebServiceJsonText(tour))
             .Bind(sqlite3_last_insert_rowid(data.Db()))
             .Run() ||
        !transaction.Commit())
        return Answer(response, "X NODB");
    Answer(response, "Y " + id);
}

void List(WebServiceData& data, const std::string& key, const WebRequest& request, WebResponse& response)
{
    std::string program;
    if (!DecodeField(key, request, "pn", &program) || program.empty()) return Answer(response, "X BADDATA");
    std::lock_guard<std::mutex> guard(data.Lock());
    nlohmann::json list = nlohmann::json::array();
    WebServiceSql tours(data.Db(), "SELECT record FROM tours WHERE program = ? ORDER BY id");
    tours.Bind(program);
    while (tours.Row())
    {
        const nlohmann::json tour = nlohmann::json::parse(tours.Text(0), nullptr, false);
        if (tour.is_object())
            list.push_back({{"id", tour.value("id", "0")},
                            {"na", tour.value("name", "")},
                            {"ty", tour.value("type", "0")},
                            {"np", tour.value("num_players", "0")},
                            {"gp", tour.value("games_played", "0")},
                            {"se", tour.value("settings", "")}});
    }
    if (!tours.Ok()) return Answer(response, "X NODB");
    Answer(response, "Y " + nlohmann::json{{"ToursList", list}}.dump());
}

bool AddTourForms(WebRouter& server, const WebServiceOptions& options)
{
    auto data = std::make_shared<WebServiceData>(options.Get("data"));
    const std::string key = KeySetting("CRIBBAGE_TOURNAMENT_KEY", "MapleQuivers");
    server.Get("/networking/ToursMain.php",
               [data, key](const WebRequest& request, WebResponse& response)
               {
                   if (!data->IsOpen()) return Answer(response, "X NODB");
                   const std::string function = request.has_param("fn") ? request.get_param_value("fn") : "";
                   if (function == "1") return Create(*data, key, request, response);
                   if (function == "2") return List(*data, key, request, response);
                   Answer(response, "X BADFN");
               });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_tour_forms = {"tours", {}, AddTourForms};
