#pragma once
// The object that keeps the clock of the game being played. Game owns it; its work comes with its own
// module.
class Game;

class GameTime
{
  public:
    explicit GameTime(Game* game);
    ~GameTime();
    GameTime(const GameTime&) = delete;
    GameTime& operator=(const GameTime&) = delete;

    Game* GetGame() const { return m_game; }

    // At most once a second the shown time is brought up to date.
    void Tick();
    // The game clock stops when a game ends.
    void Stop();

  private:
    Game* m_game;
};
