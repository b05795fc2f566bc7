#pragma once
// The records the web service keeps in one of its record files (games,
// chats, reports, quitters): one JSON object a line, oldest first. Empty
// without the file; a line that does not read is kept as a null, so that a
// test sees it.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

inline nlohmann::json ServiceRecords(const std::string& path)
{
    nlohmann::json records = nlohmann::json::array();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        records.push_back(record.is_discarded() ? nlohmann::json() : record);
    }
    return records;
}
