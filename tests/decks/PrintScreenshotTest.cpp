// The print screen drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR
// is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "PlatRender.h"
#include "PrintScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(PrintScreenshotTest, ThePrintScreenShowsItsExplanationChoicesAndButton)
{
    char pattern[] = "/tmp/printshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame frame;
    EngUInt32 screen = 0;
    {
        ProgramHome home_env(home);
        FreshPrefFolder();
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        // Leaving the menu takes its title picture along, as its own buttons do.
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        game->GetScreens()->GotoScreen(PRINT_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        frame = Grab("print_screen");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(screen, (EngUInt32)PRINT_SCREEN_ID);
    // Window rows lie 30 lower: the explanation, the three labels with their
    // controls, the button and the note carry lettering.
    EXPECT_GT(Spread(frame, 100, 50, 440, 140), 50.0);
    for (int y : {205, 230, 255})
    {
        EXPECT_GT(Spread(frame, 105, y, 140, 21), 50.0) << y;
        EXPECT_GT(Spread(frame, 245, y, 210, 21), 50.0) << y;
    }
    EXPECT_GT(Spread(frame, 230, 287, 180, 24), 50.0);
    EXPECT_GT(Spread(frame, 95, 320, 450, 18), 20.0);
    // Below the panel the page stays plain.
    EXPECT_LT(Spread(frame, 100, 380, 440, 40), 20.0);
}
