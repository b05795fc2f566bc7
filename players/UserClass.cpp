#include "UserClass.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AccountRecord.h"
#include "Cameras.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "PrefFolder.h"
#include "UserDefaults.h"
#include "UserHooks.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
UserHooks g_hooks;

// The file cipher adds its 16-byte counter block in front of the record.
const EngUInt32 enciphered_size = USER_RECORD_SIZE + ENG_ENCRYPTION_IV_SIZE;

// Whether the file holds this record already, in the form a save of this file
// mode writes (an enciphered file deciphers to it; mode 0 a plain file).
bool FileHoldsRecord(const char* path, char file_mode, const EngUInt8* image)
{
    const EngUInt32 size = USER_RECORD_SIZE;
    if (file_mode != 0)
    {
        const void* records[] = {image};
        return EngEncryptionFileHolds(path, 1, records, &size);
    }
    EngFile file;
    if (!file.TryOpenForReading(path, 0) || file.GetSize() != size) return false;
    std::vector<EngUInt8> held(size);
    return file.Read(held.data(), size, 0) && memcmp(held.data(), image, size) == 0;
}
} // namespace

void UserSetHooks(const UserHooks* hooks)
{
    g_hooks = hooks ? *hooks : UserHooks();
}

const UserHooks& UserGetHooks()
{
    return g_hooks;
}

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
            CamerasBringBackStoredPresets(read->Options.CameraPresets, defaults->Options.CameraPresets,
                                          m_game ? m_game->GetLayoutValues() : nullptr);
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
        // The loaded player is no longer the last one until her next save. The
        // display settings keep their file's name meanwhile: a start writes
        // nothing on the way to the menu, and the next save names her again.
        int size = 0;
        char* last = g_hooks.last_player_field ? g_hooks.last_player_field(&size) : nullptr;
        if (last && size > 0) memset(last, 0, (size_t)size);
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
    if (m_account && m_account->IsSetup() && strcmp(m_account->GetUserNameA(), m_info->Name) != 0)
    {
        // The player takes the account's name. The name comes from the
        // server, so it must be one a player could have chosen.
        const char* account_name = m_account->GetUserNameA();
        if (!UserIsNameValid(account_name, 20, nullptr))
            DebugError(ENG_FN, "Account name <%s> is not a valid player name", account_name);
        else if (UserRenameUser(m_info->Name, account_name))
        {
            // The player is told on the way to the menus.
            if (!m_renamed_from[0]) EngSafeStrcpy(m_renamed_from, m_info->Name, sizeof(m_renamed_from));
            EngSafeStrcpy(m_info->Name, account_name, USER_NAME_SIZE);
            EngSafeStrcpy(m_info->CountryCode, m_account->GetCountryCode(), USER_COUNTRY_CODE_SIZE);
        }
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
    // A file that holds this record already is left as it is: a load, a start
    // and the end's saves replace only what changed.
    if (FileHoldsRecord(path, m_file_mode, image))
        written = true;
    else if (m_file_mode != 0)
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
    // The list of players is of no use once one is chosen.
    if (UserScreens* screens = UserScreensGetGroup()) screens->GetUserLoadCC()->ReleaseUserNameList();
    // The hand-over's second flag unloads the sounds instead; it is not the
    // keep-statistics flag.
    if (g_hooks.after_user_loaded) g_hooks.after_user_loaded(m_game, new_player, 0);
    if (g_hooks.end_splash) g_hooks.end_splash();
}

bool UserClass::TakeRenamedFrom(char* old_name, int size)
{
    if (!m_renamed_from[0] || !old_name || size < 1) return false;
    EngSafeStrcpy(old_name, m_renamed_from, size);
    m_renamed_from[0] = 0;
    return true;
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

bool UserClass::UpdatePhotoFromFile(const char* path)
{
    if (!m_loaded || !m_info->Name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    char photo[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(m_info->Name, photo, ".png") || !photo[0]) return false;
    const char* kind = nullptr;
    if (path && path[0])
    {
        EngUInt32 size = 0;
        EngUInt8* png = Account_GetPngDataFromPhoto(path, &size);
        if (!png)
            DebugError(ENG_FN, "Could not get png data.");
        else
        {
            // Replaced whole: a failed write keeps the old photo.
            EngFile file;
            if (file.CreateForReplacing(photo, 0) && file.Write(png, size) && file.FinishReplacing())
                kind = "png";
            else
                DebugError(ENG_FN, "Could not write photo <%s>", photo);
            EngFree(png, 0, ENG_FN);
        }
    }
    else if (EngFileExists(photo, 0))
        EngFileDelete(photo, 1);
    if (m_account) m_account->SetAvatarExtension(kind);
    return true;
}

bool UserClass::ConnectToOnlineAccount()
{
    if (!m_loaded || !m_info->Name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    Save(0);
    char name[USER_NAME_SIZE];
    EngSafeStrcpy(name, m_info->Name, sizeof(name));
    Unload();
    return UserConnectToOnlineAccount(m_game, name);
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
    // A rename not yet told belongs to the player who goes.
    m_renamed_from[0] = 0;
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

const char* const user_file_extensions[7] = {"usr", "png", "sta", "cha", "acc", "acr", "rep"};

namespace
{
// The account screen that chooses how to set a player up.
const EngUInt32 k_account_select_screen = ENG_FOURCC('a', 'N', 'S', 'L');

// The parameter the account screen starts with; it outlives the call.
char g_account_screen_name[USER_NAME_SIZE];

// The player's own files: exactly name + "." + one of the seven extensions.
// "Ann.B.usr" is another player's and "Anna_3_Bob.sta" the statistics of a
// game against a network opponent.
const char* PlayerFileExtension(const char* file, const char* name)
{
    const size_t length = strlen(name);
    if (strncmp(file, name, length) != 0 || file[length] != '.') return nullptr;
    for (const char* extension : user_file_extensions)
        if (strcmp(file + length + 1, extension) == 0) return extension;
    return nullptr;
}

bool PlayerFileFilter(int, const char* file, const char*, void* user_data)
{
    return file && PlayerFileExtension(file, (const char*)user_data) != nullptr;
}

// The player's files in the Users folder, by their names; false when the
// folder could not be listed.
bool ListPlayerFiles(const char* name, std::vector<std::string>* files)
{
    const char* folder = PrefFolderGetSubFolder("Users", 1);
    DirList list;
    if (!folder || !list.OpenDir(folder, PlayerFileFilter, (void*)name)) return false;
    if (list.PrepareToGetFilenamesInDir())
    {
        for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
            files->push_back(file);
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    return true;
}

void CallDeletedCallback(const char* name, char keep_other_files)
{
    const _ModulesSettings* settings = ModulesGetSettings();
    if (settings && settings->PlayerDeletedCB)
        settings->PlayerDeletedCB(name, keep_other_files, settings->PlayerDeletedContext);
}
} // namespace

namespace
{
// One file of a player to move, and where a stale file that held its new
// name waits until the whole rename has succeeded.
struct PlayerFileMove
{
    std::string from, to, aside;
    bool moved = false;
};

struct RenameScan
{
    std::string name;
};

bool EndsWith(const char* text, const char* end)
{
    const size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

// Besides its six files, a player owns the statistics of its network games
// and its saved network matches ("<name>_<opponent...>" with ".sta" or
// ".cmp"), and its saved games ("<name>.dat", "<name>_<slot>.dat"). No
// player name holds an underscore, so these never belong to another.
bool UsersFolderFilter(int, const char* file, const char*, void* user_data)
{
    const RenameScan* scan = (const RenameScan*)user_data;
    if (!file) return false;
    if (PlayerFileExtension(file, scan->name.c_str())) return true;
    const size_t length = scan->name.size();
    return strncmp(file, scan->name.c_str(), length) == 0 && file[length] == '_' &&
           (EndsWith(file, ".sta") || EndsWith(file, ".cmp"));
}

bool SavedGamesFilter(int, const char* file, const char*, void* user_data)
{
    const RenameScan* scan = (const RenameScan*)user_data;
    if (!file || !EndsWith(file, ".dat")) return false;
    const size_t length = scan->name.size();
    if (strncmp(file, scan->name.c_str(), length) != 0) return false;
    // "Ann.B.dat" is the game of another player.
    return strcmp(file + length, ".dat") == 0 || file[length] == '_';
}

// Adds a move for each file of the folder that the filter takes; the file's
// name keeps everything after the old name. False when the folder could not
// be listed.
bool AddMoves(const char* folder, DirListFilterCB filter, const std::string& old_name, const std::string& new_name,
              std::vector<PlayerFileMove>* moves)
{
    if (!folder || !folder[0]) return false;
    RenameScan scan{old_name};
    DirList list;
    if (!list.OpenDir(folder, filter, &scan)) return false;
    if (list.PrepareToGetFilenamesInDir())
    {
        for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
        {
            PlayerFileMove move;
            move.from = std::string(folder) + "\\" + file;
            move.to = std::string(folder) + "\\" + new_name + (file + old_name.size());
            moves->push_back(move);
        }
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    return true;
}

// The name as the saved games' folder spells it.
bool SavedGameName(const char* name, std::string* out)
{
    char safe[USER_NAME_SIZE + 1];
    if (EngFileMakeSafeFileName(name, safe, sizeof(safe)) != ENG_FILE_NAME_OK) return false;
    *out = safe;
    return true;
}

// Puts back what a failed rename moved, newest first, and the stale files
// it had set aside.
void UndoMoves(std::vector<PlayerFileMove>* moves)
{
    for (auto it = moves->rbegin(); it != moves->rend(); ++it)
    {
        if (it->moved && !EngFileMoveFile(it->to.c_str(), it->from.c_str()))
            DebugError(ENG_FN, "Could not move <%s> back to <%s>", it->to.c_str(), it->from.c_str());
        if (!it->aside.empty() && !EngFileMoveFile(it->aside.c_str(), it->to.c_str()))
            DebugError(ENG_FN, "Could not put <%s> back", it->to.c_str());
    }
}
} // namespace

bool UserRenameUser(const char* old_name, const char* new_name)
{
    if (!old_name || !old_name[0] || !new_name || !new_name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (strcmp(old_name, new_name) == 0)
    {
        DebugError(ENG_FN, "Names are the same.");
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(old_name, path, nullptr) || !EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "Old user <%s> does not exist.", old_name);
        return false;
    }
    if (!UserGetUserFileName(new_name, path, nullptr) || EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "New user <%s> exists.", new_name);
        return false;
    }
    DebugNoteWithCaller(ENG_FN, "Renaming user %s to %s", old_name, new_name);
    // Everything that belongs to the player moves, or nothing does: a player
    // whose saved game or matches stayed behind could no longer reach them.
    std::vector<PlayerFileMove> moves;
    const std::string users = PrefFolderGetSubFolder("Users", 1);
    if (!AddMoves(users.c_str(), UsersFolderFilter, old_name, new_name, &moves)) return false;
    std::string saved_old, saved_new;
    if (SavedGameName(old_name, &saved_old) && SavedGameName(new_name, &saved_new))
    {
        const std::string saved = PrefFolderGetSubFolder("SavedGames", 1);
        if (!AddMoves(saved.c_str(), SavedGamesFilter, saved_old, saved_new, &moves))
        {
            DebugError(ENG_FN, "Could not list the saved games of <%s>", old_name);
            return false;
        }
    }
    for (PlayerFileMove& move : moves)
    {
        // A file left under the new name by an earlier player of that name
        // gives way, but only for good once the rename has succeeded.
        if (EngFileExists(move.to.c_str(), 0))
        {
            move.aside = move.to + ".replaced";
            if (EngFileExists(move.aside.c_str(), 0)) EngFileDelete(move.aside.c_str(), 1);
            if (!EngFileMoveFile(move.to.c_str(), move.aside.c_str()))
            {
                DebugError(ENG_FN, "Could not move <%s> aside", move.to.c_str());
                move.aside.clear();
                UndoMoves(&moves);
                return false;
            }
        }
        if (!EngFileMoveFile(move.from.c_str(), move.to.c_str()))
        {
            DebugError(ENG_FN, "Could not move <%s> to <%s>", move.from.c_str(), move.to.c_str());
            UndoMoves(&moves);
            return false;
        }
        move.moved = true;
    }
    for (const PlayerFileMove& move : moves)
        if (!move.aside.empty()) EngFileDelete(move.aside.c_str(), 1);
    return true;
}

bool UserDeleteUser(const char* name, char keep_other_files)
{
    if (!name || !name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(name, path, nullptr) || !path[0] || !EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "User <%s> does not exist.", name);
        return false;
    }
    if (keep_other_files)
    {
        DebugNoteWithCaller(ENG_FN, "Reseting user %s", name);
        EngFileDelete(path, 1);
        CallDeletedCallback(name, keep_other_files);
        return true;
    }
    DebugNoteWithCaller(ENG_FN, "Deleting user %s", name);
    std::vector<std::string> files;
    if (!ListPlayerFiles(name, &files)) return false;
    for (const std::string& file : files)
    {
        char extension[8];
        snprintf(extension, sizeof(extension), ".%s", PlayerFileExtension(file.c_str(), name));
        if (UserGetUserFileName(name, path, extension) && path[0]) EngFileDelete(path, 1);
    }
    CallDeletedCallback(name, keep_other_files);
    return true;
}

bool UserConnectToOnlineAccount(GameRegistry* game, const char* name)
{
    if (!game || !name)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    MWin* mwin = game->GetMWin(1);
    if (!mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    MWinScreens* screens = mwin->PeekScreens();
    if (!screens || !screens->GetRegistry() ||
        !screens->GetRegistry()->GetScreenFromID(k_account_select_screen, nullptr))
    {
        DebugError(ENG_FN, "No account screens to set up <%s>", name);
        return false;
    }
    EngSafeStrcpy(g_account_screen_name, name, sizeof(g_account_screen_name));
    mwin->GotoScreen(k_account_select_screen, g_account_screen_name);
    return true;
}

bool UserCreateOrUpdateUserFromNetworkAccount(GameRegistry* game, const char* new_name, const char* old_name,
                                              _AccountType type, const char* password_hash, const char* social_id,
                                              const char* email, const char* country, const char* photo, char verified)
{
    if (!game || !new_name || !new_name[0] || !email || !email[0] || !country)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    UserClass* user = g_hooks.get_user ? g_hooks.get_user(game) : nullptr;
    MWin* mwin = game->GetMWin(1);
    if (!user || !mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (user->IsLoaded())
    {
        DebugNoteWithCaller(ENG_FN, "Already setup.");
        user->Unload();
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(new_name, path, nullptr) || !path[0]) return false;
    const bool has_old = old_name && old_name[0];
    if (has_old)
        DebugNoteWithCaller(ENG_FN, "Creating or updating player [%s], with new player [%s]", old_name, new_name);
    else
        DebugNoteWithCaller(ENG_FN, "Creating or updating player [%s]", new_name);
    const bool new_exists = EngFileExists(path, 0);
    if (new_exists && has_old && strcmp(old_name, new_name) != 0)
    {
        mwin->PopupSetErrorColour();
        mwin->PopupShowForTime(new_name, "This player already exists.", 3.0, 0);
        return false;
    }
    const bool old_exists = has_old && user->DoesUserFileExist(old_name);
    bool loaded = false;
    if (has_old && old_exists && user->LoadUser(old_name, 1, nullptr, nullptr))
        loaded = user->LoadUser(old_name, 0, nullptr, nullptr);
    else if (new_exists && user->LoadUser(new_name, 1, nullptr, nullptr))
        loaded = user->LoadUser(new_name, 0, nullptr, nullptr);
    if (!loaded)
    {
        // Only the unreadable player files go; statistics, photo and account
        // files stay with the name.
        if (new_exists) UserDeleteUser(new_name, 1);
        if (old_exists) UserDeleteUser(old_name, 1);
        if (!user->CreateNewUser(new_name, country, 0)) return false;
    }
    user->UpdatePhotoFromFile(photo);
    // A player taken over keeps no country of its own beside its account's:
    // the start screen's flag and the player's file follow the account.
    if (loaded && country[0]) user->UpdateCountryCode(country);
    Account* account = user->GetAccount(0);
    if (account)
        account->SetupFromNetworkAccount((EngUInt8)type, new_name, password_hash, social_id, email, country, verified);
    else
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    // A player that had files under its name keeps its statistics; only a new
    // name starts without any.
    user->FinishLoading(1, (loaded || new_exists || old_exists) ? 1 : 0);
    return true;
}

namespace
{
// Words no player name may contain, in lower case: the program's own and its
// monitor's names, the placeholders of an empty choice, and offensive words.
const char* const k_refused_words[] = {"brindlewood", "bwmonitor", "bw monitor", "unset", "unselected", "not selected",
                                       "fuck",        "shit",      "cunt",       "bitch", "asshole",    "bastard"};

bool ContainsNoCase(const char* text, const char* word)
{
    const size_t length = strlen(word);
    for (const char* at = text; *at; ++at)
    {
        size_t i = 0;
        while (i < length && at[i] && tolower((unsigned char)at[i]) == (unsigned char)word[i])
            ++i;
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
    // Control characters would end up in file names and the server's texts;
    // so would the five bytes Windows-1252 leaves unassigned, which stand for
    // control codes as well and which no font draws.
    for (const char* at = name; *at; ++at)
        if ((*at > 0 && *at < 32) || *at == 127 || memchr("\x81\x8D\x8F\x90\x9D", *at, 5)) return false;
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
    GameRegistry* game = GameRegistryOf(mwin->GetHost(0));
    UserClass* user = game && g_hooks.get_user ? g_hooks.get_user(game) : nullptr;
    DebugAssert(user != nullptr, ENG_FN, "No user");
    return user;
}

_UserInfo* UserInfoFromMWin(MWin* mwin)
{
    UserClass* user = UserFromMWin(mwin);
    return user ? user->GetInfo(0) : nullptr;
}
