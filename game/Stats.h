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

  private:
    Game* m_game;
};
