#pragma once
// The application's program frame. Each hook it implements is forwarded to
// the game once the game exists.
#include "EngFont.h"
#include "EngProgram.h"
#include "EngTexture.h"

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

    EngFont* GetMainFont() { return &m_main_font; }

  private:
    EngTexture m_menu_background;
    EngFont m_main_font;
};
