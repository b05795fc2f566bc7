#pragma once
// A screenshot test's run of the whole program at 640x480 in a home of its
// own under /tmp. Start() makes the home, prepares the process and runs the
// program to its main menu, then lets the menu's title picture go as leaving
// the menu does; End() shuts the program down and puts the process back; the
// test removes the home when it is done with its files. A test that stops
// before End() leaves the process as a failed test always has.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CribScreens.h"
#include "Game.h"
#include "MWin.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "OpenGLProgramStart.h"
#include "Program.h"

class OpenGLMenuRun
{
  public:
    struct Parts
    {
        Program& program;
        Game* game;
        MWin* mwin;
    };

    // A failure is fatal to the caller only through ASSERT_NO_FATAL_FAILURE.
    void Start(const char* home_pattern)
    {
        home = MakeTempHome(home_pattern);
        ASSERT_FALSE(home.empty());
        m_env = std::make_unique<ProgramHome>(home);
        PrepareOpenGLProgram();
        m_program = std::make_unique<Program>();
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(*m_program, &m_game, 2));
        m_game->GetScreens()->GetMainCC()->DestroyGraphics();
    }
    Parts Get() { return {*m_program, m_game, m_game->GetMWin()}; }
    void End()
    {
        m_program->Shutdown();
        m_program.reset();
        m_env.reset();
        EndOpenGLProgram();
    }

    std::string home;

  private:
    // The program goes before the home it reads.
    std::unique_ptr<ProgramHome> m_env;
    std::unique_ptr<Program> m_program;
    Game* m_game = nullptr;
};
