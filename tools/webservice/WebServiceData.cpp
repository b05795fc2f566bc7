#include "WebServiceData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

using nlohmann::json;

WebServiceSql::WebServiceSql(sqlite3* db, const char* sql)
{
    m_ok = db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    if (!m_ok && db) fprintf(stderr, "cribbage-webservice: %s: %s\n", sql, sqlite3_errmsg(db));
}

WebServiceSql::~WebServiceSql()
{
    sqlite3_finalize(m_statement);
}

WebServiceSql& WebServiceSql::Bind(const std::string& text)
{
    m_ok =
        m_ok && sqlite3_bind_text(m_statement, m_next++, text.data(), (int)text.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}

WebServiceSql& WebServiceSql::Bind(long long number)
{
    m_ok = m_ok && sqlite3_bind_int64(m_statement, m_next++, number) == SQLITE_OK;
    return *this;
}

bool WebServiceSql::Row()
{
    if (!m_ok) return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) m_ok = false;
    return false;
}

bool WebServiceSql::Run()
{
    if (!m_ok) return false;
    const int result = sqlite3_step(m_statement);
    m_ok = result == SQLITE_DONE || result == SQLITE_ROW;
    return m_ok;
}

std::string WebServiceSql::Text(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    return text ? std::string((const char*)text, (size_t)sqlite3_column_bytes(m_statement, column)) : std::string();
}

long long WebServiceSql::Number(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool WebServiceSql::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

long long WebServiceJsonNumber(const json& object, const char* name, long long fallback)
{
    auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<long long>() : fallback;
}

std::string WebServiceJsonString(const json& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string WebServiceJsonText(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// A record read from a file from before: the list or object it stood in, its
// key there ("" in a list) and the record.
struct Found
{
    std::string list;
    std::string key;
    json record;
};

// The records of a JSON document found at the depth given (2: the values of
// the root's lists and objects; 1: the root's own values). A document damaged
// part-way still gives every record that was whole before the damage.
bool ReadDocument(const std::string& text, int depth, std::vector<Found>* found)
{
    std::string keys[3];
    const json document = json::parse(
        text,
        [&](int at, json::parse_event_t event, json& parsed)
        {
            if (at <= 2 && event == json::parse_event_t::key) keys[at] = parsed.get<std::string>();
            if (at == 1 && event == json::parse_event_t::array_start) keys[2].clear();
            if (at == depth && event == json::parse_event_t::object_end)
            {
                found->push_back({depth == 2 ? keys[1] : "", keys[depth], parsed});
                return false;
            }
            return true;
        },
        false);
    return !document.is_discarded() && document.is_object();
}

// A record-a-line file, or one document of its records under a list from
// before. False for a damaged file, whose readable records are still found.
bool ReadLines(const std::string& text, std::vector<Found>* found)
{
    if (text.empty()) return true;
    std::vector<Found> lines;
    bool whole = text.back() == '\n';
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        json record = json::parse(text.substr(at, end - at), nullptr, false);
        if (!record.is_discarded() && record.is_object())
            lines.push_back({"", "", std::move(record)});
        else
            whole = false;
        at = end + 1;
    }
    if (whole)
    {
        *found = std::move(lines);
        return true;
    }
    std::vector<Found> listed;
    const bool document = ReadDocument(text, 2, &listed);
    *found = document || listed.size() > lines.size() ? std::move(listed) : std::move(lines);
    return document;
}

std::string Aside(const std::string& path, const char* suffix)
{
    for (int n = 1; n < 10000; n++)
    {
        const std::string aside = path + suffix + (n > 1 ? std::to_string(n) : "");
        if (access(aside.c_str(), F_OK) != 0) return aside;
    }
    return path + suffix + "-last";
}

long long Number(const json& object, const char* name, long long fallback = 0)
{
    return WebServiceJsonNumber(object, name, fallback);
}

std::string String(const json& object, const char* name)
{
    return WebServiceJsonString(object, name);
}

bool ImportRecord(sqlite3* db, const std::string& file, const Found& found)
{
    const json& record = found.record;
    if (file == "users.json")
    {
        if (found.list == "users")
            return WebServiceSql(db, "INSERT OR REPLACE INTO users(key, email, record) VALUES(?, ?, ?)")
                .Bind(found.key)
                .Bind(Lower(String(record, "em")))
                .Bind(WebServiceJsonText(record))
                .Run();
        if (found.list == "confirmations")
            return WebServiceSql(db, "INSERT OR REPLACE INTO confirmations(token, user, record) VALUES(?, ?, ?)")
                .Bind(found.key)
                .Bind(String(record, "user"))
                .Bind(WebServiceJsonText(record))
                .Run();
        return true;
    }
    if (file == "ratings.json")
        return WebServiceSql(db, "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
            .Bind(String(record, "program"))
            .Bind(String(record, "room_name"))
            .Bind(Number(record, "game_type", -1))
            .Bind(String(record, "user_name"))
            .Bind(Number(record, "level", 1500))
            .Bind(Number(record, "played"))
            .Bind(Number(record, "won"))
            .Bind(Number(record, "lost"))
            .Run();
    if (file == "games.json")
    {
        if (!WebServiceSql(db, "INSERT INTO games(record) VALUES(?)").Bind(WebServiceJsonText(record)).Run())
            return false;
        const long long game = sqlite3_last_insert_rowid(db);
        auto players = record.find("players");
        if (players != record.end() && players->is_array())
            for (const json& player : *players)
                if (player.is_string() && !WebServiceSql(db, "INSERT INTO game_players(game, user_name) VALUES(?, ?)")
                                               .Bind(game)
                                               .Bind(player.get<std::string>())
                                               .Run())
                    return false;
        return true;
    }
    if (file == "details.json")
    {
        for (auto tag = record.begin(); tag != record.end(); ++tag)
            if (tag->is_string() &&
                !WebServiceSql(db, "INSERT OR REPLACE INTO details(who, tag, value) VALUES(?, ?, ?)")
                     .Bind(found.key)
                     .Bind(tag.key())
                     .Bind(tag->get<std::string>())
                     .Run())
                return false;
        return true;
    }
    if (file == "decks/index.json")
        return WebServiceSql(db, "INSERT INTO decks(user, deck, file) VALUES(?, ?, ?)")
            .Bind(String(record, "user"))
            .Bind(String(record, "deck"))
            .Bind(String(record, "file"))
            .Run();
    if (file == "tours.json")
    {
        // A tournament keeps its number where it is free.
        const long long id = atoll(String(record, "id").c_str());
        WebServiceSql taken(db, "SELECT 1 FROM tours WHERE id = ?");
        taken.Bind(id);
        const bool free = id > 0 && !taken.Row() && taken.Ok();
        WebServiceSql insert(db, free ? "INSERT INTO tours(program, name_key, record, id) VALUES(?, ?, ?, ?)"
                                      : "INSERT INTO tours(program, name_key, record) VALUES(?, ?, ?)");
        insert.Bind(String(record, "program")).Bind(Lower(String(record, "name"))).Bind(WebServiceJsonText(record));
        if (free) insert.Bind(id);
        if (!insert.Run()) return false;
        if (free) return true;
        json renumbered = record;
        renumbered["id"] = std::to_string(sqlite3_last_insert_rowid(db));
        return WebServiceSql(db, "UPDATE tours SET record = ? WHERE id = ?")
            .Bind(WebServiceJsonText(renumbered))
            .Bind(sqlite3_last_insert_rowid(db))
            .Run();
    }
    // The record-a-line files.
    std::string kind = file.substr(0, file.size() - 5);
    return WebServiceSql(db, "INSERT INTO entries(kind, record) VALUES(?, ?)")
        .Bind(kind)
        .Bind(WebServiceJsonText(record))
        .Run();
}

const char* const k_documents[] = {"users.json",   "ratings.json", "games.json",
                                   "details.json", "tours.json",   "decks/index.json"};
const char* const k_line_files[] = {"submitted_games.json", "chat_texts.json", "reported_players.json",
                                    "quitters.json"};

struct Pending
{
    std::string path;
    bool damaged;
};

} // namespace

// A file already taken (the service stopped between the transaction and the
// renaming) is only moved aside.
bool WebServiceImport(sqlite3* db, const std::string& folder)
{
    std::vector<std::pair<std::string, bool>> files; // name, record-a-line
    for (const char* name : k_documents)
        files.push_back({name, false});
    for (const char* name : k_line_files)
        files.push_back({name, true});
    if (DIR* challenges = opendir((folder + "/challenges").c_str()))
    {
        while (const dirent* entry = readdir(challenges))
        {
            const std::string name = entry->d_name;
            // "<range>-<eight digits>-games.txt" or "...-standings.txt"
            if (name.size() > 15 && name.compare(name.size() - 4, 4, ".txt") == 0 && name[1] == '-' && name[10] == '-')
                files.push_back({"challenges/" + name, false});
        }
        closedir(challenges);
    }
    std::vector<Pending> done;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    for (const auto& file : files)
    {
        const std::string path = folder + "/" + file.first;
        std::string text;
        if (!ok || access(path.c_str(), F_OK) != 0 || !WebServiceReadFile(path, &text)) continue;
        WebServiceSql seen(db, "SELECT 1 FROM imported WHERE name = ?");
        seen.Bind(file.first);
        if (seen.Row())
        {
            done.push_back({path, false});
            continue;
        }
        std::vector<Found> found;
        bool sound = true;
        if (file.first.compare(0, 11, "challenges/") == 0)
        {
            ok = WebServiceSql(db, "INSERT OR REPLACE INTO challenges(period, lines) VALUES(?, ?)")
                     .Bind(file.first.substr(11, file.first.size() - 15))
                     .Bind(text)
                     .Run();
            found.push_back({"", "", json::object()});
        }
        else if (file.second)
            sound = ReadLines(text, &found);
        else
            sound = text.empty() || ReadDocument(text, file.first == "details.json" ? 1 : 2, &found);
        for (const Found& record : found)
            ok = ok && (file.first.compare(0, 11, "challenges/") == 0 || ImportRecord(db, file.first, record));
        ok = ok && WebServiceSql(db, "INSERT INTO imported(name) VALUES(?)").Bind(file.first).Run();
        done.push_back({path, !sound});
        fprintf(stderr, "cribbage-webservice: %s: %zu records imported%s\n", file.first.c_str(), found.size(),
                sound ? "" : " from a damaged file");
    }
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    for (const Pending& file : done)
    {
        const std::string aside = Aside(file.path, file.damaged ? ".bad" : ".imported");
        if (rename(file.path.c_str(), aside.c_str()) == 0 && file.damaged)
            fprintf(stderr, "cribbage-webservice: %s is damaged and was moved to %s\n", file.path.c_str(),
                    aside.c_str());
    }
    return true;
}
bool WebServiceWriteFile(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) return false;
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
        if (step <= 0) break;
        written += (size_t)step;
    }
    const bool ok = written == text.size() && fsync(descriptor) == 0;
    if (close(descriptor) != 0 || !ok || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool WebServiceReadFile(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    *text = bytes.str();
    return true;
}
