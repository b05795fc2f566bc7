// A colour chooser drawn on the real OpenGL device: its three gradients
// refilled from the chosen colour, under the sliders' thumbs.
#include "MWinColour.h"
#include "MWinGLFixture.h"

namespace
{
class MWinColourScreenshotTest : public MWinGLFixture
{
};
} // namespace

TEST_F(MWinColourScreenshotTest, GradientsOfPureRed)
{
    AddPlainTexBut(9, "THUMB", 0.9f, 0.9f, 0.9f);
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (100, 60), 256 x 100: sliders 32 high at 60, 94 and 128, so
    // that each gradient texel is one pixel.
    MWinColour* chooser = w->AddColour("TABLE", "MWIN_TEXBUT_NONE", "", 80, 40, 256, 100);
    ASSERT_NE(nullptr, chooser);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    ASSERT_TRUE(chooser->Set(1, 0, 0, 0));
    mwin->RenderMain();
    ReadFrame("ui_colour_chooser");

    const float* hue = mwin->GetHueTable();
    for (int x : {10, 60, 100, 150, 200})
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(At(100 + x + 0.5f, 70), (int)(255 * hue[x * 3]), (int)(255 * hue[x * 3 + 1]),
                         (int)(255 * hue[x * 3 + 2]), 6));
    }
    // Saturation: from the brightness (white) to the hue (red).
    EXPECT_TRUE(Near(At(100 + 10.5f, 110), 255, 245, 245, 8));
    EXPECT_TRUE(Near(At(100 + 150.5f, 110), 255, 104, 104, 8));
    // Brightness: from black to red.
    EXPECT_TRUE(Near(At(100 + 128.5f, 144), 128, 0, 0, 6));
    EXPECT_TRUE(Near(At(100 + 20.5f, 144), 20, 0, 0, 6));
    // The border about each gradient.
    EXPECT_TRUE(Near(At(100.5f, 144), 0, 0, 0, 6));
    EXPECT_TRUE(Near(At(150.5f, 60.5f), 0, 0, 0, 6));
    // A light thumb at the end of the hue slider, over a gradient without blue.
    EXPECT_GT(At(340, 76)[2], 100);
    EXPECT_LT(At(300, 76)[2], 10);
}
