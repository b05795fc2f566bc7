/*
 * Maps the name of a JSON file onto SQLite queries, so that callers go on working with file paths.
 * Each function splits its path into folder and name and opens a Db on the folder for that one
 * call. Without a database it works on the file itself. Reading builds JSON from rows by column
 * position, so a query's column order and the row indexes below it must change together. Writing
 * hands whole JSON entries to SQL, which takes them apart inside one transaction.
 */
#pragma once
// What the web service keeps, read and set by the tests in its database (the
// data folder's "records.db") in the shapes of the files it kept before, so a
// test names what it looks at as "folder/users.json", "folder/quitters.json",
// ... Without the database (a service from before) the files themselves are
// read and written.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace service_records
{
// The data folder and the file's name in it ("users.json", "decks/index.json").
inline void Split(const std::string& path, std::string* folder, std::string* name)
{
    const std::string decks = "/decks/index.json";
    // This name has a folder of its own, so cutting at the last slash would look for the database
    // in "data/decks". "data/decks/index.json" gives "data" and "decks/index.json". The size test
    // comes first because the subtraction would wrap round on a shorter path.
    if (path.size() > decks.size() && path.compare(path.size() - decks.size(), decks.size(), decks) == 0)
    {
        *folder = path.substr(0, path.size() - decks.size());
        *name = "decks/index.json";
        return;
    }
    // "data/users.json" gives "data" and "users.json"; a bare "users.json" gives the current
    // folder, ".".
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one connection and closes it at the end of its scope. Rows and Run do not test the handle,
// so callers ask IsOpen first.
class Db
{
  public:
    explicit Db(const std::string& folder)
    {
        const std::string path = folder + "/records.db";
        // Opened without the create flag, so that looking for records never makes an empty
        // database. The timeout is in milliseconds: a statement waits up to 30 seconds for another
        // connection's lock before it fails as busy.
        if (access(path.c_str(), F_OK) == 0 &&
            sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 30000);
        else
        {
            // SQLite can hand out a handle even when opening fails, and it must still be closed.
            // Where the file was missing the pointer is null, and closing null does nothing.
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Db() { sqlite3_close(m_db); }
    bool IsOpen() const { return m_db != nullptr; }
    // The rows of a query, each an array of its columns (texts and numbers).
    nlohmann::json Rows(const char* sql, const std::string& value = std::string(), bool bind = false)
    {
        nlohmann::json rows = nlohmann::json::array();
        sqlite3_stmt* statement = nullptr;
        // A query that does not compile, for instance because its table is missing, looks to the
        // caller like one without rows.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) return rows;
        // A flag of its own decides on binding, so that an empty string can be bound as a value.
        // Without it a "?" in the query stays NULL and an "=" comparison with it matches nothing.
        if (bind) sqlite3_bind_text(statement, 1, value.data(), (int)value.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            nlohmann::json row = nlohmann::json::array();
            // Integers stay numbers and every other type is read as text, so a NULL arrives as ""
            // and a real number as its decimal text. Callers rely on this when they test optional
            // columns with empty().
            for (int i = 0; i < sqlite3_column_count(statement); i++)
                if (sqlite3_column_type(statement, i) == SQLITE_INTEGER)
                    row.push_back(sqlite3_column_int64(statement, i));
                else
                {
                    // The pointer belongs to the statement and goes stale at the next step, so the
                    // text is copied into the row at once.
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row.push_back(text ? std::string((const char*)text) : std::string());
                }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    // Runs a single statement that returns no rows. True means it ran to its end, even if it
    // changed nothing, as a DELETE without matches does; a statement that yields a row counts as
    // failed.
    bool Run(const char* sql, const std::string& a = "", const std::string& b = "")
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
        // Binds only as many values as the statement takes. A repeated "?1" counts as one
        // parameter, so an INSERT can read many fields out of the same JSON text.
        const int count = sqlite3_bind_parameter_count(statement);
        if (count >= 1) sqlite3_bind_text(statement, 1, a.data(), (int)a.size(), SQLITE_TRANSIENT);
        if (count >= 2) sqlite3_bind_text(statement, 2, b.data(), (int)b.size(), SQLITE_TRANSIENT);
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return result == SQLITE_DONE;
    }

  private:
    sqlite3* m_db = nullptr;
};

// A file that cannot be opened reads as "".
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bad JSON gives a discarded value instead of an exception, which callers test with
// is_discarded(). The column must have come back as text, since get would throw on a number.
inline nlohmann::json Parsed(const nlohmann::json& row, size_t column)
{
    return nlohmann::json::parse(row[column].get<std::string>(), nullptr, false);
}
} // namespace service_records

// The records the web service keeps of one kind (games, chats, reports,
// quitters), oldest first, as the record file "folder/<kind>.json" named them.
// Empty when there are none; a record that does not read is a null, so that a
// test sees it.
inline nlohmann::json ServiceRecords(const std::string& path)
{
    std::string folder, name;
    service_records::Split(path, &folder, &name);
    nlohmann::json records = nlohmann::json::array();
    service_records::Db db(folder);
    if (db.IsOpen())
    {
        // The kind is the name without its last five characters, ".json": "quitters.json" asks for
        // "quitters".
        for (const nlohmann::json& row :
             db.Rows("SELECT record FROM entries WHERE kind = ? ORDER BY id", name.substr(0, name.size() - 5), true))
        {
            nlohmann::json record = service_records::Parsed(row, 0);
            records.push_back(record.is_discarded() ? nlohmann::json() : record);
        }
        return records;
    }
    // The file holds one JSON record a line. An empty line does not parse and so counts as a null
    // record, while a missing file gives an empty array.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        records.push_back(record.is_discarded() ? nlohmann::json() : record);
    }
    return records;
}

// Forgets the records of one kind.
inline void ServiceClearRecords(const std::string& path)
{
    std::string folder, name;
    service_records::Split(path, &folder, &name);
    service_records::Db db(folder);
    if (db.IsOpen()) db.Run("DELETE FROM entries WHERE kind = ?", name.substr(0, name.size() - 5));
    // The file is removed with or without a database, so that none is left for a later read to
    // fall back on. It is no error if there is none.
    remove(path.c_str());
}

// One of the service's documents as its file held it (its records' columns
// put back into the documents' shapes): "users.json" (users and
// confirmations), "ratings.json", "games.json", "details.json",
// "tours.json", "decks/index.json". A null when there is no such document.
inline nlohmann::json ServiceDocument(const std::string& path)
{
    std::string folder, name;
    service_records::Split(path, &folder, &name);
    service_records::Db db(folder);
    // Here a missing or malformed file gives a discarded value, which is not the same as the null
    // returned for an unknown name below.
    if (!db.IsOpen()) return nlohmann::json::parse(service_records::ReadText(path), nullptr, false);
    using nlohmann::json;
    json document = json::object();
    if (name == "users.json")
    {
        document["users"] = json::object();
        document["confirmations"] = json::object();
        for (const json& row :
             db.Rows("SELECT id, name, name_key, email, country, avatar, status, renamed, salt, hash, "
                     "iterations, social_id FROM accounts ORDER BY name_key"))
        {
            json user = {{"un", row[1]}, {"em", row[3]}, {"cc", row[4]}, {"ave", row[5]}, {"status", row[6]}};
            if (row[7].get<long long>()) user["renamed"] = true;
            // The hash decides for all three password fields: an account without one gets none of
            // them, so a test can check for the key's absence.
            if (!row[9].get<std::string>().empty())
            {
                user["salt"] = row[8];
                user["hash"] = row[9];
                user["iterations"] = row[10];
            }
            if (!row[11].get<std::string>().empty()) user["social_id"] = row[11];
            // The numeric id is bound as its digits, 7 as "7", which SQLite converts when it
            // compares with an integer column.
            const json programs =
                db.Rows("SELECT program FROM account_programs WHERE account = ? ORDER BY rowid", row[0].dump(), true);
            // The first push_back creates the array, so an account without programs has no
            // "programs" key at all.
            for (const json& program : programs)
                user["programs"].push_back(program[0]);
            // Users are keyed by name_key, while "un" keeps the name as it is written. The "user"
            // of a confirmation is the same key, so it can be looked up here.
            document["users"][row[2].get<std::string>()] = user;
        }
        for (const json& row : db.Rows("SELECT c.token, a.name_key, c.kind, c.email FROM confirmations c JOIN accounts "
                                       "a ON a.id = c.account"))
        {
            json what = {{"kind", row[2]}, {"user", row[1]}};
            if (!row[3].get<std::string>().empty()) what["email"] = row[3];
            document["confirmations"][row[0].get<std::string>()] = what;
        }
    }
    else if (name == "ratings.json")
    {
        document["ratings"] = json::array();
        for (const json& row : db.Rows("SELECT program, room, game_type, user_name, level, played, won, lost FROM "
                                       "ratings ORDER BY id"))
            document["ratings"].push_back({{"program", row[0]},
                                           {"room_name", row[1]},
                                           {"game_type", row[2]},
                                           {"user_name", row[3]},
                                           {"level", row[4]},
                                           {"played", row[5]},
                                           {"won", row[6]},
                                           {"lost", row[7]}});
    }
    else if (name == "games.json")
    {
        document["games"] = json::array();
        for (const json& row : db.Rows("SELECT id, program, room, game_type, date, mask FROM games ORDER BY id"))
        {
            json game = {
                {"program", row[1]},       {"room_name", row[2]}, {"game_type", row[3]}, {"players", json::array()},
                {"scores", json::array()}, {"date", row[4]},      {"mask", row[5]}};
            // Players and scores are filled from the same rows in seat order, so equal positions
            // in the two arrays belong together.
            for (const json& seat :
                 db.Rows("SELECT user_name, score FROM game_players WHERE game = ? ORDER BY seat", row[0].dump(), true))
            {
                game["players"].push_back(seat[0]);
                game["scores"].push_back(seat[1]);
            }
            document["games"].push_back(game);
        }
    }
    else if (name == "details.json")
    {
        // This document has no outer key: it maps who to tag to value, and without rows it is an
        // empty object.
        for (const json& row : db.Rows("SELECT who, tag, value FROM details ORDER BY who, tag"))
            document[row[0].get<std::string>()][row[1].get<std::string>()] = row[2];
    }
    else if (name == "tours.json")
    {
        document["tours"] = json::array();
        for (const json& row : db.Rows("SELECT id, program, name, type, access, settings, desc1, desc2, num_players, "
                                       "games_played, salt, hash, iterations FROM tours ORDER BY id"))
        {
            // The id is turned into text, 12 into "12", while the counts stay numbers.
            json tour = {{"id", row[0].dump()},   {"program", row[1]},     {"name", row[2]},  {"type", row[3]},
                         {"access", row[4]},      {"settings", row[5]},    {"desc1", row[6]}, {"desc2", row[7]},
                         {"num_players", row[8]}, {"games_played", row[9]}};
            if (!row[11].get<std::string>().empty())
            {
                tour["salt"] = row[10];
                tour["hash"] = row[11];
                tour["iterations"] = row[12];
            }
            document["tours"].push_back(tour);
        }
    }
    else if (name == "decks/index.json")
    {
        document["decks"] = json::array();
        for (const json& row : db.Rows("SELECT user, deck, file FROM decks ORDER BY id"))
            document["decks"].push_back({{"user", row[0]}, {"deck", row[1]}, {"file", row[2]}});
    }
    else
        return json();
    return document;
}

// Replaces the service's ratings or recent games ("ratings.json",
// "games.json") with the document's, as the keeper would.
inline bool ServiceWriteDocument(const std::string& path, const nlohmann::json& document)
{
    std::string folder, name;
    service_records::Split(path, &folder, &name);
    service_records::Db db(folder);
    if (!db.IsOpen())
    {
        std::ofstream(path) << document.dump();
        return true;
    }
    // Takes the write lock at once, so that waiting for another writer happens before anything is
    // deleted. From here on the first failure leaves ok false, and the statements after it are
    // skipped.
    bool ok = db.Run("BEGIN IMMEDIATE");
    if (name == "ratings.json")
    {
        ok = ok && db.Run("DELETE FROM ratings");
        // A document without the key only empties the table. It must be a JSON object, as value()
        // throws on anything else.
        for (const nlohmann::json& entry : document.value("ratings", nlohmann::json::array()))
            ok = ok && db.Run("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                              "SELECT json_extract(?1, '$.program'), json_extract(?1, '$.room_name'), "
                              "json_extract(?1, '$.game_type'), json_extract(?1, '$.user_name'), "
                              "json_extract(?1, '$.level'), json_extract(?1, '$.played'), "
                              "json_extract(?1, '$.won'), json_extract(?1, '$.lost')",
                              entry.dump());
    }
    else if (name == "games.json")
    {
        ok = ok && db.Run("DELETE FROM games") && db.Run("DELETE FROM game_players");
        for (const nlohmann::json& game : document.value("games", nlohmann::json::array()))
        {
            // The time column is worked out from the date in Unix seconds, "1970-01-02" giving
            // 86400. A missing or unreadable date gives 0, and so does a missing mask.
            ok = ok &&
                 db.Run("INSERT INTO games(program, room, game_type, time, date, mask) SELECT "
                        "json_extract(?1, '$.program'), json_extract(?1, '$.room_name'), "
                        "json_extract(?1, '$.game_type'), COALESCE(strftime('%s', json_extract(?1, '$.date')), 0), "
                        "json_extract(?1, '$.date'), COALESCE(json_extract(?1, '$.mask'), 0)",
                        game.dump());
            // Must follow the game's INSERT directly, because last_insert_rowid() ties the seats
            // to it. json_each numbers the players from 0, and that key becomes the seat and picks
            // the score: player 1 takes $.scores[1], or 0 if there is none.
            ok =
                ok && db.Run("INSERT INTO game_players(game, seat, user_name, score, program, room, game_type) "
                             "SELECT g.id, p.key, p.value, COALESCE(json_extract(?1, '$.scores[' || p.key || ']'), 0), "
                             "g.program, g.room, g.game_type FROM games g, json_each(?1, '$.players') p "
                             "WHERE g.id = last_insert_rowid()",
                             game.dump());
        }
    }
    else
        ok = false;
    // Any failure, or a name other than the two above, rolls back and leaves the tables as they
    // were. The result is true only when the commit itself went through.
    return db.Run(ok ? "COMMIT" : "ROLLBACK") && ok;
}
