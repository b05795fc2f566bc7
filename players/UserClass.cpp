#include "UserClass.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Account.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "MWin.h"
#include "PrefFolder.h"
#include "UserDefaults.h"
#include "UserHooks.h"

namespace
{
UserHooks g_hooks;

// The file cipher adds its 16-byte counter block in front of the record.
const EngUInt32 enciphered_size = USER_RECORD_SIZE + ENG_ENCRYPTION_IV_SIZE;
} // namespace

void UserSetHooks(const UserHooks* hooks) { g_hooks = hooks ? *hooks : UserHooks(); }

const UserHooks& UserGetHooks() { return g_hooks; }

UserClass::UserClass(GameRegistry* game, const char* program_name, char remember_last, char file_mode)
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
    m_info->FileVersion = USER_FILE_VERSION;
    m_info->RandomNumber = (EngInt32)(EngRandomNext() % 30000) + 1;
    EngSafeStrcpy(m_info->Name, name, USER_NAME_SIZE);
    EngSafeStrcpy(m_info->CountryCode, country, USER_COUNTRY_CODE_SIZE);

    delete m_account;
    m_account = new (std::nothrow) Account(m_game, m_program_name);
    m_loaded = 1;
    return true;
}

bool UserClass::ReadFileImage(const char* path, const char* name, char check_only, EngUInt8* image)
{
    const EngUInt32 size = EngFileGetFileSize(path, 0);
    bool read = false;
    if (m_file_mode == 0)
    {
        if (size != USER_RECORD_SIZE)
        {
            DebugError(ENG_FN, "Invalid user size (%s)", name);
            return false;
        }
        read = EngFileOpenReadAndClose(path, 0, image, USER_RECORD_SIZE);
    }
    else if (size == enciphered_size)
        read = EngEncryptionReadFromFileAndDecrypt(path, image, USER_RECORD_SIZE);
    else if (m_file_mode == 2 && size == USER_RECORD_SIZE)
        // An older plain file; its version is checked below like any other.
        read = EngFileOpenReadAndClose(path, 0, image, USER_RECORD_SIZE);
    if (!read)
    {
        if (m_file_mode == 0 || !check_only)
            DebugError(ENG_FN, "Could not load user file (%s)", name);
        else
            DebugNoteWithCaller(ENG_FN, "Could not load user file (%s)", name);
        return false;
    }
    const float version = EngBytesGetFloat(image, 0);
    if (version != USER_FILE_VERSION)
    {
        DebugNoteWithCaller(ENG_FN, "Invalid version in user file (%f not %f) (%s)", (double)version,
                            (double)USER_FILE_VERSION, name);
        return false;
    }
    return true;
}

bool UserClass::LoadUser(const char* name, char check_only, char* always_load, char* country)
{
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No name");
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(name, path, nullptr)) return false;
    if (!EngFileExists(path, 0))
    {
        if (!check_only) DebugError(ENG_FN, "User file does not exist <%s>", name);
        return false;
    }
    EngUInt8* image = (EngUInt8*)EngMalloc(USER_RECORD_SIZE, ENG_FN, 1);
    _UserInfo* read = new (std::nothrow) _UserInfo();
    bool ok = image && read && ReadFileImage(path, name, check_only, image);
    if (ok)
    {
        UserInfoReadRecord(image, read);
        if (always_load) *always_load = (char)read->Options.AlwaysLoad;
        if (country)
        {
            memcpy(country, read->CountryCode, USER_COUNTRY_CODE_SIZE);
            country[USER_COUNTRY_CODE_SIZE - 1] = 0;
        }
    }
    if (ok && !check_only)
    {
        _UserInfo* defaults = new (std::nothrow) _UserInfo();
        if (defaults)
        {
            SetDefaultUserOptions(m_game, defaults);
            UserInfoRepairAfterRead(read, defaults);
        }
        else
            ok = false;
        delete defaults;
    }
    if (ok && !check_only && strcmp(read->Name, name) != 0)
    {
        // The file's name is the player's: a save must land in the file that
        // was read, never in another player's.
        DebugNoteWithCaller(ENG_FN, "Name <%s> in user file <%s> replaced by the file's name", read->Name, name);
        EngSafeStrcpy(read->Name, name, USER_NAME_SIZE);
    }
    if (ok && !check_only)
    {
        *m_info = *read;
        m_loaded = 1;
        delete m_account;
        m_account = new (std::nothrow) Account(m_game, m_program_name);
        if (m_account) m_account->LoadFromUserFileIfExists(m_info->Name);
        Save(0);
        int size = 0;
        char* last = g_hooks.last_player_field ? g_hooks.last_player_field(&size) : nullptr;
        if (last && size > 0)
        {
            memset(last, 0, (size_t)size);
            if (g_hooks.save_display_settings) g_hooks.save_display_settings();
        }
    }
    if (image) EngFree(image, 0, ENG_FN);
    delete read;
    return ok;
}

bool UserClass::Save(char stamp_version)
{
    if (!m_loaded)
    {
        DebugError(ENG_FN, "User not loaded.");
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(m_info->Name, path, nullptr) || !path[0])
    {
        DebugError(ENG_FN, "Could not set filename");
        return false;
    }
    if (m_remember_last)
    {
        int size = 0;
        char* last = g_hooks.last_player_field ? g_hooks.last_player_field(&size) : nullptr;
        if (last && size > 0)
        {
            EngSafeStrcpy(last, m_info->Name, size);
            if (g_hooks.save_display_settings) g_hooks.save_display_settings();
        }
    }
    if (stamp_version) StampGameVersion();

    EngUInt8* image = (EngUInt8*)EngMalloc(USER_RECORD_SIZE, ENG_FN, 1);
    if (!image) return false;
    UserInfoWriteRecord(m_info, image);
    bool written = false;
    if (m_file_mode != 0)
    {
        written = EngEncryptionEncryptAndWriteToFile(path, image, USER_RECORD_SIZE);
        if (!written) DebugError(ENG_FN, "Error writing to user file");
    }
    else
    {
        EngFile file;
        if (!file.CreateForReplacing(path, 0))
            DebugError(ENG_FN, "Could not create user file");
        else if (!file.Write(image, USER_RECORD_SIZE) || !file.FinishReplacing())
            DebugError(ENG_FN, "Could not write to user file");
        else
            written = true;
    }
    EngFree(image, 0, ENG_FN);
    if (!written) return false;
    SaveAccount();
    return true;
}

void UserClass::FinishLoading(char new_player, char keep_stats)
{
    if (new_player)
    {
        Save(1);
        GameDeleteUserStats(m_game, m_info, keep_stats);
    }
    // The hand-over's second flag unloads the sounds instead; it is not the
    // keep-statistics flag.
    if (g_hooks.after_user_loaded) g_hooks.after_user_loaded(m_game, new_player, 0);
    if (g_hooks.end_splash) g_hooks.end_splash();
}

bool UserClass::AlwaysLoadThisUser(char always_load)
{
    if (!m_loaded || !m_info->Name[0] || m_info->RandomNumber == 0)
    {
        DebugError(ENG_FN, "User not loaded.");
        return false;
    }
    m_info->Options.AlwaysLoad = (EngUInt8)always_load;
    return true;
}

bool UserClass::DoesUserFileExist(const char* name)
{
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No name");
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(name, path, nullptr)) return false;
    return EngFileExists(path, 0);
}

bool UserClass::UpdateCountryCode(const char* code)
{
    if (!code || !code[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!m_loaded)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    EngSafeStrcpy(m_info->CountryCode, code, USER_COUNTRY_CODE_SIZE);
    if (m_account) m_account->UpdateCountryCode(m_info->CountryCode);
    return true;
}

char* UserClass::GetFileName(const char* extension)
{
    if (!m_loaded || !m_info->Name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(m_info->Name, path, extension)) return nullptr;
    // A path cut to fit would name another file.
    if (strlen(path) >= 512)
    {
        DebugError(ENG_FN, "Path too long <%s>", path);
        return nullptr;
    }
    char* name = (char*)EngMalloc(512, ENG_FN, 1);
    if (name) EngSafeStrcpy(name, path, 512);
    return name;
}

bool UserClass::SaveAccount()
{
    if (!m_loaded || !m_account || !m_account->IsSetup()) return false;
    return m_account->SaveToUserFile(m_info->Name);
}

bool UserClass::SaveAccountIfAsked(char asked)
{
    if (asked) SaveAccount();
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
    const float version = g_hooks.game_version ? g_hooks.game_version() : 0.0f;
    snprintf(m_info->GameVersion, USER_GAME_VERSION_SIZE, "%d", (int)lroundf(version * 1000.0f));
}

namespace
{
// Words no player name may contain, in lower case: the program's own and its
// monitor's names, the placeholders of an empty choice, and offensive words.
const char* const k_refused_words[] = {"brindlewood", "bwmonitor", "bw monitor", "unset", "unselected",
                                       "not selected", "fuck", "shit", "cunt", "bitch", "asshole", "bastard"};

bool ContainsNoCase(const char* text, const char* word)
{
    const size_t length = strlen(word);
    for (const char* at = text; *at; ++at)
    {
        size_t i = 0;
        while (i < length && at[i] && tolower((unsigned char)at[i]) == (unsigned char)word[i]) ++i;
        if (i == length) return true;
    }
    return false;
}
} // namespace

bool UserIsNameValid(const char* name, int max_length, char* too_long)
{
    if (too_long) *too_long = 0;
    if (!name || name[0] == 0 || name[0] == ' ' || name[0] == '\t') return false;
    const size_t length = strlen(name);
    if (max_length < 0 || length >= (size_t)max_length)
    {
        if (too_long) *too_long = 1;
        return false;
    }
    if (name[length - 1] == ' ' || name[length - 1] == '\t') return false;
    if (strpbrk(name, "\t{}[]|\\/!@#$%^&*()_+:;\"'<>,?")) return false;
    // Control characters would end up in file names and the server's texts.
    for (const char* at = name; *at; ++at)
        if ((*at > 0 && *at < 32) || *at == 127) return false;
    for (const char* word : k_refused_words)
        if (ContainsNoCase(name, word)) return false;
    int dots = 0, blanks = 0, hyphens = 0;
    for (const char* at = name; *at; ++at)
    {
        dots += *at == '.';
        blanks += *at == ' ';
        hyphens += *at == '-';
    }
    return dots <= 2 && blanks <= 2 && hyphens <= 2;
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

UserClass* UserFromMWin(MWin* mwin)
{
    DebugAssert(mwin != nullptr, ENG_FN, "No MWin");
    if (!mwin) return nullptr;
    GameRegistry* game = mwin->GetGame(0);
    UserClass* user = game && g_hooks.get_user ? g_hooks.get_user(game) : nullptr;
    DebugAssert(user != nullptr, ENG_FN, "No user");
    return user;
}

_UserInfo* UserInfoFromMWin(MWin* mwin)
{
    UserClass* user = UserFromMWin(mwin);
    return user ? user->GetInfo(0) : nullptr;
}
