#pragma once
// What the records' two files share: the records' own statements and their
// bookkeeping (WebServiceRecords.cpp) and the start that makes and moves the
// layout (WebServiceRecordsStart.cpp). Only these two include it.
#include "WebServiceRecords.h"

#include <cstring>
#include <map>
#include <string>

// How long a form's writer waits for its turn, and then for a writer of
// another process.
const int k_web_records_busy_milliseconds = 10000;

// A connection's statement, prepared once and kept by the text's address.
sqlite3_stmt* WebServiceRecordsPrepared(sqlite3* db, std::map<const char*, sqlite3_stmt*>* statements, const char* sql);
// The test aid's count of writes after which a form's transaction fails (0: never).
int WebServiceRecordsFailAfterWrites();

// One use of a prepared statement: its values bound in order, its rows
// stepped through, reset for the next use when done. A form's statement
// counts in its transaction's guard; one of the import's connection (records
// null) has none.
class WebServiceRecords::Sql
{
  public:
    Sql(WebServiceRecords& records, const char* sql) : Sql(records.Statement(sql), &records) {}
    explicit Sql(sqlite3_stmt* statement, WebServiceRecords* records = nullptr)
        : m_records(records), m_statement(statement)
    {
        m_ok = m_statement != nullptr && !(records && records->m_in_form && records->m_failed);
    }
    ~Sql()
    {
        if (!m_statement) return;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    Sql& Bind(const std::string& text)
    {
        m_ok = m_ok &&
               sqlite3_bind_text(m_statement, m_next++, text.data(), (int)text.size(), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Sql& Bind(long long number)
    {
        m_ok = m_ok && sqlite3_bind_int64(m_statement, m_next++, number) == SQLITE_OK;
        return *this;
    }
    Sql& Bind(double number)
    {
        m_ok = m_ok && sqlite3_bind_double(m_statement, m_next++, number) == SQLITE_OK;
        return *this;
    }
    // A text, or NULL when it is empty.
    Sql& BindOptional(const std::string& text)
    {
        if (!text.empty()) return Bind(text);
        m_ok = m_ok && sqlite3_bind_null(m_statement, m_next++) == SQLITE_OK;
        return *this;
    }
    Sql& Bind(const WebServiceTable& table) { return Bind(table.program).Bind(table.room).Bind(table.game_type); }
    // True while there is a row; false at the end or on a failure (see Ok).
    bool Row()
    {
        if (!m_ok) return Failed();
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) Failed();
        return false;
    }
    // A write: true when it completed.
    bool Run()
    {
        if (!m_ok) return Failed();
        if (m_records) m_records->m_last_write = sqlite3_sql(m_statement);
        const int result = sqlite3_step(m_statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW) return Failed();
        if (m_records && m_records->m_in_form)
        {
            const int limit = WebServiceRecordsFailAfterWrites();
            if (limit > 0 && ++m_records->m_writes >= limit) m_records->m_failed = true;
        }
        return true;
    }
    bool Ok() const { return m_ok; }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text ? std::string((const char*)text, (size_t)sqlite3_column_bytes(m_statement, column)) : std::string();
    }
    // Whether a column's text (NULL as "") is the given one, read in place.
    bool TextIs(int column, const std::string& text) const
    {
        const unsigned char* here = sqlite3_column_text(m_statement, column);
        const size_t size = here ? (size_t)sqlite3_column_bytes(m_statement, column) : 0;
        return size == text.size() && (size == 0 || memcmp(here, text.data(), size) == 0);
    }
    long long Number(int column) const { return sqlite3_column_int64(m_statement, column); }
    double Real(int column) const { return sqlite3_column_double(m_statement, column); }

  private:
    bool Failed()
    {
        m_ok = false;
        if (m_records && m_records->m_in_form) m_records->m_failed = true;
        return false;
    }
    WebServiceRecords* m_records;
    sqlite3_stmt* m_statement;
    int m_next = 1;
    bool m_ok;
};
