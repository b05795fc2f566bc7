// The forms a network game sends when it ends.
#include "WebServiceResults.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "WebServiceAccounts.h"
#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceSenders.h"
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

// What the test (or the site's keeper) set as the form's answer in the data
// folder's "answers.json": false when it sets none.
bool KeeperAnswer(WebServiceData& data, const char* form, std::string* answer)
{
    const std::string path = data.Folder() + "/answers.json";
    std::string text;
    if (access(path.c_str(), F_OK) != 0 || !WebServiceReadFile(path, &text) || text.size() > 65536) return false;
    const json answers = json::parse(text, nullptr, false);
    if (!answers.is_object() || !answers.contains(form) || !answers[form].is_string()) return false;
    *answer = answers[form].get<std::string>();
    return true;
}

// The keeper's answer for the form, else the service's own.
std::string AnswerFor(WebServiceData& data, const char* form, const std::string& own)
{
    std::string answer;
    return KeeperAnswer(data, form, &answer) ? answer : own;
}

// The game's own fields: a player's name of 63 characters (each up to three
// bytes as UTF-8), a program's and a room's name of 63, two of the rules.
const size_t k_max_name_bytes = 3 * 63;
const size_t k_max_field_bytes = 3 * 63;
const size_t k_max_players = 11;

// The key of the account, among the game's players, whose credential the
// form carries; "" when it is none of theirs.
std::string Sender(WebServiceData& data, const json& players, const std::string& credential)
{
    if (credential.empty() || !players.is_array()) return "";
    for (const json& name : players)
    {
        json user;
        const std::string key = name.is_string() ? WebServiceFindUser(data, name.get<std::string>()) : "";
        if (!key.empty() && WebServiceLoadUser(data, key, &user) && WebServiceIsOwnCredential(user, credential))
            return key;
    }
    return "";
}

// Adds the entry to the records of its kind and answers the form's answer,
// when one of the game's players sent it.
std::string Keep(WebServiceData& data, const char* kind, const json& entry, const json& players,
                 const std::string& credential, const char* form)
{
    if (!data.IsOpen()) return "X NODB";
    std::lock_guard<std::mutex> guard(data.Lock());
    WebServiceTransaction transaction(data);
    if (!transaction.IsOpen()) return "X NODB";
    if (Sender(data, players, credential).empty()) return "X PWBD";
    if (!WebServiceSql(data.Db(), "INSERT INTO entries(kind, record) VALUES(?, ?)")
             .Bind(kind)
             .Bind(WebServiceJsonText(entry))
             .Run() ||
        !transaction.Commit())
        return "X NODB";
    return AnswerFor(data, form, "Y");
}

// The players a game's result names: "u1", "u2", ... in order.
json GamePlayers(const json& game)
{
    json players = json::array();
    for (size_t i = 1; i <= k_max_players; i++)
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
// How long the second player's report of a game may follow the first.
const long long k_pair_seconds = 600;

long long Number(const json& object, const char* name, long long fallback = 0)
{
    return WebServiceJsonNumber(object, name, fallback);
}

std::string String(const json& object, const char* name)
{
    return WebServiceJsonString(object, name);
}

struct Level
{
    long long id = 0, level = (long long)k_start_level, played = 0, won = 0, lost = 0;
};

// A player's rating row in a program's room and game type, made at the start
// level when there is none; false on a failure.
bool RatingOf(WebServiceData& data, const json& game, const std::string& player, Level* level)
{
    WebServiceSql find(data.Db(), "SELECT id, level, played, won, lost FROM ratings WHERE program = ? AND room = ? "
                                  "AND game_type = ? AND user_name = ? ORDER BY id LIMIT 1");
    find.Bind(String(game, "pr")).Bind(String(game, "rn")).Bind(Number(game, "gt")).Bind(player);
    if (find.Row())
    {
        *level = {find.Number(0), find.Number(1), find.Number(2), find.Number(3), find.Number(4)};
        return true;
    }
    if (!find.Ok()) return false;
    *level = Level();
    if (!WebServiceSql(data.Db(), "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, "
                                  "lost) VALUES(?, ?, ?, ?, ?, 0, 0, 0)")
             .Bind(String(game, "pr"))
             .Bind(String(game, "rn"))
             .Bind(Number(game, "gt"))
             .Bind(player)
             .Bind(level->level)
             .Run())
        return false;
    level->id = sqlite3_last_insert_rowid(data.Db());
    return true;
}

bool Store(WebServiceData& data, const Level& level)
{
    return WebServiceSql(data.Db(), "UPDATE ratings SET level = ?, played = ?, won = ?, lost = ? WHERE id = ?")
        .Bind(level.level)
        .Bind(level.played)
        .Bind(level.won)
        .Bind(level.lost)
        .Bind(level.id)
        .Run();
}

// A finished game of two players: the one with the higher score wins (the
// first named on a tie, as the game sends the players in score order). Both
// levels move by the Elo rule, the winner's up by as much as the loser's goes
// down, more for a win against the higher level. The new levels in the
// report's order; "" on a failure.
std::string Rate(WebServiceData& data, const json& game, const json& players)
{
    Level levels[2];
    for (size_t i = 0; i < 2; i++)
        if (!RatingOf(data, game, players[i].get<std::string>(), &levels[i])) return "";
    const size_t w = Number(game, "s2") > Number(game, "s1") ? 1 : 0;
    Level& winner = levels[w];
    Level& loser = levels[1 - w];
    const double a = (double)winner.level, b = (double)loser.level;
    const double expected = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
    const long long change = std::llround(k_level_step * (1.0 - expected));
    auto level = [](double value) { return std::max(0LL, std::min(65535LL, (long long)value)); };
    winner.level = level(a + (double)change);
    loser.level = level(b - (double)change);
    winner.played++;
    winner.won++;
    loser.played++;
    loser.lost++;
    if (!Store(data, winner) || !Store(data, loser)) return "";
    return "Y " + std::to_string(levels[0].level) + " " + std::to_string(levels[1].level);
}

// The players' levels now, as the report that completed a game is answered:
// a player's program that reported first asks again with the same report.
std::string Levels(WebServiceData& data, const json& game, const json& players)
{
    std::string answer = "Y";
    for (size_t i = 0; i < 2; i++)
    {
        Level level;
        if (!RatingOf(data, game, players[i].get<std::string>(), &level)) return "Y";
        answer += " " + std::to_string(level.level);
    }
    return answer;
}

// The game's record among the players' recent games.
bool AddGame(WebServiceData& data, const json& game, const json& players)
{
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
    const json record = {{"program", String(game, "pr")},
                         {"room_name", String(game, "rn")},
                         {"game_type", Number(game, "gt")},
                         {"players", players},
                         {"scores", scores},
                         {"date", date},
                         {"mask", mask}};
    if (!WebServiceSql(data.Db(), "INSERT INTO games(record) VALUES(?)").Bind(WebServiceJsonText(record)).Run())
        return false;
    const long long id = sqlite3_last_insert_rowid(data.Db());
    for (const json& player : players)
        if (!WebServiceSql(data.Db(), "INSERT INTO game_players(game, user_name) VALUES(?, ?)")
                 .Bind(id)
                 .Bind(player.get<std::string>())
                 .Run())
            return false;
    return true;
}

// What both reports of one game must agree on: the program, the room, the
// game type, the rules and each player with its score. Fields are joined by a
// byte no text of the game holds.
std::string PairKey(const json& game, const json& players)
{
    std::vector<std::string> sides;
    for (size_t i = 0; i < players.size(); i++)
        sides.push_back(players[i].get<std::string>() + '\x1f' +
                        std::to_string(Number(game, ("s" + std::to_string(i + 1)).c_str(), -1)));
    std::sort(sides.begin(), sides.end());
    std::string key = String(game, "pr") + '\x1e' + String(game, "rn") + '\x1e' + std::to_string(Number(game, "gt")) +
                      '\x1e' + String(game, "ru");
    for (const std::string& side : sides)
        key += '\x1e' + side;
    return key;
}

// Whether a report holds what a rated game's report holds, within the game's
// own field sizes.
bool SoundGame(const json& game, const json& players)
{
    if (players.size() != 2 || String(game, "pr").empty() || String(game, "pr").size() > k_max_field_bytes ||
        String(game, "rn").size() > k_max_field_bytes || String(game, "ru").size() > k_max_field_bytes)
        return false;
    auto type = game.find("gt");
    if (type == game.end() || !type->is_number_integer()) return false;
    for (size_t i = 1; i <= 2; i++)
    {
        auto score = game.find("s" + std::to_string(i));
        if (score == game.end() || !score->is_number_integer() || score->get<long long>() < -32768 ||
            score->get<long long>() > 32767)
            return false;
    }
    return true;
}

// A rated game counts when both of its players have reported it, each with
// the credential of its own account, the two reports agreeing on the two
// accounts (their exact names), the scores, the rules and the room, the
// second within ten minutes of the first. The first report is kept pending
// and answered "Y"; the one that completes the pair moves both levels once
// and is answered with the new levels. A repeat of a report, or any report of
// a game already counted, changes nothing; once the game counts, its reports
// are answered with the players' levels.
std::string KeepGame(WebServiceData& data, const json& game, const std::string& credential)
{
    if (!data.IsOpen()) return "X NODB";
    const json players = GamePlayers(game);
    for (const json& player : players)
        if (player.get<std::string>().size() > k_max_name_bytes) return "N Bad game";
    if (players.empty() || String(game, "pr").size() > k_max_field_bytes ||
        String(game, "rn").size() > k_max_field_bytes || String(game, "ru").size() > k_max_field_bytes)
        return "N Bad game";
    std::lock_guard<std::mutex> guard(data.Lock());
    WebServiceTransaction transaction(data);
    if (!transaction.IsOpen()) return "X NODB";
    // The keeper's (a test's) answer for the form: the report of one of the
    // game's players is kept as it came and answered so, and rates nothing.
    std::string keeper;
    if (KeeperAnswer(data, "SubmitGameIG", &keeper))
    {
        if (Sender(data, players, credential).empty()) return "X PWBD";
        if (!WebServiceSql(data.Db(), "INSERT INTO entries(kind, record) VALUES('submitted_games', ?)")
                 .Bind(WebServiceJsonText(game))
                 .Run() ||
            !transaction.Commit())
            return "X NODB";
        return keeper;
    }
    if (players.size() != 2 || !SoundGame(game, players)) return "N Bad game";
    // Both players are accounts, named exactly, and the sender is one of them.
    std::string keys[2];
    for (int i = 0; i < 2; i++)
        keys[i] = WebServiceExactUser(data, players[(size_t)i].get<std::string>());
    if (keys[0].empty() || keys[1].empty() || keys[0] == keys[1]) return "X UNUN";
    // The accounts the credential proves: both, when the two players chose
    // the same password, since the credential is the password's digest.
    std::vector<std::string> senders;
    for (const std::string& key : keys)
    {
        json user;
        if (WebServiceLoadUser(data, key, &user) && WebServiceIsOwnCredential(user, credential)) senders.push_back(key);
    }
    if (senders.empty()) return "X PWBD";

    const long long now = (long long)time(nullptr);
    // Reports older than the pairing window can pair with nothing any more.
    if (!WebServiceSql(data.Db(), "DELETE FROM game_reports WHERE time < ?").Bind(now - 2 * k_pair_seconds).Run())
        return "X NODB";
    const std::string pair = PairKey(game, players);
    bool counted = false;
    std::vector<std::pair<long long, std::string>> reports;
    {
        WebServiceSql earlier(data.Db(), "SELECT id, sender, counted FROM game_reports WHERE pair = ? AND time >= ? "
                                         "ORDER BY id");
        earlier.Bind(pair).Bind(now - k_pair_seconds);
        while (earlier.Row())
        {
            if (earlier.Number(2)) counted = true;
            reports.emplace_back(earlier.Number(0), earlier.Text(1));
        }
        if (!earlier.Ok()) return "X NODB";
    }
    if (counted) return Levels(data, game, players);
    // The report is the sender's first of this game, or a repeat: a
    // credential that proves both players reports for the one of them who
    // has not reported yet.
    auto reported = [&](const std::string& key)
    { return std::any_of(reports.begin(), reports.end(), [&](const auto& report) { return report.second == key; }); };
    std::string sender;
    for (const std::string& key : senders)
        if (sender.empty() && !reported(key)) sender = key;
    if (sender.empty()) return "Y";
    long long other = 0;
    for (const auto& report : reports)
        if (report.second != sender) other = report.first;
    std::string answer = "Y";
    if (other)
    {
        answer = Rate(data, game, players);
        if (answer.empty() || !AddGame(data, game, players) ||
            !WebServiceSql(data.Db(), "UPDATE game_reports SET counted = 1 WHERE id = ?").Bind(other).Run())
            return "X NODB";
    }
    if (!WebServiceSql(data.Db(), "INSERT INTO game_reports(pair, sender, time, counted) VALUES(?, ?, ?, ?)")
             .Bind(pair)
             .Bind(sender)
             .Bind(now)
             .Bind(other ? 1LL : 0LL)
             .Run() ||
        !WebServiceSql(data.Db(), "INSERT INTO entries(kind, record) VALUES('submitted_games', ?)")
             .Bind(WebServiceJsonText(game))
             .Run() ||
        !transaction.Commit())
        return "X NODB";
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
// A player's report of an opponent: taken only with the credential of the
// reporting account ("un"), about one of the game's players it lists, its
// texts within the game's own fields, a few a minute an account.
std::string KeepReport(WebServiceData& data, json report)
{
    const std::string credential = String(report, "ph");
    report.erase("ph");
    const std::string reporter = String(report, "un"), reported = String(report, "rp");
    if (reporter.empty() || reported.empty() || reporter.size() > k_max_name_bytes ||
        reported.size() > k_max_name_bytes || report["PNames"].size() > k_max_players || report.size() > 24)
        return "N Bad report";
    for (const char* field : {"gn", "lp", "pn", "rn"})
        if (String(report, field).size() > k_max_field_bytes) return "N Bad report";
    bool listed = false;
    for (const json& name : report["PNames"])
    {
        if (!name.is_string() || name.get<std::string>().size() > k_max_name_bytes) return "N Bad report";
        listed = listed || name.get<std::string>() == reported;
    }
    if (!listed) return "N Bad report";
    std::lock_guard<std::mutex> guard(data.Lock());
    WebServiceTransaction transaction(data);
    if (!transaction.IsOpen()) return "X NODB";
    json user;
    const std::string sender = WebServiceFindUser(data, reporter);
    if (sender.empty() || !WebServiceLoadUser(data, sender, &user) || !WebServiceIsOwnCredential(user, credential))
        return "X PWBD";
    if (!WebServiceMayReport(sender)) return "M You cannot make another report at this time.";
    if (!WebServiceSql(data.Db(), "INSERT INTO entries(kind, record) VALUES('reported_players', ?)")
             .Bind(WebServiceJsonText(report))
             .Run() ||
        !transaction.Commit())
        return "X NODB";
    return AnswerFor(data, "UpdateStats2IG", "Y");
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
                   response.set_content(Keep(*data, "chat_texts", chat, chat["players"], credential, "SubmitChatTexts"),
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
                    response.set_content(KeepReport(*data, report), "text/plain");
                });
}
