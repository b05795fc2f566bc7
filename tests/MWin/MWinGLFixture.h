#pragma once
// A UI root on the real OpenGL device (SDL's offscreen driver with Mesa's
// llvmpipe), 640x480 so that layout units are pixels, with a white texture, a
// blue window background, a red title bar and the main font; frames are read
// back top row first and saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cstdlib>
#include <cstring>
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
#include "ProgramWindow.h"

// Mesa keeps blocks the leak checker cannot name; the UI's own logic is
// leak-checked by the tests without a device.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class MWinGLFixture : public ::testing::Test
{
  protected:
    // The font's line layout: offset and extra height of its lines.
    explicit MWinGLFixture(float font_offset_y = 0, float font_height_extra = 0)
        : m_font_offset_y(font_offset_y), m_font_height_extra(font_height_extra)
    {
    }

    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        ASSERT_NE(nullptr, eng_main_device);

        char dir_template[] = "/tmp/crib_ui_XXXXXX";
        dir = mkdtemp(dir_template);
        white = dir + "/white.png";
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        ASSERT_EQ(0u, lodepng_encode32_file(white.c_str(), pixels.data(), 16, 16));

        mwin = new MWin(nullptr);
        ASSERT_EQ(1, mwin->GetTextures()->AddTexture("WHITE", white.c_str(), 1, 9));
        AddPlainTexBut(0, "BG", 0.2f, 0.2f, 0.8f);
        AddPlainTexBut(1, "BAR", 0.8f, 0.2f, 0.2f);
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 12, 0, 255, nullptr, 0, 1, 1,
                                             m_font_offset_y, m_font_height_extra, 0, 0, 0, 0, 1));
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

    // A standard texture button of one plain colour, cut from the white texture.
    void AddPlainTexBut(int slot, const char* id, float r, float g, float b)
    {
        const char* none = "";
        ASSERT_EQ(1, mwin->GetTextures()->AddStandardTextureButton(slot, id, "WHITE", 0, 0, 1, 1, none, 0, 0, 0, 0,
                                                                   none, 0, 0, 0, 0, none, 0, 0, 0, 0));
        mwin->GetTextures()->SetTextureButtonStateColour(id, MWIN_TEXSTATE_NORMAL, r, g, b, 1);
    }

    // A standard texture button of plain colours, one per state (disabled grey).
    void AddStateTexBut(int slot, const char* id, std::array<float, 3> normal, std::array<float, 3> highlighted,
                        std::array<float, 3> pressed)
    {
        const char* w = "WHITE";
        ASSERT_EQ(1, mwin->GetTextures()->AddStandardTextureButton(slot, id, w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0, 1,
                                                                   1, w, 0, 0, 1, 1));
        MWinTextures* t = mwin->GetTextures();
        t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_NORMAL, normal[0], normal[1], normal[2], 1);
        t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_HIGHLIGHTED, highlighted[0], highlighted[1], highlighted[2],
                                       1);
        t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_PRESSED, pressed[0], pressed[1], pressed[2], 1);
        t->SetTextureButtonStateColour(id, MWIN_TEXSTATE_DISABLED, 0.4f, 0.4f, 0.4f, 1);
    }

    // The frame as the player sees it, top row first.
    void ReadFrame(const std::string& name)
    {
        frame.assign(640 * 480 * 4, 0);
        std::vector<unsigned char> upside_down(frame.size());
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < 480; row++)
            memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/" + name + ".png").c_str(), frame.data(), 640, 480);
    }

    std::array<int, 3> At(float x, float y) const
    {
        const unsigned char* p = &frame[((int)y * 640 + (int)x) * 4];
        return {p[0], p[1], p[2]};
    }

    // Pixels of the rectangle [x0, x1) x [y0, y1) whose three channels are all
    // above `bright` (light text) or all at most `dark` (dark text).
    int BrightIn(float x0, float y0, float x1, float y1, int bright = 200) const
    {
        return Count(x0, y0, x1, y1,
                     [bright](const std::array<int, 3>& c) { return c[0] > bright && c[1] > bright && c[2] > bright; });
    }
    int DarkIn(float x0, float y0, float x1, float y1, int dark) const
    {
        return Count(x0, y0, x1, y1,
                     [dark](const std::array<int, 3>& c) { return c[0] <= dark && c[1] <= dark && c[2] <= dark; });
    }

    static bool Near(std::array<int, 3> c, int r, int g, int b, int tolerance = 3)
    {
        return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
    }

    EngProgram* program = nullptr;
    MWin* mwin = nullptr;
    EngFont font;
    std::string dir, white;
    std::vector<unsigned char> frame;

  private:
    template <typename Pred> int Count(float x0, float y0, float x1, float y1, Pred pred) const
    {
        int n = 0;
        for (int y = (int)y0; y < (int)y1; y++)
            for (int x = (int)x0; x < (int)x1; x++)
                if (pred(At((float)x, (float)y))) n++;
        return n;
    }

    float m_font_offset_y;
    float m_font_height_extra;
};
