#include "PlatLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Plain pointers, set once at start-up before any thread runs.
PlatLogErrorWriter g_error_writer = nullptr;
PlatLogNoteWriter g_note_writer = nullptr;

void Format(char* out, size_t size, const char* format, va_list args)
{
    vsnprintf(out, size, format ? format : "", args);
}
} // namespace

void PlatSetLogWriters(PlatLogErrorWriter error, PlatLogNoteWriter note)
{
    g_error_writer = error;
    g_note_writer = note;
}

void PlatLogError(const char* caller, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    Format(text, sizeof(text), format, args);
    va_end(args);
    if (g_error_writer)
        g_error_writer(caller, text);
    else
        fprintf(stderr, "%s\n", text);
}

void PlatLogNote(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    Format(text, sizeof(text), format, args);
    va_end(args);
    if (g_note_writer)
        g_note_writer(text);
    else
        fprintf(stderr, "%s\n", text);
}

const char* DebugMakeDecoratedName(const char* pretty)
{
    std::string s = pretty ? pretty : "";
    size_t with = s.find(" [with ");
    if (with != std::string::npos) s.erase(with);
    // Inside a lambda the name is the enclosing function's with
    // "::<lambda(...)>" after it: the enclosing function reports.
    for (size_t lambda; (lambda = s.rfind("::<lambda")) != std::string::npos;)
        s.erase(lambda);
    // The parameter list is the last balanced (...) group.
    size_t close = s.rfind(')');
    size_t open = std::string::npos;
    if (close != std::string::npos)
    {
        int depth = 0;
        for (size_t i = close + 1; i-- > 0;)
        {
            if (s[i] == ')')
                depth++;
            else if (s[i] == '(' && --depth == 0)
            {
                open = i;
                break;
            }
        }
    }
    std::string qualified = open != std::string::npos ? s.substr(0, open) : s;
    // Drop template arguments, then take the last blank-separated word.
    std::string plain;
    int depth = 0;
    for (char c : qualified)
    {
        if (c == '<')
            depth++;
        else if (c == '>' && depth > 0)
            depth--;
        else if (depth == 0)
            plain += c;
    }
    size_t blank = plain.rfind(' ');
    if (blank != std::string::npos) plain = plain.substr(blank + 1);
    while (!plain.empty() && (plain[0] == '*' || plain[0] == '&'))
        plain.erase(0, 1);
    // "Class::Function" becomes "Function@Class", as decorated names read;
    // anonymous namespaces say nothing useful in a log line and are left out.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        size_t sep = plain.find("::", start);
        std::string part = plain.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!part.empty() && part != "{anonymous}" && part != "(anonymous namespace)") parts.push_back(part);
        if (sep == std::string::npos) break;
        start = sep + 2;
    }
    std::string joined;
    for (size_t i = parts.size(); i-- > 0;)
    {
        if (!joined.empty()) joined += '@';
        joined += parts[i];
    }
    std::string decorated = "?" + joined + "@@";
    return strdup(decorated.c_str());
}
