#pragma once
// The application's program frame. Each hook it implements is forwarded to
// the game once the game exists.
#include "EngProgram.h"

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
};
