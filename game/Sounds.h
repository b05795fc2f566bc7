#pragma once
// The object that keeps the game's sounds. Game owns it; its work comes with its own
// module.
class Game;

class Sounds
{
  public:
    explicit Sounds(Game* game);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    Game* GetGame() const { return m_game; }

  private:
    Game* m_game;
};
