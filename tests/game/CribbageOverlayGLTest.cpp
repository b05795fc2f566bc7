// The status bar on the real OpenGL device (SDL's offscreen driver with
// Mesa's llvmpipe), 640 x 480 so that overlay units are pixels; the frame is
// saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"

// One test builds a program with a window and device, puts a game on it, sets a status text and
// draws the overlay once over mid grey. The drawn pixels are read back into a top-down buffer that
// outlives the game, and single points and a colour count are compared with the bar width the game
// reports. Graphics go in reverse order of creation: the game's first, then the program's, then
// the renderer choice.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
TEST(CribbageOverlayGLTest, TheStatusBarIsCentredAtTheTopWithItsText)
{
    DebugResetForTests();
    EngMainResetForTests();
    UseOpenGLRenderer();
    std::vector<unsigned char> frame(640 * 480 * 4);
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program.CreateMainWindowAndDevice("Overlay", "TestClass", &parms));
        ASSERT_TRUE(program.CreateFontApart());
        {
            Game game(&program, nullptr, -1);
            Cribbage* cribbage = game.GetCribbage();
            ASSERT_TRUE(cribbage->CreateGraphics());
            cribbage->SetStatusText("You are dealer");
            const float bar = cribbage->GetStatusBarWidth();
            EXPECT_GT(bar, 60.0f);
            EXPECT_LT(bar, 300.0f);

            eng_main_device->SetClearColour(0.5f, 0.5f, 0.5f);
            // The pixels are read between BeginRendering and EndRendering, because the back buffer
            // need not keep its contents once a frame has been presented.
            ASSERT_TRUE(eng_main_device->BeginRendering());
            eng_main_device->ClearScreen();
            cribbage->RenderOverlay();
            std::vector<unsigned char> upside_down(frame.size());
            glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
            eng_main_device->EndRendering();
            // OpenGL hands over the bottom row first, so row 0 of the frame is taken from row 479
            // of the read buffer.
            for (int row = 0; row < 480; row++)
                memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
            if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
                lodepng_encode32_file((std::string(out) + "/status_bar.png").c_str(), frame.data(), 640, 480);

            auto at = [&frame](int x, int y) { return &frame[(y * 640 + x) * 4]; };
            // The bar darkens the top band around the centre, not far outside it.
            const int left = (int)(320 - bar / 2), right = (int)(320 + bar / 2);
            EXPECT_LT(at(320, 4)[0], 100);
            // The clear colour 0.5 is about 128 of 255, so a value within 3 of it means that
            // nothing was drawn at that point.
            EXPECT_NEAR(at(320, 60)[0], 128, 3);
            EXPECT_NEAR(at(left - 20, 15)[0], 128, 3);
            EXPECT_NEAR(at(right + 20, 15)[0], 128, 3);
            // The text: orange pixels inside the bar, symmetric about the centre.
            int orange[2] = {0, 0};
            for (int y = 0; y < 30; y++)
                for (int x = left; x < right; x++)
                {
                    const unsigned char* p = at(x, y);
                    // Red must lead green and green lead blue by more than 30: 200, 140, 60
                    // counts, the grey 128, 128, 128 does not.
                    if (p[0] > 120 && p[0] > p[1] + 30 && p[1] > p[2] + 30) orange[x < 320 ? 0 : 1]++;
                }
            EXPECT_GT(orange[0], 20);
            EXPECT_GT(orange[1], 20);
            cribbage->DestroyGraphics();
        }
        program.DestroyMainGraphics();
    }
    // The renderer kind outlives the program, so it is set back for tests that run later in the
    // same process.
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();
}
} // namespace
