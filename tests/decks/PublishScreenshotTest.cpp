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
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "PublishScreen.h"
#include "ScreenFrame.h"
#include "UserInfo.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(PublishScreenshotTest, ThePublishScreenShowsItsFieldsAgreementsAndSendButton)
{
    char pattern[] = "/tmp/publishshot_XXXXXX";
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
        snprintf(game->GetUserInfo()->CountryCode, sizeof(game->GetUserInfo()->CountryCode), "%s", "CA");
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        game->GetScreens()->GotoScreen(PUBLISH_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        frame = Grab("publish_screen");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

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
