#include "DataQuery.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "EngZlib.h"

namespace
{
const int k_query_timeout_seconds = 15;
// A server that leaves out many cells must not be able to fill the log: the
// first few are named, the rest counted in one line.
const EngUInt32 k_logged_missing_cells = 5;

// Fills the table of a result whose counts are set. False when the answer is
// unusable (a cell that is not a text) or memory ran out; the caller releases.
bool FillTable(const char* caller, _DataQueryResult* result, const json::UnknownElement& rows)
{
    EngUInt32 num_rows = (EngUInt32)result->num_rows;
    unsigned long long table_bytes = (unsigned long long)num_rows * sizeof(char**);
    unsigned long long row_bytes = (unsigned long long)result->num_cols * sizeof(char*);
    if (table_bytes > 0xFFFFFFFFull || row_bytes > 0xFFFFFFFFull)
    {
        DebugErrorCode(caller, ENG_RESULT_OMEM);
        return false;
    }
    result->table = (char***)EngMalloc((EngUInt32)table_bytes, caller, 1);
    if (!result->table) return false;
    EngUInt32 missing = 0;
    for (EngUInt32 i = 0; i < num_rows; i++)
    {
        result->table[i] = (char**)EngMalloc((EngUInt32)row_bytes, caller, 1);
        if (!result->table[i]) return false;
        // at() refuses a "rows" that is not an array and a row that is not an object.
        const json::UnknownElement& row = rows.at(i);
        for (EngUInt32 j = 0; j < result->num_cols; j++)
        {
            char name[16];
            snprintf(name, sizeof(name), "_%u", j);
            if (!row.is_object()) (void)row.at(name);
            auto cell = row.find(name);
            if (cell == row.end())
            {
                if (missing++ < k_logged_missing_cells) DebugError(caller, "No data for [%u,%u]", i, j);
                continue;
            }
            if (!cell->is_string())
            {
                DebugErrorCode(caller, ENG_RESULT_IERR);
                return false;
            }
            // An empty text is a value like any other, so the copy must not refuse it.
            result->table[i][j] = EngMallocStringFromString(cell->get_ref<const std::string&>().c_str(), 0, caller);
            if (!result->table[i][j]) return false;
        }
    }
    if (missing > k_logged_missing_cells)
        DebugError(caller, "No data for %u more cells", missing - k_logged_missing_cells);
    return true;
}

_DataQueryResult* ReadAnswer(const char* caller, const char* json_text, EngUInt32 json_length)
{
    json::Object document;
    if (!EngJsonReadObjectFromString(&document, json_text)) return nullptr;
    _DataQueryResult* result = (_DataQueryResult*)EngMalloc(sizeof(_DataQueryResult), caller, 1);
    if (!result) return nullptr;
    if (!EngJsonGetEUIntFromObjectElement(&document, "rc", &result->rc, 1))
    {
        DebugError(caller, "Bad data (rc).");
        DataFreeQueryResult(result);
        return nullptr;
    }
    if (!EngJsonDoesElementExistInObject(&document, "rows", 0) ||
        !EngJsonDoesElementExistInObject(&document, "num_cols", 0))
        return result;
    EngUInt32 num_cols = 0;
    if (!EngJsonGetEUIntFromObjectElement(&document, "num_cols", &num_cols, 0)) num_cols = 0;
    // The count comes from the server: a table wider than any script sends is
    // refused rather than allocated.
    if (num_cols > DATA_QUERY_MAX_COLUMNS)
    {
        DebugError(caller, "Bad data (num_cols %u).", num_cols);
        DataFreeQueryResult(result);
        return nullptr;
    }
    try
    {
        const json::UnknownElement& rows = document.at("rows");
        size_t num_rows = rows.size();
        if (num_rows == 0 || num_cols == 0) return result;
        // Every cell a script sends takes several bytes of the answer, so a
        // table of more cells than the answer has bytes (or more rows than
        // it has pairs of bytes) can only be a server that leaves nearly all
        // of them out; it is refused before anything is allocated for it.
        unsigned long long cells = (unsigned long long)num_rows * num_cols;
        if (num_rows > json_length / 2 || cells > json_length)
        {
            DebugError(caller, "Bad data (%zu rows of %u columns in %u bytes).", num_rows, num_cols, json_length);
            DataFreeQueryResult(result);
            return nullptr;
        }
        result->num_rows = (EngInt32)num_rows;
        result->num_cols = num_cols;
        if (!FillTable(caller, result, rows))
        {
            DataFreeQueryResult(result);
            return nullptr;
        }
    }
    catch (const std::exception& e)
    {
        DebugError(caller, "json::Exception <%s>", e.what());
        DataFreeQueryResult(result);
        return nullptr;
    }
    return result;
}
// An answer as the server sent it: "X " and a message, or "Y " and the
// envelope of the table's JSON text.
_DataQueryResult* ReadQueryAnswer(const char* caller, const char* answer, const char* key_text)
{
    if (!answer || !answer[0])
    {
        DebugError(caller, "No data.");
        return nullptr;
    }
    if (answer[0] == 'X' && answer[1] == ' ')
    {
        DebugError(caller, "%s", answer + 2);
        return nullptr;
    }
    if (answer[0] != 'Y' || answer[1] != ' ')
    {
        DebugError(caller, "Unexpected result: [%s]", answer);
        return nullptr;
    }
    EngUInt32 length = 0;
    char* json_text = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(key_text, answer + 2, &length);
    if (!json_text || !length)
    {
        DebugError(caller, "Could not unpack the answer.");
        if (json_text) EngFree(json_text, 0, caller);
        return nullptr;
    }
    _DataQueryResult* result = ReadAnswer(caller, json_text, length);
    EngFree(json_text, 0, caller);
    return result;
}
} // namespace

_DataQueryResult* DataDoQueryURL(const char* url, const char* text, const char* key_text, char post,
                                 EngUInt32 max_answer)
{
    if (!url || !url[0] || !key_text || !key_text[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    if (max_answer == 0) max_answer = DATA_QUERY_DEFAULT_MAX;
    std::unique_ptr<CurlInterface> ci(new (std::nothrow) CurlInterface("DataGet", 0));
    if (!ci)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    bool ok;
    if (post)
        ok = ci->DownloadFromUrlWithPost(url, nullptr, max_answer, text, text ? (EngUInt32)strlen(text) : 0, 1,
                                         k_query_timeout_seconds, nullptr);
    else
        ok = ci->DownloadFromUrl(url, text, max_answer, 1, k_query_timeout_seconds, nullptr);
    if (!ok) return nullptr;

    return ReadQueryAnswer(ENG_FN, ci->GetDownloadedData(), key_text);
}

_DataQueryResult* DataReadQueryAnswer(const char* answer, const char* key_text)
{
    if (!key_text || !key_text[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    return ReadQueryAnswer(ENG_FN, answer, key_text);
}

_DataQueryResult* DataDoQueryURLWithJsonObject(const char* url, json::Object* object, const char* key_text,
                                               EngUInt32 max_answer)
{
    if (!object) return DataDoQueryURL(url, nullptr, key_text, 0, max_answer);
    if (!key_text || !key_text[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    char* text = EngJsonWriteObjectToString(object);
    if (!text) return nullptr;
    // The terminating zero travels inside the envelope.
    char* envelope =
        EngZlibEncryptCompressAndEncodeToBase64Data(key_text, text, (EngUInt32)strlen(text) + 1, 0, 0, nullptr);
    EngFree(text, 0, ENG_FN);
    if (!envelope) return nullptr;
    _DataQueryResult* result = DataDoQueryURL(url, envelope, key_text, 1, max_answer);
    EngFree(envelope, 0, ENG_FN);
    return result;
}

void DataFreeQueryResult(_DataQueryResult* result)
{
    if (!result) return;
    if (result->table)
    {
        for (EngInt32 i = 0; i < result->num_rows; i++)
        {
            if (!result->table[i]) continue;
            for (EngUInt32 j = 0; j < result->num_cols; j++)
                if (result->table[i][j]) EngFree(result->table[i][j], 0, ENG_FN);
            EngFree(result->table[i], 0, ENG_FN);
        }
        EngFree(result->table, 0, ENG_FN);
    }
    EngFree(result, 0, ENG_FN);
}
