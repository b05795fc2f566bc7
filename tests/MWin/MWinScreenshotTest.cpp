// A screen of two windows drawn on the real OpenGL device (SDL's offscreen
// driver with Mesa's llvmpipe) and read back: backgrounds, title bars and
// title texts land on the pixels their layout gives.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <lodepng.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "MWinTestSupport.h"
#include "PlatRender.h"

namespace
{
// Mesa keeps blocks the leak checker cannot name; the UI's own logic is
// leak-checked by the tests without a device.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class PlainProgram : public EngProgram
{
};

class MWinScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        program = new PlainProgram();
        _EngCreateWindowParms parms{};
        parms.x = parms.y = -1;
        parms.width = 640;
        parms.height = 480;
        parms.bit_depth = 32;
        parms.windowed = 1;
        parms.refresh_rate = 60;
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        ASSERT_NE(nullptr, eng_main_device);

        char dir_template[] = "/tmp/crib_ui_XXXXXX";
        dir = mkdtemp(dir_template);
        white = dir + "/white.png";
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        ASSERT_EQ(0u, lodepng_encode32_file(white.c_str(), pixels.data(), 16, 16));

        mwin = new MWin(nullptr);
        MWinTextures* textures = mwin->GetTextures();
        ASSERT_EQ(1, textures->AddTexture("WHITE", white.c_str(), 1, 9));
        const char* none = "";
        ASSERT_EQ(1, textures->AddStandardTextureButton(0, "BG", "WHITE", 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0, 0,
                                                        0, 0, none, 0, 0, 0, 0));
        ASSERT_EQ(1, textures->AddStandardTextureButton(1, "BAR", "WHITE", 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0,
                                                        0, 0, 0, none, 0, 0, 0, 0));
        textures->SetTextureButtonStateColour("BG", MWIN_TEXSTATE_NORMAL, 0.2f, 0.2f, 0.8f, 1);
        textures->SetTextureButtonStateColour("BAR", MWIN_TEXSTATE_NORMAL, 0.8f, 0.2f, 0.2f, 1);
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 12, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0,
                                             0, 0, 1));
        ASSERT_EQ(0, mwin->GetFonts()->AddUserFontPointer("Main", &font));
        mwin->Settings().background_mode = 1;
        eng_main_device->SetClearColour(0, 0, 0);
        mwin->Startup();
    }
    void TearDown() override
    {
        delete mwin;
        font.Destroy();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        unlink(white.c_str());
        rmdir(dir.c_str());
        if (__lsan_enable) __lsan_enable();
    }

    MWinWindow* AddTitledWindow(MWinCollection* c, const char* id, const char* title, float x, float y, float w,
                                float h)
    {
        _MWinWindowCreateInfo info = WindowInfo(x, y, w, h, 0, 1);
        strcpy(info.font, "Main");
        strcpy(info.title, title);
        MWinWindow* window = c->AddWindow(id, &info);
        window->SetTitleTextColour(1, 1, 1, 1);
        window->SetTitleTextScale(1.5f, 1.5f);
        return window;
    }

    // The frame as the player sees it, top row first.
    void ReadFrame()
    {
        frame.assign(640 * 480 * 4, 0);
        std::vector<unsigned char> upside_down(frame.size());
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < 480; row++)
            memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/ui_two_windows.png").c_str(), frame.data(), 640, 480);
    }
    std::array<int, 3> At(int x, int y) const
    {
        const unsigned char* p = &frame[(y * 640 + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels in the rectangle that are bright on all three channels: title text ink.
    int InkIn(int x0, int y0, int x1, int y1) const
    {
        int ink = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
            {
                auto c = At(x, y);
                if (c[0] > 200 && c[1] > 200 && c[2] > 200) ink++;
            }
        return ink;
    }

    PlainProgram* program = nullptr;
    MWin* mwin = nullptr;
    EngFont font;
    std::string dir, white;
    std::vector<unsigned char> frame;
};

bool Near(std::array<int, 3> c, int r, int g, int b)
{
    return std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3;
}
} // namespace

TEST_F(MWinScreenshotTest, TwoWindowsWithTheirTitles)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    AddTitledWindow(c, "ALPHA", "Alpha", 40, 60, 240, 160);
    AddTitledWindow(c, "BETA", "Beta", 340, 220, 260, 200);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame();

    // Outside both windows: the clear colour.
    EXPECT_TRUE(Near(At(10, 10), 0, 0, 0));
    EXPECT_TRUE(Near(At(320, 120), 0, 0, 0));
    // Backgrounds fill each window's area, edges included.
    EXPECT_TRUE(Near(At(150, 150), 51, 51, 204));
    EXPECT_TRUE(Near(At(40, 60), 51, 51, 204));
    EXPECT_TRUE(Near(At(279, 219), 51, 51, 204));
    EXPECT_TRUE(Near(At(280, 150), 0, 0, 0));
    EXPECT_TRUE(Near(At(470, 320), 51, 51, 204));
    // Title bars sit above the areas, 30 high.
    EXPECT_TRUE(Near(At(270, 35), 204, 51, 51));
    EXPECT_TRUE(Near(At(40, 30), 204, 51, 51));
    EXPECT_TRUE(Near(At(150, 29), 0, 0, 0));
    EXPECT_TRUE(Near(At(590, 195), 204, 51, 51));
    // Each title is drawn left-aligned in its bar, and nowhere else.
    EXPECT_GT(InkIn(40, 30, 160, 60), 20);
    EXPECT_EQ(InkIn(170, 30, 280, 60), 0);
    EXPECT_GT(InkIn(340, 190, 440, 220), 20);
    EXPECT_EQ(InkIn(450, 190, 600, 220), 0);
    // The 1.5-scaled text is taller than its bar: ascenders and descenders
    // reach a few pixels past it; the areas themselves stay clear.
    EXPECT_EQ(InkIn(0, 66, 640, 182), 0);
    EXPECT_EQ(InkIn(0, 226, 640, 480), 0);
}
