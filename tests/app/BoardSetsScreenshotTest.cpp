// The board sets page in the menus, drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back: the list of sets and, in the
// preview frame, the board over the set's background. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include "CribScreens.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "SetsScreen.h"
#include "UserInfoRecords.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(BoardSetsScreenshotTest, TheBoardsPageShowsTheSetsAndTheBoardOverItsBackground)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame frame;
    _EngViewport preview = {};
    {
        Program program;
        Game* game = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(program, &game, 2));
        game->GetUserOptions()->OptionsPage = 3;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, game->GetScreens()->GetCurrentScreen());
        // The player picks a set with a textured background.
        SetsCC* page = game->GetScreens()->GetModulesScreens()->GetSetsCC();
        page->Set()->PanelSetPos(2, MWIN_NOTIFY_ALWAYS, 0);
        RunFrames(program, 30);
        preview = game->GetScreens()->GetModulesScreens()->GetSetsCC()->GetPreviewViewport();
        frame = Grab("options_boards");
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    ASSERT_GT(preview.width, 200);
    EXPECT_GT(preview.x, 320);
    // The board and its background fill the frame with a picture.
    EXPECT_GT(Spread(frame, preview.x + preview.width / 4, preview.y + preview.height / 4, preview.width / 2,
                     preview.height / 2),
              40.0);
    // The list of sets carries names.
    EXPECT_GT(Spread(frame, 60, 80, 200, 150), 20.0);
}
