// The publish screen drawn by the whole program on the OpenGL device (SDL's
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
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "PublishScreen.h"
#include "ScreenFrame.h"
#include "UserInfo.h"

TEST(PublishScreenshotTest, ThePublishScreenShowsItsFieldsAgreementsAndSendButton)
{
    Frame frame;
    EngUInt32 screen = 0;
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/publishshot_XXXXXX"));
    {
        auto [program, game, mwin] = run.Get();
        snprintf(game->GetUserInfo()->CountryCode, sizeof(game->GetUserInfo()->CountryCode), "%s", "CA");
        game->GetScreens()->GotoScreen(PUBLISH_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        frame = Grab("publish_screen");
    }
    run.End();
    EXPECT_EQ(0, RemoveTempHome(run.home));

    EXPECT_EQ(screen, (EngUInt32)PUBLISH_SCREEN_ID);
    // Window rows lie 30 lower: the two labelled fields, the two statements
    // with their choices and the Send button carry lettering.
    for (int y : {55, 85})
    {
        EXPECT_GT(Spread(frame, 192, y, 98, 20), 30.0) << y;
        EXPECT_GT(Spread(frame, 296, y, 152, 20), 30.0) << y;
    }
    for (int y : {130, 190})
        EXPECT_GT(Spread(frame, 145, y, 350, 20), 30.0) << y;
    for (int y : {155, 215})
        EXPECT_GT(Spread(frame, 273, y, 94, 20), 30.0) << y;
    EXPECT_GT(Spread(frame, 278, 296, 84, 28), 30.0);
    // The hidden status line leaves its place plain, as the page below the panel.
    EXPECT_LT(Spread(frame, 150, 258, 340, 20), 20.0);
    EXPECT_LT(Spread(frame, 100, 400, 440, 40), 20.0);
}
