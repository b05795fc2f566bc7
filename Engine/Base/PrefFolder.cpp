/*
 * Builds the paths of the program's data, documents and desktop folders, creating folders on
 * request, and lists the contents of a directory. The folder functions start from a base folder,
 * add a checked name per level and fall back to a folder further up, or to ".", when a step fails.
 * Their answers lie in three shared buffers, one per depth, so a later call may overwrite an
 * earlier answer. PrefFolderSetup must come first for the folders that depend on the program's
 * name. DirList is separate: it is opened on a path, prepared, asked for one name after another,
 * then cleaned up or closed.
 */
#include "PrefFolder.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatCodePage.h"

namespace
{
const char* const k_maker_folder = "Brindlewood";
const char* const k_common_folder = "Common";
const char* const k_default_log_filename = "LogFile.txt";
const char* const k_temp_filename = "Temp.dat";
const char* const k_owner = "DirList";

// Empty until PrefFolderSetup has accepted a name; that emptiness is what marks the folders as not
// set up.
char g_folder_name[PREF_FOLDER_NAME_SIZE] = "";
// The folder functions return pointers into these three buffers. A caller that needs a path beyond
// the next call must copy it.
char g_buffer_a[PREF_FOLDER_PATH_SIZE]; // base folders
char g_buffer_b[PREF_FOLDER_PATH_SIZE]; // one level down
char g_buffer_c[PREF_FOLDER_PATH_SIZE]; // two levels down

// base + "\" + name into out; false (out untouched) when it does not fit.
bool JoinPath(char* out, const char* base, const char* name)
{
    // Put together aside, so that a path that does not fit leaves out as it was.
    char joined[PREF_FOLDER_PATH_SIZE];
    // snprintf answers the length the whole text would have had, so a value at or above the buffer
    // size means it was cut.
    int written = snprintf(joined, sizeof(joined), "%s%s%s", base, "\\", name);
    if (written < 0 || written >= (int)sizeof(joined)) return false;
    memcpy(out, joined, (size_t)written + 1);
    return true;
}

// Answers "." as the folder of last resort. The process's current directory itself is not changed.
const char* SetCurrentDirectoryAnswer(char* buffer)
{
    EngSafeStrcpy(buffer, ".", PREF_FOLDER_PATH_SIZE);
    return buffer;
}

// A base folder of the user's (documents, desktop) that this system may not
// have made yet.
void CreateBaseIfMissing(const char* base)
{
    // "." is the fallback answer and not a folder of the user's, so there is nothing to make.
    if (strcmp(base, ".") != 0 && !EngFileDirectoryExists(base)) EngFileCreateDirectory(base, 0);
}

// The folder name inside base (held in buffer A), answered in buffer B; base
// itself on any failure.
const char* SubFolderOf(const char* caller, const char* base, const char* name, char create, const char* invalid_text,
                        bool create_base)
{
    // Which pointer comes back is part of the answer: g_buffer_b on success, base itself on
    // failure. Callers that go one level deeper compare it to find out which happened.
    char safe[PREF_FOLDER_NAME_SIZE];
    if (EngFileMakeSafeFileName(name, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(caller, "%s", invalid_text);
        return base;
    }
    char path[PREF_FOLDER_PATH_SIZE];
    if (!JoinPath(path, base, safe))
    {
        DebugError(caller, "Path too long <%s>", base);
        return base;
    }
    // Without create the path is answered whether or not the folder exists.
    if (create && !EngFileDirectoryExists(path))
    {
        if (create_base) CreateBaseIfMissing(base);
        EngFileCreateDirectory(path, 1);
        // Success is judged by looking at the disk again, so a folder that appeared by other means
        // in the meantime also counts.
        if (!EngFileDirectoryExists(path))
        {
            DebugError(caller, "Could not create directory <%s>", path);
            return base;
        }
    }
    // Buffer B is written only now, so a failure leaves the previous answer in it intact.
    EngSafeStrcpy(g_buffer_b, path, sizeof(g_buffer_b));
    return g_buffer_b;
}

// folder + "\" + file name into out, with the file-name rules; the folder
// itself when no name is given.
const char* FileIn(const char* caller, const char* folder, const char* filename, char* out)
{
    char safe[PREF_FOLDER_NAME_SIZE];
    // A name that is too long or made of dots is replaced by the temporary file name, so the
    // caller still gets a file inside the folder. With no name at all there is nothing to replace,
    // and the folder is answered.
    switch (EngFileMakeSafeFileName(filename, safe, sizeof(safe)))
    {
    case ENG_FILE_NAME_MISSING:
        DebugError(caller, "No file specified");
        return folder;
    case ENG_FILE_NAME_TOO_LONG:
        DebugError(caller, "Filename too long");
        EngSafeStrcpy(safe, k_temp_filename, sizeof(safe));
        break;
    case ENG_FILE_NAME_DOTS:
        DebugError(caller, "Invalid file name");
        EngSafeStrcpy(safe, k_temp_filename, sizeof(safe));
        break;
    case ENG_FILE_NAME_OK:
        break;
    }
    // On failure the answer is the folder and not a file, and out keeps its old contents.
    if (!JoinPath(out, folder, safe))
    {
        DebugError(caller, "Path too long <%s>", folder);
        return folder;
    }
    return out;
}
} // namespace

// ---------------------------------------------------------------------------
// Preference folders

const char* PrefFolderSetup(const char* program_folder_name, char setup_log, const char* log_filename)
{
    // Stores the checked program folder name, which the log file and the main folder below both
    // read, so it has to be in place before either is asked for.
    char safe[PREF_FOLDER_NAME_SIZE];
    if (EngFileMakeSafeFileName(program_folder_name, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid folder name");
        // A refused name also clears one stored earlier; the main folder is then "." until a later
        // setup succeeds.
        g_folder_name[0] = 0;
    }
    else
        EngSafeStrcpy(g_folder_name, safe, sizeof(g_folder_name));
    if (setup_log) PrefFolderSetupLogFile(log_filename);
    return PrefFolderGetMainFolder();
}

void PrefFolderSetupLogFile(const char* log_filename)
{
    char safe[PREF_FOLDER_NAME_SIZE];
    // safe is filled only when a name was given, and it is used below only while log_filename is
    // still set. A refused name therefore ends in the default, just as a missing one does.
    if (log_filename && EngFileMakeSafeFileName(log_filename, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid file name");
        log_filename = nullptr;
    }
    const char* folder = PrefFolderGetMainFolder();
    // A local buffer, so setting up the log leaves the answers held in buffers B and C alone.
    char path[PREF_FOLDER_PATH_SIZE];
    if (log_filename)
        snprintf(path, sizeof(path), "%s%s%s", folder, "\\", safe);
    else
        snprintf(path, sizeof(path), "%s%s%s", folder, "\\", k_default_log_filename);
    // The program's form: the log viewer opens it through the file layer.
    DebugSetLogFilename(path, 1);
}

bool PrefFolderIsSetUp()
{
    return g_folder_name[0] != 0;
}

// Looks the folder up anew on each call, creating it if needed, and refills buffer A. Before a
// successful setup, or when the folder cannot be had, the answer is ".".
const char* PrefFolderGetMainFolder()
{
    if (!g_folder_name[0])
    {
        DebugError(ENG_FN, "Folder name is empty");
        return SetCurrentDirectoryAnswer(g_buffer_a);
    }
    if (!EngMiscCreateUserApplicationDataSubSubDirectoryIfNeeded(k_maker_folder, g_folder_name, g_buffer_a,
                                                                 sizeof(g_buffer_a)))
    {
        DebugError(ENG_FN, "Could not create/get directory");
        return SetCurrentDirectoryAnswer(g_buffer_a);
    }
    return g_buffer_a;
}

// The folder lies in buffer A and the full path goes into B, so the two do not overlap while being
// joined.
const char* PrefFolderGetMainFolderWithFileAppended(const char* filename)
{
    const char* folder = PrefFolderGetMainFolder();
    return FileIn(ENG_FN, folder, filename, g_buffer_b);
}

const char* PrefFolderGetSubFolder(const char* name, char create)
{
    const char* folder = PrefFolderGetMainFolder();
    return SubFolderOf(ENG_FN, folder, name, create, "Invalid sub folder name", false);
}

// Uses one buffer per level: main folder in A, sub folder in B, file in C. If the sub folder
// fails, the main folder comes back in its place and the file path is built there.
const char* PrefFolderGetSubFolderWithFileAppended(const char* name, const char* filename, char create)
{
    const char* folder = PrefFolderGetSubFolder(name, create);
    return FileIn(ENG_FN, folder, filename, g_buffer_c);
}

const char* PrefFolderGetSubSubFolder(const char* name, const char* sub_name, char create)
{
    char safe_name[PREF_FOLDER_NAME_SIZE], safe_sub[PREF_FOLDER_NAME_SIZE];
    // Both names are checked before anything is created, so a bad inner name does not leave a new
    // outer folder behind.
    if (EngFileMakeSafeFileName(name, safe_name, sizeof(safe_name)) != ENG_FILE_NAME_OK ||
        EngFileMakeSafeFileName(sub_name, safe_sub, sizeof(safe_sub)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid sub or sub sub folder name");
        return PrefFolderGetMainFolder();
    }
    const char* main_folder = PrefFolderGetMainFolder();
    const char* folder = SubFolderOf(ENG_FN, main_folder, safe_name, create, "Invalid sub folder name", false);
    // Success is recognised by the pointer: any other answer than buffer B is the main folder.
    if (folder != g_buffer_b) return folder; // the sub folder could not be made
    // The outer folder still lies in buffer B, so the longer path is built here and copied over it
    // only once everything has worked. Until then each failure can answer the outer folder.
    char path[PREF_FOLDER_PATH_SIZE];
    if (!JoinPath(path, folder, safe_sub))
    {
        DebugError(ENG_FN, "Path too long <%s>", folder);
        return folder;
    }
    if (create && !EngFileDirectoryExists(path))
    {
        EngFileCreateDirectory(path, 1);
        if (!EngFileDirectoryExists(path))
        {
            DebugError(ENG_FN, "Could not create directory <%s>", path);
            return folder;
        }
    }
    EngSafeStrcpy(g_buffer_b, path, sizeof(g_buffer_b));
    return g_buffer_b;
}

// Needs no PrefFolderSetup, because both folder names are constants. It shares buffer A with the
// main folder, so each of the two answers replaces the other.
const char* PrefFolderGetBrindlewoodCommonFolder()
{
    if (!EngMiscCreateUserApplicationDataSubSubDirectoryIfNeeded(k_maker_folder, k_common_folder, g_buffer_a,
                                                                 sizeof(g_buffer_a)))
    {
        DebugError(ENG_FN, "Could not create/get directory");
        return SetCurrentDirectoryAnswer(g_buffer_a);
    }
    return g_buffer_a;
}

const char* PrefFolderGetBrindlewoodCommonSubFolder(const char* name, char create)
{
    const char* folder = PrefFolderGetBrindlewoodCommonFolder();
    return SubFolderOf(ENG_FN, folder, name, create, "Invalid sub folder name", false);
}

namespace
{
// Fills buffer A with the user's documents folder, or with "." when the system gives none. The
// caller's name is passed in for the log.
const char* GetDocumentsFolder(const char* caller)
{
    if (!EngMiscGetDocumentsDirectory(g_buffer_a, sizeof(g_buffer_a)))
    {
        DebugError(caller, "Could not get directory");
        return SetCurrentDirectoryAnswer(g_buffer_a);
    }
    return g_buffer_a;
}
} // namespace

const char* PrefFolderGetMyDocsSubFolder(const char* name, char create)
{
    const char* folder = GetDocumentsFolder(ENG_FN);
    // The final true lets a missing documents folder be made first, since the new folder needs a
    // parent.
    return SubFolderOf(ENG_FN, folder, name, create, "Invalid sub folder name", true);
}

const char* PrefFolderGetMyDocsSubSubFolder(const char* name, const char* sub_name, char create)
{
    const char* folder = PrefFolderGetMyDocsSubFolder(name, create);
    // The documents folder came back, so going deeper would put the inner folder one level too
    // high.
    if (folder != g_buffer_b) return folder; // no sub folder to go into
    char safe_sub[PREF_FOLDER_NAME_SIZE];
    if (EngFileMakeSafeFileName(sub_name, safe_sub, sizeof(safe_sub)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid sub sub folder name");
        return folder;
    }
    // Can be written straight into buffer C, as the outer folder lies in B. Unlike
    // PrefFolderGetSubSubFolder, this leaves the outer path readable in B after success.
    if (!JoinPath(g_buffer_c, folder, safe_sub))
    {
        DebugError(ENG_FN, "Path too long <%s>", folder);
        return folder;
    }
    if (create && !EngFileDirectoryExists(g_buffer_c))
    {
        EngFileCreateDirectory(g_buffer_c, 1);
        if (!EngFileDirectoryExists(g_buffer_c))
        {
            DebugError(ENG_FN, "Could not create directory <%s>", g_buffer_c);
            return g_buffer_a;
        }
    }
    return g_buffer_c;
}

// Only asks for the path; a missing desktop folder is made when a sub folder is created in it.
const char* PrefFolderGetDesktopFolder()
{
    if (!EngMiscGetDesktopDirectory(g_buffer_a, sizeof(g_buffer_a)))
    {
        DebugError(ENG_FN, "Could not get directory");
        return SetCurrentDirectoryAnswer(g_buffer_a);
    }
    return g_buffer_a;
}

const char* PrefFolderGetDesktopSubFolder(const char* name, char create)
{
    const char* folder = PrefFolderGetDesktopFolder();
    return SubFolderOf(ENG_FN, folder, name, create, "Invalid sub folder name", true);
}

void PrefFolderResetForTests()
{
    // Clearing the name is enough to count as not set up again. The path buffers keep their last
    // contents.
    g_folder_name[0] = 0;
}

// ---------------------------------------------------------------------------
// DirList

namespace
{
// Case folded first, so that "b" sits between "A" and "C", then byte by byte
// for a fixed order among names that differ only in case.
int CompareEntryNames(const void* a, const void* b)
{
    const unsigned char* na = (const unsigned char*)EngIndexedList_GetDataFromSortPointer(a, 1);
    const unsigned char* nb = (const unsigned char*)EngIndexedList_GetDataFromSortPointer(b, 1);
    // A missing entry sorts before a present one, and two missing ones are equal.
    if (!na || !nb) return na ? 1 : nb ? -1 : 0;
    // Folds only ASCII letters. Bytes above 127 are compared by their unsigned value and so come
    // after ASCII.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : (int)c; };
    for (size_t i = 0;; i++)
    {
        int ca = fold(na[i]), cb = fold(nb[i]);
        // "b" against "C" gives 98 - 99, so "b" comes first, although its own byte is the larger
        // one.
        if (ca != cb) return ca - cb;
        if (!na[i]) break;
    }
    // Reached when the names differ at most in case: "README" then comes before "readme".
    return strcmp((const char*)na, (const char*)nb);
}
} // namespace

// Starts closed. m_state drives the whole class: 0 is closed, 1 is open on a path, 2 is handing
// out names. OpenDir leads from 0 to 1, PrepareToGetFilenamesInDir from 1 to 2, the cleanup back
// to 1, and CloseDir to 0 from anywhere.
DirList::DirList()
    : m_path(nullptr), m_name(nullptr), m_path_buffer(nullptr), m_filter(nullptr), m_user_data(nullptr), m_state(0),
      m_buffer_size(0), m_num_delivered(0), m_listing(nullptr), m_next_entry(0), m_include_parent(0)
{
}

DirList::~DirList()
{
    CloseDir();
}

bool DirList::AllocBuffers(int path_length)
{
    FreeBuffers();
    if (path_length <= 0)
    {
        DebugError(ENG_FN, "Invalid path len");
        return false;
    }
    // The 512 covers a separator and the longest name ReadEntries keeps, 511 bytes; the extra byte
    // in each allocation is for the terminator.
    m_buffer_size = path_length + 512;
    m_path = (char*)EngMalloc((EngUInt32)m_buffer_size + 1, k_owner, 1);
    m_name = (char*)EngMalloc((EngUInt32)m_buffer_size + 1, k_owner, 1);
    m_path_buffer = (char*)EngMalloc((EngUInt32)m_buffer_size + 1, k_owner, 1);
    if (!m_path || !m_name || !m_path_buffer)
    {
        // Some of the three may have been allocated, and FreeBuffers releases just those.
        FreeBuffers();
        return false;
    }
    return true;
}

void DirList::FreeBuffers()
{
    if (m_path) EngFree(m_path, 0, k_owner);
    if (m_name) EngFree(m_name, 0, k_owner);
    if (m_path_buffer) EngFree(m_path_buffer, 0, k_owner);
    // Null pointers and a size of 0 make a second call harmless.
    m_path = m_name = m_path_buffer = nullptr;
    m_buffer_size = 0;
}

// Checks the directory and remembers path, filter and user data, but reads no entries yet. The
// path must not point into this object's own buffers, because a list that is still open is closed,
// and its buffers freed, before the path is read.
bool DirList::OpenDir(const char* path, DirListFilterCB filter, void* user_data)
{
    if (m_state != 0) CloseDir();
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "Invalid Path Passed In");
        return false;
    }
    if (!AllocBuffers((int)strlen(path))) return false;
    if (!EngFileDirectoryExists(path))
    {
        DebugError(ENG_FN, "Directory does not exist [%s]", path);
        FreeBuffers();
        return false;
    }
    EngSafeStrcpy(m_path, path, m_buffer_size + 1);
    m_filter = filter;
    m_user_data = user_data;
    // Set last, so each failure above leaves the list closed.
    m_state = 1;
    return true;
}

bool DirList::Skip(const char* name) const
{
    if (strcmp(name, ".") == 0) return true;
    return strcmp(name, "..") == 0 && !m_include_parent;
}

// Reads the whole directory into entries, sorted by name. Sub folders are listed like files, and
// the filter is not applied here; the callers do that.
bool DirList::ReadEntries(EngIndexedList* entries)
{
    char system_path[PREF_FOLDER_PATH_SIZE + 512];
    if (!EngFileMakeSystemPath(m_path, system_path, sizeof(system_path)))
    {
        DebugError(ENG_FN, "Path too long [%s]", m_path);
        return false;
    }
    DIR* directory = opendir(system_path);
    if (!directory)
    {
        DebugError(ENG_FN, "Could not open directory [%s]", m_path);
        return false;
    }
    while (struct dirent* entry = readdir(directory))
    {
        // The system's UTF-8 becomes the program's Windows-1252. A name that
        // code page cannot spell could not be opened again, so it is left out.
        char name[512];
        bool replaced = false;
        // The first pass has no buffer and only measures, which also shows whether a character had
        // to be replaced. The second pass then writes a name known to fit.
        int length = PlatUtf8ToAnsi(entry->d_name, -1, nullptr, 0, '?', &replaced);
        if (replaced || length < 0 || length >= (int)sizeof(name)) continue;
        PlatUtf8ToAnsi(entry->d_name, -1, name, sizeof(name), '?', &replaced);
        if (Skip(name)) continue;
        // The terminator is stored with the name, so the entry can later be used directly as a
        // text.
        entries->Add(name, length + 1);
    }
    closedir(directory);
    // readdir promises no order, so sorting is what makes the listing repeatable.
    entries->Sort(CompareEntryNames);
    return true;
}

// Reads the directory afresh and counts the names the filter accepts, without changing the state.
// A later listing reads it again, so the two can differ if files come or go in between. 0 also
// stands for any failure.
int DirList::CountMatchedFilesInDir()
{
    if (m_state == 0)
    {
        DebugError(ENG_FN, "Directory not opened - call DirList::OpenDir() first.");
        return 0;
    }
    if (m_state == 2)
    {
        DebugError(ENG_FN, "Error - get filenames in progress");
        return 0;
    }
    EngIndexedList entries(64);
    if (!ReadEntries(&entries)) return 0;
    int kept = 0;
    for (int i = 0; i < entries.GetNumEntries(); i++)
    {
        const char* name = (const char*)entries.GetEntryData(i, nullptr);
        if (!name) continue;
        // The filter is told how many names were accepted before this one, the same number it gets
        // during delivery.
        if (!m_filter || m_filter(kept, name, m_path, m_user_data)) kept++;
    }
    return kept;
}

// Takes a snapshot of the directory, so files made or deleted afterwards do not disturb the names
// being handed out. The filter runs later, as each name is asked for.
bool DirList::PrepareToGetFilenamesInDir()
{
    if (m_state == 0)
    {
        DebugError(ENG_FN, "Directory not opened - call DirList::OpenDir() first.");
        return false;
    }
    if (m_state == 2)
    {
        DebugError(ENG_FN, "Error - get filenames in progress");
        return false;
    }
    m_listing = new (std::nothrow) EngIndexedList(64);
    if (!m_listing)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    if (!ReadEntries(m_listing))
    {
        delete m_listing;
        m_listing = nullptr;
        return false;
    }
    m_next_entry = 0;
    m_num_delivered = 0;
    // Set only once the listing is complete; after a failure the list is still open and can be
    // prepared again.
    m_state = 2;
    return true;
}

// Hands out the next accepted name. The answer lies in m_name and lasts until the next call; ""
// means the end, and also that the listing was not prepared.
const char* DirList::GetNextFilenameInDir()
{
    if (m_state != 2)
    {
        DebugError(ENG_FN, "Call DirList::PrepareToGetFilenamesInDir() first.");
        return "";
    }
    while (m_listing && m_next_entry < m_listing->GetNumEntries())
    {
        // The position moves on before the filter is asked, so a rejected name is not offered
        // twice.
        const char* name = (const char*)m_listing->GetEntryData(m_next_entry++, nullptr);
        if (!name) continue;
        if (m_filter && !m_filter(m_num_delivered, name, m_path, m_user_data)) continue;
        EngSafeStrcpy(m_name, name, m_buffer_size + 1);
        m_num_delivered++;
        return m_name;
    }
    // The end: the listing is closed at once and every later call answers "".
    delete m_listing;
    // The null pointer is what ends the loop at once on later calls. m_state stays 2, so
    // CleanupAfterGettingFilenamesInDir is still needed before counting or preparing again.
    m_listing = nullptr;
    m_name[0] = 0;
    return m_name;
}

// Joins the opened path and a name into m_path_buffer, which the next call overwrites. It works as
// soon as the directory is open and does not check that the file exists.
const char* DirList::GetFilenameWithPath(const char* name)
{
    if (m_state == 0 || !m_path_buffer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return "";
    }
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No filename");
        m_path_buffer[0] = 0;
        return m_path_buffer;
    }
    size_t length = strlen(m_path);
    // Avoids a doubled separator: both "Data" and "Data\" give "Data\a.txt" for "a.txt".
    bool ends_with_separator = length > 0 && (m_path[length - 1] == '\\' || m_path[length - 1] == '/');
    if (ends_with_separator)
        snprintf(m_path_buffer, (size_t)m_buffer_size + 1, "%s%s", m_path, name);
    else
        snprintf(m_path_buffer, (size_t)m_buffer_size + 1, "%s%s%s", m_path, "\\", name);
    return m_path_buffer;
}

// Ends a listing, finished or not. Path, filter and user data are kept, so the same directory can
// be counted or prepared again without opening it anew.
void DirList::CleanupAfterGettingFilenamesInDir()
{
    if (m_state != 2)
    {
        DebugError(ENG_FN, "Not getting files in dir");
        return;
    }
    delete m_listing;
    m_listing = nullptr;
    m_state = 1;
}

// May be called in any state, as deleting null does nothing and FreeBuffers skips what is missing.
// Names and paths handed out earlier point into the freed buffers and must not be used afterwards.
void DirList::CloseDir()
{
    delete m_listing;
    m_listing = nullptr;
    FreeBuffers();
    m_filter = nullptr;
    m_user_data = nullptr;
    m_state = 0;
}
