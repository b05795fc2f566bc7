#pragma once
// The object that keeps the game's sounds. Game owns it; its work comes with its own
// module.
class Game;

// The engine's sound system, when the display settings have sound on; a
// failure turns sound off for this run and is not an error.
bool SoundInit();
void SoundShutdown();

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
