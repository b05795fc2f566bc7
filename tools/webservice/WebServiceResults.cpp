// The forms a network game sends when it ends.
#include "WebServiceResults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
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

// A new player's level, and how far one game moves it.
const double k_start_level = 1500.0;
const double k_level_step = 32.0;
// The recent games kept for every player together, newest last.
const size_t k_max_games = 5000;

long long Number(const json& object, const char* name, long long fallback = 0)
{
    auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<long long>() : fallback;
}

// The index of a player's rating entry in a program's room and game type,
// made at the start level when there is none.
size_t RatingOf(json& ratings, const json& game, const std::string& player)
{
    for (size_t i = 0; i < ratings.size(); i++)
    {
        const json& entry = ratings[i];
        if (entry.is_object() && entry.value("program", "") == game.value("pr", "") &&
            entry.value("room_name", "") == game.value("rn", "") &&
            Number(entry, "game_type", -1) == Number(game, "gt") && entry.value("user_name", "") == player)
            return i;
    }
    ratings.push_back({{"program", game.value("pr", "")},
                       {"room_name", game.value("rn", "")},
                       {"game_type", Number(game, "gt")},
                       {"user_name", player},
                       {"level", (long long)k_start_level},
                       {"played", 0},
                       {"won", 0},
                       {"lost", 0}});
    return ratings.size() - 1;
}

// A finished game of two players, the winner named first (the game sends the
// players in score order): both levels move by the Elo rule, the winner's up
// by as much as the loser's goes down, more for a win against the higher
// level. The new levels, in the game's order.
std::string Rate(json& ratings, const json& game, const json& players)
{
    // Both entries are made before either is held: a new one moves the list.
    const size_t winner_at = RatingOf(ratings, game, players[0].get<std::string>());
    const size_t loser_at = RatingOf(ratings, game, players[1].get<std::string>());
    json& winner = ratings[winner_at];
    json& loser = ratings[loser_at];
    const double a = (double)Number(winner, "level", (long long)k_start_level);
    const double b = (double)Number(loser, "level", (long long)k_start_level);
    const double expected = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
    const long long change = std::llround(k_level_step * (1.0 - expected));
    auto level = [](double value) { return std::max(0LL, std::min(65535LL, (long long)value)); };
    winner["level"] = level(a + (double)change);
    loser["level"] = level(b - (double)change);
    winner["played"] = Number(winner, "played") + 1;
    winner["won"] = Number(winner, "won") + 1;
    loser["played"] = Number(loser, "played") + 1;
    loser["lost"] = Number(loser, "lost") + 1;
    return "Y " + std::to_string(Number(winner, "level")) + " " + std::to_string(Number(loser, "level"));
}

// Keeps a game's result sent by one of its players, and with it the players'
// levels, rankings and recent games; answers the new levels.
std::string KeepGame(WebServiceData& data, const json& game, const std::string& credential)
{
    if (!data.IsOpen()) return "X NODB";
    std::lock_guard<std::mutex> guard(data.Lock());
    const json players = GamePlayers(game);
    if (Sender(data, players, credential).empty()) return "X PWBD";
    json ratings, games;
    if (!data.ReadOrSetAside("ratings.json", &ratings) || !data.ReadOrSetAside("games.json", &games)) return "X NODB";
    if (!data.Append("submitted_games.json", "entries", game)) return "X NODB";
    std::string answer = "Y";
    if (players.size() == 2 && players[0] != players[1])
    {
        if (!ratings["ratings"].is_array()) ratings["ratings"] = json::array();
        answer = Rate(ratings["ratings"], game, players);
        json& list = games["games"];
        if (!list.is_array()) list = json::array();
        json scores = json::array();
        long long mask = 0;
        for (size_t i = 0; i < players.size(); i++)
        {
            const std::string n = std::to_string(i + 1);
            scores.push_back(Number(game, ("s" + n).c_str()));
            // A player who left the game is marked.
            if (Number(game, ("c" + n).c_str(), 1) == 0) mask |= 1LL << i;
        }
        char date[16];
        const time_t now = time(nullptr);
        struct tm day;
        gmtime_r(&now, &day);
        strftime(date, sizeof(date), "%Y-%m-%d", &day);
        list.push_back({{"program", game.value("pr", "")},
                        {"room_name", game.value("rn", "")},
                        {"game_type", Number(game, "gt")},
                        {"players", players},
                        {"scores", scores},
                        {"date", date},
                        {"mask", mask}});
        if (list.size() > k_max_games) list.erase(list.begin(), list.begin() + (long)(list.size() - k_max_games));
        if (!data.Write("ratings.json", ratings) || !data.Write("games.json", games)) return "X NODB";
    }
    json answers;
    if (data.Read("answers.json", &answers) && answers.contains("SubmitGameIG") && answers["SubmitGameIG"].is_string())
        return answers["SubmitGameIG"].get<std::string>();
    return answer;
}

// "#VER:..#PR:..#RO:..#GT:..#UN1:..", then "_#P_n_#T_text" per line, then "##".
bool ReadChat(const std::string& text, json* out)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "##") != 0) return false;
    const std::string body = text.substr(0, text.size() - 2);
    const size_t first = body.find("_#P_");
    const std::string head = body.substr(0, first);
    json record = {{"head", head}, {"players", json::array()}, {"lines", json::array()}};
    auto field = [&](const std::string& tag) -> std::string
    {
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

void WebServiceAddResultForms(WebRouter& server, const std::shared_ptr<WebServiceData>& data)
{
    const std::string game_key = KeySetting("CRIBBAGE_SUBMIT_GAME_KEY", "KPV_RM_736");
    const std::string chat_key = KeySetting("CRIBBAGE_SUBMIT_CHAT_KEY", "HQT_WLD_58");
    const std::string report_key = KeySetting("CRIBBAGE_REPORT_KEY", "ZMK_TV_QOS_47");
    server.Post("/cgi-bin/network/SubmitGameIG.cgi",
                [=](const WebRequest& request, WebResponse& response)
                {
                    std::string text;
                    json game;
                    if (OpenText(game_key, request.body, &text)) game = json::parse(text, nullptr, false);
                    if (game.is_discarded() || !game.is_object())
                        return response.set_content("N Bad game", "text/plain");
                    // The sender's credential is checked, never kept.
                    const std::string credential =
                        game.contains("ph") && game["ph"].is_string() ? game["ph"].get<std::string>() : "";
                    game.erase("ph");
                    response.set_content(KeepGame(*data, game, credential), "text/plain");
                });
    server.Get("/cgi-bin/network/SubmitChatTexts.cgi",
               [=](const WebRequest& request, WebResponse& response)
               {
                   std::string text;
                   json chat;
                   if (!request.has_param("c") || !OpenText(chat_key, request.get_param_value("c"), &text) ||
                       !ReadChat(text, &chat))
                       return response.set_content("N Bad chat", "text/plain");
                   const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
                   response.set_content(
                       Keep(*data, "chat_texts.json", chat, chat["players"], credential, "SubmitChatTexts"),
                       "text/plain");
               });
    // A player's report of an opponent of the last rated game.
    server.Post("/cgi-bin/network/UpdateStats2IG.cgi",
                [=](const WebRequest& request, WebResponse& response)
                {
                    std::string text;
                    json report;
                    if (OpenText(report_key, request.body, &text)) report = json::parse(text, nullptr, false);
                    if (report.is_discarded() || !report.is_object() || !report.contains("rp") ||
                        !report["rp"].is_string() || !report.contains("PNames") || !report["PNames"].is_array())
                        return response.set_content("N Bad report", "text/plain");
                    if (!data->IsOpen()) return response.set_content("X NODB", "text/plain");
                    std::lock_guard<std::mutex> guard(data->Lock());
                    response.set_content(data->Append("reported_players.json", "entries", report)
                                             ? AnswerFor(*data, "UpdateStats2IG")
                                             : std::string("X NODB"),
                                         "text/plain");
                });
}
