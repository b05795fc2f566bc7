// A push button showing a two-layer animated picture on the real OpenGL
// device, read back at two times: a tiled layer that scrolls and a square that
// turns, inset in the button's background and under its caption.
#include <fstream>

#include "EngPicture.h"
#include "ImageFixtures.h"
#include "MWinGLFixture.h"

namespace
{
int g_clicks = 0;

class MWinPictureScreenshotTest : public MWinGLFixture
{
  protected:
    void SetUp() override
    {
        MWinGLFixture::SetUp();
        if (HasFatalFailure()) return;
        AddPlainTexBut(2, "GREY", 0.5f, 0.5f, 0.5f);
        // Left half red, right half green: two stripes per repeat of the texture.
        std::vector<uint32_t> stripes(16 * 16);
        for (int i = 0; i < 16 * 16; i++)
            stripes[i] = i % 16 < 8 ? 0xFFFF0000 : 0xFF00FF00;
        ASSERT_TRUE(WriteBytes(dir + "/stripes.png", MakePng(16, 16, stripes)));
        ASSERT_TRUE(WriteBytes(dir + "/square.png", MakePng(8, 8, std::vector<uint32_t>(64, 0xFF0000FF))));
        const char* stage = "\"Show\": 1, \"Alpha Level\": 1, \"Alpha Throb On\": 0, \"Alpha Throb Min Level\": 0, "
                            "\"Alpha Throb Speed\": 0, \"Alpha Throb Mult\": 0, \"TC Default\": 1, ";
        std::ofstream(dir + "/moving.ttx")
            << "{\"Textures\": [{\"Path\": \"\", \"Filename\": \"stripes.png\"}, "
               "{\"Path\": \"\", \"Filename\": \"square.png\"}], \"Layers\": ["
               "{\"Name\": \"Stripes\", \"TexNum\": 0, "
            << stage
            << "\"TC Tile\": [2, 1], \"TC Move\": 1, \"TC Speed\": [0.25, 0]}, "
               "{\"Name\": \"Square\", \"TexNum\": 1, \"Main Area\": [0.25, 0.25, 0.5, 0.5], "
            << stage << "\"TC Tile\": [1, 1], \"RotFlags\": [1, 2], \"RotValues\": [0, 0, 45, 1]}]}";
        eng_main_time = 10.0;
        eng_frame_time = 0.0f;
        ASSERT_EQ(1, picture.LoadFromFile(dir.c_str(), "moving", 1));
        ASSERT_EQ(1, picture.CreateGraphics());
        g_clicks = 0;
    }
    void TearDown() override
    {
        picture.Destroy();
        for (const char* name : {"stripes.png", "square.png", "moving.ttx"})
            unlink((dir + "/" + name).c_str());
        eng_frame_time = 1.0f / 60.0f;
        MWinGLFixture::TearDown();
    }

    void Input(int type, float x, float y)
    {
        int a, b;
        memcpy(&a, &x, sizeof(a));
        memcpy(&b, &y, sizeof(b));
        mwin->HandleInput(type, a, b);
    }

    EngPicture picture;
};
} // namespace

TEST_F(MWinPictureScreenshotTest, APictureButtonScrollsTurnsAndStillClicks)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 400, 300);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (140, 140), 320 x 160; the picture inset by 32 and 16: (172, 156), 256 x 128.
    MWinButton* b = w->AddButton(
        "GO", MWIN_BUTTON_PUSH, "GREY", "Go", 40, 40, 320, 160,
        [](MWin*, _MWinButtonCallbackInfo*, int, int) { g_clicks++; }, 0, 0);
    ASSERT_NE(nullptr, b);
    ASSERT_TRUE(b->SetFont("Main"));
    b->SetTextColour(1, 1, 1, 1);
    b->SetTextScale(2, 2);
    ASSERT_TRUE(b->PictureAttachPictureToButton(&picture, 1));
    b->PictureSetAreaPercentage(10, 10, 10, 10);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    Input(1, 120, 120); // the pointer over the window (its buttons tick) but not over the button

    // Each repeat of the stripes spans 128 pixels; the square covers (236, 188) to (364, 252).
    mwin->RenderMain();
    ReadFrame("ui_picture_button_0");
    EXPECT_TRUE(Near(At(150, 150), 128, 128, 128)); // the background around the inset
    EXPECT_TRUE(Near(At(300, 146), 128, 128, 128));
    EXPECT_TRUE(Near(At(204, 170), 255, 0, 0));
    EXPECT_TRUE(Near(At(268, 170), 0, 255, 0));
    EXPECT_TRUE(Near(At(396, 170), 0, 255, 0));
    EXPECT_TRUE(Near(At(357, 191), 0, 0, 255));  // the square's corner
    EXPECT_TRUE(Near(At(376, 220), 0, 255, 0));  // beside its right edge
    EXPECT_GT(BrightIn(236, 188, 364, 252), 20); // the caption over the picture

    // One second later: half a texture further (64 pixels), turned by 45 degrees.
    eng_main_time += 1.0;
    eng_frame_time = 1.0f;
    EXPECT_EQ(1, mwin->Tick());
    eng_frame_time = 0.0f;
    mwin->RenderMain();
    ReadFrame("ui_picture_button_1");
    EXPECT_TRUE(Near(At(150, 150), 128, 128, 128));
    EXPECT_TRUE(Near(At(204, 170), 0, 255, 0));
    EXPECT_TRUE(Near(At(268, 170), 255, 0, 0));
    EXPECT_TRUE(Near(At(396, 170), 255, 0, 0));
    EXPECT_TRUE(Near(At(357, 191), 0, 255, 0)); // the corner has turned away
    EXPECT_TRUE(Near(At(376, 220), 0, 0, 255)); // and its point reaches out here
    EXPECT_GT(BrightIn(236, 188, 364, 252), 20);

    // The picture does not take the click from the button.
    Input(1, 180, 180);
    mwin->HandleInput(2, 0, 1);
    mwin->HandleInput(2, 0, 0);
    mwin->Tick();
    EXPECT_EQ(1, g_clicks);

    // Without the picture the background and the caption are as they were.
    b->PictureClear();
    mwin->RenderMain();
    ReadFrame("ui_picture_button_cleared");
    EXPECT_TRUE(Near(At(204, 170), 128, 128, 128));
    EXPECT_TRUE(Near(At(376, 220), 128, 128, 128));
    EXPECT_GT(BrightIn(236, 188, 364, 252), 20);
}
