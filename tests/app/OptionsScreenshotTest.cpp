// The options screen from the menu drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "UserInfoRecords.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(OptionsScreenshotTest, TheOptionsShowThePageChoiceOverItsPage)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame frame;
    std::vector<Frame> page_frames;
    EngUInt32 screen = 0;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        game->GetUserOptions()->OptionsPage = 1;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(program, 30);
        screen = game->GetMWin()->GetCurrentScreen();
        frame = Grab("options_screen");
        // The other pages of this screen's own, each under the choice.
        OptionsCC* cc = game->GetScreens()->GetOptionsCC();
        const struct
        {
            int kind;
            const char* name;
        } pages[] = {{OPTIONS_PAGE_MAIN, "options_main"},
                     {OPTIONS_PAGE_STARTUP, "options_startup"},
                     {OPTIONS_PAGE_KEYS, "options_keys"}};
        for (const auto& page : pages)
        {
            cc->Type()->ChoiceSetSel(cc->GetMenuType(page.kind), MWIN_NOTIFY_NEVER);
            _MWinButtonCallbackInfo info{};
            cc->ButtonsCallback(cc->Type(), &info);
            RunFrames(program, 3);
            page_frames.push_back(Grab(page.name));
        }
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    EXPECT_EQ(screen, (EngUInt32)CRIB_SCREEN_OPTIONS);
    // The title bar, the page choice under it and the page's note below.
    EXPECT_GT(Spread(frame, 200, 30, 240, 25), 20.0);
    EXPECT_GT(Spread(frame, 20, 40, 600, 30), 20.0);
    EXPECT_GT(Spread(frame, 100, 80, 440, 40), 20.0);
    // Every page shows its first rows under the choice.
    ASSERT_EQ(3u, page_frames.size());
    for (const Frame& page : page_frames)
        EXPECT_GT(Spread(page, 100, 90, 440, 60), 20.0);
}
