#include "WebServiceText.h"

namespace
{
// Code points of the bytes 0x80 to 0x9F.
const unsigned short k_high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(unsigned code, std::string* out)
{
    if (code < 0x80)
        *out += (char)code;
    else if (code < 0x800)
    {
        *out += (char)(0xC0 | (code >> 6));
        *out += (char)(0x80 | (code & 0x3F));
    }
    else
    {
        *out += (char)(0xE0 | (code >> 12));
        *out += (char)(0x80 | ((code >> 6) & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
}
} // namespace

std::string WebServiceFromGameText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes)
        AppendUtf8(c >= 0x80 && c < 0xA0 ? k_high[c - 0x80] : c, &out);
    return out;
}

std::string WebServiceToGameText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = (unsigned char)text[i];
        unsigned code = c;
        size_t length = 1;
        if (c >= 0xF0)
            length = 4, code = c & 0x07;
        else if (c >= 0xE0)
            length = 3, code = c & 0x0F;
        else if (c >= 0xC0)
            length = 2, code = c & 0x1F;
        else if (c >= 0x80)
            code = '?';
        for (size_t j = 1; j < length; j++)
        {
            const unsigned char next = i + j < text.size() ? (unsigned char)text[i + j] : 0;
            if ((next & 0xC0) != 0x80)
            {
                length = j;
                code = '?';
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        i += length;
        if (code < 0x80 || (code >= 0xA0 && code < 0x100))
        {
            out += (char)code;
            continue;
        }
        char byte = '?';
        for (unsigned k = 0; k < 32; k++)
            if (k_high[k] == code) byte = (char)(0x80 + k);
        out += byte;
    }
    return out;
}
