// The main menu, the new-game dialog over it and the table after Start, drawn
// by the whole program on the OpenGL device (SDL's offscreen driver) and read
// back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "ScreenFrame.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GenClass.h"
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

TEST(MainScreenshotTest, TheMenuTheDialogOverItAndTheTableAfterStart)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame menu_frame, dialog_frame, table_frame, status_frame, options_frame;
    char options_on = 0;
    EngInt8 mode = 0;
    char screens_on = 1;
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
        // The first-run question answered, so the menu shows alone.
        SkipPlayerTypeQuestion(game);
        MainCC* menu = game->GetScreens()->GetMainCC();
        // Nothing to continue: the button cannot act and shows it.
        menu->GetButton(MAIN_CONTINUEGAME)->Deactivate();
        RunFrames(program, 40);
        menu_frame = Grab("main_menu");
        GameCC* dialog = game->GetScreens()->GetGameCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_NEWGAME), nullptr);
        RunFrames(program, 40);
        dialog_frame = Grab("new_game_dialog");
        ASSERT_NE(dialog->GetWindow(), nullptr);
        dialog->ButtonsCallback(dialog->GetButton(GAME_START), nullptr);
        RunFrames(program, 120);
        table_frame = Grab("table_after_start");
        mode = game->GetScreenMode();
        screens_on = mwin->AreScreensOn();
        // The options opened from the table lie over it; the table's status
        // bar gives way to their title.
        game->GetCribbage()->SetStatusText("Your crib");
        RunFrames(program, 5);
        status_frame = Grab("table_status");
        game->GetScreens()->GotoScreen(CRIB_SCREEN_OPTIONS, nullptr);
        RunFrames(program, 20);
        options_frame = Grab("options_over_table");
        options_on = mwin->AreScreensOn();
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(mode, GAME_MODE_TABLE);
    EXPECT_EQ(screens_on, 0);
    // The menu: the title lettering, the fanned hand and the buttons' captions
    // show where their rows lie.
    EXPECT_GT(Spread(menu_frame, 170, 10, 300, 90), 100.0);
    EXPECT_GT(Spread(menu_frame, 215, 155, 210, 170), 100.0);
    for (auto r : {std::array<int, 2>{60, 340}, {330, 385}, {465, 430}})
        EXPECT_GT(Spread(menu_frame, r[0], r[1], 115, 30), 50.0) << r[0] << ", " << r[1];
    // The button that cannot act is faded, caption and face: with more text
    // than Stats below it, it still varies less and is darker.
    EXPECT_LT(Spread(menu_frame, 195, 340, 115, 30), Spread(menu_frame, 195, 385, 115, 30) * 0.7);
    EXPECT_LT(Brightness(menu_frame, 195, 340, 115, 30), Brightness(menu_frame, 195, 385, 115, 30) * 0.75);
    // The status bar's orange text shows at the table's top and not under
    // the options' title.
    auto orange = [](const Frame& f)
    {
        int n = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 160; x < 480; x++)
            {
                const unsigned char* p = &f[(y * 640 + x) * 4];
                if (p[0] > 150 && p[1] > 70 && p[1] < 170 && p[2] < 90 && p[0] - p[1] > 50) n++;
            }
        return n;
    };
    EXPECT_EQ(options_on, 1);
    EXPECT_GT(orange(status_frame), 20);
    EXPECT_EQ(orange(options_frame), 0);
    // The dialog's dimming darkens the menu around it.
    EXPECT_LT(Brightness(dialog_frame, 500, 10, 40, 40), Brightness(menu_frame, 500, 10, 40, 40) * 0.8);
    // The table differs from the menu.
    EXPECT_GT(std::abs(Brightness(table_frame, 215, 155, 210, 170) - Brightness(menu_frame, 215, 155, 210, 170)) +
                  std::abs(Spread(table_frame, 0, 0, 640, 480) - Spread(menu_frame, 0, 0, 640, 480)),
              1.0);
}
