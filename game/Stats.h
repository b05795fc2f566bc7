#pragma once
// The object that keeps the player's statistics files. Game owns it; its work comes with its own
// module.
class Game;

class Stats
{
  public:
    explicit Stats(Game* game);
    ~Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    Game* GetGame() const { return m_game; }

    // Whether the player's statistics file can be used.
    bool CheckFileOk(char create, char quiet);
    void FreeAll();
    // A finished game for the opponent with this id (0 the computer).
    bool AddCurrentGame(int opp_id, const char* opp_name, int finished, int quit);

  private:
    Game* m_game;
};
