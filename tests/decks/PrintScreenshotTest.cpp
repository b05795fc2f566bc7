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
#include "OpenGLMenuRun.h"
#include "PlatRender.h"
#include "PrintScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

TEST(PrintScreenshotTest, ThePrintScreenShowsItsExplanationChoicesAndButton)
{
    Frame frame;
    EngUInt32 screen = 0;
    // Leaving the menu takes its title picture along, as its own buttons do.
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/printshot_XXXXXX"));
    {
        auto [program, game, mwin] = run.Get();
        game->GetScreens()->GotoScreen(PRINT_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        frame = Grab("print_screen");
    }
    run.End();
    EXPECT_EQ(0, RemoveTempHome(run.home));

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
