#include "WebServiceData.h"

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
