#pragma once
// The object that keeps the board sets and the table. Game owns it; its work comes with its own
// module.
class Game;

class Sets
{
  public:
    explicit Sets(Game* game);
    ~Sets();
    Sets(const Sets&) = delete;
    Sets& operator=(const Sets&) = delete;

    Game* GetGame() const { return m_game; }

    void DestroyGraphics();
    void BoardUpdateTablePosition();

  private:
    Game* m_game;
};
