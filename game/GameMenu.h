#pragma once
// The object that keeps the menu at the table and its keyboard shortcuts.
// Game owns it. So far it takes the player back to the main menu; the
// shortcuts come with their module.
class Game;

class GameMenu
{
  public:
    explicit GameMenu(Game* game);
    ~GameMenu();
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    Game* GetGame() const { return m_game; }

    void HandleAccelerators();
    void ReturnToMainMenu();

  private:
    Game* m_game;
};
