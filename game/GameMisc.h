#pragma once
// The object that keeps the in-game menu button, the clocks and the battery
// overlay. Game owns it. So far it keeps the menu button's place and whether
// it is shown; the clocks, the battery and the drawing come with their module.
class Game;

class GameMisc
{
  public:
    explicit GameMisc(Game* game);
    ~GameMisc();
    GameMisc(const GameMisc&) = delete;
    GameMisc& operator=(const GameMisc&) = delete;

    Game* GetGame() const { return m_game; }

    // True when the overlay changed this tick.
    bool Tick(char screens_shown);
    // The menu button at the top left of the 640 x 480 layout space.
    void SetupMenuButtonAreas();
    void ShowMenuButton(char force);
    void HideMenuButton();
    bool IsMenuButtonShown() const { return m_menu_button_shown != 0; }
    // Left and top edges inside.
    bool IsInMenuButton(float x, float y) const;
    void MouseMove(float x, float y);
    void Render();
    void RenderBoard();

  private:
    Game* m_game;
    char m_menu_button_shown;
    float m_menu_button[4]; // x, y, w, h
};
