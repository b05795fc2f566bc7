// The promotion screen drawn by the whole program on the OpenGL device (SDL's
// offscreen driver), reached from the main menu's Other Games, and read back:
// a title with two pictures, then a title with one centred picture. Saved as
// PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameAds.h"
#include "GameAdsScreen.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Pixels of a rectangle whose red clearly leads: the cards' red suits.
int Reddish(const Frame& frame, int x, int y, int w, int h)
{
    int count = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            if (p[0] > 140 && p[0] - p[1] > 80 && p[0] - p[2] > 80) count++;
        }
    return count;
}
} // namespace

TEST(GameAdsScreenshotTest, TheTitleItsPicturesAndTheButtonsAreDrawn)
{
    char pattern[] = "/tmp/gameadshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    Frame two, centred;
    {
        ProgramHome home_env(home);
        ScopedEnv site_env("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9");
        FreshPrefFolder();
        EngMainResetForTests();
        DebugResetForTests();
        GameAdsResetForTests();
        ResolutionResetForTests();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        {
            Program program;
            ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
            _EngCreateWindowParms parms = WindowedParms(640, 480);
            ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
            Game* game = program.GetGame();
            ASSERT_NE(game, nullptr);
            MWin* mwin = game->GetMWin();
            RunFrames(program, 2);
            SkipPlayerTypeQuestion(game);
            RunFrames(program, 2);
            MainCC* menu = game->GetScreens()->GetMainCC();
            GameAdsCC* cc = game->GetScreens()->GetGameAdsCC();
            game->GetUserOptions()->GameAdsCurrentAd = 0;
            menu->ButtonsCallback(menu->GetButton(MAIN_OTHERGAMES), nullptr);
            RunFrames(program, 40);
            ASSERT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_ADS) << EngLogErrorRecords();
            two = Grab("promotion_screen");
            // Entry 13 has one centred picture.
            game->GetUserOptions()->GameAdsCurrentAd = 13;
            cc->ButtonsCallback(cc->GetBackButton(), nullptr);
            RunFrames(program, 2);
            menu->ButtonsCallback(menu->GetButton(MAIN_OTHERGAMES), nullptr);
            RunFrames(program, 40);
            ASSERT_EQ(GameAdsGetCurGameAd(), 13);
            centred = Grab("promotion_screen_centred");
            EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
            program.Shutdown();
        }
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        GameAdsResetForTests();
        if (__lsan_enable) __lsan_enable();
    }
    std::string command = "rm -rf '" + home + "'";
    EXPECT_EQ(0, system(command.c_str()));

    // The window sits 30 down: the title at 150, 30 (341 x 35), the
    // description at 25, 70 (590 x 80), the pictures at 52, 155 and 329, 155
    // (257 x 262), the buttons along 430.
    EXPECT_GT(Spread(two, 160, 32, 320, 30), 100.0);
    EXPECT_GT(Spread(two, 40, 70, 560, 76), 50.0);
    for (int x : {52, 329})
    {
        EXPECT_GT(Spread(two, x + 10, 165, 237, 242), 500.0) << x;
        EXPECT_GT(Reddish(two, x, 155, 257, 262), 100) << x;
    }
    EXPECT_GT(Spread(two, 80, 432, 480, 26), 50.0);
    // The centred picture at 140, 152 (360 x 270) covers the gap between the
    // two and leaves the last description line free.
    EXPECT_GT(Spread(centred, 300, 160, 40, 250), 500.0);
    EXPECT_GT(Spread(centred, 190, 130, 260, 16), 50.0);
    EXPECT_LT(Spread(two, 313, 160, 12, 220), Spread(centred, 313, 160, 12, 220));
}
