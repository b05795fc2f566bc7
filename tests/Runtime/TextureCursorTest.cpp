// The texture cursor: its settings, its texture with the device, and the
// picture drawn where the mouse is, read back from the OpenGL back-end on SDL's
// offscreen driver. CRIBBAGE_SCREENSHOT_DIR keeps a picture of the frame.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "EngWindow_PC.h"

// Mesa's llvmpipe keeps blocks the leak checker cannot name (see the GL pixel tests).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const char* k_cursor = "Data\\Main\\0160.dat";

SDL_Event Motion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// The application's cursor: 14 x 20 layout units, kept in shape, tip at its hot spot.
char SetUpCursor(const char* file = k_cursor)
{
    return eng_main_window->SetupTextureCursor_PC(file, 2, 2, 14, 20, 1, 0, 0);
}

TEST(TextureCursorSettings, BadNamesAreRefused)
{
    DebugResetForTests();
    EngWindow window(nullptr, "Cursor");
    EXPECT_EQ(0, window.SetupTextureCursor_PC("", 2, 2, 14, 20, 1, 0, 0));
    EXPECT_EQ(0, window.SetupTextureCursor_PC(std::string(256, 'a').c_str(), 2, 2, 14, 20, 1, 0, 0));
    EXPECT_EQ(2, DrawLogCount("Invalid Filename"));
    EXPECT_FALSE(window.IsTextureCursorOn());
}

class TextureCursorTest : public DrawTest
{
  protected:
    TextureCursorTest() : DrawTest(PLAT_RENDER_OPENGL) {}
    void SetUp() override
    {
        if (__lsan_disable) __lsan_disable();
        DrawTest::SetUp();
    }
    void TearDown() override
    {
        DrawTest::TearDown();
        if (__lsan_enable) __lsan_enable();
    }

    // A frame of plain green with the cursor over it, read back top row first.
    void DrawFrame(const char* name)
    {
        ASSERT_TRUE(device->BeginRendering());
        device->SetClearColour(0.2f, 0.5f, 0.3f);
        device->ClearColourAndDepth();
        eng_main_window->RenderTextureCursor_PC();
        device->EndRendering();
        const int w = eng_screen_width, h = eng_screen_height;
        frame.assign((size_t)w * h * 4, 0);
        std::vector<unsigned char> upside_down(frame.size());
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < h; row++)
            memcpy(&frame[(size_t)row * w * 4], &upside_down[(size_t)(h - 1 - row) * w * 4], (size_t)w * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/" + name + ".png").c_str(), frame.data(), w, h);
    }
    std::array<int, 3> At(int x, int y) const
    {
        const unsigned char* p = &frame[((size_t)y * eng_screen_width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool IsBackground(std::array<int, 3> c) { return c[0] == 51 && c[1] == 127 && c[2] == 76; }
    static bool IsWhite(std::array<int, 3> c) { return c[0] > 230 && c[1] > 230 && c[2] > 230; }
    static bool IsDark(std::array<int, 3> c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; }

    std::vector<unsigned char> frame;
};

TEST_F(TextureCursorTest, TheArrowIsDrawnWithItsTipAtTheMouse)
{
    // 800 x 600: the 14 x 20 unit cell, kept in shape, is 17.5 x 25 pixels.
    ASSERT_EQ(1, SetUpCursor());
    EXPECT_TRUE(eng_main_window->IsTextureCursorOn());
    EXPECT_TRUE(eng_main_window->IsSystemCursorWanted()); // hiding the system cursor keeps a cursor wanted

    // Until the mouse is over the window there is nothing to draw.
    DrawFrame("cursor_outside");
    EXPECT_TRUE(IsBackground(At(205, 120)));

    EngWindowEvent_PC move{Motion(200, 100)};
    eng_main_window->HandleEvent_PC(&move);
    DrawFrame("cursor_drawn");
    EXPECT_TRUE(IsBackground(At(198, 98)));  // above and left of the tip
    EXPECT_TRUE(IsDark(At(201, 104)));       // the outline along the left edge
    EXPECT_TRUE(IsWhite(At(205, 112)));      // the body
    EXPECT_TRUE(IsBackground(At(214, 104))); // right of the slanted edge: the table shows
    EXPECT_TRUE(IsBackground(At(230, 140))); // past the cell
    int white = 0, dark = 0;
    for (int y = 95; y < 135; y++)
        for (int x = 195; x < 225; x++)
        {
            white += IsWhite(At(x, y));
            dark += IsDark(At(x, y));
        }
    EXPECT_GT(white, 30);
    EXPECT_GT(dark, 30);

    // Not wanted, nothing; wanted again, drawn again.
    eng_main_window->HideMouseCursor();
    DrawFrame("cursor_hidden");
    EXPECT_TRUE(IsBackground(At(205, 112)));
    eng_main_window->ShowMouseCursor();
    DrawFrame("cursor_shown");
    EXPECT_TRUE(IsWhite(At(205, 112)));
}

TEST_F(TextureCursorTest, ItsTextureFollowsTheDeviceAndAMissingFileGivesTheSystemCursor)
{
    ASSERT_EQ(1, SetUpCursor());
    EngWindowEvent_PC move{Motion(200, 100)};
    eng_main_window->HandleEvent_PC(&move);
    // A new device loads the picture again.
    device->Release();
    ASSERT_TRUE(program->GetWindow()->DoCreateGraphicsDevice(1));
    device = eng_main_device;
    DrawFrame("cursor_new_device");
    EXPECT_TRUE(IsWhite(At(205, 112)));

    DebugResetForTests();
    ASSERT_EQ(1, SetUpCursor("Data\\Main\\missing.dat"));
    EXPECT_TRUE(DrawLogHas("Could not create texture cursor <Data\\Main\\missing.dat>"));
    EXPECT_FALSE(eng_main_window->IsTextureCursorOn());
    DrawFrame("cursor_missing");
    EXPECT_TRUE(IsBackground(At(205, 112)));
}
} // namespace
