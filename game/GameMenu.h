#pragma once
// The object that keeps the menu at the table and its keyboard shortcuts. Game owns it; its work comes with its own
// module.
class Game;

class GameMenu
{
  public:
    explicit GameMenu(Game* game);
    ~GameMenu();
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    Game* GetGame() const { return m_game; }

  private:
    Game* m_game;
};
