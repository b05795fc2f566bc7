// The game's frame drawn on the real OpenGL device (SDL's offscreen driver)
// and read back. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngWindow.h"
#include "Game.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "UsersControl.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// The player-screen modules as the start sets them up: they name the files
// that replace the pictures' textures.
void SetupModules()
{
    _ModulesSettings settings{};
    settings.TitleGraphicKind = 2;
    ModulesSetup(&settings, Program_GetModulesItemFilenameCB);
}

std::array<int, 3> At(const std::vector<unsigned char>& frame, int x, int y)
{
    const unsigned char* p = &frame[(y * 640 + x) * 4];
    return {p[0], p[1], p[2]};
}
} // namespace

TEST(GameScreenshotTest, TheMenuPictureFillsTheFrameBehindTheMenus)
{
    DebugResetForTests();
    EngMainResetForTests();
    UseOpenGLRenderer();
    SetupModules();
    std::vector<unsigned char> frame(640 * 480 * 4, 0);
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game game(&program, nullptr, -1);
        ASSERT_EQ(game.CreateGraphics(), 1) << EngLogErrorRecords();
        ASSERT_TRUE(game.IsMenuPictureOn());
        game.SetScreenMode(GAME_MODE_MENUS);
        game.SetBackgroundColour(0);
        game.Render();
        // The frame just shown.
        glReadBuffer(GL_FRONT);
        std::vector<unsigned char> upside_down(frame.size());
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < 480; row++)
            memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/game_menu_picture.png").c_str(), frame.data(), 640, 480);
        game.DestroyGraphics();
        EXPECT_FALSE(game.IsMenuPictureOn());
    }
    EngPictureSetTextureFileOverwriteCB(nullptr);
    ModulesShutdown();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    // Corners and centre show the green baize, not the cleared background.
    for (auto point : {std::array<int, 2>{4, 4}, {635, 4}, {4, 475}, {635, 475}, {320, 240}})
    {
        std::array<int, 3> c = At(frame, point[0], point[1]);
        EXPECT_GT(c[1], c[0] + 20) << point[0] << ", " << point[1];
        EXPECT_GT(c[1], c[2] + 10) << point[0] << ", " << point[1];
    }
}
