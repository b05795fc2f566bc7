#pragma once
// The player's online account. Until accounts can be made, no account is set
// up, so every online feature that asks for one stays closed, and a player
// has no account files to read or write.
class GameRegistry;

class Account
{
  public:
    Account(GameRegistry* game, const char* program_name);
    ~Account();
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    bool IsSetup() const { return false; }
    // The player's account files (".acc", ".acr"), when there are any.
    bool LoadFromUserFileIfExists(const char* player_name);
    bool SaveToUserFile(const char* player_name);
    void UpdateCountryCode(const char* code);
    const char* GetCountryCode() const { return m_country_code; }

  private:
    GameRegistry* m_game;
    char m_country_code[3];
};
