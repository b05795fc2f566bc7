// A yes/no popup over a screen, drawn on the real OpenGL device (SDL's
// offscreen driver with Mesa's llvmpipe) and read back: the screen behind is
// dimmed, the popup's box, title bar, message and two buttons lie centred on top.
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
// Mesa keeps blocks the leak checker cannot name; the popups' own logic is
// leak-checked by the tests without a device.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class PlainProgram : public EngProgram
{
};

class MWinPopupScreenshotTest : public ::testing::Test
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
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Popup", "TestClass", &parms));
        ASSERT_NE(nullptr, eng_main_device);

        char dir_template[] = "/tmp/crib_popup_XXXXXX";
        dir = mkdtemp(dir_template);
        white = dir + "/white.png";
        std::vector<unsigned char> pixels(16 * 16 * 4, 255);
        ASSERT_EQ(0u, lodepng_encode32_file(white.c_str(), pixels.data(), 16, 16));

        mwin = new MWin(nullptr);
        MWinTextures* textures = mwin->GetTextures();
        ASSERT_EQ(1, textures->AddTexture("WHITE", white.c_str(), 1, 9));
        struct Plain
        {
            int slot;
            const char* id;
            float r, g, b;
        } plain[] = {{0, "BG", 0.2f, 0.2f, 0.8f}, {1, "BAR", 0.8f, 0.2f, 0.2f}, {2, "POPBG", 0.85f, 0.85f, 0.85f},
                     {27, "BTN", 0.2f, 0.7f, 0.2f}};
        const char* none = "";
        for (const Plain& p : plain)
        {
            ASSERT_EQ(1, textures->AddStandardTextureButton(p.slot, p.id, "WHITE", 0, 0, 1, 1, none, 0, 0, 0, 0, none,
                                                            0, 0, 0, 0, none, 0, 0, 0, 0));
            textures->SetTextureButtonStateColour(p.id, MWIN_TEXSTATE_NORMAL, p.r, p.g, p.b, 1);
        }
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 12, 0, 255, nullptr, 0, 1, 1, 6, 18, 0, 0,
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

    // The frame as the player sees it, top row first.
    void ReadFrame()
    {
        frame.assign(640 * 480 * 4, 0);
        std::vector<unsigned char> upside_down(frame.size());
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < 480; row++)
            memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/ui_yes_no_popup.png").c_str(), frame.data(), 640, 480);
    }
    std::array<int, 3> At(float x, float y) const
    {
        const unsigned char* p = &frame[((int)y * 640 + (int)x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Dark pixels in a rectangle: black text ink.
    int InkIn(const _Dimension& d) const
    {
        int ink = 0;
        for (int y = (int)d.y; y < (int)(d.y + d.h); y++)
            for (int x = (int)d.x; x < (int)(d.x + d.w); x++)
            {
                auto c = At(x, y);
                if (c[0] < 60 && c[1] < 60 && c[2] < 60) ink++;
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
    return std::abs(c[0] - r) <= 4 && std::abs(c[1] - g) <= 4 && std::abs(c[2] - b) <= 4;
}
} // namespace

TEST_F(MWinPopupScreenshotTest, YesNoPopupOverAScreen)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    strcpy(info.bg_texbut, "BG");
    c->AddWindow("MAIN", &info);
    mwin->PopupSetStyle("POPBG", "BAR", "Main", "MWIN_TEXBUT_DEFAULT", "Main", -1, -1, -1, -1, -1, -1, 1, 1, 1, 1,
                        1.2f, 1.2f, -1);
    ASSERT_TRUE(mwin->PopupYesNo("Leave the table?", "The game in progress is saved and can be taken up again later.",
                                 nullptr, nullptr));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    mwin->RenderPopups();
    ReadFrame();

    // The screen behind the popup, dimmed to half.
    EXPECT_TRUE(Near(At(40, 40), 25, 25, 102));
    EXPECT_TRUE(Near(At(600, 440), 25, 25, 102));
    EXPECT_TRUE(Near(At(5, 5), 0, 0, 0));

    // The popup's box is centred, with its title bar above it.
    const _Dimension& box = mwin->PopupGetWindow()->Area();
    EXPECT_NEAR(box.x + box.w / 2, 320, 1);
    EXPECT_NEAR(box.y + box.h / 2, 240, 1);
    EXPECT_TRUE(Near(At(box.x + 2, box.y + 2), 217, 217, 217));
    EXPECT_TRUE(Near(At(box.x + box.w - 3, box.y + box.h - 3), 217, 217, 217));
    EXPECT_TRUE(Near(At(box.x + box.w - 3, box.y - 3), 204, 51, 51));

    // The message is drawn in its area; the two buttons below it, Yes left of No.
    const _Dimension* msg = mwin->PopupGetButton(0)->GetDrawnAreaP();
    EXPECT_GT(InkIn(*msg), 100);
    const _Dimension* yes = mwin->PopupGetButton(1)->GetDrawnAreaP();
    const _Dimension* no = mwin->PopupGetButton(2)->GetDrawnAreaP();
    EXPECT_LT(yes->x + yes->w, no->x);
    EXPECT_GT(yes->y, msg->y + msg->h - 1);
    for (const _Dimension* b : {yes, no})
    {
        EXPECT_TRUE(Near(At(b->x + 2, b->y + 2), 51, 179, 51));
        EXPECT_GT(InkIn(*b), 10);
    }
}
