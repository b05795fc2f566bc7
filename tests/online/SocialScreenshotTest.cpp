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

TEST(SocialScreenshotTest, TheChoiceOffersBothSitesAndASignInShowsItIsConnecting)
{
    char pattern[] = "/tmp/socialshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame frame, choice;
    EngUInt32 screen_id = 0;
    int stage = -1;
    {
        ProgramHome home_env(home);
        // The site is a closed port on this machine, and the stand-in browser
        // only names the page it is given: nothing is fetched.
        ScopedEnv graph("CRIBBAGE_FACEBOOK_GRAPH", "http://127.0.0.1:1");
        ScopedEnv host("CRIBBAGE_FACEBOOK_WEB_HOST", "127.0.0.1:1");
        ScopedEnv app("CRIBBAGE_FACEBOOK_APP_ID", "123456789012345");
        ScopedEnv oauth("CRIBBAGE_GOOGLE_OAUTH", "http://127.0.0.1:1");
        ScopedEnv people("CRIBBAGE_GOOGLE_PEOPLE", "http://127.0.0.1:1");
        ScopedEnv client("CRIBBAGE_GOOGLE_CLIENT_ID", "530261947713-abc.apps.example.com");
        ScopedEnv secret("CRIBBAGE_GOOGLE_CLIENT_SECRET", "Sx7LmR2wTd9KpE4sYh1NcV8b");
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
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
        RunFrames(program, 30);
        choice = Grab("social_choice");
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

    // Both sites' buttons carry lettering in their own colours.
    for (int y : {270, 320})
        EXPECT_GT(Spread(choice, 245, y + 5, 150, 25), 50.0) << y;
    auto channel = [&](int c, int y)
    {
        double sum = 0;
        for (int row = y; row < y + 20; row++)
            for (int x = 240; x < 255; x++)
                sum += choice[(row * 640 + x) * 4 + c];
        return sum / (20 * 15);
    };
    EXPECT_GT(channel(2, 277), channel(0, 277) + 10); // blue
    EXPECT_GT(channel(0, 327), channel(2, 327) + 10); // red

    EXPECT_EQ(screen_id, (EngUInt32)ACCOUNT_SCREEN_FACEBOOK);
    EXPECT_EQ(stage, 1);
    // The title plate, the status line's lettering and Back.
    EXPECT_GT(Spread(frame, 180, 20, 280, 70), 20.0);
    EXPECT_GT(Spread(frame, 180, 262, 280, 22), 30.0);
    EXPECT_GT(Spread(frame, 540, 435, 80, 25), 50.0);
    // Nothing is drawn between the plate and the status line.
    EXPECT_LT(Spread(frame, 150, 130, 340, 90), 5.0);
}
