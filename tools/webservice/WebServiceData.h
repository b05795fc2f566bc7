#pragma once
// The web service's data folder (--data): one JSON document per file. A
// document is written whole to a temporary file, synced and renamed over the
// old one, so a reader never sees half a file and a failed write keeps the
// old document.
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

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
    // Serialises the read-change-write of one request against the others.
    std::mutex& Lock() { return m_lock; }

  private:
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    std::string m_folder;
    std::mutex m_lock;
};
