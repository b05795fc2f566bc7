#pragma once
// Tables from the web server's data scripts. The request is a GET with a query
// or a POST of a text; the answer is "Y " and an envelope (under the caller's
// key text) of a JSON document {"rc": n, "num_cols": c, "rows": [{"_0": ...}]},
// or "X " and the script's message.
#include "EngTypes.h"

namespace json
{
class Object;
}

struct _DataQueryResult
{
    EngUInt32 rc;
    EngInt32 num_rows;
    EngUInt32 num_cols;
    char*** table; // [row][column], a cell is null when the answer had no value for it
};

// The most columns an answer may announce.
#define DATA_QUERY_MAX_COLUMNS 256
#define DATA_QUERY_DEFAULT_MAX 65536

_DataQueryResult* DataDoQueryURL(const char* url, const char* text, const char* key_text, char post,
                                 EngUInt32 max_answer);
_DataQueryResult* DataDoQueryURLWithJsonObject(const char* url, json::Object* object, const char* key_text,
                                               EngUInt32 max_answer);
// The table of an answer text as a data script sends it (what DataDoQueryURL
// does once the answer has arrived).
_DataQueryResult* DataReadQueryAnswer(const char* answer, const char* key_text);
void DataFreeQueryResult(_DataQueryResult* result);
