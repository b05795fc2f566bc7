#pragma once
// Number options of the project's servers.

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
