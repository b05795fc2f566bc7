#pragma once
// The whole program started in a 640x480 window and run up to its main menu,
// the first-run question set aside: the start that tests of the menus make
// once ProgramStart.h's preparation is done.
#include <gtest/gtest.h>

#include "EngLogProbe.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"

// frames: how many the program runs before the menu must show. A failure is
// fatal to the caller only through ASSERT_NO_FATAL_FAILURE.
inline void StartToMainMenu(Program& program, Game** game, int frames)
{
    ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
    _EngCreateWindowParms parms = WindowedParms(640, 480);
    ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    *game = program.GetGame();
    ASSERT_NE(*game, nullptr);
    RunFrames(program, frames);
    ASSERT_EQ((*game)->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
    SkipPlayerTypeQuestion(*game);
}
