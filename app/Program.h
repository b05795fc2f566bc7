#pragma once
// The application's program frame. Each hook it implements is forwarded to
// the game once the game exists.
#include "EngFont.h"
#include "EngProgram.h"
#include "EngTexture.h"

class Game;

class Program : public EngProgram
{
  public:
    Program();
    ~Program() override;

    char InitCB(char* command_line) override;
    void ShutdownCB() override;

    // The language texts (and, later, the player-screen modules); false stops
    // the start-up.
    bool SetupLanguagesAndModules();
    bool SelectRenderer();
    // The banner, the version check and, when asked for or needed, the
    // start-up dialog; above 0 carry on, 0 failed, below 0 stop quietly.
    char DoStartupChecks(const char* command_line);
    Game* GetGame() { return m_game; }

    EngFont* GetMainFont() { return &m_main_font; }

  private:
    EngTexture m_menu_background;
    EngFont m_main_font;
    Game* m_game;
};
