#pragma once
// The game-over effects on the table. The game owns one; the effects come
// with their own module.
class Game;

class Effects
{
  public:
    explicit Effects(Game* game);
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    void Reset();

  private:
    Game* m_game;
};
