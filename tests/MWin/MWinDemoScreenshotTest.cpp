// A demo screen of buttons drawn on the real OpenGL device (SDL's offscreen
// driver with Mesa's llvmpipe) and read back, with input injected between
// frames: hover, a checkbox click and a push-button click.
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

class DemoProgram : public EngProgram
{
};

class MWinDemoScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        program = new DemoProgram();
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
            lodepng_encode32_file((std::string(out) + "/ui_demo_" + std::to_string(shot++) + ".png").c_str(), frame.data(), 640, 480);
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

    DemoProgram* program = nullptr;
    MWin* mwin = nullptr;
    EngFont font;
    std::string dir, white;
    std::vector<unsigned char> frame;
    int shot = 0;
};

bool Near(std::array<int, 3> c, int r, int g, int b)
{
    return std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3;
}

std::vector<std::string> g_demo_calls;
void DemoClick(MWin*, _MWinButtonCallbackInfo* info, int user, int)
{
    g_demo_calls.push_back(std::string(info->button_id) + ":" + std::to_string(user));
}
void DemoCheck(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_demo_calls.push_back(std::string(info->button_id) + "=" + std::to_string(info->checkbox_state));
}

char Input(MWin* mwin, int kind, float a, float b)
{
    int ia, ib;
    memcpy(&ia, &a, sizeof(ia));
    memcpy(&ib, &b, sizeof(ib));
    return mwin->HandleInput(kind, ia, ib);
}

// Pixels in the rectangle whose three channels are all at most `dark`.
int DarkIn(const std::vector<unsigned char>& frame, int x0, int y0, int x1, int y1, int dark)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
        {
            const unsigned char* p = &frame[(y * 640 + x) * 4];
            if (p[0] <= dark && p[1] <= dark && p[2] <= dark) n++;
        }
    return n;
}
} // namespace

TEST_F(MWinDemoScreenshotTest, PushButtonsACheckboxAndACaptionAnswerInput)
{
    g_demo_calls.clear();
    MWinTextures* textures = mwin->GetTextures();
    const char* w = "WHITE";
    // Push buttons and checkboxes: grey, yellow under the pointer, darker pressed.
    ASSERT_EQ(1, textures->AddStandardTextureButton(27, "PUSH", w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0, 1, 1, w, 0, 0,
                                                    1, 1));
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_NORMAL, 0.5f, 0.5f, 0.5f, 1);
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_HIGHLIGHTED, 0.9f, 0.9f, 0.3f, 1);
    textures->SetTextureButtonStateColour("PUSH", MWIN_TEXSTATE_PRESSED, 0.3f, 0.3f, 0.3f, 1);
    // The checkbox's box: green ticked, red unticked.
    const char* none = "";
    ASSERT_EQ(1, textures->AddStandardTextureButton(17, "TICK", w, 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0, 0, 0, 0,
                                                    none, 0, 0, 0, 0));
    ASSERT_EQ(1, textures->AddStandardTextureButton(18, "UNTICK", w, 0, 0, 1, 1, none, 0, 0, 0, 0, none, 0, 0, 0, 0,
                                                    none, 0, 0, 0, 0));
    textures->SetTextureButtonStateColour("TICK", MWIN_TEXSTATE_NORMAL, 0.1f, 0.8f, 0.1f, 1);
    textures->SetTextureButtonStateColour("UNTICK", MWIN_TEXSTATE_NORMAL, 0.8f, 0.1f, 0.1f, 1);

    MWinCollection* c = mwin->GetDesktop()->AddCollection("DEMO");
    _MWinWindowCreateInfo info = WindowInfo(120, 100, 400, 240);
    MWinWindow* window = c->AddWindow("WIN", &info);
    MWinButton* caption =
        window->AddButton("CAPTION", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Deal the cards?", 20, 20, 360, 30);
    caption->SetFont("Main");
    caption->SetTextColour(1, 1, 1, 1);
    caption->SetTextScale(1.5f, 1.5f);
    MWinButton* box =
        window->AddButton("SOUND", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_DEFAULT", "Sound", 20, 80, 200, 30, DemoCheck, 0, 0);
    box->SetFont("Main");
    box->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
    char sound = 0;
    box->RegisterCharVariable(&sound);
    MWinButton* ok = window->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "OK", 60, 170, 120, 40,
                                       DemoClick, 1, 0);
    MWinButton* cancel = window->AddButton("CANCEL", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Cancel", 220, 170,
                                           120, 40, DemoClick, 0, 0);
    ok->SetFont("Main");
    cancel->SetFont("Main");
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    Input(mwin, 1, 5, 5);

    mwin->RenderMain();
    ReadFrame();
    EXPECT_TRUE(Near(At(130, 110), 51, 51, 204)) << "window background";
    EXPECT_GT(InkIn(140, 120, 500, 150), 30) << "the caption's white text";
    EXPECT_TRUE(Near(At(149, 195), 204, 25, 25)) << "the unticked box";
    EXPECT_TRUE(Near(At(335, 183), 128, 128, 128)) << "the checkbox's background";
    EXPECT_TRUE(Near(At(183, 273), 128, 128, 128)) << "OK";
    EXPECT_TRUE(Near(At(343, 273), 128, 128, 128)) << "Cancel";
    EXPECT_GT(DarkIn(frame, 180, 270, 300, 310, 40), 10) << "OK's black text";
    EXPECT_GT(DarkIn(frame, 340, 270, 460, 310, 40), 10) << "Cancel's black text";
    EXPECT_TRUE(Near(At(170, 290), 51, 51, 204)) << "left of OK";

    // Hover over OK, then tick the checkbox with a click.
    Input(mwin, 1, 240, 290);
    mwin->RenderMain();
    ReadFrame();
    EXPECT_TRUE(Near(At(183, 273), 229, 229, 76)) << "OK highlighted";
    EXPECT_TRUE(Near(At(343, 273), 128, 128, 128)) << "Cancel not";
    Input(mwin, 1, 300, 195);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    EXPECT_EQ(g_demo_calls, std::vector<std::string>{"SOUND=1"});
    EXPECT_EQ(sound, 1);
    mwin->RenderMain();
    ReadFrame();
    EXPECT_TRUE(Near(At(149, 195), 25, 204, 25)) << "the ticked box";
    EXPECT_TRUE(Near(At(183, 273), 128, 128, 128)) << "OK no longer highlighted";

    // A click on Cancel reaches its callback on the next tick.
    Input(mwin, 1, 400, 290);
    mwin->HandleInput(2, 0, 1);
    mwin->RenderMain();
    ReadFrame();
    EXPECT_TRUE(Near(At(343, 273), 76, 76, 76)) << "Cancel pressed";
    mwin->HandleInput(2, 0, 0);
    EXPECT_EQ(g_demo_calls.size(), 1u);
    mwin->Tick();
    EXPECT_EQ(g_demo_calls, (std::vector<std::string>{"SOUND=1", "CANCEL:0"}));
}
