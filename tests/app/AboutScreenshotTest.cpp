// The about screen drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR
// is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "AboutScreen.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "ScopedEnv.h"
#include "ScreenFrame.h"
#include "TextContrast.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "Resolution.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

TEST(AboutScreenshotTest, TheAboutScreenShowsItsTextsAndButtons)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    // Home Page and Forums show only with a web site; nothing is fetched from it here.
    ScopedEnv site("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9");
    Frame about_frame;
    EngUInt32 screen = 0;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_ABOUT), nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        about_frame = Grab("about_screen");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(screen, (EngUInt32)CRIB_SCREEN_ABOUT);
    // The title bar across the top, the lettering of the title and version, the
    // credits, and the three buttons' captions (window rows lie 30 lower).
    EXPECT_GT(Spread(about_frame, 200, 48, 240, 60), 50.0);
    EXPECT_GT(Spread(about_frame, 200, 115, 240, 60), 50.0);
    EXPECT_GT(Spread(about_frame, 200, 195, 240, 100), 50.0);
    for (int x : {180, 277, 375})
        EXPECT_GT(Spread(about_frame, x, 400, 85, 25), 50.0) << x;
    // The credits read clearly against their boxes: "created by", the court
    // cards' and the lettering's lines with their addresses.
    const struct
    {
        const char* text;
        int y, h;
    } credits[] = {{"created by", 90, 24},
                   {"court cards", 170, 20},
                   {"KDE card decks", 190, 20},
                   {"lettering", 220, 20},
                   {"dejavu-fonts", 240, 20}};
    for (const auto& credit : credits)
        EXPECT_GE(TextContrast(about_frame, 215, 30 + credit.y + 2, 205, credit.h - 4), 4.5) << credit.text;
    // Outside the frame the page stays plain.
    EXPECT_LT(Spread(about_frame, 20, 200, 100, 100), Spread(about_frame, 200, 195, 240, 100));
}
