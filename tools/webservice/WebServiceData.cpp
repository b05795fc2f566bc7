#include "WebServiceData.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

bool WebServiceData::Read(const std::string& name, nlohmann::json* document)
{
    *document = nlohmann::json::object();
    std::ifstream file(Path(name), std::ios::binary);
    if (!file) return true;
    std::ostringstream text;
    text << file.rdbuf();
    *document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document->is_discarded() || !document->is_object())
    {
        *document = nlohmann::json::object();
        return false;
    }
    return true;
}

bool WebServiceData::Write(const std::string& name, const nlohmann::json& document)
{
    // Texts are UTF-8 by the time they are stored; a stray byte is replaced
    // rather than failing the whole document.
    return WebServiceWriteFile(Path(name), document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void WebServiceData::SetAside(const std::string& name)
{
    for (int n = 1; n < 10000; n++)
    {
        const std::string aside = Path(name) + ".bad" + (n > 1 ? std::to_string(n) : "");
        if (access(aside.c_str(), F_OK) == 0) continue;
        if (rename(Path(name).c_str(), aside.c_str()) == 0)
            fprintf(stderr, "cribbage-webservice: %s is damaged and was moved to %s\n", name.c_str(), aside.c_str());
        return;
    }
}

bool WebServiceData::ReadOrSetAside(const std::string& name, nlohmann::json* document)
{
    if (Read(name, document)) return true;
    SetAside(name);
    return false;
}

namespace
{
// A whole file of records: one JSON object a line, or a document from
// before with its records under list_name.
bool ParseRecords(const std::string& text, const char* list_name, std::vector<nlohmann::json>* records)
{
    records->clear();
    if (text.empty()) return true;
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded() && document.is_object() && text.find("\n") != text.size() - 1)
    {
        auto list = document.find(list_name);
        if (list == document.end()) return true;
        if (!list->is_array()) return false;
        records->assign(list->begin(), list->end());
        return true;
    }
    if (text.back() != '\n') return false;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        nlohmann::json record = nlohmann::json::parse(text.substr(at, end - at), nullptr, false);
        if (record.is_discarded() || !record.is_object()) return false;
        records->push_back(std::move(record));
        at = end + 1;
    }
    return true;
}

std::string Line(const nlohmann::json& record)
{
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
} // namespace

bool WebServiceData::ReadRecords(const std::string& name, const char* list_name, std::vector<nlohmann::json>* records)
{
    std::string text;
    if (!WebServiceReadFile(Path(name), &text))
    {
        records->clear();
        return access(Path(name).c_str(), F_OK) != 0;
    }
    return ParseRecords(text, list_name, records);
}

bool WebServiceData::Append(const std::string& name, const char* list_name, const nlohmann::json& record)
{
    const std::string path = Path(name);
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    // Only the file's end is looked at: the last record must be whole.
    const off_t size = lseek(descriptor, 0, SEEK_END);
    bool sound = size == 0;
    std::string tail;
    if (size > 0)
    {
        const off_t window = std::min<off_t>(size, 256 * 1024);
        tail.resize((size_t)window);
        sound = pread(descriptor, &tail[0], tail.size(), size - window) == (ssize_t)tail.size() && tail.back() == '\n';
        if (sound)
        {
            const size_t start = tail.rfind('\n', tail.size() - 2);
            if (start != std::string::npos || window == size)
            {
                const nlohmann::json last = nlohmann::json::parse(
                    tail.substr(start == std::string::npos ? 0 : start + 1, tail.size()), nullptr, false);
                sound = !last.is_discarded() && last.is_object();
            }
        }
    }
    if (!sound && size > 0)
    {
        // A document from before is turned into lines once; anything else is damaged.
        std::string text;
        std::vector<nlohmann::json> records;
        if (tail.size() == (size_t)size) text = tail;
        if (text.empty() && !WebServiceReadFile(path, &text)) text.clear();
        if (ParseRecords(text, list_name, &records))
        {
            std::string lines;
            for (const nlohmann::json& old : records)
                lines += Line(old);
            close(descriptor);
            return WebServiceWriteFile(path, lines + Line(record));
        }
        close(descriptor);
        SetAside(name);
        return false;
    }
    const std::string line = Line(record);
    size_t written = 0;
    while (written < line.size())
    {
        const ssize_t step = write(descriptor, line.data() + written, line.size() - written);
        if (step <= 0) break;
        written += (size_t)step;
    }
    bool ok = written == line.size() && fsync(descriptor) == 0;
    // A part-written line would damage the file: it is cut off again.
    if (!ok && ftruncate(descriptor, size) != 0) ok = false;
    return close(descriptor) == 0 && ok;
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
