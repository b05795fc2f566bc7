#include "WebServiceAccounts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceSecrets.h"
#include "WebServiceText.h"

using nlohmann::json;

namespace
{
// The stored form of a password: PBKDF2 with SHA-256 over the digest the game
// sends, under a salt of the account's own.
const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
const size_t k_max_games = 50;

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

// The key of the account a name or an e-mail address names, or "".
std::string FindUser(const json& users, const std::string& name_or_email)
{
    const bool by_email = name_or_email.find('@') != std::string::npos;
    const std::string wanted = Lower(name_or_email);
    if (!by_email) return users.contains(wanted) ? wanted : "";
    for (auto entry = users.begin(); entry != users.end(); ++entry)
        if (entry->is_object() && Lower(entry->value("em", "")) == wanted) return entry.key();
    return "";
}

std::string ConfirmLink(const WebRequest& request, const std::string& token)
{
    std::string host =
        request.local_addr.find(':') != std::string::npos ? "[" + request.local_addr + "]" : request.local_addr;
    return "http://" + host + ":" + std::to_string(request.local_port) + "/cgi-bin/network/Confirm.cgi?t=" + token;
}

// Writes a mail with a confirmation link into the mail folder and keeps what
// opening the link does.
bool SendConfirmation(const Context& context, const WebRequest& request, json* document, const std::string& to,
                      const std::string& subject, const std::string& text, json what)
{
    const std::string token = WebServiceHex(WebServiceRandomBytes(16));
    mkdir(context.mail_folder.c_str(), 0700);
    const std::string mail = "To: " + to + "\nSubject: " + subject + "\n\n" + text +
                             "\n\nOpen this link to confirm:\n" + ConfirmLink(request, token) + "\n";
    char name[64];
    snprintf(name, sizeof(name), "/%lld-", (long long)time(nullptr));
    if (!WebServiceWriteFile(context.mail_folder + name + token + ".txt", mail)) return false;
    (*document)["confirmations"][token] = std::move(what);
    return true;
}

std::string Login(const Context& context, const WebRequest& request)
{
    const std::string action = request.has_param("ac") ? request.get_param_value("ac") : "";
    std::string name, email, other;
    const bool by_email = Decoded(request, "em", &email);
    const bool by_name = Decoded(request, "un", &name);
    const std::string who = by_name ? name : email;
    if (!context.data->IsOpen()) return "X NODB";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json document;
    if (!context.data->Read("users.json", &document)) return "X NODB";
    json& users = document["users"];
    if (!users.is_object()) users = json::object();
    const std::string key = (by_name || by_email) ? FindUser(users, who) : "";
    auto save = [&](const std::string& reply)
    { return context.data->Write("users.json", document) ? reply : std::string("X NODB"); };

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
        if (!FindUser(users, email).empty()) return "X email";
        if (!FindUser(users, name).empty()) return "X uname";
        json user = {{"un", name}, {"em", email}, {"cc", country}, {"ave", ""}, {"status", 0}};
        if (has_password)
        {
            const std::string salt = WebServiceRandomBytes(k_salt_bytes);
            user["salt"] = WebServiceHex(salt);
            user["iterations"] = k_hash_iterations;
            user["hash"] = WebServiceStretch(digest, salt, k_hash_iterations);
        }
        else
            user["social_id"] = social_id;
        users[Lower(name)] = user;
        if (!SendConfirmation(context, request, &document, email, "Activate your account", "Welcome, " + name + ".",
                              {{"kind", "activate"}, {"user", Lower(name)}}))
            return "X NODB";
        return save("Y");
    }
    if (key.empty()) return (by_name || by_email) ? "X UNUN" : "X bad_data";
    json& user = users[key];
    const int status = std::min(9, std::max(0, user.value("status", 0)));
    // What reads or changes an account, or mails its owner, is the owner's
    // alone: the request carries the account's credential as the sign-in does.
    if ((action == "3" || action == "5" || action == "6" || action == "7" || action == "8") && !Owner(request, user))
        return "X PWBD";
    if (action == "2")
    {
        if (!user.contains("hash")) return "Y " + std::to_string(status) + " ";
        if (!request.has_param("ph") || !PasswordMatches(user, request.get_param_value("ph"))) return "X PWBD";
        return "Y " + std::to_string(status);
    }
    if (action == "3" || (action == "6" && status == 0))
    {
        if (!SendConfirmation(context, request, &document, user.value("em", ""), "Activate your account",
                              "Welcome, " + user.value("un", "") + ".", {{"kind", "activate"}, {"user", key}}))
            return "X NODB";
        const std::string reply = save("Y");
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
        if (std::find(programs.begin(), programs.end(), program) == programs.end()) programs.push_back(program);
        return save("Y");
    }
    if (action == "8")
    {
        std::string new_name;
        if (!by_name || !Decoded(request, "nun", &new_name) || !ValidUserName(new_name)) return "X bad_uname";
        if (user.value("renamed", false)) return "X UNCB";
        if (!FindUser(users, new_name).empty()) return "X NUNE";
        json moved = user;
        moved["un"] = new_name;
        moved["renamed"] = true;
        users.erase(key);
        users[Lower(new_name)] = moved;
        // A pending confirmation follows the account to its new name.
        for (auto& what : document["confirmations"])
            if (what.is_object() && what.value("user", "") == key) what["user"] = Lower(new_name);
        return save("Y");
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
           entry.value("game_type", -1) == query.value("game_type", -2);
}

std::string Cell(const json& array, size_t index)
{
    if (!array.is_array() || index >= array.size()) return "";
    const json& value = array[index];
    return value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
}

std::string Ratings(const Context& context, const json& query)
{
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json document;
    context.data->Read("ratings.json", &document);
    json rows = json::array();
    if (document["ratings"].is_array())
        for (const json& entry : document["ratings"])
            if (SameTable(entry, query) && Text(entry, "user_name") == Text(query, "user_name"))
            {
                json row = {{"_0", Text(entry, "user_name")}};
                const char* fields[] = {"level", "played", "won", "lost"};
                for (int i = 0; i < 4; i++)
                    row["_" + std::to_string(i + 1)] = entry.contains(fields[i]) ? entry[fields[i]].dump() : "";
                rows.push_back(row);
                break;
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
        json document;
        context.data->Read("ratings.json", &document);
        if (document["ratings"].is_array())
            for (const json& entry : document["ratings"])
                if (SameTable(entry, query) && !Text(entry, "user_name").empty()) table.push_back(entry);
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
    json document;
    context.data->Read("games.json", &document);
    json rows = json::array();
    const std::string user = Text(query, "user_name");
    if (document["games"].is_array())
        // The newest game is the last one kept.
        for (auto game = document["games"].rbegin(); game != document["games"].rend() && rows.size() < k_max_games;
             ++game)
        {
            if (!SameTable(*game, query)) continue;
            const json& players = (*game)["players"];
            const json& scores = (*game)["scores"];
            if (!players.is_array() || std::find(players.begin(), players.end(), user) == players.end()) continue;
            json row = json::object();
            for (size_t j = 0; j < 4; j++)
            {
                row["_" + std::to_string(j)] = Cell(players, j);
                row["_" + std::to_string(j + 4)] = Cell(scores, j);
            }
            row["_8"] = Text(*game, "date");
            row["_9"] = "";
            row["_10"] = std::to_string(game->value("mask", 0));
            rows.push_back(row);
        }
    return Table(context.games_key, rows, 11);
}

std::string ChangeEmail(const Context& context, const WebRequest& request, const json& change)
{
    const std::string user_name = Text(change, "un"), old_email = Text(change, "oe"), new_email = Text(change, "ne");
    if (change.value("v", 0) != 1 || !ValidEmail(new_email)) return "N ";
    if (!context.data->IsOpen()) return "N ";
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json document;
    if (!context.data->Read("users.json", &document) || !document["users"].is_object()) return "N ";
    json& users = document["users"];
    const std::string key = FindUser(users, user_name);
    if (key.empty() || Lower(users[key].value("em", "")) != Lower(old_email) ||
        !Authentic(users[key], Text(change, "ph")))
        return "N ";
    const std::string holder = FindUser(users, new_email);
    if (!holder.empty() && holder != key) return "N ";
    if (!SendConfirmation(context, request, &document, new_email, "Confirm your new e-mail address",
                          "Your account " + users[key].value("un", "") + " asked to use this address.",
                          {{"kind", "email"}, {"user", key}, {"email", new_email}}))
        return "N ";
    return context.data->Write("users.json", document) ? "Y " : "N ";
}

std::string Confirm(const Context& context, const std::string& token)
{
    std::lock_guard<std::mutex> guard(context.data->Lock());
    json document;
    if (!context.data->Read("users.json", &document)) return "";
    json& confirmations = document["confirmations"];
    if (!confirmations.is_object() || !confirmations.contains(token)) return "";
    const json what = confirmations[token];
    confirmations.erase(token);
    json& users = document["users"];
    const std::string key = what.value("user", "");
    std::string said;
    if (users.is_object() && users.contains(key))
    {
        if (what.value("kind", "") == "activate")
        {
            users[key]["status"] = 1;
            said = "Your account is active.";
        }
        else if (what.value("kind", "") == "email")
        {
            const std::string holder = FindUser(users, what.value("email", ""));
            if (holder.empty() || holder == key)
            {
                users[key]["em"] = what.value("email", "");
                said = "Your new e-mail address is confirmed.";
            }
        }
    }
    if (!context.data->Write("users.json", document)) return "";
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
    const std::string stretched = WebServiceStretch(digest, salt, user.value("iterations", k_hash_iterations));
    return !stretched.empty() && SameText(stretched, user.value("hash", ""));
}

// Whether a credential sent with a request is the account's own: a password
// hash holding the account's digest, or the social identifier the account
// was made or linked with.
bool Authentic(const json& user, const std::string& credential)
{
    std::string digest;
    if (user.contains("hash") && Digest(credential, &digest)) return PasswordMatches(user, credential);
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
    json document;
    if (!context.data->Read("users.json", &document) || !document["users"].is_object()) return "X NODB";
    const std::string key = FindUser(document["users"], name);
    if (key.empty()) return "X UNUN";
    json& user = document["users"][key];
    if (!Authentic(user, credential)) return "X PWBD";
    const std::string folder = context.data->Folder() + "/avatars";
    mkdir(folder.c_str(), 0700);
    if (!WebServiceWriteFile(folder + "/" + user.value("un", "") + "." + extension, picture)) return "X NODB";
    user["ave"] = extension;
    return context.data->Write("users.json", document) ? "Y" : "X NODB";
}
} // namespace

bool WebServiceIsOwnCredential(const nlohmann::json& user, const std::string& credential)
{
    return user.is_object() && !credential.empty() && Authentic(user, credential);
}

std::string WebServiceFindUser(const nlohmann::json& users, const std::string& name_or_email)
{
    return users.is_object() ? FindUser(users, name_or_email) : "";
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
    server.Get(R"(/network/avatars/([^/]+))",
               [context](const WebRequest& request, WebResponse& response)
               {
                   const std::string name = request.matches[1];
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
                    if (!OpenJson(context->quitter_key, request.body, &report) || report.value("version", 0) != 1 ||
                        Text(report, "quitter").empty() || !context->data->IsOpen())
                        return Answer(response, "N ");
                    std::lock_guard<std::mutex> guard(context->data->Lock());
                    Answer(response, context->data->Append("quitters.json", "reports", report) ? "Y " : "X NODB");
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
