#include "EngDebug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatFile.h"

namespace
{
struct DebugRecord
{
    char text[DEBUG_RECORD_TEXT_SIZE];
    _DebugMsgCode code;
    _DebugNoteType note_type;
    double time;
};

const char* const k_default_log_filename = "ErrorLog.txt";
const int k_max_text = 511;      // formatted texts and messages
const int k_truncate_from = 483; // texts this long are cut ...
const int k_truncate_to = 462;   // ... to this many characters
const char* const k_truncated = " ... (TRUNCATED)";

// Worker threads log too: one lock serialises the ring and the file append.
// It is recursive because the fatal and popup paths may log again.
std::recursive_mutex g_lock;

DebugRecord g_ring[DEBUG_RING_SIZE];
int g_count = 0;
char g_log_filename[DEBUG_LOG_FILENAME_SIZE] = "ErrorLog.txt";
bool g_time_stamps = true;
bool g_recreate_file = true;
// What this run has written to the log file, against its limit; once the
// limit is reached one note says so and later records stay in the ring only.
unsigned long long g_file_bytes = 0;
unsigned long long g_file_limit = DEBUG_LOG_FILE_LIMIT;
bool g_file_full = false;
// Read outside the lock and by every thread: atomic.
std::atomic<bool> g_fatal{false};
std::atomic<bool> g_assert_once{false};
std::atomic<bool> g_assert_plain_once{false};
// The busy switch only stops re-entry from the same thread while its record is
// being written; other threads wait on the lock instead of losing their record.
thread_local bool g_busy = false;
DebugFatalHandler g_fatal_handler = nullptr;

const char* TagOfCode(_DebugMsgCode code)
{
    switch (code)
    {
    case DEBUG_MSG_WARNING:
        return "<WARNING>";
    case DEBUG_MSG_ERROR:
        return " <ERROR> ";
    case DEBUG_MSG_EXIT:
        return " <EXIT>  ";
    case DEBUG_MSG_POPUP:
        return " <POPUP> ";
    case DEBUG_MSG_NOTE:
        return " : ";
    case DEBUG_MSG_TYPED_NOTE:
        return " * ";
    default:
        return "";
    }
}

void FormatText(char* out, const char* format, va_list args)
{
    out[0] = 0;
    if (format) vsnprintf(out, k_max_text + 1, format, args);
}

// Every reporting function formats its arguments the same way first.
#define FORMAT_TEXT(text, format)                                                                                      \
    char text[k_max_text + 1];                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        va_list format_args;                                                                                           \
        va_start(format_args, format);                                                                                 \
        FormatText(text, format, format_args);                                                                         \
        va_end(format_args);                                                                                           \
    } while (0)

void CallExit(int code)
{
    if (g_fatal_handler)
    {
        g_fatal_handler(code);
        return;
    }
    if (EngFrameGetHooks().call_exit)
        EngFrameGetHooks().call_exit(code);
    else
        exit(code);
}

// The log's name is in the program's form, as every other file name; the file
// itself is opened directly, so that opening it logs nothing.
std::string LogSystemPath()
{
    char system_name[4096];
    if (!EngFileMakeSystemPath(g_log_filename, system_name, sizeof(system_name))) return g_log_filename;
    return system_name;
}

void AppendLastRecordToFile(const char* time_prefix)
{
    g_busy = true;
    if (g_count <= 0 || g_file_full)
    {
        g_busy = false;
        return;
    }
    std::string system_name = LogSystemPath();
    if (g_recreate_file && access(system_name.c_str(), F_OK) == 0) unlink(system_name.c_str());
    FILE* file = fopen(system_name.c_str(), g_recreate_file ? "wbe" : "abe");
    if (!file)
    {
        g_busy = false;
        return;
    }
    g_recreate_file = false;
    const DebugRecord& record = g_ring[g_count - 1];
    const char* prefix = g_time_stamps ? time_prefix : "";
    // Lines end in CR LF, as the log has always been written in text mode.
    size_t line_bytes = strlen(prefix) + strlen(record.text) + 2;
    if (g_file_bytes + line_bytes > g_file_limit)
    {
        fprintf(file, "%sLog file limit of %llu bytes reached: later records are not written to the file.\r\n", prefix,
                g_file_limit);
        g_file_full = true;
    }
    else
    {
        int written = fprintf(file, "%s%s\r\n", prefix, record.text);
        if (written > 0) g_file_bytes += (unsigned long long)written;
    }
    fclose(file);
    g_busy = false;
}

void ShortenInto(const char* name, std::string& out)
{
    char* shortened = DebugShortenFunctionName(name);
    out = shortened ? shortened : "";
    if (shortened && shortened != name) free(shortened);
}

void ReportError(const char* caller, const char* text)
{
    std::string name;
    ShortenInto(caller, name);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "( %s )    %s", name.c_str(), text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_ERROR, DEBUG_NOTE_TYPE_0);
}

void FatalAssert(std::atomic<bool>& once, const char* name, const char* text)
{
    // Two threads failing at once: only the first handles the exit.
    if (once.exchange(true)) return;
    DebugRawLine(" ");
    DebugRawLine("EXITING DUE TO FOLLOWING ERROR:");
    DebugRawLine(" ");
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "( %s )    %s", name, text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_ERROR, DEBUG_NOTE_TYPE_0);
    char reason[DEBUG_RECORD_TEXT_SIZE];
    snprintf(reason, sizeof(reason), "Reason:\n\n%s", message);
    EngMainForceExit("INTERNAL PROGRAM ERROR", reason);
    CallExit(-1);
}
} // namespace

void DebugDoStringWithTruncation(const char* text, _DebugMsgCode code, _DebugNoteType type)
{
    if (!text || g_fatal || g_busy) return;
    if ((int)strlen(text) >= k_truncate_from)
    {
        char cut[k_truncate_from + 20];
        memcpy(cut, text, k_truncate_to);
        strcpy(cut + k_truncate_to, k_truncated);
        DebugDoString(cut, code, type);
        return;
    }
    DebugDoString(text, code, type);
}

void DebugDoString(const char* text, _DebugMsgCode code, _DebugNoteType type)
{
    if (!text || (int)code > DEBUG_MSG_RAW || (int)code < 0) return;
    char stored[DEBUG_RECORD_TEXT_SIZE];
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (g_fatal || g_busy) return;
        if ((int)strlen(text) >= k_truncate_from)
        {
            g_lock.unlock();
            DebugError(ENG_FN, "Error String Too Long");
            g_lock.lock();
            return;
        }
        if (g_count < 0 || g_count >= DEBUG_RING_SIZE)
        {
            g_count = 0;
            g_lock.unlock();
            DebugError(ENG_FN, "Invalid message num - truncating file");
            g_lock.lock();
        }
        if (!text[0]) return;
        DebugRecord& slot = g_ring[g_count];
        slot.code = code;
        slot.note_type = type;
        slot.time = eng_main_time;
        char prefix[35] = "";
        if (g_time_stamps) snprintf(prefix, sizeof(prefix), "%.1f | ", (double)(float)slot.time);
        if (code == DEBUG_MSG_RAW)
            snprintf(slot.text, sizeof(slot.text), "%s", text);
        else
            snprintf(slot.text, sizeof(slot.text), "%s %s", TagOfCode(code), text);
        memcpy(stored, slot.text, sizeof(stored));
        g_count++;
        AppendLastRecordToFile(prefix);
        if (g_count >= DEBUG_RING_SIZE)
        {
            const int half = DEBUG_RING_SIZE / 2;
            memmove(&g_ring[0], &g_ring[half], sizeof(DebugRecord) * half);
            g_count = half;
            EngSafeStrcpy(g_ring[0].text, "--- LOGS REMOVED ---", 512);
            g_ring[0].code = DEBUG_MSG_RAW;
        }
        if (code == DEBUG_MSG_EXIT) g_fatal = true;
    }
    if (code == DEBUG_MSG_EXIT)
    {
        const char* exit_tag = strstr(stored, "<EXIT> ");
        const char* reason = exit_tag ? exit_tag + strlen("<EXIT> ") : stored;
        EngMainForceExit("INTERNAL PROGRAM ERROR", reason);
        CallExit(-1);
    }
    else if (code == DEBUG_MSG_POPUP)
    {
        if (EngFrameGetHooks().show_mouse_cursor) EngFrameGetHooks().show_mouse_cursor();
        EngMiscShowPopupMessage(2, "Warning", text);
    }
}

void DebugError(const char* caller, const char* format, ...)
{
    if (g_busy) return;
    FORMAT_TEXT(text, format);
    ReportError(caller, text);
}

void DebugErrorCode(const char* caller, EngUInt32 code)
{
    DebugError(caller, "%s", DebugGetResultCodeText(code));
}

void DebugErrorWithPrefix(const char* prefix, const char* caller, const char* format, ...)
{
    if (!prefix || g_busy) return;
    FORMAT_TEXT(text, format);
    std::string name;
    ShortenInto(caller, name);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "%s: %s > %s", prefix, name.c_str(), text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_ERROR, DEBUG_NOTE_TYPE_0);
}

bool DebugCheck(bool condition, const char* name, const char* format, ...)
{
    if (condition) return true;
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "( %s )    %s", name ? name : "", text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_ERROR, DEBUG_NOTE_TYPE_0);
    return false;
}

void DebugExitError(const char* context, const char* format, ...)
{
    if (!EngFrameGetHooks().is_running || !EngFrameGetHooks().is_running()) return;
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    if (context && context[0])
        snprintf(message, sizeof(message), "( %s )     %s", context, text);
    else
        snprintf(message, sizeof(message), "%s", text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_EXIT, DEBUG_NOTE_TYPE_0);
}

void DebugNote(const char* format, ...)
{
    FORMAT_TEXT(text, format);
    DebugDoStringWithTruncation(text, DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
}

void DebugNoteWithPrefix(const char* prefix, const char* format, ...)
{
    if (!prefix) return;
    int prefix_len = (int)strlen(prefix);
    if (prefix_len >= 510) return;
    FORMAT_TEXT(text, format);
    text[510 - prefix_len] = 0;
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "%s:%s", prefix, text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
}

void DebugNoteWithPrefixAndCaller(const char* prefix, const char* caller, const char* format, ...)
{
    if (!prefix || !caller) return;
    std::string name;
    ShortenInto(caller, name);
    if (strlen(prefix) + name.size() >= 506) return;
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "%s: %s > %s", prefix, name.c_str(), text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
}

void DebugNoteWithCaller(const char* caller, const char* format, ...)
{
    std::string name;
    ShortenInto(caller, name);
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "%s > %s", name.c_str(), text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
}

bool DebugNoteAtInterval(double* next_due, double interval, const char* format, ...)
{
    if (!next_due || eng_main_time < *next_due) return false;
    *next_due = eng_main_time + interval;
    FORMAT_TEXT(text, format);
    DebugDoStringWithTruncation(text, DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
    return true;
}

void DebugNoteTyped(_DebugNoteType type, const char* format, ...)
{
    FORMAT_TEXT(text, format);
    DebugDoStringWithTruncation(text, DEBUG_MSG_TYPED_NOTE, type);
}

void DebugNoteTypedWithCaller(_DebugNoteType type, const char* caller, const char* format, ...)
{
    std::string name;
    ShortenInto(caller, name);
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    snprintf(message, sizeof(message), "%s > %s", name.c_str(), text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_TYPED_NOTE, type);
}

void DebugNoteTypedWithPrefixAndCaller(_DebugNoteType type, const char* prefix, const char* caller, const char* format,
                                       ...)
{
    std::string name;
    if (caller) ShortenInto(caller, name);
    FORMAT_TEXT(text, format);
    char message[k_max_text + 1];
    if (prefix && caller)
        snprintf(message, sizeof(message), "%s: %s > %s", prefix, name.c_str(), text);
    else if (caller)
        snprintf(message, sizeof(message), "%s > %s", name.c_str(), text);
    else if (prefix)
        snprintf(message, sizeof(message), "%s: %s", prefix, text);
    else
        snprintf(message, sizeof(message), "%s", text);
    DebugDoStringWithTruncation(message, DEBUG_MSG_TYPED_NOTE, type);
}

void DebugRawLine(const char* format, ...)
{
    FORMAT_TEXT(text, format);
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_time_stamps = false;
    DebugDoStringWithTruncation(text, DEBUG_MSG_RAW, DEBUG_NOTE_TYPE_0);
    g_time_stamps = true;
}

void DebugAssert(bool condition, const char* caller, const char* format, ...)
{
    if (condition) return;
    FORMAT_TEXT(text, format);
    std::string name;
    ShortenInto(caller, name);
    FatalAssert(g_assert_once, name.c_str(), text);
}

void DebugAssertPlainName(bool condition, const char* name, const char* format, ...)
{
    if (condition) return;
    FORMAT_TEXT(text, format);
    FatalAssert(g_assert_plain_once, name ? name : "", text);
}

void EngMainForceExit(const char* title, const char* text)
{
    if (EngFrameGetHooks().force_exit) EngFrameGetHooks().force_exit(title, text);
}

bool DebugSetLogFilename(const char* path, char delete_existing)
{
    bool ok = true;
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (!path || !path[0])
            EngSafeStrcpy(g_log_filename, k_default_log_filename, sizeof(g_log_filename));
        else if (strlen(path) >= DEBUG_LOG_FILENAME_SIZE)
        {
            EngSafeStrcpy(g_log_filename, k_default_log_filename, sizeof(g_log_filename));
            ok = false;
        }
        else
            EngSafeStrcpy(g_log_filename, path, sizeof(g_log_filename));
    }
    if (!ok)
    {
        DebugError(ENG_FN, "Filename too long");
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    std::string system_name = LogSystemPath();
    if (g_recreate_file && delete_existing && access(system_name.c_str(), F_OK) == 0) unlink(system_name.c_str());
    return true;
}

const char* DebugGetLogFilename()
{
    return g_log_filename;
}

int DebugGetNumMessages()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_count;
}

const char* DebugGetMessage(int index)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (index < 0 || index >= g_count) return nullptr;
    return g_ring[index].text;
}

_DebugMsgCode DebugGetMessageCode(int index)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (index < 0 || index >= g_count) return DEBUG_MSG_RAW;
    return g_ring[index].code;
}

void DebugResetMessages()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_count = 0;
}

void DebugClearMessages()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_count = 0;
    g_recreate_file = true;
}

char* DebugShortenFunctionName(const char* name)
{
    if (!name || !name[0]) return (char*)name;
    const char* end = strstr(name, "@@");
    if (!end) return (char*)name;
    const char* start = name[0] == '?' ? name + 1 : name;
    size_t len = end > start ? (size_t)(end - start) : 0;
    char* copy = (char*)malloc(len + 1);
    if (!copy) return (char*)name;
    memcpy(copy, start, len);
    copy[len] = 0;
    return copy;
}

const char* DebugGetResultCodeText(EngUInt32 code)
{
    static const struct
    {
        EngUInt32 code;
        const char* text;
    } k_texts[] = {
        {ENG_RESULT_ALEX, "Already exists."},
        {ENG_RESULT_ALSU, "Already setup."},
        {ENG_RESULT_BAPA, "Bad parameters."},
        {ENG_RESULT_CACN, "Cannot call now."},
        {ENG_RESULT_DNEX, "Does not exist."},
        {ENG_RESULT_EXOC, "An exception occurred."},
        {ENG_RESULT_FILL, "Function not present."},
        {ENG_RESULT_IER2, "Internal error 2."},
        {ENG_RESULT_IERR, "Internal error."},
        {ENG_RESULT_LODF, "Load failed."},
        {ENG_RESULT_NAVL, "Not available."},
        {ENG_RESULT_NIMP, "Not implemented."},
        {ENG_RESULT_NLOD, "Not loaded."},
        {ENG_RESULT_NOGM, "No game."},
        {ENG_RESULT_NSTP, "Not setup."},
        {ENG_RESULT_NVAL, "Not valid."},
        {ENG_RESULT_NVER, "Not verified."},
        {ENG_RESULT_OMEM, "Out of memory."},
        {ENG_RESULT_OPFA, "Operation failed."},
        {ENG_RESULT_STEX, "Still exists."},
        {ENG_RESULT_UNKN, "(Unknown)"},
        {ENG_RESULT_UPDT, "Needs updating."},
    };
    for (const auto& entry : k_texts)
        if (entry.code == code) return entry.text;
    return "?";
}

// There is no debug console on this platform: these traces go nowhere.
void DebugInfoQuickAlt(const char*, const char*, ...) {}
void DebugErrorToConsole(const char*, const char*, ...) {}

void DebugResetForTests()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_count = 0;
    EngSafeStrcpy(g_log_filename, k_default_log_filename, sizeof(g_log_filename));
    g_time_stamps = true;
    g_recreate_file = true;
    g_file_bytes = 0;
    g_file_limit = DEBUG_LOG_FILE_LIMIT;
    g_file_full = false;
    g_fatal = false;
    g_assert_once = false;
    g_assert_plain_once = false;
    g_busy = false;
}

void DebugSetFatalHandlerForTests(DebugFatalHandler handler)
{
    g_fatal_handler = handler;
}

void DebugSetLogFileLimitForTests(unsigned long long bytes)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_file_limit = bytes;
}

namespace
{
// The platform layer's lines join the log as any other, and its readers open
// the program's paths as the file layer does. Installed here, with the log,
// which every program of the engine links.
void PlatformError(const char* caller, const char* text)
{
    DebugError(caller, "%s", text);
}
void PlatformNote(const char* text)
{
    DebugNote("%s", text);
}
[[maybe_unused]] const bool g_platform_hooks =
    (PlatSetLogWriters(PlatformError, PlatformNote), PlatSetPathMapper(EngFileMakeSystemPath), true);
} // namespace
