/*
 * Turns program paths into system paths and works on the files they name, through the EngFile
 * stream class and through functions that take a path. SystemPath, around EngFileMakeSystemPath,
 * does the conversion. An EngFile goes from an open call through reads or writes to Close;
 * PrepareToOpen guards the opens and CheckOpen the transfers. A replacement is written to a
 * temporary by CreateForReplacing and renamed into place by FinishReplacing, while Close before
 * that discards it. The list of verbatim folders, filled by EngFileMakeProgramPath and read by
 * path conversion, is shared between threads under a mutex.
 */
#include "EngFile.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "EngMemory.h"
#include "PlatCodePage.h"
#include "PlatFile.h"

namespace
{
// True for the Data folder itself and for what lies below it, in this exact case and with either
// separator. The character after the four letters decides: Data/a matches, Database does not.
bool IsDataPath(const char* path)
{
    return strncmp(path, "Data", 4) == 0 && (path[4] == 0 || path[4] == '\\' || path[4] == '/');
}

// A system path for a program path; empty when the path is missing or too long.
std::string SystemPath(const char* path)
{
    char out[PATH_MAX];
    if (!path || !EngFileMakeSystemPath(path, out, sizeof(out))) return std::string();
    return out;
}

bool IsEmpty(const char* path)
{
    return !path || !path[0];
}

// System folders whose names the program's code page cannot spell (a home
// folder in Cyrillic). Their program form is the system's own bytes, and a
// path that starts with one keeps that part as it stands.
std::mutex g_verbatim_lock;
// Grows only in EngFileMakeProgramPath, which enters a folder once. Hold g_verbatim_lock for any
// access.
std::vector<std::string> g_verbatim_folders;

// Gives the length of the recorded folder that path starts with, or 0. The match has to end at a
// separator or at the path's end: with /home/x recorded, /home/xy does not count.
size_t VerbatimPrefixLength(const char* path)
{
    std::lock_guard<std::mutex> guard(g_verbatim_lock);
    for (const std::string& folder : g_verbatim_folders)
    {
        size_t length = folder.size();
        if (strncmp(path, folder.c_str(), length) == 0 &&
            (path[length] == 0 || path[length] == '/' || path[length] == '\\'))
            return length;
    }
    return 0;
}

// strerrordesc_np uses no shared buffer and gives null for a number it does not know; the fallback
// keeps the result fit for a %s.
const char* ErrnoText(int code)
{
    const char* text = strerrordesc_np(code);
    return text ? text : "Unknown error";
}

// Copies an open descriptor's bytes to another; false on the first failure.
bool CopyDescriptor(int from, int to)
{
    char block[65536];
    while (true)
    {
        ssize_t got = read(from, block, sizeof(block));
        if (got == 0) return true;
        if (got < 0)
        {
            // A signal came before any byte was read; that is no failure, so the read is repeated.
            if (errno == EINTR) continue;
            return false;
        }
        ssize_t done = 0;
        // write may take less than it is offered. If it takes 40000 of 65536 bytes, the next call
        // offers the remaining 25536 from there.
        while (done < got)
        {
            ssize_t put = write(to, block + done, (size_t)(got - done));
            if (put < 0)
            {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// The system's copy: the bytes and the permission bits. A failed copy leaves no
// destination behind, so a half-written file never counts as copied.
bool CopySystemFile(const std::string& source, const std::string& destination, bool fail_if_exists)
{
    int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    struct stat info;
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (errno == 0) errno = EISDIR;
        close(from);
        return false;
    }
    // O_EXCL makes the check for an existing file and the creation one step, so a destination that
    // appears in between is not overwritten. Without it the old content is cut away at once.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
    // Only the read, write and execute bits are passed on, and the process umask may take more
    // away.
    int to = open(destination.c_str(), flags, info.st_mode & 0777);
    if (to < 0)
    {
        int saved = errno;
        close(from);
        errno = saved;
        return false;
    }
    bool ok = CopyDescriptor(from, to);
    // The closes and the unlink below may change errno, so the value of the first failure is kept
    // and put back at the end.
    int saved = errno;
    // A late write error can show up only at the close, so its result decides as well; it does not
    // hide an earlier error.
    if (close(to) != 0 && ok)
    {
        ok = false;
        saved = errno;
    }
    close(from);
    if (!ok) unlink(destination.c_str());
    errno = saved;
    return ok;
}

// Copies source to destination through the replace pair; errno tells why
// it failed.
bool CopyThroughReplace(const char* source, const char* destination)
{
    EngFile in;
    // Both files are opened in binary, so line ends pass through unchanged.
    if (!in.TryOpenForReading(source, 0)) return false;
    EngFile out;
    if (!out.CreateForReplacing(destination, 0)) return false;
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        EngUInt32 got = in.FRead(buffer.data(), (EngUInt32)buffer.size());
        if (got == 0) break;
        if (!out.Write(buffer.data(), got))
        {
            // Close gives up the replacement and may change errno on the way, so the value is
            // taken first. EIO fills in when the write left none.
            int error = errno ? errno : EIO;
            out.Close();
            errno = error;
            return false;
        }
        if (got < buffer.size()) break;
    }
    in.Close();
    return out.FinishReplacing();
}

// Whether two texts name one existing file (the program's separator and "/"
// spell the same folder, and "." or a link may stand in a path): replacing
// the destination would then delete the source.
bool IsSameFile(const char* a, const char* b)
{
    std::string first = SystemPath(a);
    std::string second = SystemPath(b);
    struct stat info_a, info_b;
    // If either file is missing there is nothing to lose, and the answer is false.
    if (first.empty() || second.empty() || stat(first.c_str(), &info_a) != 0 || stat(second.c_str(), &info_b) != 0)
        return false;
    // An inode number is unique only within its device, so both have to match. Two hard links to
    // one file count as the same file too.
    return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}
} // namespace

// Builds the path in one of three ways: a Data path gets the executable's folder in front, a path
// under a recorded folder keeps that part's bytes, and the rest is only converted. With the
// program in /opt/game, Data\maps\a.txt becomes /opt/game/Data/maps/a.txt. On failure out is an
// empty string, provided it has room for one.
bool EngFileMakeSystemPath(const char* path, char* out, int size)
{
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!path) return false;
    std::string result;
    if (IsDataPath(path))
    {
        // The executable's folder comes from the system in its own bytes, so it is put in front
        // unconverted.
        result = EngFileGetExecutableFolder();
        result += '/';
    }
    else if (size_t verbatim = VerbatimPrefixLength(path))
    {
        // Only what follows the recorded folder goes through the conversion; its own bytes would
        // be garbled if read as Windows-1252.
        result.assign(path, verbatim);
        path += verbatim;
    }
    // The program's Windows-1252 text meets the system as UTF-8.
    int needed = PlatAnsiToUtf8(path, -1, nullptr, 0);
    // needed leaves out the closing zero, so the buffer has one byte more, which the resize drops
    // again.
    std::string converted((size_t)needed + 1, 0);
    PlatAnsiToUtf8(path, -1, &converted[0], needed + 1);
    converted.resize((size_t)needed);
    // Safe to do byte by byte on UTF-8: no byte of a longer sequence equals a backslash.
    for (char& c : converted)
        if (c == '\\') c = '/';
    result += converted;
    // A path that does not fit is refused, not cut, because a cut path would name another file.
    // The closing zero needs room too: 255 bytes fit a size of 256, 256 do not.
    if (result.size() >= (size_t)size) return false;
    memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// Makes one name that cannot leave its folder: separators become underscores, so ../a turns into
// .._a, and the names . and .. are refused because they mean folders.
EngFileNameCheck EngFileMakeSafeFileName(const char* name, char* out, int size)
{
    if (!out || size <= 0) return ENG_FILE_NAME_TOO_LONG;
    out[0] = 0;
    if (!name || !name[0]) return ENG_FILE_NAME_MISSING;
    // strnlen stops at size, so an overlong name is not scanned to its end.
    size_t length = strnlen(name, (size_t)size);
    if (length >= (size_t)size) return ENG_FILE_NAME_TOO_LONG;
    // Runs up to and including length, which copies the closing zero as well.
    for (size_t i = 0; i <= length; i++)
        out[i] = (name[i] == '/' || name[i] == '\\') ? '_' : name[i];
    if (strcmp(out, ".") == 0 || strcmp(out, "..") == 0)
    {
        out[0] = 0;
        return ENG_FILE_NAME_DOTS;
    }
    return ENG_FILE_NAME_OK;
}

// Counterpart of EngFileMakeSystemPath for paths that come from the system. A path the code page
// cannot spell is entered in the verbatim list for the rest of the run; without that entry
// EngFileMakeSystemPath would take its UTF-8 bytes for Windows-1252 and convert them a second
// time.
bool EngFileMakeProgramPath(const char* system_path, char* out, int size)
{
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!system_path) return false;
    bool replaced = false;
    // The first pass only measures and tells through replaced whether a character would have
    // become a question mark.
    int needed = PlatUtf8ToAnsi(system_path, -1, nullptr, 0, '?', &replaced);
    if (!replaced && needed >= 0)
    {
        if (needed >= size) return false;
        PlatUtf8ToAnsi(system_path, -1, out, size, '?', &replaced);
        return true;
    }
    // Not spelled in the program's code page: kept as the system spells it.
    size_t length = strlen(system_path);
    // Tested before the folder is recorded, so a refused path leaves the list as it was.
    if (length >= (size_t)size) return false;
    {
        std::lock_guard<std::mutex> guard(g_verbatim_lock);
        bool known = false;
        for (const std::string& folder : g_verbatim_folders)
            known = known || folder == system_path;
        if (!known) g_verbatim_folders.push_back(system_path);
    }
    memcpy(out, system_path, length + 1);
    return true;
}

// The folder is looked up on the first call only, which C++ makes thread-safe for a local static.
// The pointer belongs to that string; callers do not free it.
const char* EngFileGetExecutableFolder()
{
    static const std::string folder = []
    {
        char buffer[PATH_MAX];
        // readlink writes no closing zero, hence the byte held back here and the zero set below.
        ssize_t len = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (len <= 0) return std::string(".");
        buffer[len] = 0;
        char* slash = strrchr(buffer, '/');
        if (!slash) return std::string(".");
        // For a program directly in the root, cutting at the slash would leave an empty string.
        if (slash == buffer) return std::string("/");
        *slash = 0;
        return std::string(buffer);
    }();
    return folder.c_str();
}

// ---------------------------------------------------------------------------
// EngFile

EngFile::EngFile() : is_open(0), open_for_reading(0), text_mode(0), stream(nullptr), write_failed(0) {}

// A replacement that never reached FinishReplacing is given up here, so leaving a scope early
// keeps the old file.
EngFile::~EngFile()
{
    Close();
}

// Resets the object even when fclose fails, so it can be opened again. With nothing open it
// returns true. While a replacement is pending, closing means giving up: the temporary is removed
// and the result is false.
bool EngFile::Close()
{
    if (IsReplacing())
    {
        AbandonReplacing();
        return false;
    }
    // A short write is remembered in write_failed and makes the result false even if later writes
    // and fclose succeed.
    bool ok = true;
    if (stream)
    {
        // Buffered bytes reach the system only here: a full disk or a size
        // limit shows in this result, not in the writes before it.
        if (fclose(stream) != 0)
        {
            DebugError(ENG_FN, "Could not close file (%s)", ErrnoText(errno));
            ok = false;
        }
        else if (write_failed)
            ok = false;
    }
    // fclose releases the stream even when it reports an error, so the pointer must not be used
    // again.
    stream = nullptr;
    is_open = 0;
    open_for_reading = 0;
    text_mode = 0;
    write_failed = 0;
    return ok;
}

// Drops the temporary and leaves the file at replace_target as it is. FinishReplacing also comes
// here with its stream already closed, hence the test.
void EngFile::AbandonReplacing()
{
    if (stream) fclose(stream);
    unlink(replace_temporary.c_str());
    stream = nullptr;
    is_open = 0;
    open_for_reading = 0;
    text_mode = 0;
    write_failed = 0;
    replace_name.clear();
    replace_temporary.clear();
    replace_target.clear();
}

// Starts a replacement: writes go to a temporary next to the target, so the later rename stays
// within one file system. FinishReplacing has to follow, as Close would discard the data. A mode
// of 0 or more sets the permissions; a negative one takes those of an existing target.
bool EngFile::CreateForReplacing(const char* path, char text, int mode)
{
    if (!PrepareToOpen(path, ENG_FN, 1)) return false;
    std::string target = SystemPath(path);
    if (target.empty())
    {
        DebugError(ENG_FN, "Could not create file <%s> (%s)", path, ErrnoText(ENAMETOOLONG));
        return false;
    }
    // A fresh name each time: a link planted at a known temporary name would
    // otherwise redirect the write to a file of the planter's choosing.
    std::string temporary;
    FILE* opened = PlatFileCreateUnique(target + ".tmp", &temporary);
    if (!opened)
    {
        // Logging may change errno, which callers such as CopyThroughReplace read for the reason.
        int error = errno;
        DebugError(ENG_FN, "Could not create file <%s.tmp> (%s)", path, ErrnoText(error));
        errno = error;
        return false;
    }
    stream = opened;
    is_open = 1;
    open_for_reading = 0;
    text_mode = text ? 1 : 0;
    struct stat info;
    // fchmod sets the bits exactly, past the umask. Without the second branch the rename would
    // give an existing file the temporary's permissions.
    if (mode >= 0)
        fchmod(fileno(stream), (mode_t)(mode & 07777));
    else if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fileno(stream), info.st_mode & 07777);
    // The name as given serves the messages; the two system paths serve unlink and rename.
    replace_name = path;
    replace_temporary = temporary;
    replace_target = target;
    return true;
}

// Flushes the stream, syncs the data to disk, closes and only then renames, so the target's name
// leads to the old file or to the complete new one. The first failing step is the one reported,
// and it keeps the rename from happening. On false the old target is still there and the temporary
// is discarded.
bool EngFile::FinishReplacing()
{
    if (!IsReplacing() || !stream)
    {
        DebugError(ENG_FN, "File is not being replaced");
        return false;
    }
    const char* failed_step = nullptr;
    int error = 0;
    // The errno of an earlier short write may be gone by now, so EIO is reported for it.
    if (write_failed)
    {
        failed_step = "write";
        error = EIO;
    }
    else if (fflush(stream) != 0 || ferror(stream))
        failed_step = "flush";
    else if (fsync(fileno(stream)) != 0)
        failed_step = "sync";
    if (failed_step && !error) error = errno ? errno : EIO;
    FILE* closing = stream;
    // Taken out of the object before the close, so that AbandonReplacing does not close the same
    // stream again.
    stream = nullptr;
    if (fclose(closing) != 0 && !failed_step)
    {
        failed_step = "close";
        error = errno;
    }
    if (!failed_step && rename(replace_temporary.c_str(), replace_target.c_str()) != 0)
    {
        failed_step = "rename";
        error = errno;
    }
    // Copies, because the members are emptied before the messages and the folder sync use them.
    std::string name = replace_name;
    std::string target = replace_target;
    if (failed_step)
    {
        AbandonReplacing();
        DebugError(ENG_FN, "Could not replace <%s>: %s failed (%s)", name.c_str(), failed_step, ErrnoText(error));
        return false;
    }
    replace_name.clear();
    replace_temporary.clear();
    replace_target.clear();
    // The names are emptied first so that Close does not take this for a replacement to give up;
    // with no stream left it only resets the flags.
    Close();
    // The rename itself lasts only once the folder is synced. The new file is
    // in place either way, so a folder that cannot be synced is only logged.
    size_t slash = target.find_last_of('/');
    // The folder of /x/a is /x, of /a it is /, and a name without a slash lies in the current
    // folder.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // EINVAL means that this file system has no sync for folders, which is not counted as an
    // error.
    if (descriptor < 0 || (fsync(descriptor) != 0 && errno != EINVAL))
        DebugError(ENG_FN, "Could not sync the folder of <%s> (%s)", name.c_str(), ErrnoText(errno));
    if (descriptor >= 0) close(descriptor);
    return true;
}

// Shared by the opens that go through fopen. The fields change only on success; on failure errno
// holds the reason and the caller decides whether to log it. The text flag is just noted: the
// modes passed in are binary, and ReadBytes and WriteTranslated handle line ends themselves.
bool EngFile::Open(const char* path, char text, bool reading, const char* mode)
{
    std::string system_path = SystemPath(path);
    if (system_path.empty())
    {
        errno = ENAMETOOLONG;
        return false;
    }
    // "e": close-on-exec.
    std::string open_mode = std::string(mode) + "e";
    FILE* opened = fopen(system_path.c_str(), open_mode.c_str());
    if (!opened) return false;
    // A directory opens as a stream here, but it is not a file to read.
    struct stat info;
    if (fstat(fileno(opened), &info) == 0 && S_ISDIR(info.st_mode))
    {
        // Closed before errno is set, since fclose may change it.
        fclose(opened);
        errno = EISDIR;
        return false;
    }
    stream = opened;
    is_open = 1;
    open_for_reading = reading ? 1 : 0;
    text_mode = text ? 1 : 0;
    return true;
}

// Every open closes a file still open and refuses an empty name.
bool EngFile::PrepareToOpen(const char* path, const char* caller, char report)
{
    // Opening over an open file is logged but goes on after the close; a replacement still pending
    // is lost by it. The report flag silences only the missing name, not this message.
    if (is_open)
    {
        DebugError(caller, "File was already opened [%s]", EngStrOrNone(path));
        Close();
    }
    if (IsEmpty(path))
    {
        if (report) DebugError(caller, "No filename specified");
        return false;
    }
    return true;
}

bool EngFile::OpenForReading(const char* path, char text, char report)
{
    if (!PrepareToOpen(path, ENG_FN, report)) return false;
    if (!Open(path, text, true, "rb"))
    {
        if (report) DebugError(ENG_FN, "Could not open file <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

// Opens a file for reading without waiting (without O_NONBLOCK, opening a
// FIFO waits for its writer) and without following a link at the name
// itself (ELOOP), and reads what it is: -1, with errno set, when it cannot.
static int OpenWithoutWaiting(const char* path, struct stat* info)
{
    const std::string system_path = SystemPath(path);
    if (system_path.empty())
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    // O_NOFOLLOW concerns only the last part of the path; links among the folders before it are
    // followed. O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
    const int descriptor = open(system_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    // On success the caller owns the descriptor and has to close it.
    if (descriptor < 0 || fstat(descriptor, info) == 0) return descriptor;
    const int error = errno;
    close(descriptor);
    errno = error;
    return -1;
}

// Opens only a regular file, in binary, and refuses a FIFO, a device, a folder or a link at the
// name itself. On failure errno is kept for the caller, with EINVAL for a wrong kind of file.
bool EngFile::OpenRegularForReading(const char* path, char report)
{
    if (!PrepareToOpen(path, ENG_FN, report)) return false;
    struct stat info;
    int descriptor = OpenWithoutWaiting(path, &info);
    // The file opened is the one checked: no name is looked up twice.
    if (descriptor >= 0 && !S_ISREG(info.st_mode))
    {
        close(descriptor);
        descriptor = -1;
        errno = EINVAL;
    }
    // O_NONBLOCK was needed only for the open. It is taken off again while the other flags stay,
    // so that the stream reads in the ordinary way.
    const int flags = descriptor >= 0 ? fcntl(descriptor, F_GETFL) : -1;
    FILE* opened =
        flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(descriptor, "rb") : nullptr;
    if (!opened)
    {
        const int error = errno;
        // fdopen takes over the descriptor only when it succeeds; until then it is closed here.
        if (descriptor >= 0) close(descriptor);
        if (report) DebugError(ENG_FN, "Could not open file <%s> (%s)", path, ErrnoText(error));
        errno = error;
        return false;
    }
    stream = opened;
    is_open = 1;
    open_for_reading = 1;
    text_mode = 0;
    return true;
}

// For callers to whom a missing file is an ordinary case: a failed open gives false without a log
// record.
bool EngFile::TryOpenForReading(const char* path, char text)
{
    return OpenForReading(path, text, 0);
}

// Empties an existing file at once. Where the old content must last until the new one is complete,
// use CreateForReplacing.
bool EngFile::CreateForWriting(const char* path, char text)
{
    if (!PrepareToOpen(path, ENG_FN, 1)) return false;
    if (!Open(path, text, false, "wb"))
    {
        DebugError(ENG_FN, "Could not create file <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

bool EngFile::OpenForWriting(const char* path, char text)
{
    if (!PrepareToOpen(path, ENG_FN, 1)) return false;
    if (!Open(path, text, false, "wb"))
    {
        // The log opens its own file with this: a record here could recurse.
        DebugErrorToConsole(ENG_FN, "Could not open or create file <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

// In append mode each write goes to the file's end, even after Rewind.
bool EngFile::OpenForAppending(const char* path, char text)
{
    if (!PrepareToOpen(path, ENG_FN, 1)) return false;
    if (!Open(path, text, false, "ab"))
    {
        DebugError(ENG_FN, "Could not open or create file <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

// A file is open in one direction only, so reads need open_for_reading set and writes need it
// clear. The caller's name goes into the message, which then points to the public method.
bool EngFile::CheckOpen(const char* caller, bool want_read)
{
    if (!is_open || !stream)
    {
        DebugError(caller, "File is not open");
        return false;
    }
    if (want_read && !open_for_reading)
    {
        DebugError(caller, "File is not open for reading");
        return false;
    }
    if (!want_read && open_for_reading)
    {
        DebugError(caller, "File is not open for writing");
        return false;
    }
    return true;
}

// Callers pass CheckOpen first. In text mode the result counts the bytes handed out, which can be
// fewer than were taken from the file.
EngUInt32 EngFile::ReadBytes(void* buffer, EngUInt32 size)
{
    if (!text_mode) return (EngUInt32)fread(buffer, 1, size, stream);
    // Text mode: CR LF reads as "\n"; a CR on its own stays.
    char* out = (char*)buffer;
    EngUInt32 count = 0;
    while (count < size)
    {
        int c = getc(stream);
        if (c == EOF) break;
        if (c == '\r')
        {
            // Looks one character ahead: A, CR, LF, B come out as A, newline, B, three bytes for
            // four. A character other than LF is pushed back and read in the next pass.
            int next = getc(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, stream);
        }
        out[count++] = (char)c;
    }
    return count;
}

// Remembers a short write in write_failed, so a caller that ignores single results still learns of
// the loss from Close or FinishReplacing.
EngUInt32 EngFile::WriteBytes(const void* data, EngUInt32 size)
{
    EngUInt32 put = WriteTranslated(data, size);
    if (put < size) write_failed = 1;
    return put;
}

EngUInt32 EngFile::WriteTranslated(const void* data, EngUInt32 size)
{
    if (!text_mode) return (EngUInt32)fwrite(data, 1, size, stream);
    // Text mode: every "\n" goes out as CR LF. The count is of the caller's bytes.
    const char* in = (const char*)data;
    EngUInt32 done = 0;
    while (done < size)
    {
        // Writes the run up to the next newline in one piece, then CR LF. For ab, newline, c that
        // is a run of 2, the pair and a run of 1: 5 bytes in the file, and 4 returned. Callers
        // pass bare newlines; a CR already in front of one is written too and gives CR CR LF.
        const char* newline = (const char*)memchr(in + done, '\n', size - done);
        EngUInt32 run = newline ? (EngUInt32)(newline - (in + done)) : size - done;
        if (run > 0)
        {
            EngUInt32 put = (EngUInt32)fwrite(in + done, 1, run, stream);
            done += put;
            if (put < run) return done;
        }
        if (!newline) break;
        // A newline counts as done only when both of its bytes went out.
        if (fwrite("\r\n", 1, 2, stream) != 2) return done;
        done++;
    }
    return done;
}

// All or nothing: true only if size bytes arrived. A partial read is logged in any case, as data
// broke off in the middle; getting nothing, as at the end of the file, is logged only with report
// set.
bool EngFile::Read(void* buffer, EngUInt32 size, char report)
{
    if (!CheckOpen(ENG_FN, true)) return false;
    if (!buffer)
    {
        DebugError(ENG_FN, "Nowhere to read to");
        return false;
    }
    if (size == 0) return true;
    EngUInt32 got = ReadBytes(buffer, size);
    if (got == size) return true;
    if (got > 0)
        DebugError(ENG_FN, "Problem reading from file [ read %u not %u ]", got, size);
    else if (report)
        DebugError(ENG_FN, "Could not read from file");
    return false;
}

// For callers that take what is there: a short count is not logged. 0 can mean the end of the
// file, a refused call or a size of 0.
EngUInt32 EngFile::FRead(void* buffer, EngUInt32 size)
{
    if (!CheckOpen(ENG_FN, true)) return 0;
    if (!buffer)
    {
        DebugError(ENG_FN, "Nowhere to read to");
        return 0;
    }
    if (size == 0) return 0;
    return ReadBytes(buffer, size);
}

// Keeps the newline, so a missing one shows a line that did not fit or a last line without an end.
// With a size of 4, abcde is read as abc and then as de with its newline. At the end of the file
// the result is false and the buffer an empty string.
bool EngFile::ReadLine(char* buffer, int size)
{
    if (!CheckOpen(ENG_FN, true)) return false;
    if (!buffer)
    {
        DebugError(ENG_FN, "Nowhere to read to");
        return false;
    }
    if (size <= 1)
    {
        // There is room for the closing zero only, so nothing is read from the file.
        if (size == 1) buffer[0] = 0;
        return false;
    }
    int count = 0;
    while (count < size - 1)
    {
        char c;
        if (ReadBytes(&c, 1) != 1) break;
        buffer[count++] = c;
        if (c == '\n') break;
    }
    buffer[count] = 0;
    return count > 0;
}

// In text mode success is still measured in the caller's bytes, not in the longer form that
// reaches the file.
bool EngFile::Write(const void* data, EngUInt32 size)
{
    if (!CheckOpen(ENG_FN, false)) return false;
    if (!data)
    {
        DebugError(ENG_FN, "Nowhere to write from");
        return false;
    }
    if (size == 0) return true;
    EngUInt32 put = WriteBytes(data, size);
    if (put == size) return true;
    // A short write is a failure in either mode: the file lacks data.
    if (put > 0)
        DebugError(ENG_FN, "Only wrote %u of %u bytes to file (%s)", put, size, ErrnoText(errno));
    else
        DebugError(ENG_FN, "Could not write to file (%s)", ErrnoText(errno));
    return false;
}

// Like Write, but returns the count and logs no short write; write_failed still keeps it for
// Close.
EngUInt32 EngFile::FWrite(const void* data, EngUInt32 size)
{
    if (!CheckOpen(ENG_FN, false)) return 0;
    if (!data)
    {
        DebugError(ENG_FN, "Nowhere to write from");
        return 0;
    }
    if (size == 0) return 0;
    return WriteBytes(data, size);
}

bool EngFile::Printf(const char* format, ...)
{
    if (!CheckOpen(ENG_FN, false)) return false;
    if (!format) return true;
    // Each call formats into its own buffer, so threads may print to their own files.
    char text[ENG_FILE_PRINTF_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // Text that does not fit is cut to the buffer's size less one for the closing zero.
    int len = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (len <= 0) return true;
    // vsnprintf returns the length the uncut text would have had, so the length to write is
    // measured in the buffer instead of taken from len.
    EngUInt32 size = (EngUInt32)strlen(text);
    if (WriteBytes(text, size) != size)
    {
        DebugError(ENG_FN, "Could not write to file (%s)", ErrnoText(errno));
        return false;
    }
    return true;
}

bool EngFile::Rewind()
{
    if (!is_open || !stream)
    {
        DebugError(ENG_FN, "File is not opened");
        return false;
    }
    // fseek also clears the end-of-file mark and drops a pushed-back character, so reading starts
    // afresh.
    if (fseek(stream, 0, SEEK_SET) != 0)
    {
        DebugError(ENG_FN, "Error rewinding file");
        return false;
    }
    return true;
}

bool EngFile::MoveToEnd()
{
    if (!is_open || !stream)
    {
        DebugError(ENG_FN, "File is not opened");
        return false;
    }
    if (fseek(stream, 0, SEEK_END) != 0)
    {
        DebugError(ENG_FN, "Error moving to end of file");
        return false;
    }
    return true;
}

// Seeks to the end and back, so the position stays where it was. Counts the bytes of the file even
// in text mode, where reads may give fewer. A result of 0 means an empty file or a logged failure.
EngUInt32 EngFile::GetSize()
{
    if (!is_open || !stream)
    {
        DebugError(ENG_FN, "File is not opened");
        return 0;
    }
    long here = ftell(stream);
    if (here < 0 || fseek(stream, 0, SEEK_END) != 0)
    {
        DebugError(ENG_FN, "Problem getting size");
        return 0;
    }
    long end = ftell(stream);
    // The way back is tried before the size is judged, so a file too large for the result keeps
    // its position too. A size above 0xFFFFFFFF is refused, not wrapped.
    if (fseek(stream, here, SEEK_SET) != 0 || end < 0 || end > (long)0xFFFFFFFFu)
    {
        DebugError(ENG_FN, "Problem getting size");
        return 0;
    }
    return (EngUInt32)end;
}

// ---------------------------------------------------------------------------
// Functions on paths

bool EngFileExists(const char* path, char report)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    // A file that can be opened for reading, and not a directory. The open
    // never waits: a FIFO's would, for a writer.
    struct stat info;
    // A link at the name itself counts as not found, because the open does not follow it, and so
    // does a file this process may not read. Copy, move and move aside rely on this answer.
    const int descriptor = OpenWithoutWaiting(path, &info);
    // info is filled only when there is a descriptor, so that test comes first.
    const bool exists = descriptor >= 0 && !S_ISDIR(info.st_mode);
    if (descriptor >= 0) close(descriptor);
    if (exists) return true;
    if (report) DebugError(ENG_FN, "File not found: %s", path);
    return false;
}

bool EngFileDirectoryExists(const char* path)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    std::string system_path = SystemPath(path);
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder.
    return !system_path.empty() && stat(system_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives 0 for an empty file as well as for a failure, which is logged. The text flag does not
// change the count.
EngUInt32 EngFileGetFileSize(const char* path, char text)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return 0;
    }
    EngFile file;
    if (!file.OpenForReading(path, text, 1))
    {
        DebugError(ENG_FN, "Could not open file <%s>", path);
        return 0;
    }
    return file.GetSize();
}

EngUInt32 EngFileGetLastModifiedTime(const char* path)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename");
        return 0;
    }
    std::string system_path = SystemPath(path);
    // The time is read from the opened file, so one that cannot be read gives 0 even if it exists.
    FILE* file = system_path.empty() ? nullptr : fopen(system_path.c_str(), "re");
    if (!file)
    {
        DebugError(ENG_FN, "Could not open file <%s> (%s)", path, ErrnoText(errno));
        return 0;
    }
    struct stat info;
    int result = fstat(fileno(file), &info);
    fclose(file);
    if (result != 0)
    {
        DebugError(ENG_FN, "fstat failed");
        return 0;
    }
    // Seconds since 1970, kept to 32 unsigned bits.
    return (EngUInt32)info.st_mtime;
}

bool EngFileOpenReadAndClose(const char* path, char text, void* buffer, EngUInt32 size)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    if (!buffer)
    {
        DebugError(ENG_FN, "Nowhere to read to");
        return false;
    }
    EngFile file;
    if (!file.OpenForReading(path, text, 1))
    {
        DebugError(ENG_FN, "Could not open file <%s>", path);
        return false;
    }
    // The size has to match exactly: a longer or shorter file is refused before the buffer is
    // touched.
    if (file.GetSize() != size)
    {
        DebugError(ENG_FN, "Invalid file size in <%s>", path);
        return false;
    }
    if (!file.Read(buffer, size, 1))
    {
        DebugError(ENG_FN, "Could not read from file <%s>", path);
        return false;
    }
    return true;
}

bool EngFileDelete(const char* path, char report)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    std::string system_path = SystemPath(path);
    // unlink removes the name given: for a link that is the link, and its target stays.
    if (system_path.empty() || unlink(system_path.c_str()) != 0)
    {
        if (report) DebugError(ENG_FN, "Deletion failed. <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

bool EngFileDeleteDirectory(const char* path)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No name specified");
        return false;
    }
    std::string system_path = SystemPath(path);
    // rmdir takes only an empty folder; one with entries stays and is logged.
    if (system_path.empty() || rmdir(system_path.c_str()) != 0)
    {
        DebugError(ENG_FN, "Deletion failed. <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    return true;
}

// Makes one level only, so the parent has to exist. A folder that is already there counts as a
// failure. The umask narrows the permissions asked for.
bool EngFileCreateDirectory(const char* path, char report)
{
    if (IsEmpty(path))
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    std::string system_path = SystemPath(path);
    if (system_path.empty() || mkdir(system_path.c_str(), 0777) != 0)
    {
        if (report) DebugError(ENG_FN, "Failed to create directory <%s> (%s)", path, ErrnoText(errno));
        return false;
    }
    if (!EngFileDirectoryExists(path))
    {
        if (report) DebugError(ENG_FN, "Directory was not created <%s>", path);
        return false;
    }
    return true;
}

bool EngFileCopyFile(const char* source, const char* destination, char fail_if_exists)
{
    if (IsEmpty(source) || IsEmpty(destination))
    {
        DebugError(ENG_FN, "Invalid parameters");
        return false;
    }
    // Equal texts are caught without asking the system; IsSameFile then catches two spellings of
    // one file.
    if (strcmp(source, destination) == 0 || IsSameFile(source, destination))
    {
        DebugError(ENG_FN, "Files are the same <%s>", source);
        return false;
    }
    if (fail_if_exists && EngFileExists(destination, 0))
    {
        DebugError(ENG_FN, "File <%s> exists", destination);
        return false;
    }
    if (!EngFileExists(source, 0))
    {
        DebugError(ENG_FN, "File <%s> does not exist", source);
        return false;
    }
    // The copy is written beside the destination and renamed over it once
    // synced: an old destination stays whole until the new one is complete.
    std::string from = SystemPath(source);
    struct stat info;
    // Besides testing the source, stat fills info, whose permissions are applied to the
    // destination at the end.
    bool copied = !from.empty() && stat(from.c_str(), &info) == 0 && CopyThroughReplace(source, destination);
    // Taken before EngFileExists, which may change errno.
    int error = errno;
    if (!copied || !EngFileExists(destination, 0))
    {
        DebugError(ENG_FN, "File was not copied: <%s> to <%s> (%s)", source, destination, ErrnoText(error));
        return false;
    }
    // The copy has the source's permissions, as a copy made by the system has.
    chmod(SystemPath(destination).c_str(), info.st_mode & 0777);
    return true;
}

bool EngFileMoveFile(const char* source, const char* destination)
{
    if (IsEmpty(source) || IsEmpty(destination))
    {
        DebugError(ENG_FN, "Invalid parameters");
        return false;
    }
    if (EngFileExists(destination, 0))
    {
        DebugError(ENG_FN, "File <%s> exists", destination);
        return false;
    }
    if (!EngFileExists(source, 0))
    {
        DebugError(ENG_FN, "File <%s> does not exist", source);
        return false;
    }
    std::string from = SystemPath(source);
    std::string to = SystemPath(destination);
    // The look above gives a clear message. RENAME_NOREPLACE repeats the check in the same step as
    // the rename, so where the flag is supported a destination that appeared in between is not
    // replaced.
    int error = 0;
    if (from.empty() || to.empty())
        error = ENAMETOOLONG;
    else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    {
        error = errno;
        // Across file systems a move is a copy and a delete, as the system's move does.
        if (error == EXDEV && CopySystemFile(from, to, true))
        {
            error = 0;
            // The source goes only after a complete copy. If it cannot be removed, both files
            // exist and the tests below report it.
            unlink(from.c_str());
        }
        else if (error == EINVAL || error == ENOSYS)
        {
            // File systems without the no-replace flag; the destination was checked above.
            error = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        }
    }
    // The outcome is judged by what is now on disk, destination present and source gone, and not
    // by the error value alone.
    bool destination_exists = EngFileExists(destination, 0);
    bool source_exists = EngFileExists(source, 0);
    if (destination_exists && !source_exists) return true;
    // EIO gives the message a text when no call reported an error.
    const char* reason = ErrnoText(error ? error : EIO);
    if (destination_exists)
        DebugError(ENG_FN, "Existing file still exists: <%s> to <%s> (%s)", source, destination, reason);
    else
        DebugError(ENG_FN, "File was not moved: <%s> to <%s> (%s)", source, destination, reason);
    return false;
}

// Moves the file to the first free name made of path, suffix and a number from 2 on: save.dat with
// the suffix .bad becomes save.dat.bad, the next one save.dat.bad2. aside may be null; otherwise
// it receives the new name, or an empty string when the result is false.
bool EngFileMoveAside(const char* path, const char* suffix, char* aside, int size)
{
    if (aside && size > 0) aside[0] = 0;
    if (IsEmpty(path) || !suffix || !EngFileExists(path, 0)) return false;
    // Every copy kept so far keeps its name; the bound only stops a folder that
    // refuses every new name from holding the program here.
    for (int i = 1; i < 100000; i++)
    {
        std::string name = std::string(path) + suffix;
        if (i > 1) name += std::to_string(i);
        if (EngFileExists(name.c_str(), 0)) continue;
        if (!EngFileMoveFile(path, name.c_str()))
        {
            // Taken between the look and the move: the next number.
            if (EngFileExists(name.c_str(), 0) && EngFileExists(path, 0)) continue;
            // The name was not taken by another file, so the move itself is refused, and a higher
            // number would most likely not help.
            return false;
        }
        if (aside && size > 0) EngSafeStrcpy(aside, name.c_str(), size);
        return true;
    }
    DebugError(ENG_FN, "No free name beside <%s>", path);
    return false;
}

// Compares real locations: realpath resolves links and .. parts in both paths, so both have to
// exist, and a link inside the folder that leads out of it does not count as inside.
bool EngFileIsInsideFolder(const char* path, const char* folder)
{
    if (IsEmpty(path) || IsEmpty(folder)) return false;
    const std::string system_path = SystemPath(path), system_folder = SystemPath(folder);
    if (system_path.empty() || system_folder.empty()) return false;
    char* real_path = realpath(system_path.c_str(), nullptr);
    char* real_folder = realpath(system_folder.c_str(), nullptr);
    bool inside = false;
    if (real_path && real_folder)
    {
        std::string base = real_folder;
        // The closing slash keeps /data/ab from counting as inside /data/a. The root already ends
        // in one.
        if (base.empty() || base.back() != '/') base += '/';
        // The length test matters for the root, where / would otherwise count as inside itself.
        inside = strncmp(real_path, base.c_str(), base.size()) == 0 && strlen(real_path) > base.size();
    }
    // realpath allocated both texts; free accepts null, so one failed lookup needs no case of its
    // own.
    free(real_path);
    free(real_folder);
    return inside;
}

bool EngFileIsSymbolicLink(const char* path)
{
    if (IsEmpty(path)) return false;
    std::string system_path = SystemPath(path);
    // With a slash at the end lstat would look at the folder behind the link instead of the link.
    // A lone / is kept.
    while (system_path.size() > 1 && system_path.back() == '/')
        system_path.pop_back();
    struct stat info;
    return !system_path.empty() && lstat(system_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool EngFileIsExecutableFile(const char* path)
{
    if (IsEmpty(path)) return false;
    std::string system_path = SystemPath(path);
    struct stat info;
    // Folders carry the execute permission too, so the test for a regular file is needed beside
    // access, which asks for this process's real user.
    return !system_path.empty() && stat(system_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(system_path.c_str(), X_OK) == 0;
}

void EngFileOutputLastError(const char* caller, const char* operation, char use_code, EngUInt32 code, char console_only)
{
    // errno is read before anything else here can change it, so without use_code this has to be
    // called right after the failing call.
    EngUInt32 value = use_code ? code : (EngUInt32)errno;
    const char* name = caller ? caller : ENG_FN;
    const char* what = operation ? operation : "";
    // Null for a number the system has no text for; that case and a failed allocation both end in
    // the message with the bare number.
    const char* system_text = strerrordesc_np((int)value);
    char* text = (char*)EngMalloc(512, "EngFileOutputLastError", 0);
    if (text && system_text) EngSafeStrcpy(text, system_text, 512);
    if (text && system_text)
    {
        if (console_only)
            DebugErrorToConsole(name, "%s: Error 0x%x: %s", what, value, text);
        else
            DebugError(name, "%s: Error 0x%x: %s", what, value, text);
    }
    else
    {
        if (console_only)
            DebugErrorToConsole(name, "%s: Unknown error 0x%x", what, value);
        else
            DebugError(name, "%s: Unknown error 0x%x", what, value);
    }
    EngFree(text, 0, "EngFileOutputLastError");
}
