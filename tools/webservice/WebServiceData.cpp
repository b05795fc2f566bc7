#include "WebServiceData.h"

#include "WebServiceImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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
    if (found == object.end() || !found->is_number()) return fallback;
    // Converting a number past the range would be undefined, whoever sent it.
    if (found->is_number_float())
    {
        const double number = found->get<double>();
        return number > -9.2e18 && number < 9.2e18 ? (long long)number : fallback;
    }
    if (found->is_number_unsigned() && found->get<unsigned long long>() > (unsigned long long)LLONG_MAX)
        return fallback;
    return found->get<long long>();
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
const char k_schema[] = R"(
CREATE TABLE IF NOT EXISTS users(key TEXT PRIMARY KEY, email TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS users_email ON users(email);
CREATE TABLE IF NOT EXISTS confirmations(token TEXT PRIMARY KEY, user TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS confirmations_user ON confirmations(user);
CREATE TABLE IF NOT EXISTS ratings(id INTEGER PRIMARY KEY, program TEXT NOT NULL, room TEXT NOT NULL,
  game_type INTEGER NOT NULL, user_name TEXT NOT NULL, level INTEGER NOT NULL, played INTEGER NOT NULL,
  won INTEGER NOT NULL, lost INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ratings_table ON ratings(program, room, game_type, user_name);
CREATE TABLE IF NOT EXISTS games(id INTEGER PRIMARY KEY, record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS game_players(game INTEGER NOT NULL, user_name TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS game_players_user ON game_players(user_name, game);
CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS entries_kind ON entries(kind, id);
CREATE TABLE IF NOT EXISTS details(who TEXT NOT NULL, tag TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(who, tag));
CREATE TABLE IF NOT EXISTS decks(id INTEGER PRIMARY KEY, user TEXT NOT NULL, deck TEXT NOT NULL, file TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS decks_user ON decks(user, deck);
CREATE TABLE IF NOT EXISTS tours(id INTEGER PRIMARY KEY, program TEXT NOT NULL, name_key TEXT NOT NULL,
  record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS tours_name ON tours(program, name_key);
CREATE TABLE IF NOT EXISTS challenges(period TEXT PRIMARY KEY, lines TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS game_reports(id INTEGER PRIMARY KEY, pair TEXT NOT NULL, sender TEXT NOT NULL,
  time INTEGER NOT NULL, counted INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS game_reports_pair ON game_reports(pair, time);
CREATE INDEX IF NOT EXISTS game_reports_time ON game_reports(time);
CREATE TABLE IF NOT EXISTS imported(name TEXT PRIMARY KEY);
)";

} // namespace

class WebServiceStore
{
  public:
    ~WebServiceStore() { sqlite3_close(db); }
    sqlite3* db = nullptr;
    std::mutex lock;
};

WebServiceData::WebServiceData(const std::string& folder) : m_folder(folder)
{
    if (folder.empty()) return;
    static std::mutex stores_lock;
    static std::map<std::string, std::shared_ptr<WebServiceStore>> stores;
    std::lock_guard<std::mutex> guard(stores_lock);
    std::shared_ptr<WebServiceStore>& store = stores[folder];
    if (!store)
    {
        auto opened = std::make_shared<WebServiceStore>();
        mkdir(folder.c_str(), 0700);
        const std::string path = folder + "/records.db";
        bool ok =
            sqlite3_open_v2(path.c_str(), &opened->db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK;
        // Another program reading the records (the keeper's tools) waits its turn.
        ok = ok && sqlite3_busy_timeout(opened->db, 10000) == SQLITE_OK &&
             sqlite3_exec(opened->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON",
                          nullptr, nullptr, nullptr) == SQLITE_OK &&
             sqlite3_exec(opened->db, k_schema, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok && !WebServiceImport(opened->db, folder))
        {
            fprintf(stderr, "cribbage-webservice: the records in %s could not be imported\n", folder.c_str());
            ok = false;
        }
        if (!ok)
        {
            fprintf(stderr, "cribbage-webservice: cannot open %s: %s\n", path.c_str(),
                    opened->db ? sqlite3_errmsg(opened->db) : "no memory");
            stores.erase(folder);
            return;
        }
        store = opened;
    }
    m_store = store;
    m_db = store->db;
}

std::mutex& WebServiceData::Lock()
{
    static std::mutex unused;
    return m_store ? m_store->lock : unused;
}

bool WebServiceData::Exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

WebServiceTransaction::~WebServiceTransaction()
{
    if (m_open) m_data.Exec("ROLLBACK");
}

bool WebServiceTransaction::Commit()
{
    if (!m_open) return false;
    m_open = false;
    if (m_data.Exec("COMMIT")) return true;
    m_data.Exec("ROLLBACK");
    return false;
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
