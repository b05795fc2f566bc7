#pragma once
// The file object and the functions on paths. Every failure is logged under the
// reporting function's name; results are booleans or counts.
//
// Paths are the program's 8-bit texts: "\" is taken as "/", a relative path that
// starts with "Data\" or "Data/" is found beside the executable, and bytes above
// 127 (Windows-1252) become UTF-8 where the path meets the system.
//
// Text mode behaves as the program's files have always been written: each "\n"
// written goes to the file as CR LF, and a read turns CR LF back into "\n", so
// text reads take CR LF and LF files alike. Raw mode passes every byte through.
//
// Every file is opened close-on-exec, so programs the game starts inherit none.
#include <cstdio>
#include <string>

#include "EngTypes.h"

class EngFile
{
  public:
    EngFile();
    ~EngFile();
    EngFile(const EngFile&) = delete;
    EngFile& operator=(const EngFile&) = delete;

    bool OpenForReading(const char* path, char text_mode, char report);
    bool TryOpenForReading(const char* path, char text_mode);
    // Opens only a regular file, and never waits to do it: a FIFO, a device
    // or a socket at the path is refused at once (errno EINVAL), where a
    // plain open would wait on a FIFO for a writer that may never come. A
    // link at the path is refused too (errno ELOOP): the file read is the one
    // of that name, never one it points to.
    bool OpenRegularForReading(const char* path, char report);
    bool CreateForWriting(const char* path, char text_mode);
    bool OpenForWriting(const char* path, char text_mode);
    bool OpenForAppending(const char* path, char text_mode);

    // Rewriting a stored file (player, statistics, saved game, settings,
    // accounts, challenges, downloads) goes through this pair, and only this:
    //
    //   CreateForReplacing opens "<path>.tmp" for writing (an old temporary is
    //   emptied); the file at path is not touched. Write to the object as usual.
    //   FinishReplacing then flushes, syncs and closes the temporary file,
    //   checking each result, renames it over path and syncs the folder.
    //
    // Any failure abandons the replacement: a short write (even one the caller
    // did not check), a failed flush, sync, close or rename. The temporary file
    // is then removed, the failure logged, and the file at path stays exactly
    // as it was; FinishReplacing answers false. Close or the destructor before
    // FinishReplacing abandon it too (Close answers false then), so an early
    // return on an error path never replaces anything. A new file keeps the
    // permissions of the file it replaces. One path has one writer at a time.
    // A mode of 0 or more (0600 for a private file) is the new file's
    // permissions, whatever the old file had.
    bool CreateForReplacing(const char* path, char text_mode, int mode = -1);
    bool FinishReplacing();
    bool IsReplacing() const { return !replace_target.empty(); }

    bool Read(void* buffer, EngUInt32 size, char report);
    EngUInt32 FRead(void* buffer, EngUInt32 size);
    bool ReadLine(char* buffer, int size);
    bool Write(const void* data, EngUInt32 size);
    EngUInt32 FWrite(const void* data, EngUInt32 size);
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Rewind();
    bool MoveToEnd();
    EngUInt32 GetSize();
    // Closes the file; false when the system reports that written data could
    // not be stored (logged), or when a replacement is abandoned.
    bool Close();

    bool IsOpen() const { return is_open != 0; }
    bool IsOpenForReading() const { return open_for_reading != 0; }
    bool IsTextMode() const { return text_mode != 0; }

  private:
    bool Open(const char* path, char text_mode, bool reading, const char* mode);
    bool CheckOpen(const char* caller, bool want_read);
    bool PrepareToOpen(const char* path, const char* caller, char report);
    EngUInt32 ReadBytes(void* buffer, EngUInt32 size);
    EngUInt32 WriteBytes(const void* data, EngUInt32 size);
    EngUInt32 WriteTranslated(const void* data, EngUInt32 size);
    void AbandonReplacing();

    char is_open;
    char open_for_reading;
    char text_mode;
    FILE* stream;
    // Set by any short write; a replacement with a lost byte is never finished.
    char write_failed;
    // While replacing: the program's path and the system's temporary and
    // final paths; empty otherwise.
    std::string replace_name;
    std::string replace_temporary;
    std::string replace_target;
};

// Printf's formatted output is cut to this many characters (the terminator included).
#define ENG_FILE_PRINTF_BUFFER_SIZE 2058

bool EngFileExists(const char* path, char report);
bool EngFileDirectoryExists(const char* path);
EngUInt32 EngFileGetFileSize(const char* path, char text_mode);
EngUInt32 EngFileGetLastModifiedTime(const char* path);
bool EngFileOpenReadAndClose(const char* path, char text_mode, void* buffer, EngUInt32 size);
bool EngFileDelete(const char* path, char report);
bool EngFileDeleteDirectory(const char* path);
bool EngFileCreateDirectory(const char* path, char report);
bool EngFileCopyFile(const char* source, const char* destination, char fail_if_exists);
bool EngFileMoveFile(const char* source, const char* destination);
// Moves a file the program could not use out of the way under the first free
// name of path + suffix, path + suffix + "2", "3", ...; an earlier copy is
// never replaced. The name taken goes to aside (size bytes) when given.
// False when the file could not be moved; it then stays where it was.
bool EngFileMoveAside(const char* path, const char* suffix, char* aside, int size);
// Whether path, with every link and "." or ".." followed, names an existing
// entry strictly inside the existing folder (also followed). Before deleting
// what a name from outside leads to.
bool EngFileIsInsideFolder(const char* path, const char* folder);
// Whether the name itself is a symbolic link (whatever it points at).
bool EngFileIsSymbolicLink(const char* path);
// Whether path names a regular file that may be run.
bool EngFileIsExecutableFile(const char* path);
// Logs the system's text for an error number: the given code when use_code is
// set, else errno as it stands.
void EngFileOutputLastError(const char* caller, const char* operation, char use_code, EngUInt32 code,
                            char console_only);

// The path as the system sees it (see the top of this file). False when the
// result does not fit; out is then empty.
bool EngFileMakeSystemPath(const char* path, char* out, int size);
// The program's form of a path the system gives (its folders): the program's
// code page where it can spell the path, else the system's own bytes, which
// EngFileMakeSystemPath then keeps as they stand at the start of any path, so
// a home folder in any script works. False when it does not fit; out is then
// empty.
bool EngFileMakeProgramPath(const char* system_path, char* out, int size);
// A name that comes from outside (a peer, a server, a user) made into one
// file-name component for a path: "/" and "\" become "_", so it cannot reach
// another folder, and "." and ".." are refused. out (size bytes) is empty
// unless the answer is ENG_FILE_NAME_OK.
enum EngFileNameCheck
{
    ENG_FILE_NAME_OK = 0,
    ENG_FILE_NAME_MISSING,  // no name or an empty one
    ENG_FILE_NAME_TOO_LONG, // size characters or more
    ENG_FILE_NAME_DOTS,     // "." or ".."
};
EngFileNameCheck EngFileMakeSafeFileName(const char* name, char* out, int size);
// The folder that holds the running executable, without a trailing "/".
const char* EngFileGetExecutableFolder();
