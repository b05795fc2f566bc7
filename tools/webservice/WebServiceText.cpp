#include "WebServiceText.h"

#include "PlatCodePage.h"

#include <algorithm>

// The program's own code-page conversions, so the service and the game agree
// on every byte.
std::string WebServiceFromGameText(std::string bytes)
{
    // The code page's lower half is ASCII, as UTF-8's is: such a text, as
    // nearly every report is, stands as it is.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; })) return bytes;
    const int needed = PlatAnsiToUtf8(bytes.data(), (int)bytes.size(), nullptr, 0);
    std::string out((size_t)needed + 1, '\0');
    PlatAnsiToUtf8(bytes.data(), (int)bytes.size(), &out[0], needed + 1);
    out.resize((size_t)needed);
    return out;
}

std::string WebServiceToGameText(const std::string& text)
{
    const int needed = PlatUtf8ToAnsi(text.data(), (int)text.size(), nullptr, 0, '?', nullptr);
    std::string out((size_t)needed + 1, '\0');
    PlatUtf8ToAnsi(text.data(), (int)text.size(), &out[0], needed + 1, '?', nullptr);
    out.resize((size_t)needed);
    return out;
}
