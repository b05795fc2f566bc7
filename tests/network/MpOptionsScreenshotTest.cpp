// The network options drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back: as the screen of their own and as the
// options screen's Network page. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is
// set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "MpOptionsScreen.h"
#include "MpScreens.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "TextContrast.h"
#include "UserInfoRecords.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
typedef MpOptionsCollectionController M;

struct Drawn
{
    Frame frame;
    EngUInt32 screen = 0;
    int port[4] = {0, 0, 0, 0};
    int pair[4] = {0, 0, 0, 0};
    int sounds[4] = {0, 0, 0, 0};
    int bg[4] = {0, 0, 0, 0};
};

void AreaOf(MWinButton* button, int* out)
{
    if (button) button->GetDrawnAreaInts(&out[0], &out[1], &out[2], &out[3]);
}

// The page as its own screen, or inside the options screen opened from the menu.
Drawn DrawPage(bool insideOptions, const char* name)
{
    Drawn drawn;
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    {
        Program program;
        EXPECT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        if (!game) return drawn;
        RunFrames(program, 2);
        EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->GetUserOptions()->NetworkOptions.Port = 43310;
        if (insideOptions)
        {
            game->GetUserOptions()->OptionsPage = 9;
            MainCC* menu = game->GetScreens()->GetMainCC();
            menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        }
        else
            game->GetScreens()->GotoScreen(MP_SCREEN_OPTIONS, nullptr);
        RunFrames(program, 30);
        drawn.screen = game->GetMWin()->GetCurrentScreen();
        MpOptionsCC* page = game->GetScreens()->GetMpScreens()->GetMpOptionsCC();
        AreaOf(page->GetButton(M::M_PORT), drawn.port);
        AreaOf(page->GetButton(M::M_PORTS_TEXT2), drawn.pair);
        AreaOf(page->GetButton(M::M_SOUNDS), drawn.sounds);
        AreaOf(page->Bg(), drawn.bg);
        drawn.frame = Grab(name);
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();
    return drawn;
}

double SpreadOf(const Frame& frame, const int* area)
{
    return Spread(frame, area[0], area[1], area[2], area[3]);
}
} // namespace

TEST(MpOptionsScreenshotTest, ThePageShowsItsRowsOnItsOwnAndInsideTheOptions)
{
    const Drawn own = DrawPage(false, "mp_options");
    EXPECT_EQ(own.screen, MP_SCREEN_OPTIONS);
    const Drawn inside = DrawPage(true, "options_network");
    EXPECT_EQ(inside.screen, (EngUInt32)OPTIONS_SCREEN_ID);
    for (const Drawn* drawn : {&own, &inside})
    {
        // The port, its pair and the sounds choice are drawn with their texts.
        for (const int* area : {drawn->port, drawn->pair, drawn->sounds})
        {
            EXPECT_GT(area[2], 0);
            EXPECT_GT(SpreadOf(drawn->frame, area), 30.0) << area[0] << "," << area[1];
        }
        // Every row lies on the page's background.
        EXPECT_LE(drawn->bg[1], drawn->port[1]);
        EXPECT_GE(drawn->bg[1] + drawn->bg[3], drawn->sounds[1] + drawn->sounds[3]);
    }
    // The note of the ports the game uses reads clearly on the page.
    EXPECT_GE(TextContrast(own.frame, 190, 119, 180, 14), 4.5);
    // Inside the options the page sits under the choice of pages.
    EXPECT_GT(inside.port[1], own.port[1]);
}
