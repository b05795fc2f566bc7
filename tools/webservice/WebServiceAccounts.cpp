#include "WebServiceAccounts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceSecrets.h"
#include "WebServiceSenders.h"
#include "WebServiceText.h"

using nlohmann::json;

namespace
{
// The stored form of a password: PBKDF2 with SHA-256 over the digest the game
// sends, under a salt of the account's own.
const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
const size_t k_max_games = 50;
// The game's own fields: a user name of 19 characters, an e-mail address of
// 99, a social identifier of 21 ("F_" or "G_" and the site's 19).
const size_t k_max_name_bytes = 19;
const size_t k_max_email_bytes = 99;
const size_t k_max_social_bytes = 21;
// The programs an account records itself playing.
const size_t k_max_programs = 16;
// A program's or a room's name: the game keeps 63 characters, each up to
// three bytes once it is UTF-8.
const size_t k_max_field_bytes = 3 * 63;

struct Context
{
    std::shared_ptr<WebServiceData> data;
    std::string mail_folder;
    std::string email_key, quitter_key, ratings_key, games_key, avatar_key, rankings_key;
};

// An avatar's file name: a user name, a dot and an extension of 1 to 4
// letters or digits.
bool ValidAvatarName(const std::string& name);
bool Authentic(const nlohmann::json& user, const std::string& credential);
// The password sign-in: the digest alone.
bool PasswordMatches(const nlohmann::json& user, const std::string& credential);

// The credential a form carries: "ph", as the sign-in sends it.
bool Owner(const WebRequest& request, const json& user)
{
    return request.has_param("ph") && Authentic(user, request.get_param_value("ph"));
}

std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

void Answer(WebResponse& response, const std::string& text)
{
    response.status = 200;
    response.set_content(text, "text/plain");
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// A query value as the game codes it: URL-safe Base64 of the text, which is
// the game's Windows-1252, kept as UTF-8.
bool Decoded(const WebRequest& request, const char* name, std::string* text)
{
    if (!request.has_param(name) || !webcodec::Base64UrlDecode(request.get_param_value(name), text) || text->empty() ||
        text->find('\0') != std::string::npos)
        return false;
    *text = WebServiceFromGameText(*text);
    return true;
}

// A value the game sends as it stands (a country code, a program name).
std::string Plain(const WebRequest& request, const char* name)
{
    return request.has_param(name) ? WebServiceFromGameText(request.get_param_value(name)) : "";
}

// JSON for the game: every character beyond ASCII as an escape, which the
// game reads back into its own code page.
std::string ForGame(const json& value)
{
    return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// A user name: 1 to 19 letters, digits and blanks, no blank at either end.
bool ValidUserName(const std::string& name)
{
    if (name.empty() || name.size() > 19 || name.front() == ' ' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (!isalnum(c) && c != ' ') return false;
    return true;
}

bool ValidSocialId(const std::string& id)
{
    if (id.size() < 3 || id.size() > k_max_social_bytes || (id.compare(0, 2, "F_") != 0 && id.compare(0, 2, "G_") != 0))
        return false;
    for (unsigned char c : id)
        if (c <= ' ' || c >= 127) return false;
    return true;
}

bool ValidEmail(const std::string& email)
{
    const size_t at = email.find('@');
    if (email.size() > 99 || at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const size_t dot = email.find('.', at);
    if (dot == std::string::npos || dot == at + 1 || dot + 1 >= email.size()) return false;
    for (unsigned char c : email)
        if (c <= ' ' || c >= 127 || c == '"' || c == '<' || c == '>' || c == '\\') return false;
    return true;
}

// The SHA-256 digest inside a hash the game sends: bytes 2 to 33 of its 36.
bool Digest(const std::string& sent, std::string* digest)
{
    std::string block;
    if (!webcodec::Base64UrlDecode(sent, &block) || block.size() != 36) return false;
    *digest = block.substr(2, 32);
    return true;
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); i++)
        difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

// The key of the account a name (any case) or an e-mail address names, or "".
std::string FindUser(WebServiceData& data, const std::string& name_or_email)
{
    const bool by_email = name_or_email.find('@') != std::string::npos;
    WebServiceSql find(data.Db(), by_email ? "SELECT key FROM users WHERE email = ? ORDER BY key LIMIT 1"
                                           : "SELECT key FROM users WHERE key = ?");
    find.Bind(Lower(name_or_email));
    return find.Row() ? find.Text(0) : "";
}

bool LoadUser(WebServiceData& data, const std::string& key, json* user)
{
    WebServiceSql load(data.Db(), "SELECT record FROM users WHERE key = ?");
    load.Bind(key);
    if (!load.Row()) return false;
    *user = json::parse(load.Text(0), nullptr, false);
    return user->is_object();
}

bool SaveUser(WebServiceData& data, const std::string& key, const json& user)
{
    return WebServiceSql(data.Db(), "INSERT OR REPLACE INTO users(key, email, record) VALUES(?, ?, ?)")
        .Bind(key)
        .Bind(Lower(user.value("em", "")))
        .Bind(WebServiceJsonText(user))
        .Run();
}

std::string ConfirmLink(const WebRequest& request, const std::string& token)
{
    std::string host =
        request.local_addr.find(':') != std::string::npos ? "[" + request.local_addr + "]" : request.local_addr;
    return "http://" + host + ":" + std::to_string(request.local_port) + "/cgi-bin/network/Confirm.cgi?t=" + token;
}

// Writes a mail with a confirmation link into the mail folder and keeps what
// opening the link does.
bool SendConfirmation(const Context& context, const WebRequest& request, const std::string& to,
                      const std::string& subject, const std::string& text, const json& what)
{
    const std::string token = WebServiceHex(WebServiceRandomBytes(16));
    mkdir(context.mail_folder.c_str(), 0700);
    const std::string mail = "To: " + to + "\nSubject: " + subject + "\n\n" + text +
                             "\n\nOpen this link to confirm:\n" + ConfirmLink(request, token) + "\n";
    char name[64];
    snprintf(name, sizeof(name), "/%lld-", (long long)time(nullptr));
    if (!WebServiceWriteFile(context.mail_folder + name + token + ".txt", mail)) return false;
    return WebServiceSql(context.data->Db(), "INSERT INTO confirmations(token, user, record) VALUES(?, ?, ?)")
        .Bind(token)
        .Bind(what.value("user", ""))
        .Bind(WebServiceJsonText(what))
        .Run();
}

std::string Login(const Context& context, const WebRequest& request)
{
    const std::string action = request.has_param("ac") ? request.get_param_value("ac") : "";
    std::string name, email, other;
    const bool by_email = Decoded(request, "em", &email);
    const bool by_name = Decoded(request, "un", &name);
    const std::string who = by_name ? name : email;
    if (!context.data->IsOpen()) return "X NODB";
    // Nothing longer than the game's own fields is looked up.
    if ((by_name && name.size() > k_max_name_bytes) || (by_email && email.size() > k_max_email_bytes))
        return action == "1" ? "X bad_data" : "X UNUN";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    WebServiceTransaction transaction(*context.data);
    if (!transaction.IsOpen()) return "X NODB";
    const std::string key = (by_name || by_email) ? FindUser(*context.data, who) : "";
    auto commit = [&](const std::string& reply) { return transaction.Commit() ? reply : std::string("X NODB"); };

    if (action == "0")
    {
        if (!by_name && !by_email) return "X bad_data";
        return key.empty() ? "Y" : "N";
    }
    if (action == "1")
    {
        // Two letters, or "??" from a computer whose locale names no country:
        // such a player still signs up and picks a country later.
        const std::string country_sent = request.has_param("cc") ? request.get_param_value("cc") : "";
        const std::string country = WebServiceFromGameText(country_sent);
        std::string digest, social_id;
        const bool has_password = request.has_param("ph") && Digest(request.get_param_value("ph"), &digest);
        const bool has_social = Decoded(request, "fb", &social_id);
        if (!by_email || !ValidEmail(email)) return "X bad_email";
        if (!by_name || !ValidUserName(name)) return "X bad_uname";
        if (has_password == has_social || country_sent.size() != 2) return "X bad_data";
        if (has_social && !ValidSocialId(social_id)) return "X bad_data";
        if (!FindUser(*context.data, email).empty()) return "X email";
        if (!FindUser(*context.data, name).empty()) return "X uname";
        json user = {{"un", name}, {"em", email}, {"cc", country}, {"ave", ""}, {"status", 0}};
        if (has_password)
        {
            const std::string salt = WebServiceRandomBytes(k_salt_bytes);
            user["salt"] = WebServiceHex(salt);
            user["iterations"] = k_hash_iterations;
            user["hash"] = WebServiceStretch(digest, salt, k_hash_iterations);
        }
        else
            // Made by a social sign-in: its identifier is its credential, for good.
            user["social_id"] = social_id;
        if (!SaveUser(*context.data, Lower(name), user) ||
            !SendConfirmation(context, request, email, "Activate your account", "Welcome, " + name + ".",
                              {{"kind", "activate"}, {"user", Lower(name)}}))
            return "X NODB";
        return commit("Y");
    }
    if (key.empty()) return (by_name || by_email) ? "X UNUN" : "X bad_data";
    json user;
    if (!LoadUser(*context.data, key, &user)) return "X NODB";
    const int status = (int)std::min(9LL, std::max(0LL, WebServiceJsonNumber(user, "status")));
    // What reads or changes an account, or mails its owner, is the owner's
    // alone: the request carries the account's credential as the sign-in does.
    if ((action == "3" || action == "5" || action == "6" || action == "7" || action == "8") && !Owner(request, user))
        return "X PWBD";
    if (action == "2")
    {
        // An account without a password says so, but only to its owner, as
        // every read of an account does: its credential is its identifier.
        if (!Owner(request, user)) return "X PWBD";
        return "Y " + std::to_string(status) + (user.contains("hash") ? "" : " ");
    }
    if (action == "3" || (action == "6" && status == 0))
    {
        if (!SendConfirmation(context, request, user.value("em", ""), "Activate your account",
                              "Welcome, " + user.value("un", "") + ".", {{"kind", "activate"}, {"user", key}}))
            return "X NODB";
        const std::string reply = commit("Y");
        return action == "3" ? reply : reply == "Y" ? "Y 0" : reply;
    }
    if (action == "6") return "Y " + std::to_string(status);
    if (action == "5")
    {
        const json info = {{"un", user.value("un", "")},
                           {"em", user.value("em", "")},
                           {"cc", user.value("cc", "")},
                           {"ave", user.value("ave", "")}};
        return "Y " + ForGame(info);
    }
    if (action == "7")
    {
        const std::string program = Plain(request, "pr");
        if (program.empty() || request.get_param_value("pr").size() > 64 || !by_email) return "X bad_data";
        json& programs = user["programs"];
        if (!programs.is_array()) programs = json::array();
        if (std::find(programs.begin(), programs.end(), program) != programs.end()) return "Y";
        // A record of the programs the player uses, not a list anyone can grow.
        if (programs.size() >= k_max_programs) return "X bad_data";
        programs.push_back(program);
        if (!SaveUser(*context.data, key, user)) return "X NODB";
        return commit("Y");
    }
    if (action == "8")
    {
        std::string new_name;
        if (!by_name || !Decoded(request, "nun", &new_name) || !ValidUserName(new_name)) return "X bad_uname";
        if (user.value("renamed", false)) return "X UNCB";
        if (!FindUser(*context.data, new_name).empty()) return "X NUNE";
        user["un"] = new_name;
        user["renamed"] = true;
        if (!WebServiceSql(context.data->Db(), "DELETE FROM users WHERE key = ?").Bind(key).Run() ||
            !SaveUser(*context.data, Lower(new_name), user))
            return "X NODB";
        // A pending confirmation follows the account to its new name.
        std::vector<std::pair<std::string, json>> moved;
        {
            WebServiceSql pending(context.data->Db(), "SELECT token, record FROM confirmations WHERE user = ?");
            pending.Bind(key);
            while (pending.Row())
            {
                json what = json::parse(pending.Text(1), nullptr, false);
                if (what.is_object() && what.value("user", "") == key)
                {
                    what["user"] = Lower(new_name);
                    moved.push_back({pending.Text(0), what});
                }
            }
        }
        for (const auto& what : moved)
            if (!WebServiceSql(context.data->Db(), "UPDATE confirmations SET user = ?, record = ? WHERE token = ?")
                     .Bind(Lower(new_name))
                     .Bind(WebServiceJsonText(what.second))
                     .Bind(what.first)
                     .Run())
                return "X NODB";
        return commit("Y");
    }
    return "X bad_data";
}

// A POSTed envelope under the key as a JSON object; the zero byte that ends
// the game's text, inside or behind the envelope, is dropped.
bool OpenJson(const std::string& key, std::string body, json* object)
{
    while (!body.empty() && body.back() == '\0')
        body.pop_back();
    std::string plain;
    if (!webcodec::Open(key, body, &plain, 65536)) return false;
    plain = WebServiceFromGameText(plain.substr(0, plain.find('\0')));
    *object = json::parse(plain, nullptr, false);
    return !object->is_discarded() && object->is_object();
}

std::string Text(const json& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The table a data script answers: "Y " and the envelope of its JSON.
std::string Table(const std::string& key, const json& rows, size_t columns)
{
    json table = {{"rc", rows.size()}, {"num_cols", columns}, {"rows", rows}};
    std::string envelope;
    if (!webcodec::Seal(key, ForGame(table), &envelope)) return "X Server error";
    return "Y " + envelope;
}

// Whether a stored entry belongs to the query's program, room and game type.
bool SameTable(const json& entry, const json& query)
{
    return entry.is_object() && Text(entry, "program") == Text(query, "program") &&
           Text(entry, "room_name") == Text(query, "room_name") &&
           WebServiceJsonNumber(entry, "game_type", -1) == WebServiceJsonNumber(query, "game_type", -2);
}

std::string Cell(const json& array, size_t index)
{
    if (!array.is_array() || index >= array.size()) return "";
    const json& value = array[index];
    return value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
}

// The query's program, room and game type, bound in that order.
WebServiceSql& BindTable(WebServiceSql& sql, const json& query)
{
    auto type = query.find("game_type");
    return sql.Bind(Text(query, "program"))
        .Bind(Text(query, "room_name"))
        .Bind(type != query.end() && type->is_number_integer() ? type->get<long long>() : -2LL);
}

std::string Ratings(const Context& context, const json& query)
{
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json rows = json::array();
    WebServiceSql find(context.data->Db(), "SELECT user_name, level, played, won, lost FROM ratings WHERE program = ? "
                                           "AND room = ? AND game_type = ? AND user_name = ? ORDER BY id LIMIT 1");
    BindTable(find, query).Bind(Text(query, "user_name"));
    if (find.Row())
    {
        json row = {{"_0", find.Text(0)}};
        for (int i = 0; i < 4; i++)
            row["_" + std::to_string(i + 1)] = std::to_string(find.Number(i + 1));
        rows.push_back(row);
    }
    return Table(context.ratings_key, rows, 5);
}

// The rankings of one program's game type from the players' ratings, best
// level first: with few players the whole table, otherwise its first ten rows
// and the ten or so around the asking player (or after the first ten when the
// player has no rating).
std::string Rankings(const Context& context, const json& query)
{
    std::vector<json> table;
    {
        std::lock_guard<std::mutex> guard(context.data->Lock());
        WebServiceSql rows(context.data->Db(), "SELECT user_name, level, played, won, lost FROM ratings WHERE "
                                               "program = ? AND room = ? AND game_type = ? AND user_name <> '' "
                                               "ORDER BY id");
        BindTable(rows, query);
        while (rows.Row())
            table.push_back({{"user_name", rows.Text(0)},
                             {"level", rows.Number(1)},
                             {"played", rows.Number(2)},
                             {"won", rows.Number(3)},
                             {"lost", rows.Number(4)}});
    }
    auto number = [](const json& entry, const char* name)
    {
        auto found = entry.find(name);
        return found != entry.end() && found->is_number() ? found->get<long long>() : 0LL;
    };
    std::stable_sort(table.begin(), table.end(),
                     [&](const json& a, const json& b)
                     {
                         if (number(a, "level") != number(b, "level")) return number(a, "level") > number(b, "level");
                         if (number(a, "played") != number(b, "played"))
                             return number(a, "played") > number(b, "played");
                         return Text(a, "user_name") < Text(b, "user_name");
                     });
    const long long count = (long long)table.size();
    long long own = -1;
    for (long long i = 0; i < count; i++)
        if (Lower(Text(table[(size_t)i], "user_name")) == Lower(Text(query, "user_name"))) own = i;
    const long long top_rows = count > 20 ? 10 : 0;
    long long first = 0, last = count - 1;
    if (top_rows)
    {
        first = std::max(top_rows, (own >= 0 ? own : top_rows) - 5);
        last = std::min(count - 1, first + 10);
        first = std::max(top_rows, last - 10);
    }
    auto row = [&](long long i)
    {
        const json& entry = table[(size_t)i];
        return json::array({Text(entry, "user_name"), number(entry, "level"), number(entry, "played"),
                            number(entry, "won"), number(entry, "lost")});
    };
    json answer = {{"range", {first, last, own}}, {"values", json::array()}, {"top", json::array()}};
    for (long long i = 0; i < top_rows; i++)
        answer["top"].push_back(row(i));
    for (long long i = first; i <= last; i++)
        answer["values"].push_back(row(i));
    std::string envelope;
    if (!webcodec::Seal(context.rankings_key, ForGame(answer) + std::string(1, '\0'), &envelope))
        return "X Server error";
    return "Y " + envelope;
}

std::string Games(const Context& context, const json& query)
{
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json rows = json::array();
    const std::string user = Text(query, "user_name");
    // The player's newest games first, through the index of each game's players.
    WebServiceSql games(context.data->Db(), "SELECT games.record FROM game_players JOIN games ON games.id = "
                                            "game_players.game WHERE game_players.user_name = ? ORDER BY "
                                            "game_players.game DESC");
    games.Bind(user);
    while (rows.size() < k_max_games && games.Row())
    {
        const json game = json::parse(games.Text(0), nullptr, false);
        if (!SameTable(game, query)) continue;
        const json& players = game["players"];
        const json& scores = game["scores"];
        if (!players.is_array() || std::find(players.begin(), players.end(), user) == players.end()) continue;
        json row = json::object();
        for (size_t j = 0; j < 4; j++)
        {
            row["_" + std::to_string(j)] = Cell(players, j);
            row["_" + std::to_string(j + 4)] = Cell(scores, j);
        }
        row["_8"] = Text(game, "date");
        row["_9"] = "";
        row["_10"] = std::to_string(WebServiceJsonNumber(game, "mask"));
        rows.push_back(row);
    }
    return Table(context.games_key, rows, 11);
}

std::string ChangeEmail(const Context& context, const WebRequest& request, const json& change)
{
    const std::string user_name = Text(change, "un"), old_email = Text(change, "oe"), new_email = Text(change, "ne");
    if (WebServiceJsonNumber(change, "v") != 1 || !ValidEmail(new_email) || user_name.size() > k_max_name_bytes)
        return "N ";
    if (!context.data->IsOpen()) return "N ";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    WebServiceTransaction transaction(*context.data);
    const std::string key = transaction.IsOpen() ? FindUser(*context.data, user_name) : "";
    json user;
    if (key.empty() || !LoadUser(*context.data, key, &user) || Lower(user.value("em", "")) != Lower(old_email) ||
        !Authentic(user, Text(change, "ph")))
        return "N ";
    const std::string holder = FindUser(*context.data, new_email);
    if (!holder.empty() && holder != key) return "N ";
    if (!SendConfirmation(context, request, new_email, "Confirm your new e-mail address",
                          "Your account " + user.value("un", "") + " asked to use this address.",
                          {{"kind", "email"}, {"user", key}, {"email", new_email}}))
        return "N ";
    return transaction.Commit() ? "Y " : "N ";
}

std::string Confirm(const Context& context, const std::string& token)
{
    std::lock_guard<std::mutex> guard(context.data->Lock());
    WebServiceTransaction transaction(*context.data);
    WebServiceSql find(context.data->Db(), "SELECT record FROM confirmations WHERE token = ?");
    find.Bind(token);
    if (!transaction.IsOpen() || !find.Row()) return "";
    const json what = json::parse(find.Text(0), nullptr, false);
    if (!WebServiceSql(context.data->Db(), "DELETE FROM confirmations WHERE token = ?").Bind(token).Run()) return "";
    const std::string key = what.is_object() ? what.value("user", "") : "";
    json user;
    std::string said;
    if (!key.empty() && LoadUser(*context.data, key, &user))
    {
        if (what.value("kind", "") == "activate")
        {
            user["status"] = 1;
            said = "Your account is active.";
        }
        else if (what.value("kind", "") == "email")
        {
            const std::string holder = FindUser(*context.data, what.value("email", ""));
            if (holder.empty() || holder == key)
            {
                user["em"] = what.value("email", "");
                said = "Your new e-mail address is confirmed.";
            }
        }
        if (!said.empty() && !SaveUser(*context.data, key, user)) return "";
    }
    if (!transaction.Commit()) return "";
    return said;
}
bool ValidExtension(const std::string& extension)
{
    if (extension.empty() || extension.size() > 4) return false;
    for (unsigned char c : extension)
        if (!isalnum(c)) return false;
    return true;
}

bool ValidAvatarName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && ValidUserName(name.substr(0, dot)) && ValidExtension(name.substr(dot + 1));
}

// Whether the password hash sent with a sign-in holds the account's digest.
bool PasswordMatches(const json& user, const std::string& credential)
{
    std::string digest;
    if (!user.contains("hash") || !Digest(credential, &digest)) return false;
    std::string salt;
    const std::string salt_hex = user.value("salt", "");
    for (size_t i = 0; i + 1 < salt_hex.size(); i += 2)
        salt += (char)strtol(salt_hex.substr(i, 2).c_str(), nullptr, 16);
    const long long iterations = WebServiceJsonNumber(user, "iterations", k_hash_iterations);
    const std::string stretched =
        WebServiceStretch(digest, salt, (int)std::max(1LL, std::min(iterations, (long long)INT_MAX)));
    return !stretched.empty() && SameText(stretched, user.value("hash", ""));
}

// Whether a credential sent with a request is the account's own: for an
// account with a password, a password hash holding its digest and nothing
// else; for one made by a social sign-in, the identifier it was made with.
bool Authentic(const json& user, const std::string& credential)
{
    if (user.contains("hash")) return PasswordMatches(user, credential);
    const std::string social_id = user.value("social_id", "");
    return !social_id.empty() && SameText(social_id, credential);
}

// "UN:" name "_^_" extension "_~_" credential "_#_" and the picture's bytes.
// Only the account's owner may replace its picture.
std::string StoreAvatar(const Context& context, const std::string& packet)
{
    const size_t name_end = packet.find("_^_");
    const size_t extension_end = name_end == std::string::npos ? name_end : packet.find("_~_", name_end + 3);
    const size_t credential_end =
        extension_end == std::string::npos ? extension_end : packet.find("_#_", extension_end + 3);
    if (packet.compare(0, 3, "UN:") != 0 || credential_end == std::string::npos) return "N";
    const std::string name = packet.substr(3, name_end - 3);
    const std::string extension = Lower(packet.substr(name_end + 3, extension_end - name_end - 3));
    const std::string credential = packet.substr(extension_end + 3, credential_end - extension_end - 3);
    const std::string picture = packet.substr(credential_end + 3);
    if (!ValidUserName(name) || !ValidExtension(extension) || credential.empty() || picture.empty()) return "N";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    WebServiceTransaction transaction(*context.data);
    if (!transaction.IsOpen()) return "X NODB";
    const std::string key = FindUser(*context.data, name);
    json user;
    if (key.empty()) return "X UNUN";
    if (!LoadUser(*context.data, key, &user)) return "X NODB";
    if (!Authentic(user, credential)) return "X PWBD";
    const std::string folder = context.data->Folder() + "/avatars";
    mkdir(folder.c_str(), 0700);
    if (!WebServiceWriteFile(folder + "/" + user.value("un", "") + "." + extension, picture)) return "X NODB";
    user["ave"] = extension;
    return SaveUser(*context.data, key, user) && transaction.Commit() ? "Y" : "X NODB";
}
// A player's report that a player left a game: taken only with the
// credential of the account it names as the quitter or as the reporter, its
// texts no longer than the game's own fields, a few a minute an account.
std::string KeepQuitter(const Context& context, json report)
{
    const std::string quitter = Text(report, "quitter"), reporter = Text(report, "reporter");
    const std::string credential = Text(report, "ph");
    report.erase("ph");
    if (quitter.size() > k_max_name_bytes || reporter.size() > k_max_name_bytes ||
        Text(report, "program").size() > k_max_field_bytes || Text(report, "room_short").size() > k_max_field_bytes ||
        report.size() > 8)
        return "N ";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    WebServiceTransaction transaction(*context.data);
    if (!transaction.IsOpen()) return "X NODB";
    std::string sender;
    for (const std::string& name : {quitter, reporter})
    {
        json user;
        const std::string key = name.empty() ? "" : FindUser(*context.data, name);
        if (!key.empty() && LoadUser(*context.data, key, &user) && WebServiceIsOwnCredential(user, credential))
            sender = key;
    }
    if (sender.empty()) return "X PWBD";
    if (!WebServiceMayReport(sender)) return "N ";
    if (!WebServiceSql(context.data->Db(), "INSERT INTO entries(kind, record) VALUES('quitters', ?)")
             .Bind(WebServiceJsonText(report))
             .Run() ||
        !transaction.Commit())
        return "X NODB";
    return "Y ";
}
} // namespace

bool WebServiceIsOwnCredential(const nlohmann::json& user, const std::string& credential)
{
    return user.is_object() && !credential.empty() && Authentic(user, credential);
}

std::string WebServiceFindUser(WebServiceData& data, const std::string& name_or_email)
{
    return name_or_email.size() > k_max_email_bytes ? "" : FindUser(data, name_or_email);
}

bool WebServiceLoadUser(WebServiceData& data, const std::string& key, nlohmann::json* user)
{
    return LoadUser(data, key, user);
}

bool WebServiceSaveUser(WebServiceData& data, const std::string& key, const nlohmann::json& user)
{
    return SaveUser(data, key, user);
}

std::string WebServiceExactUser(WebServiceData& data, const std::string& name)
{
    json user;
    if (name.empty() || name.size() > k_max_name_bytes || name.find('@') != std::string::npos ||
        !LoadUser(data, Lower(name), &user) || user.value("un", "") != name)
        return "";
    return Lower(name);
}

bool WebServiceAddAccountForms(WebRouter& server, const WebServiceOptions& options,
                               const std::shared_ptr<WebServiceData>& data)
{
    auto context = std::make_shared<Context>();
    context->data = data;
    context->mail_folder = options.Get("mail", data->IsOpen() ? options.Get("data") + "/mail" : "");
    context->email_key = KeySetting("CRIBBAGE_EMAIL_KEY", "VRQ_J_PLOVU_73");
    context->quitter_key = KeySetting("CRIBBAGE_QUITTER_KEY", "TWD_HAK_SM_64");
    context->ratings_key = KeySetting("CRIBBAGE_RATINGS_KEY", "PLW_SOMBERLY_37");
    context->games_key = KeySetting("CRIBBAGE_GAMES_KEY", "QZT_HOLVER_82");
    context->avatar_key = KeySetting("CRIBBAGE_AVATAR_KEY", "HMS_OKEZ_29");
    context->rankings_key = KeySetting("CRIBBAGE_RANKINGS_KEY", "TOLM_VAN_473");

    server.Post("/cgi-bin/network/UploadAvatarIG.cgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    // A picture of at most 256 x 256 pixels, or a small file as it was.
                    std::string packet;
                    if (!context->data->IsOpen() ||
                        !webcodec::Unpack(context->avatar_key, request.body, &packet, 5u * 1024u * 1024u))
                        return Answer(response, "N");
                    const std::string stored = StoreAvatar(*context, packet);
                    Answer(response, stored == "Y" ? "Y " + std::to_string(request.body.size()) : stored);
                });
    server.GetUnder("/network/avatars/",
                    [context](const WebRequest& request, WebResponse& response)
                    {
                        const std::string& name = request.rest;
                        std::string picture;
                        if (!context->data->IsOpen() || !ValidAvatarName(name) ||
                            !WebServiceReadFile(context->data->Folder() + "/avatars/" + name, &picture))
                        {
                            response.status = 404;
                            return;
                        }
                        response.set_content(picture, "application/octet-stream");
                    });

    server.Get("/cgi-bin/network/AccountsLogin.cgi", [context](const WebRequest& request, WebResponse& response)
               { Answer(response, Login(*context, request)); });
    server.Get("/cgi-bin/network/Confirm.cgi",
               [context](const WebRequest& request, WebResponse& response)
               {
                   const std::string token = request.has_param("t") ? request.get_param_value("t") : "";
                   const std::string said =
                       token.size() == 32 && context->data->IsOpen() ? Confirm(*context, token) : "";
                   response.status = said.empty() ? 404 : 200;
                   response.set_content("<!DOCTYPE html><html><body><p>" +
                                            (said.empty() ? std::string("This link is not valid any more.") : said) +
                                            "</p></body></html>",
                                        "text/html");
               });
    server.Post("/cgi-bin/network/ChangeEmail.cgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    json change;
                    if (!OpenJson(context->email_key, request.body, &change)) return Answer(response, "N ");
                    Answer(response, ChangeEmail(*context, request, change));
                });
    server.Post("/cgi-bin/network/UpdateStatsIG.cgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    json report;
                    if (!OpenJson(context->quitter_key, request.body, &report) ||
                        WebServiceJsonNumber(report, "version") != 1 || Text(report, "quitter").empty() ||
                        !context->data->IsOpen())
                        return Answer(response, "N ");
                    Answer(response, KeepQuitter(*context, report));
                });
    server.Post("/cgi-bin/network/GetRatings.cgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->ratings_key, request.body, &query)) return Answer(response, "X Bad query");
                    if (!context->data->IsOpen()) return Answer(response, "X NODB");
                    Answer(response, Ratings(*context, query));
                });
    server.Post("/cgi-bin/network/GetRatingsIG.fcgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->rankings_key, request.body, &query)) return Answer(response, "X Bad query");
                    if (!context->data->IsOpen()) return Answer(response, "X NODB");
                    Answer(response, Rankings(*context, query));
                });
    server.Post("/cgi-bin/network/GetGames.cgi",
                [context](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->games_key, request.body, &query)) return Answer(response, "X Bad query");
                    if (!context->data->IsOpen()) return Answer(response, "X NODB");
                    Answer(response, Games(*context, query));
                });
    return true;
}
