#pragma once
// Byte records written out by hand in tests/fixtures, so that a golden record
// is readable and independent of the code that writes it. A fixture lists its
// size and then only the fields that are not zero:
//
//   # comment                  (also after a field)
//   size 434                   the record's length; every byte not named is 0
//   base 8                     later offsets count from here (records in a list)
//   68 07 3a                   bytes in hex from the offset
//   72 "Mabel Brindle"         a text's characters from the offset
//   repeat 264 140 154         bytes [264, 404) copied 154 times right after them
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

inline std::vector<unsigned char> LoadByteFixture(const std::string& name)
{
    const char* root = getenv("CRIBBAGE_FIXTURES");
    const std::string path = std::string(root ? root : "tests/fixtures") + "/" + name;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no fixture " + path);
    std::vector<unsigned char> bytes;
    size_t base = 0;
    std::string line;
    auto at = [&](size_t offset) -> unsigned char&
    {
        if (offset >= bytes.size()) throw std::runtime_error(path + ": offset past size: " + line);
        return bytes[offset];
    };
    while (std::getline(in, line))
    {
        // A '#' outside a quoted text starts a comment.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); i++)
        {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted)
            {
                line.erase(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "size")
        {
            size_t size = 0;
            words >> size;
            bytes.assign(size, 0);
        }
        else if (first == "base")
            words >> base;
        else if (first == "repeat")
        {
            size_t from = 0, length = 0, times = 0;
            words >> from >> length >> times;
            for (size_t t = 1; t <= times; t++)
                for (size_t i = 0; i < length; i++)
                    at(from + t * length + i) = at(from + i);
        }
        else
        {
            size_t offset = base + std::stoul(first);
            std::string rest;
            std::getline(words, rest);
            const size_t quote = rest.find('"');
            if (quote != std::string::npos)
            {
                const size_t end = rest.rfind('"');
                for (size_t i = quote + 1; i < end; i++)
                    at(offset++) = (unsigned char)rest[i];
            }
            else
            {
                std::istringstream hex(rest);
                std::string byte;
                while (hex >> byte)
                    at(offset++) = (unsigned char)std::stoul(byte, nullptr, 16);
            }
        }
    }
    return bytes;
}
