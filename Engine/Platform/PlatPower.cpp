/*
 * Turns each entry of the folder g_root into a record by reading its small attribute files.
 * PlatPowerListSupplies gathers and sorts the names, then fills the records through ReadAttribute
 * for texts and ReadNumber for numbers. The root is the only state kept between calls, so each
 * call reads the values afresh.
 */
#include "PlatPower.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace
{
const char* const default_root = "/sys/class/power_supply";
std::string g_root = default_root;

// One attribute file: a short line of text. False when missing, empty or
// longer than the buffer allows.
bool ReadAttribute(const std::string& dir, const char* attribute, char* out, size_t size)
{
    out[0] = 0;
    FILE* file = fopen((dir + "/" + attribute).c_str(), "rb");
    if (!file) return false;
    char buffer[128];
    const size_t got = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    buffer[got] = 0;
    // The kernel ends each value with a newline; nothing after it counts.
    size_t length = strcspn(buffer, "\r\n");
    // A value that does not fit with its terminator is refused, not cut short: a buffer of 32
    // takes at most 31 characters.
    if (length == 0 || length >= size) return false;
    memcpy(out, buffer, length);
    out[length] = 0;
    return true;
}

// Gives -1 for anything but a whole decimal number of 0 or more. "12a" fails because parsing stops
// at the a, and a negative reading counts as not given.
long long ReadNumber(const std::string& dir, const char* attribute)
{
    char text[32];
    if (!ReadAttribute(dir, attribute, text, sizeof(text))) return -1;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would spoil a good
    // value.
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < 0) return -1;
    return value;
}
} // namespace

void PlatPowerSetRootForTests(const char* root)
{
    g_root = root ? root : default_root;
}

int PlatPowerListSupplies(PlatPowerSupply* out, int max)
{
    if (!out || max <= 0) return 0;
    DIR* dir = opendir(g_root.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.' || strlen(entry->d_name) >= PLAT_POWER_NAME_SIZE) continue;
        names.push_back(entry->d_name);
        if (names.size() >= PLAT_POWER_MAX_SUPPLIES) break;
    }
    closedir(dir);
    // The kernel's order is the order the drivers registered; by name is stable.
    std::sort(names.begin(), names.end());
    int count = 0;
    for (const std::string& name : names)
    {
        if (count >= max) break;
        const std::string path = g_root + "/" + name;
        PlatPowerSupply* s = &out[count];
        memset(s, 0, sizeof(*s));
        snprintf(s->name, sizeof(s->name), "%s", name.c_str());
        // A supply without a type is left out: count stays put and the next name reuses the slot.
        // Slots past the returned count may therefore hold a leftover name.
        if (!ReadAttribute(path, "type", s->type, sizeof(s->type))) continue;
        // The results can be ignored, since a failed read leaves the text empty.
        ReadAttribute(path, "scope", s->scope, sizeof(s->scope));
        ReadAttribute(path, "status", s->status, sizeof(s->status));
        ReadAttribute(path, "capacity_level", s->capacity_level, sizeof(s->capacity_level));
        s->online = ReadNumber(path, "online");
        s->energy_now = ReadNumber(path, "energy_now");
        s->energy_full = ReadNumber(path, "energy_full");
        s->energy_full_design = ReadNumber(path, "energy_full_design");
        s->charge_now = ReadNumber(path, "charge_now");
        s->charge_full = ReadNumber(path, "charge_full");
        s->charge_full_design = ReadNumber(path, "charge_full_design");
        s->capacity = ReadNumber(path, "capacity");
        s->power_now = ReadNumber(path, "power_now");
        s->time_to_empty_now = ReadNumber(path, "time_to_empty_now");
        count++;
    }
    return count;
}
