#pragma once
// The records' file helpers, and how a JSON record's values are read and
// stored. A data folder from before, of JSON documents and record-a-line
// files, is taken in once when the database is first opened
// (WebServiceImport.h).
#include <string>

#include <nlohmann/json.hpp>

// Writes a file whole, or not at all: a temporary file, synced and renamed.
bool WebServiceWriteFile(const std::string& path, const std::string& text);
bool WebServiceReadFile(const std::string& path, std::string* text);

// A JSON value as stored: UTF-8, a stray byte replaced.
std::string WebServiceJsonText(const nlohmann::json& value);
// A record's field read as a number or a text, the fallback (or "") when it
// is missing or of another kind.
long long WebServiceJsonNumber(const nlohmann::json& object, const char* name, long long fallback = 0);
std::string WebServiceJsonString(const nlohmann::json& object, const char* name);
