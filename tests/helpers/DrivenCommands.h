#pragma once
// The command set of the driven program (cribbage-driven): one instance of
// the whole program whose commands come in on standard input, one line each,
// and whose answers go out on standard output, one line each ("ok [value]"
// or "error <why>"). The commands and their documentation are listed in
// tests/common/DrivenProgram.h, the harness that starts it.
//
// Commands and queries register themselves by name from any file of the
// driver, so a later test adds its own beside the ones here:
//
//   DRIVEN_COMMAND(lobby, "lobby create|join|accept|start") { ... return Ok(); }
//   DRIVEN_QUERY(screen) { return ScreenText(); }
//
// A command gets the rest of its line; a query gets its argument (the rest
// of the line after its name) and answers with its value.
#include <functional>
#include <string>

class Game;
class Program;

namespace driven
{
// The program and its game once "start" has made them; null before.
Program* TheProgram();
Game* TheGame();

typedef std::function<std::string(const std::string& args)> Command;
typedef std::function<std::string(const std::string& arg)> Query;

bool RegisterCommand(const char* name, const char* usage, Command command);
bool RegisterQuery(const char* name, Query query);
// Something to do after every frame while the program runs (autoplay, ...).
bool RegisterFrameHook(const char* name, std::function<void()> hook);

inline std::string Ok(const std::string& value = "")
{
    return value.empty() ? "ok" : "ok " + value;
}
inline std::string Error(const std::string& why)
{
    return "error " + why;
}
inline bool IsOk(const std::string& answer)
{
    return answer.compare(0, 2, "ok") == 0;
}

// A four-letter screen id as text ("MAIN", "mpNW"); "none" for 0.
std::string FourccText(unsigned id);
// The id of four letters; 0 when the text is not four letters long.
unsigned FourccFromText(const std::string& text);
// The words of a line, split at blanks.
std::string FirstWord(const std::string& text, std::string* rest = nullptr);
} // namespace driven

#define DRIVEN_JOIN2(a, b) a##b
#define DRIVEN_JOIN(a, b) DRIVEN_JOIN2(a, b)
#define DRIVEN_COMMAND(name, usage)                                                                                    \
    static std::string DRIVEN_JOIN(DrivenCommand_, name)(const std::string& args);                                     \
    static const bool DRIVEN_JOIN(driven_command_registered_, name) =                                                  \
        driven::RegisterCommand(#name, usage, DRIVEN_JOIN(DrivenCommand_, name));                                      \
    static std::string DRIVEN_JOIN(DrivenCommand_, name)(const std::string& args)
#define DRIVEN_QUERY(name)                                                                                             \
    static std::string DRIVEN_JOIN(DrivenQuery_, name)(const std::string& arg);                                        \
    static const bool DRIVEN_JOIN(driven_query_registered_, name) =                                                    \
        driven::RegisterQuery(#name, DRIVEN_JOIN(DrivenQuery_, name));                                                 \
    static std::string DRIVEN_JOIN(DrivenQuery_, name)(const std::string& arg)
