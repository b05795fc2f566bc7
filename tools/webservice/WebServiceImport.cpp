#include "WebServiceImport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "WebServiceData.h"
#include "WebServiceRecords.h"

using nlohmann::json;

namespace
{
// A record read from a file from before: the list or object it stood in, its
// key there ("" in a list) and the record.
struct Found
{
    std::string list;
    std::string key;
    json record;
};

// The deepest a record may nest, its own object counted: far deeper than
// any record the service wrote, and shallow enough that reading, copying and
// writing one recurse only a little.
const size_t k_max_record_depth = 32;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A key as written (quotes and escapes included) as its text; false for one
// that is not a JSON string of UTF-8.
bool ReadKey(const std::string& token, std::string* key)
{
    const json parsed = json::parse(token, nullptr, false);
    if (!parsed.is_string()) return false;
    *key = parsed.get<std::string>();
    return true;
}

// The records of a JSON document found at the depth given (0: the document
// itself; 1: the root object's values; 2: the values of the root's lists and
// objects), each read on its own. The document's structure is walked once,
// byte by byte, without recursion: a record that does not read as JSON,
// nests deeper than k_max_record_depth or stands under a key that does not
// read is left out, and the walk goes on to the next one. True when the
// document was whole: a root object, closed, nothing after it, and no
// record left out. A document damaged part-way still gives every record that
// was whole before the damage.
bool ReadRecords(const std::string& text, size_t depth, std::vector<Found>* found)
{
    struct Level
    {
        char kind;     // '{' or '['
        bool key_next; // in an object, the next string is a key
    };
    std::vector<Level> levels;
    // Levels past the bound, only counted.
    size_t excess = 0;
    std::string keys[3];
    bool keys_read[3] = {true, true, true};
    size_t record_at = std::string::npos;
    bool record_bad = false;
    bool sound = true, closed = false;
    const size_t size = text.size();
    size_t at = 0;
    while (at < size)
    {
        const char c = text[at];
        if (IsBlank(c))
        {
            at++;
            continue;
        }
        if (closed)
            // Something after the root.
            return false;
        if (c == '"')
        {
            size_t end = at + 1;
            while (end < size && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            if (end >= size) return false;
            if (!excess && !levels.empty() && levels.back().key_next)
            {
                levels.back().key_next = false;
                const size_t named = levels.size();
                if (named <= 2) keys_read[named] = ReadKey(text.substr(at, end + 1 - at), &keys[named]);
            }
            at = end + 1;
            continue;
        }
        if (c == '{' || c == '[')
        {
            at++;
            if (excess || levels.size() >= depth + k_max_record_depth)
            {
                excess++;
                record_bad = true;
                continue;
            }
            if (levels.empty() && c != '{') return false;
            if (levels.size() == depth && c == '{')
            {
                record_at = at - 1;
                record_bad = false;
                for (size_t level = 1; level <= depth && level <= 2; level++)
                    record_bad = record_bad || !keys_read[level];
            }
            if (levels.size() == 1 && c == '[')
            {
                // The records of a list have no keys of their own.
                keys[2].clear();
                keys_read[2] = true;
            }
            levels.push_back({c, c == '{'});
            continue;
        }
        if (c == '}' || c == ']')
        {
            at++;
            if (excess)
            {
                excess--;
                continue;
            }
            if (levels.empty() || levels.back().kind != (c == '}' ? '{' : '[')) return false;
            levels.pop_back();
            if (levels.size() == depth && record_at != std::string::npos)
            {
                json record;
                if (!record_bad) record = json::parse(text.substr(record_at, at - record_at), nullptr, false);
                if (!record_bad && record.is_object())
                {
                    const bool listed = depth > 0 && levels.back().kind == '[';
                    found->push_back({depth == 2 ? keys[1] : "", listed ? "" : keys[depth], std::move(record)});
                }
                else
                    sound = false;
                record_at = std::string::npos;
            }
            closed = levels.empty();
            continue;
        }
        if (c == ',')
        {
            if (!excess && !levels.empty() && levels.back().kind == '{') levels.back().key_next = true;
            at++;
            continue;
        }
        if (levels.empty()) return false;
        // A colon, a number or a word: what they are is read with the record.
        at++;
    }
    return sound && closed;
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
        std::vector<Found> line;
        if (ReadRecords(text.substr(at, end - at), 0, &line) && line.size() == 1)
            lines.push_back(std::move(line[0]));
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
    const bool document = ReadRecords(text, 2, &listed);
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

bool ImportRecord(WebServiceFirstLayout& records, const std::string& file, const Found& found)
{
    const json& record = found.record;
    if (file == "users.json")
    {
        if (found.list == "users") return records.AddUser(found.key, String(record, "em"), record);
        if (found.list == "confirmations") return records.AddConfirmation(found.key, String(record, "user"), record);
        return true;
    }
    if (file == "ratings.json")
    {
        WebServiceTable table;
        table.program = String(record, "program");
        table.room = String(record, "room_name");
        table.game_type = Number(record, "game_type", -1);
        WebServiceRating rating;
        rating.player = String(record, "user_name");
        rating.level = Number(record, "level", 1500);
        rating.played = Number(record, "played");
        rating.won = Number(record, "won");
        rating.lost = Number(record, "lost");
        return records.AddRating(table, rating);
    }
    if (file == "games.json")
    {
        long long game = 0;
        if (!records.AddGame(record, &game)) return false;
        auto players = record.find("players");
        if (players != record.end() && players->is_array())
            for (const json& player : *players)
                if (player.is_string() && !records.AddGamePlayer(game, player.get<std::string>())) return false;
        return true;
    }
    if (file == "details.json")
    {
        for (auto tag = record.begin(); tag != record.end(); ++tag)
            if (tag->is_string() && !records.SetDetail(found.key, tag.key(), tag->get<std::string>())) return false;
        return true;
    }
    if (file == "decks/index.json")
        return records.AddDeck(String(record, "user"), String(record, "deck"), String(record, "file"));
    if (file == "tours.json")
        return records.AddTour(atoll(String(record, "id").c_str()), String(record, "program"), String(record, "name"),
                               record);
    // The record-a-line files.
    return records.AddEntry(file.substr(0, file.size() - 5), record);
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

bool WebServiceImport(const std::string& folder)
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
    // Without a file from before the database is not opened.
    bool any = false;
    for (const auto& file : files)
        any = any || access((folder + "/" + file.first).c_str(), F_OK) == 0;
    if (!any) return true;
    WebServiceFirstLayout records(folder);
    bool wanted = false;
    if (!records.Begin(&wanted)) return false;
    if (!wanted) return true;
    std::vector<Pending> done;
    bool ok = true;
    for (const auto& file : files)
    {
        const std::string path = folder + "/" + file.first;
        std::string text;
        if (!ok || records.Stopping() || access(path.c_str(), F_OK) != 0 || !WebServiceReadFile(path, &text)) continue;
        if (records.WasImported(file.first))
        {
            done.push_back({path, false});
            continue;
        }
        std::vector<Found> found;
        bool sound = true;
        if (file.first.compare(0, 11, "challenges/") == 0)
        {
            ok = records.SetChallenge(file.first.substr(11, file.first.size() - 15), text);
            found.push_back({"", "", json::object()});
        }
        else if (file.second)
            sound = ReadLines(text, &found);
        else
            sound = text.empty() || ReadRecords(text, file.first == "details.json" ? 1 : 2, &found);
        for (const Found& record : found)
            ok = ok && (file.first.compare(0, 11, "challenges/") == 0 || ImportRecord(records, file.first, record));
        if (records.Stopping()) break;
        ok = ok && records.MarkImported(file.first);
        done.push_back({path, !sound});
        fprintf(stderr, "cribbage-webservice: %s: %zu records imported%s\n", file.first.c_str(), found.size(),
                sound ? "" : " from a damaged file");
    }
    if (!ok)
    {
        records.Rollback();
        if (records.Stopping())
            fprintf(stderr,
                    "cribbage-webservice: %s/records.db: stopped while importing the JSON files from before; "
                    "nothing of it was kept, the next start does it again\n",
                    folder.c_str());
        else
            fprintf(stderr, "cribbage-webservice: the records from before in %s could not be imported\n",
                    folder.c_str());
        return false;
    }
    if (!records.Commit()) return false;
    for (const Pending& file : done)
    {
        const std::string aside = Aside(file.path, file.damaged ? ".bad" : ".imported");
        if (rename(file.path.c_str(), aside.c_str()) == 0 && file.damaged)
            fprintf(stderr, "cribbage-webservice: %s is damaged and was moved to %s\n", file.path.c_str(),
                    aside.c_str());
    }
    return true;
}
