#pragma once
// The platform layer's own log lines. The engine's log installs its writers
// when it starts; until then, or in a program without it, the lines go to
// standard error. The caller names and the format check are the ones every
// log line of the program uses.

// Printf-style format checking of a logging function's arguments.
#define ENG_PRINTF(f, a) __attribute__((format(printf, f, a)))

// The caller name that every logging function passes. It has the decorated form
// "?Function@Class@@..." which the log shortens to "Function@Class".
const char* DebugMakeDecoratedName(const char* pretty_function);
#define ENG_FN                                                                                                         \
    (                                                                                                                  \
        [](const char* pretty) -> const char*                                                                          \
        {                                                                                                              \
            static const char* decorated = DebugMakeDecoratedName(pretty);                                             \
            return decorated;                                                                                          \
        }(__PRETTY_FUNCTION__))

typedef void (*PlatLogErrorWriter)(const char* caller, const char* text);
typedef void (*PlatLogNoteWriter)(const char* text);
void PlatSetLogWriters(PlatLogErrorWriter error, PlatLogNoteWriter note);

// An error of the platform layer, reported by caller (an ENG_FN name).
void PlatLogError(const char* caller, const char* format, ...) ENG_PRINTF(2, 3);
void PlatLogNote(const char* format, ...) ENG_PRINTF(1, 2);
