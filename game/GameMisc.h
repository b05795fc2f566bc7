#pragma once
// The object that keeps the in-game menu button, the clocks and the battery overlay. Game owns it; its work comes with
// its own module.
class Game;

class GameMisc
{
  public:
    explicit GameMisc(Game* game);
    ~GameMisc();
    GameMisc(const GameMisc&) = delete;
    GameMisc& operator=(const GameMisc&) = delete;

    Game* GetGame() const { return m_game; }

  private:
    Game* m_game;
};
