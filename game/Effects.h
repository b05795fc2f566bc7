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
    // The end-of-game effects, told whether the local player won.
    void StartWinLose(bool local_won);
    void StartSkunk(bool local_won);

  private:
    Game* m_game;
};
