#include "UserClass.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Account.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "MainConstants.h"
#include "PrefFolder.h"
#include "UserDefaults.h"

UserClass::UserClass(Game* game, const char* program_name, char remember_last, char file_mode)
    : m_game(game), m_program_name(nullptr), m_info(nullptr), m_loaded(0), m_remember_last(remember_last),
      m_file_mode(file_mode), m_account(nullptr)
{
    if (program_name)
    {
        // The name becomes the account's product name: letters and digits only.
        DebugAssert(EngMiscIsStringAlphanumeric(program_name, 0, 0, 0, 0), ENG_FN, "Bad program name");
        size_t size = strlen(program_name) + 1;
        m_program_name = new (std::nothrow) char[size];
        DebugAssert(m_program_name != nullptr, ENG_FN, "No memory for user");
        if (m_program_name) memcpy(m_program_name, program_name, size);
    }
    m_info = new (std::nothrow) _UserInfo();
    DebugAssert(m_info != nullptr, ENG_FN, "No memory for user");
}

UserClass::~UserClass()
{
    Unload();
    delete m_info;
    delete[] m_program_name;
}

_UserInfo* UserClass::GetInfo(char)
{
    DebugAssert(m_info != nullptr, ENG_FN, "No user info");
    return m_info;
}

Account* UserClass::GetAccount(char)
{
    return m_account;
}

const char* UserClass::GetName() const
{
    return m_loaded && m_info ? m_info->Name : "";
}

bool UserClass::CreateNewUser(const char* name, const char* country, char)
{
    if (!name || !country || strlen(name) > USER_NAME_SIZE || strlen(country) > USER_COUNTRY_CODE_SIZE)
    {
        DebugError(ENG_FN, "Invalid name or country");
        EngMiscRequestProgramExit();
        return false;
    }
    SetDefaultOptions();
    m_info->FileVersion = MainGetFileVersion();
    m_info->RandomNumber = (EngInt32)(EngRandomNext() % 30000) + 1;
    EngSafeStrcpy(m_info->Name, name, USER_NAME_SIZE);
    EngSafeStrcpy(m_info->CountryCode, country, USER_COUNTRY_CODE_SIZE);

    delete m_account;
    m_account = new (std::nothrow) Account(m_game, m_program_name);
    m_loaded = 1;
    return true;
}

void UserClass::Unload()
{
    delete m_account;
    m_account = nullptr;
    if (m_info) memset(m_info, 0, sizeof(*m_info));
    m_loaded = 0;
}

void UserClass::SetDefaultOptions()
{
    memset(&m_info->Options, 0, sizeof(m_info->Options));
    StampGameVersion();
    SetDefaultUserOptions(m_game, m_info);
    if (GetGameVersion(m_info) <= 0.0f) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    delete m_account;
    m_account = nullptr;
}

float UserClass::GetGameVersion(const _UserInfo* info)
{
    if (!info) info = m_info;
    if (!info)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0.0f;
    }
    char text[USER_GAME_VERSION_SIZE + 1];
    memcpy(text, info->GameVersion, USER_GAME_VERSION_SIZE);
    text[USER_GAME_VERSION_SIZE] = 0;
    if (!text[0])
    {
        DebugError(ENG_FN, "No game version set.");
        return 0.0f;
    }
    long value = strtol(text, nullptr, 10);
    if (value <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NVAL);
        return 0.0f;
    }
    return (float)value / 1000.0f;
}

void UserClass::StampGameVersion()
{
    snprintf(m_info->GameVersion, USER_GAME_VERSION_SIZE, "%d", (int)lroundf(MainGetGameVersion() * 1000.0f));
}

char* UserGetUserFileName(const char* name, char* buffer, const char* extension)
{
    if (!buffer) return nullptr;
    buffer[0] = 0;
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No name");
        return buffer;
    }
    // A name from a network account must not lead out of the Users folder.
    if (strlen(name) > USER_NAME_SIZE || strpbrk(name, "/\\") || !strcmp(name, ".") || !strcmp(name, ".."))
    {
        DebugError(ENG_FN, "Invlalid name parameter");
        return nullptr;
    }
    const char* folder = PrefFolderGetSubFolder("Users", 1);
    if (extension)
        snprintf(buffer, USER_FILE_NAME_SIZE, "%s%s%s%s", folder, "\\", name, extension);
    else
        snprintf(buffer, USER_FILE_NAME_SIZE, "%s%s%s.usr", folder, "\\", name);
    return buffer;
}
