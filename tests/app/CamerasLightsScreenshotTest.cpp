// The cameras and lights pages in the menus, drawn by the whole program on
// the OpenGL device (SDL's offscreen driver) and read back: the board shows
// in the cameras page's preview frame. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include "CamerasScreen.h"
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
#include "UserInfoRecords.h"

extern "C" void __lsan_enable() __attribute__((weak));

TEST(CamerasLightsScreenshotTest, TheCamerasPageShowsTheBoardInItsFrameAndTheLightsPageItsControls)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame cameras_frame, lights_frame;
    _EngViewport preview = {};
    {
        Program program;
        Game* game = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(program, &game, 2));
        CribScreens* screens = game->GetScreens();
        MainCC* menu = screens->GetMainCC();
        const struct
        {
            int page;
            const char* name;
            Frame* frame;
        } pages[] = {{5, "options_cameras", &cameras_frame}, {6, "options_lights", &lights_frame}};
        for (const auto& p : pages)
        {
            game->GetUserOptions()->OptionsPage = (EngUInt8)p.page;
            menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
            RunFrames(program, 30);
            ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
            if (p.page == 5) preview = screens->GetModulesScreens()->GetCamerasCC()->GetPreviewViewport();
            *p.frame = Grab(p.name);
            screens->GoBack();
            RunFrames(program, 30);
            menu = screens->GetMainCC();
        }
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    // The preview sits inside the frame on the right; the board inside it is
    // a picture, not the frame's plain fill.
    ASSERT_GT(preview.width, 200);
    ASSERT_GT(preview.height, 200);
    EXPECT_GT(preview.x, 320);
    const int cx = preview.x + preview.width / 4, cy = preview.y + preview.height / 4;
    EXPECT_GT(Spread(cameras_frame, cx, cy, preview.width / 2, preview.height / 2), 40.0);
    // The sliders on the left carry text.
    EXPECT_GT(Spread(cameras_frame, 30, 150, 260, 200), 20.0);
    EXPECT_GT(Spread(lights_frame, 30, 80, 260, 240), 20.0);
}
