#pragma once
// The web service's data folder (--data): one JSON document per file. A
// document is written whole to a temporary file, synced and renamed over the
// old one, so a reader never sees half a file and a failed write keeps the
// old document.
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

// Writes a file the same way: whole, or not at all.
bool WebServiceWriteFile(const std::string& path, const std::string& text);
bool WebServiceReadFile(const std::string& path, std::string* text);

class WebServiceData
{
  public:
    explicit WebServiceData(const std::string& folder) : m_folder(folder) {}
    bool IsOpen() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }
    // An empty object for a missing document; false for an unreadable one.
    bool Read(const std::string& name, nlohmann::json* document);
    bool Write(const std::string& name, const nlohmann::json& document);
    // Read, and a damaged document moved aside as "name.bad" (or ".bad2",
    // ...) where its records stay for the keeper to mend: false then, and the
    // form is refused rather than the records replaced.
    bool ReadOrSetAside(const std::string& name, nlohmann::json* document);
    // Adds one record as a line of its own at the end of a record file, which
    // is never rewritten. A file whose last record is damaged is moved aside
    // as above, and false; so is a failed write. A file from before, one
    // document with its records in a list under list_name, is first turned
    // into lines.
    bool Append(const std::string& name, const char* list_name, const nlohmann::json& record);
    // A record file's records, in order; false for a damaged one.
    bool ReadRecords(const std::string& name, const char* list_name, std::vector<nlohmann::json>* records);
    // Serialises the read-change-write of one request against the others.
    std::mutex& Lock() { return m_lock; }

  private:
    void SetAside(const std::string& name);
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    std::string m_folder;
    std::mutex m_lock;
};
