#pragma once
// The current player: the record in memory, its loaded flag and account, and
// the player's file in the "Users" preference folder: the record's image,
// plain (11,228 bytes) or enciphered with the file cipher (11,244 bytes).
#include "UserInfo.h"

#include "AccountRecord.h"

class GameRegistry;
class MWin;

#define USER_FILE_NAME_SIZE 1025

class UserClass
{
  public:
    // remember_last: saves store the name as the last player; file_mode: 0
    // plain, 1 enciphered, 2 enciphered with a plain fallback when reading.
    UserClass(GameRegistry* game, const char* program_name, char remember_last, char file_mode);
    ~UserClass();
    UserClass(const UserClass&) = delete;
    UserClass& operator=(const UserClass&) = delete;

    _UserInfo* GetInfo(char quiet = 0);
    Account* GetAccount(char quiet = 0);
    char IsLoaded() const { return m_loaded; }
    // The loaded player's name, or the empty text.
    const char* GetName() const;

    // A new player in memory: default options, file version, a drawn number,
    // the name (19 characters at most) and country (2). The player is loaded;
    // FinishLoading saves it.
    bool CreateNewUser(const char* name, const char* country, char unused);
    // Reads the player file of that name. Check-only reads it, hands out its
    // always-load byte and country (3 bytes) and changes nothing; otherwise
    // the player is loaded, saved and the last player forgotten (in memory:
    // the display settings' file keeps her name). A file that fails leaves
    // this object as it was and the file untouched.
    bool LoadUser(const char* name, char check_only, char* always_load, char* country);
    // Writes the loaded player's file (stamp_version: the running program's
    // version goes into the record first) and its account files. A file that
    // holds the record already is not written again.
    bool Save(char stamp_version);
    // After a load or creation: a new player is saved and, unless
    // keep_stats, loses the statistics files left under its name; then the
    // game takes the player.
    void FinishLoading(char new_player, char keep_stats);
    bool AlwaysLoadThisUser(char always_load);
    // The name the player had before a save gave it its account's name, once:
    // false when no rename is waiting to be told.
    bool TakeRenamedFrom(char* old_name, int size);
    bool DoesUserFileExist(const char* name);
    bool UpdateCountryCode(const char* code);
    // The player's photo from a PNG or JPEG picture (kept as the player's
    // ".png"), or none with an empty path; the account's avatar kind follows.
    bool UpdatePhotoFromFile(const char* path);
    // Saves and unloads the player, then goes to the account screens to set
    // the player up online.
    bool ConnectToOnlineAccount();
    // The loaded player's file with that extension, a 512-byte heap text
    // that the caller EngFrees; null without a loaded name.
    char* GetFileName(const char* extension);
    bool SaveAccount();
    // Saves the account files when asked; true in any case.
    bool SaveAccountIfAsked(char asked);
    void Unload();
    // Clears the options, stamps the program version and fills the defaults.
    void SetDefaultOptions();
    // The stored program version (the "%d" of version x 1000) as a float; the
    // own record when info is null; 0 when it is missing or not above 0.
    float GetGameVersion(const _UserInfo* info);

  private:
    void StampGameVersion();
    // The file's record image into image; false (logged) when the file is
    // of no form this object reads or holds another file version.
    bool ReadFileImage(const char* path, const char* name, char check_only, EngUInt8* image);

    GameRegistry* m_game;
    char* m_program_name;
    _UserInfo* m_info;
    char m_loaded;
    char m_remember_last;
    char m_file_mode;
    Account* m_account;
    // The name the player had before a save renamed it, until it is told.
    char m_renamed_from[USER_NAME_SIZE] = {};
};

// The path of a player's file in the "Users" preference folder: name + ".usr",
// or name + extension. An empty name empties the buffer (and gives it); a
// name over 20 characters, or one that is not a plain file name, gives null. The buffer holds USER_FILE_NAME_SIZE.
char* UserGetUserFileName(const char* name, char* buffer, const char* extension);

// A player's files are its name, a dot and one of these extensions; renaming
// and deleting a player touch these and nothing else.
extern const char* const user_file_extensions[7];

// Moves the old player's files to the new name; false when either name is
// empty, they are the same, the old player is missing or the new one exists.
bool UserRenameUser(const char* old_name, const char* new_name);
// keep_other_files: only the player file goes (the player is reset); else
// all the player's files. The player screens' deleted callback follows.
bool UserDeleteUser(const char* name, char keep_other_files);
// Goes to the account screen that chooses how to set a player up, with the
// name (or the empty text) as its parameter.
bool UserConnectToOnlineAccount(GameRegistry* game, const char* name);
// After a sign-in or registration: loads the old player (or the new name's)
// when it reads, else makes a new one, takes the photo over, sets the account
// up from the sign-in and hands the player to the game, under the new name.
bool UserCreateOrUpdateUserFromNetworkAccount(GameRegistry* game, const char* new_name, const char* old_name,
                                              _AccountType type, const char* password_hash, const char* social_id,
                                              const char* email, const char* country, const char* photo, char verified);

// Whether a name may be a player's name (also a network account's): not
// empty, shorter than max_length characters (too_long, when given, is
// cleared first and set only when that fails), no blank or tab at either end,
// none of the characters that a file name or the server's texts trip over, no
// control character, no reserved or offensive word in any letter case, and at
// most two each of dots, blanks and hyphens.
bool UserIsNameValid(const char* name, int max_length, char* too_long);

// The game's player object and its record, reached from the toolkit; a
// missing toolkit or player ends the program.
UserClass* UserFromMWin(MWin* mwin);
_UserInfo* UserInfoFromMWin(MWin* mwin);
