#pragma once
// The web service's records: one SQLite database, "records.db", in the data
// folder (--data), in write-ahead-log mode. Every form reads and changes only
// the rows it needs, in one transaction, so a form's cost does not grow with
// what is stored. Every statement takes its values as bound parameters.
//
// A data folder from before, of JSON documents and record-a-line files, is
// taken in once when the database is first opened (WebServiceImport.h).
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

// Writes a file whole, or not at all: a temporary file, synced and renamed.
bool WebServiceWriteFile(const std::string& path, const std::string& text);
bool WebServiceReadFile(const std::string& path, std::string* text);

// One statement: its values bound in order, its rows stepped through.
class WebServiceSql
{
  public:
    WebServiceSql(sqlite3* db, const char* sql);
    ~WebServiceSql();
    WebServiceSql(const WebServiceSql&) = delete;
    WebServiceSql& operator=(const WebServiceSql&) = delete;
    WebServiceSql& Bind(const std::string& text);
    WebServiceSql& Bind(long long number);
    // True while there is a row; false at the end or on a failure (see Ok).
    bool Row();
    // Runs a statement that returns no rows; true when it completed.
    bool Run();
    bool Ok() const { return m_ok; }
    std::string Text(int column) const;
    long long Number(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3_stmt* m_statement = nullptr;
    int m_next = 1;
    bool m_ok = false;
};

class WebServiceStore;

class WebServiceData
{
  public:
    // Every form group of one data folder shares its database and its lock;
    // the first one to open it imports the folder's files from before.
    explicit WebServiceData(const std::string& folder);
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Folder() const { return m_folder; }
    sqlite3* Db() const { return m_db; }
    // Serialises one form's transaction against the others.
    std::mutex& Lock();
    // Runs one statement with no values ("BEGIN IMMEDIATE", "COMMIT").
    bool Exec(const char* sql);

  private:
    std::string m_folder;
    std::shared_ptr<WebServiceStore> m_store;
    sqlite3* m_db = nullptr;
};

// One transaction of one form: begun by the constructor, rolled back unless
// Commit succeeds. Take the data's lock first.
class WebServiceTransaction
{
  public:
    explicit WebServiceTransaction(WebServiceData& data) : m_data(data), m_open(data.Exec("BEGIN IMMEDIATE")) {}
    ~WebServiceTransaction();
    bool IsOpen() const { return m_open; }
    bool Commit();

  private:
    WebServiceData& m_data;
    bool m_open;
};

// A JSON value as stored: UTF-8, a stray byte replaced.
std::string WebServiceJsonText(const nlohmann::json& value);
// A record's field read as a number or a text, the fallback (or "") when it
// is missing or of another kind; a number past a long long's range, as sent
// by anyone, is the fallback too.
long long WebServiceJsonNumber(const nlohmann::json& object, const char* name, long long fallback = 0);
std::string WebServiceJsonString(const nlohmann::json& object, const char* name);
