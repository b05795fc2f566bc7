// A social sign-in screen drawn by the whole program on the OpenGL device
// (SDL's offscreen driver) and read back while it waits for the site. Saved
// as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AccSocialScreens.h"
#include "AccountScreens.h"
#include "CribScreens.h"
#include "EngBrowser.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(SocialScreenshotTest, TheFirstSitesSignInShowsItIsConnecting)
{
    char pattern[] = "/tmp/socialshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame frame;
    EngUInt32 screen_id = 0;
    int stage = -1;
    {
        ProgramHome home_env(home);
        // The site is a closed port on this machine, and the stand-in browser
        // only names the page it is given: nothing is fetched.
        ScopedEnv graph("CRIBBAGE_FACEBOOK_GRAPH", "http://127.0.0.1:1");
        ScopedEnv host("CRIBBAGE_FACEBOOK_WEB_HOST", "127.0.0.1:1");
        ScopedEnv app("CRIBBAGE_FACEBOOK_APP_ID", "123456789012345");
        EngBrowser::SetProgramForTests((std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake").c_str());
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
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_FACEBOOK, (void*)"");
        RunFrames(program, 30);
        screen_id = mwin->GetCurrentScreen();
        stage = game->GetScreens()->GetAccountScreens()->GetFacebookCC()->GetStage();
        frame = Grab("social_sign_in");
        program.Shutdown();
        EngBrowser::SetProgramForTests(nullptr);
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(screen_id, (EngUInt32)ACCOUNT_SCREEN_FACEBOOK);
    EXPECT_EQ(stage, 1);
    // The title plate, the status line's lettering and Back.
    EXPECT_GT(Spread(frame, 180, 20, 280, 70), 20.0);
    EXPECT_GT(Spread(frame, 180, 262, 280, 22), 30.0);
    EXPECT_GT(Spread(frame, 540, 435, 80, 25), 50.0);
    // Nothing is drawn between the plate and the status line.
    EXPECT_LT(Spread(frame, 150, 130, 340, 90), 5.0);
}
