#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UserScreens.h"

namespace
{
SCREEN_EMPTY_PAGE_DEF(k_load_def, "UserLoad");
SCREEN_EMPTY_PAGE_DEF(k_select_def, "UserSelect");

// Player files: names longer than their ".usr" ending.
bool IsPlayerFile(int, const char* name, const char*, void*)
{
    const size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".usr") == 0;
}

// Peeks at a player's file without loading it: its always-load byte and country.
bool PeekUser(const char* name, char* always_load, char* country)
{
    UserClass* peek = new (std::nothrow) UserClass(nullptr, nullptr, 0, 2);
    if (!peek)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    const bool ok = peek->LoadUser(name, 1, always_load, country);
    delete peek;
    return ok;
}
} // namespace

UserLoadCC::UserLoadCC(MWinScreens* screens, UserScreens* group) : EmptyPageController(&k_load_def, screens), m_group(group)
{
}

UserLoadCC::~UserLoadCC() { ReleaseUserNameList(); }

void UserLoadCC::ReleaseUserNameList()
{
    EngFree(m_entries, 0, "UserLoadCC");
    m_entries = nullptr;
    m_num_entries = 0;
    m_capacity = 0;
}

void UserLoadCC::SetupUserNameList()
{
    m_num_entries = 0;
    const char* folder = PrefFolderIsSetUp() ? PrefFolderGetSubFolder("Users", 0) : nullptr;
    if (!folder || !EngFileDirectoryExists(folder)) return;
    DirList list;
    if (!list.OpenDir(folder, IsPlayerFile, nullptr) || !list.PrepareToGetFilenamesInDir()) return;
    for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
    {
        if (m_num_entries == m_capacity)
        {
            const int capacity = m_capacity ? m_capacity * 2 : 16;
            const EngUInt32 bytes = (EngUInt32)(sizeof(_UserListEntry) * capacity);
            void* grown = m_entries ? EngRealloc(m_entries, bytes, "UserLoadCC") : EngMalloc(bytes, "UserLoadCC", 1);
            if (!grown)
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
                break;
            }
            m_entries = (_UserListEntry*)grown;
            m_capacity = capacity;
        }
        _UserListEntry& entry = m_entries[m_num_entries++];
        memset(&entry, 0, sizeof(entry));
        const size_t length = strlen(file) - 4;
        memcpy(entry.name, file, length < sizeof(entry.name) - 1 ? length : sizeof(entry.name) - 1);
        // Unreadable players are listed too, without a country.
        if (!PeekUser(entry.name, nullptr, entry.country)) entry.country[0] = 0;
    }
    list.CleanupAfterGettingFilenamesInDir();
    list.CloseDir();
}

bool UserLoadCC::IsLastUserLoadedOk(char* always_load, char* country)
{
    SetupUserNameList();
    int size = 0;
    const char* last = UserGetHooks().last_player_field ? UserGetHooks().last_player_field(&size) : nullptr;
    if (!last || !last[0]) return false;
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, last, sizeof(name));
    return PeekUser(name, always_load, country);
}

const char* UserLoadCC::GetUserName(int index) const
{
    return index >= 0 && index < m_num_entries ? m_entries[index].name : "";
}

const char* UserLoadCC::GetUserCountry(int index) const
{
    return index >= 0 && index < m_num_entries ? m_entries[index].country : "";
}

UserSelectCC::UserSelectCC(MWinScreens* screens, UserScreens* group)
    : EmptyPageController(&k_select_def, screens), m_group(group)
{
}
