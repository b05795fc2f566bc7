#pragma once
// The current player: the record in memory, its loaded flag and account.
// Player files are not read or written yet; a player exists in memory only,
// made by CreateNewUser with the default options.
#include "UserInfo.h"

class Account;
class Game;

#define USER_FILE_NAME_SIZE 1025

class UserClass
{
  public:
    // remember_last: saves store the name as the last player; file_mode: 0
    // plain, 1 enciphered, 2 enciphered with a plain fallback when reading.
    UserClass(Game* game, const char* program_name, char remember_last, char file_mode);
    ~UserClass();
    UserClass(const UserClass&) = delete;
    UserClass& operator=(const UserClass&) = delete;

    _UserInfo* GetInfo(char quiet = 0);
    Account* GetAccount(char quiet = 0);
    char IsLoaded() const { return m_loaded; }
    // The loaded player's name, or the empty text.
    const char* GetName() const;

    // A new player in memory: default options, file version, a drawn number,
    // the name (19 characters at most) and country (2). The player is loaded.
    bool CreateNewUser(const char* name, const char* country, char unused);
    void Unload();
    // Clears the options, stamps the program version and fills the defaults.
    void SetDefaultOptions();
    // The stored program version (the "%d" of version x 1000) as a float; the
    // own record when info is null; 0 when it is missing or not above 0.
    float GetGameVersion(const _UserInfo* info);

  private:
    void StampGameVersion();

    Game* m_game;
    char* m_program_name;
    _UserInfo* m_info;
    char m_loaded;
    char m_remember_last;
    char m_file_mode;
    Account* m_account;
};

// The path of a player's file in the "Users" preference folder: name + ".usr",
// or name + extension. An empty name empties the buffer (and gives it); a
// name over 20 characters, or one that is not a plain file name, gives null. The buffer holds USER_FILE_NAME_SIZE.
char* UserGetUserFileName(const char* name, char* buffer, const char* extension);
