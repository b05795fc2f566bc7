#include "WebServiceData.h"

#include <fcntl.h>
#include <unistd.h>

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
    return WebServiceWriteFile(Path(name), document.dump(1));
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
