// The options screen from the menu drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "UserInfoRecords.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(OptionsScreenshotTest, TheOptionsShowThePageChoiceOverItsPage)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame frame;
    EngUInt32 screen = 0;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->GetUserOptions()->OptionsPage = 1;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(program, 30);
        screen = game->GetMWin()->GetCurrentScreen();
        frame = Grab("options_screen");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(screen, (EngUInt32)CRIB_SCREEN_OPTIONS);
    // The title bar, the page choice under it and the page's note below.
    EXPECT_GT(Spread(frame, 200, 30, 240, 25), 20.0);
    EXPECT_GT(Spread(frame, 20, 40, 600, 30), 20.0);
    EXPECT_GT(Spread(frame, 100, 80, 440, 40), 20.0);
}
