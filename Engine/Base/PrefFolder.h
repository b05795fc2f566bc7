#pragma once
// The folders where the program keeps what it writes: the preference folder
// tree under the user's application-data folder, the maker's common folder,
// and folders under the documents and the desktop. Every function answers a
// usable path, falling back to the parent folder, "Temp.dat" or "." and
// logging the problem. The answer lives in one of three process-wide buffers
// and stays valid only until the next call of any of these functions: copy it
// at once. Main thread only.
//
// Paths are the program's 8-bit texts joined with "\", as the file functions
// take them. A name given for a folder or file never leaves its folder: "/"
// and "\" in it become "_", and "." and ".." are refused.
//
// DirList lists the entries of one directory through a filter, sorted by name
// (case folded, then byte by byte).
#include "EngList.h"
#include "EngTypes.h"

#define PREF_FOLDER_PATH_SIZE 768
#define PREF_FOLDER_NAME_SIZE 128

const char* PrefFolderSetup(const char* program_folder_name, char setup_log, const char* log_filename);
void PrefFolderSetupLogFile(const char* log_filename);
const char* PrefFolderGetMainFolder();
// Whether the program folder name has been set.
bool PrefFolderIsSetUp();
const char* PrefFolderGetMainFolderWithFileAppended(const char* filename);
const char* PrefFolderGetSubFolder(const char* name, char create);
const char* PrefFolderGetSubFolderWithFileAppended(const char* name, const char* filename, char create);
const char* PrefFolderGetSubSubFolder(const char* name, const char* sub_name, char create);
const char* PrefFolderGetBrindlewoodCommonFolder();
const char* PrefFolderGetBrindlewoodCommonSubFolder(const char* name, char create);
const char* PrefFolderGetMyDocsSubFolder(const char* name, char create);
const char* PrefFolderGetMyDocsSubSubFolder(const char* name, const char* sub_name, char create);
const char* PrefFolderGetDesktopFolder();
const char* PrefFolderGetDesktopSubFolder(const char* name, char create);

// Test support: forgets the program folder name.
void PrefFolderResetForTests();

// (index, entry name, directory path, user data) -> keep the entry.
typedef bool (*DirListFilterCB)(int index, const char* name, const char* directory, void* user_data);

class DirList
{
  public:
    DirList();
    ~DirList();
    DirList(const DirList&) = delete;
    DirList& operator=(const DirList&) = delete;

    void SetIncludeParentDir(char include) { m_include_parent = include ? 1 : 0; }
    bool OpenDir(const char* path, DirListFilterCB filter, void* user_data);
    int CountMatchedFilesInDir();
    bool PrepareToGetFilenamesInDir();
    // The next kept name, or the empty text at the end. Valid until the next call.
    const char* GetNextFilenameInDir();
    const char* GetFilenameWithPath(const char* name);
    void CleanupAfterGettingFilenamesInDir();
    void CloseDir();
    void FreeBuffers();

  private:
    bool AllocBuffers(int path_length);
    // Reads the directory's entries, sorted, into the list; false when it
    // cannot be read.
    bool ReadEntries(EngIndexedList* entries);
    bool Skip(const char* name) const;

    char* m_path;
    char* m_name;
    char* m_path_buffer;
    DirListFilterCB m_filter;
    void* m_user_data;
    char m_state; // 0 closed, 1 open, 2 listing
    EngInt32 m_buffer_size;
    EngInt32 m_num_delivered;
    EngIndexedList* m_listing; // the entries of the running listing; null once used up
    int m_next_entry;
    char m_include_parent;
};
