#pragma once
// The records' file and statement helpers. A data folder from before, of JSON
// documents and record-a-line files, is taken in once when the database is
// first opened (WebServiceImport.h).
#include <sqlite3.h>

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

// A JSON value as stored: UTF-8, a stray byte replaced.
std::string WebServiceJsonText(const nlohmann::json& value);
// A record's field read as a number or a text, the fallback (or "") when it
// is missing or of another kind.
long long WebServiceJsonNumber(const nlohmann::json& object, const char* name, long long fallback = 0);
std::string WebServiceJsonString(const nlohmann::json& object, const char* name);
