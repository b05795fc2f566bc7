/*
 * Reads typed values out of JSON records, turns a JSON value back into text, and reads or writes
 * whole files. The readers give a fallback or an empty string instead of throwing when a field is
 * missing or of another kind, so a caller cannot tell such a field from one that holds that very
 * value.
 */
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

long long WebServiceJsonNumber(const json& object, const char* name, long long fallback)
{
    auto found = object.find(name);
    if (found == object.end() || !found->is_number()) return fallback;
    // Converting a number past the range would be undefined, whoever sent it.
    if (found->is_number_float())
    {
        // The bounds lie just inside the 64-bit range, and NaN fails both comparisons, so it gives
        // the fallback too. A decimal in range loses its fraction: 4.9 reads as 4.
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
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the old file in one step.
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
    // Synced before the rename, so that a crash cannot leave the final name on bytes that never
    // reached the disk.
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
