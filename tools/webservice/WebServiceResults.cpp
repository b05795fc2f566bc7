// The forms a network game sends when it ends.
#include "WebServiceResults.h"

#include <cstdlib>
#include <string>

#include "WebServiceAccounts.h"
#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceText.h"

namespace
{
using json = nlohmann::json;

std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

// The envelope's text without its terminating zero, in UTF-8; false when it
// does not open.
bool OpenText(const std::string& key, std::string envelope, std::string* text)
{
    while (!envelope.empty() && envelope.back() == '\0')
        envelope.pop_back();
    if (!webcodec::Open(key, envelope, text, 65536)) return false;
    text->resize(text->find('\0') == std::string::npos ? text->size() : text->find('\0'));
    *text = WebServiceFromGameText(*text);
    return true;
}

// What the test (or the site's keeper) set as the form's answer.
std::string AnswerFor(WebServiceData& data, const char* form)
{
    json answers;
    if (data.Read("answers.json", &answers) && answers.is_object() && answers.contains(form) &&
        answers[form].is_string())
        return answers[form].get<std::string>();
    return "Y";
}

// The key of the account, among the game's players, whose credential the
// form carries; "" when it is none of theirs.
std::string Sender(WebServiceData& data, const json& players, const std::string& credential)
{
    json users;
    if (credential.empty() || !players.is_array() || !data.Read("users.json", &users)) return "";
    for (const json& name : players)
    {
        const std::string key = name.is_string() ? WebServiceFindUser(users["users"], name.get<std::string>()) : "";
        if (!key.empty() && WebServiceIsOwnCredential(users["users"][key], credential)) return key;
    }
    return "";
}

// Appends the entry to the record file and answers the form's answer, when
// one of the game's players sent it; a damaged file is moved aside and the
// form refused.
std::string Keep(WebServiceData& data, const char* file, const json& entry, const json& players,
                 const std::string& credential, const char* form)
{
    if (!data.IsOpen()) return "X NODB";
    std::lock_guard<std::mutex> guard(data.Lock());
    if (Sender(data, players, credential).empty()) return "X PWBD";
    if (!data.Append(file, "entries", entry)) return "X NODB";
    return AnswerFor(data, form);
}

// The players a game's result names: "u1", "u2", ... in order.
json GamePlayers(const json& game)
{
    json players = json::array();
    for (int i = 1; i <= 11; i++)
    {
        auto name = game.find("u" + std::to_string(i));
        if (name == game.end() || !name->is_string()) break;
        players.push_back(*name);
    }
    return players;
}

// "#VER:..#PR:..#RO:..#GT:..#UN1:..", then "_#P_n_#T_text" per line, then "##".
bool ReadChat(const std::string& text, json* out)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "##") != 0) return false;
    const std::string body = text.substr(0, text.size() - 2);
    const size_t first = body.find("_#P_");
    const std::string head = body.substr(0, first);
    json record = {{"head", head}, {"players", json::array()}, {"lines", json::array()}};
    auto field = [&](const std::string& tag) -> std::string {
        size_t at = head.find(tag);
        if (at == std::string::npos) return "";
        at += tag.size();
        size_t end = head.find('#', at);
        return head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    record["version"] = field("#VER:");
    record["program"] = field("#PR:");
    record["room_name"] = field("#RO:");
    record["game_type"] = atoi(field("#GT:").c_str());
    for (int i = 1; i <= 11; i++)
    {
        const std::string tag = "#UN" + std::to_string(i) + ":";
        if (head.find(tag) == std::string::npos) break;
        record["players"].push_back(field(tag));
    }
    if (record["version"].get<std::string>().empty() || record["program"].get<std::string>().empty()) return false;
    for (size_t at = first; at != std::string::npos;)
    {
        const size_t next = body.find("_#P_", at + 4);
        const std::string line = body.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4);
        const size_t mark = line.find("_#T_");
        if (mark == std::string::npos) return false;
        record["lines"].push_back({{"player", atoi(line.substr(0, mark).c_str())}, {"text", line.substr(mark + 4)}});
        at = next;
    }
    *out = record;
    return true;
}
} // namespace

void WebServiceAddResultForms(httplib::Server& server, const std::shared_ptr<WebServiceData>& data)
{
    const std::string game_key = KeySetting("CRIBBAGE_SUBMIT_GAME_KEY", "KPV_RM_736");
    const std::string chat_key = KeySetting("CRIBBAGE_SUBMIT_CHAT_KEY", "HQT_WLD_58");
    const std::string report_key = KeySetting("CRIBBAGE_REPORT_KEY", "ZMK_TV_QOS_47");
    server.Post("/cgi-bin/network/SubmitGameIG.cgi", [=](const httplib::Request& request, httplib::Response& response) {
        std::string text;
        json game;
        if (OpenText(game_key, request.body, &text)) game = json::parse(text, nullptr, false);
        if (game.is_discarded() || !game.is_object())
            return response.set_content("N Bad game", "text/plain");
        // The sender's credential is checked, never kept.
        const std::string credential = game.contains("ph") && game["ph"].is_string() ? game["ph"].get<std::string>() : "";
        game.erase("ph");
        response.set_content(Keep(*data, "submitted_games.json", game, GamePlayers(game), credential, "SubmitGameIG"),
                             "text/plain");
    });
    server.Get("/cgi-bin/network/SubmitChatTexts.cgi", [=](const httplib::Request& request, httplib::Response& response) {
        std::string text;
        json chat;
        if (!request.has_param("c") || !OpenText(chat_key, request.get_param_value("c"), &text) ||
            !ReadChat(text, &chat))
            return response.set_content("N Bad chat", "text/plain");
        const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
        response.set_content(Keep(*data, "chat_texts.json", chat, chat["players"], credential, "SubmitChatTexts"),
                             "text/plain");
    });
    // A player's report of an opponent of the last rated game.
    server.Post("/cgi-bin/network/UpdateStats2IG.cgi", [=](const httplib::Request& request, httplib::Response& response) {
        std::string text;
        json report;
        if (OpenText(report_key, request.body, &text)) report = json::parse(text, nullptr, false);
        if (report.is_discarded() || !report.is_object() || !report.contains("rp") || !report["rp"].is_string() ||
            !report.contains("PNames") || !report["PNames"].is_array())
            return response.set_content("N Bad report", "text/plain");
        if (!data->IsOpen()) return response.set_content("X NODB", "text/plain");
        std::lock_guard<std::mutex> guard(data->Lock());
        response.set_content(data->Append("reported_players.json", "entries", report)
                                 ? AnswerFor(*data, "UpdateStats2IG")
                                 : std::string("X NODB"),
                             "text/plain");
    });
}
