#pragma once
// The player's online account. Until accounts can be made, no account is set
// up, so every online feature that asks for one stays closed.
class Game;

class Account
{
  public:
    Account(Game* game, const char* program_name);
    ~Account();
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    bool IsSetup() const { return false; }

  private:
    Game* m_game;
};
