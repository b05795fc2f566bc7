#pragma once
// Options of the project's servers: numbers and addresses, read in their plain
// form only, and refused with a message that names the option, what it takes
// and the value given.
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>

// A whole number in decimal digits only, within the range: "1.5", "1e3",
// "0x10", " 7" or "-1" would otherwise be read as some other number.
inline bool ToolWholeNumber(const char* text, unsigned long minimum, unsigned long maximum, unsigned long* out)
{
    unsigned long value = 0;
    if (!text[0]) return false;
    for (const char* c = text; *c; c++)
    {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (unsigned long)(*c - '0');
        if (value > maximum) return false;
    }
    if (value < minimum) return false;
    *out = value;
    return true;
}

// A number option's value; a bad one is refused on the standard error stream:
// "PROGRAM: --workers takes a whole number from 1 to 1024, not "0"".
inline bool ToolNumberOption(const char* program, const char* option, const char* value, unsigned long minimum,
                             unsigned long maximum, unsigned long* out)
{
    if (ToolWholeNumber(value, minimum, maximum, out)) return true;
    fprintf(stderr, "%s: %s takes a whole number from %lu to %lu, not \"%s\"\n", program, option, minimum, maximum,
            value);
    return false;
}

// An IPv4 address in dotted decimal (host order in *out). A name is refused,
// never looked up: what a server listens on does not hang on a name server.
inline bool ToolAddressOption(const char* program, const char* option, const char* value, uint32_t* out)
{
    in_addr address{};
    if (inet_pton(AF_INET, value, &address) == 1)
    {
        *out = ntohl(address.s_addr);
        return true;
    }
    fprintf(stderr,
            "%s: %s takes an IPv4 address in dotted decimal such as 192.168.1.10 (a name is not looked up), "
            "not \"%s\"\n",
            program, option, value);
    return false;
}
