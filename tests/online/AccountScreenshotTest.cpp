// The account choice and sign-in screens drawn by the whole program on the
// OpenGL device (SDL's offscreen driver) and read back. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "AccountScreens.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(AccountScreenshotTest, TheChoiceAndTheSignInWithStarsInThePassword)
{
    char pattern[] = "/tmp/accountshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame choice, login;
    EngUInt32 choice_screen = 0, login_screen = 0;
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
        game->GetScreens()->GetMainCC()->DestroyGraphics();
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_NEW_SELECT, (void*)"");
        RunFrames(program, 30);
        choice_screen = mwin->GetCurrentScreen();
        choice = Grab("account_choice");

        AccLoginCC* sign_in = game->GetScreens()->GetAccountScreens()->GetLoginCC();
        strcpy(sign_in->GetNameOrEmail(), "ben@example.org");
        strcpy(sign_in->GetPassword(), "secret");
        game->GetScreens()->GotoScreen(ACCOUNT_SCREEN_LOGIN, nullptr);
        RunFrames(program, 30);
        login_screen = mwin->GetCurrentScreen();
        login = Grab("account_sign_in");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    PrefFolderResetForTests();
    if (__lsan_enable) __lsan_enable();
    EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));

    EXPECT_EQ(choice_screen, (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT);
    // The title plate, then the three buttons offered (the social ones are
    // not) and Back carry lettering; the space of the hidden ones stays plain.
    EXPECT_GT(Spread(choice, 180, 20, 280, 70), 20.0);
    for (int y : {170, 220, 370})
        EXPECT_GT(Spread(choice, 245, y + 5, 150, 25), 50.0) << y;
    EXPECT_LT(Spread(choice, 245, 275, 150, 25), 5.0);
    EXPECT_GT(Spread(choice, 540, 435, 80, 25), 50.0);

    EXPECT_EQ(login_screen, (EngUInt32)ACCOUNT_SCREEN_LOGIN);
    // Rows lie 30 lower: the typed address, the stars, the Sign in button.
    EXPECT_GT(Spread(login, 280, 225, 200, 20), 50.0);
    EXPECT_GT(Spread(login, 280, 265, 60, 20), 50.0);
    EXPECT_GT(Spread(login, 275, 318, 90, 24), 50.0);
}
