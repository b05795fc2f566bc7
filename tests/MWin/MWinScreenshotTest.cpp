// A screen of two windows drawn on the real OpenGL device and read back:
// backgrounds, title bars and title texts land on the pixels their layout gives.
#include "MWinGLFixture.h"

namespace
{
class MWinScreenshotTest : public MWinGLFixture
{
  protected:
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
};
} // namespace

TEST_F(MWinScreenshotTest, TwoWindowsWithTheirTitles)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    AddTitledWindow(c, "ALPHA", "Alpha", 40, 60, 240, 160);
    AddTitledWindow(c, "BETA", "Beta", 340, 220, 260, 200);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_two_windows");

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
    EXPECT_GT(BrightIn(40, 30, 160, 60), 20);
    EXPECT_EQ(BrightIn(170, 30, 280, 60), 0);
    EXPECT_GT(BrightIn(340, 190, 440, 220), 20);
    EXPECT_EQ(BrightIn(450, 190, 600, 220), 0);
    // The 1.5-scaled text is taller than its bar: ascenders and descenders
    // reach a few pixels past it; the areas themselves stay clear.
    EXPECT_EQ(BrightIn(0, 66, 640, 182), 0);
    EXPECT_EQ(BrightIn(0, 226, 640, 480), 0);
}

TEST_F(MWinScreenshotTest, ShrinkToFitWithoutRoomDrawsNoText)
{
    // Text drawn into a room no wider than its margin has nowhere to go: it
    // must come out neither at a zero scale (which the font takes as no
    // scaling, full size) nor mirrored at a negative one. Below, text with a
    // little room is shrunk and shown.
    struct Draw
    {
        static void Texts(MWinButton* b, const _Dimension* d, _MWinTextureState, int font, int)
        {
            b->GetMWin()->DrawText(font, MWIN_TEXT_ALIGN_LEFT, 10, d->x, d->y, 10, d->h, nullptr, "WWWWWW", 0, 0, 1, 1);
            b->GetMWin()->DrawText(font, MWIN_TEXT_ALIGN_LEFT, 200, d->x, d->y, 10, d->h, nullptr, "WWWWWW", 0, 0, 1,
                                   1);
            b->GetMWin()->DrawText(font, MWIN_TEXT_ALIGN_LEFT, 5, d->x, d->y + 100, 60, d->h, nullptr, "WWWWWW", 0, 0,
                                   1, 1);
        }
    };
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
    strcpy(info.bg_texbut, "MWIN_TEXBUT_NONE");
    MWinButton* b =
        c->AddWindow("WIN", &info)->AddButton("B", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 300, 100, 100, 60);
    font.SetScale(3, 3);
    font.SetColour(1, 1, 1, 1);
    b->SetRenderCallback(Draw::Texts, mwin->GetFonts()->GetFontNumFromID("Main"), 0);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_shrink_without_room");
    EXPECT_EQ(0, BrightIn(0, 0, 640, 190));
    EXPECT_GT(BrightIn(300, 190, 400, 270), 10);
}

TEST_F(MWinScreenshotTest, TextScaleFollowsTheWindowsFitFactors)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200);
    MWinButton* b =
        c->AddWindow("WIN", &info)->AddButton("B", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Fit", 0, 0, 100, 20);
    ASSERT_TRUE(b->SetFont("Main"));
    b->SetTextScale(2, 3);
    eng_aspect_correction = 0.5f;
    eng_portrait_factor_y = 0.75f;
    b->PrepareFont();
    eng_aspect_correction = eng_portrait_factor_y = 1;
    float x = 0, y = 0;
    font.GetScale(&x, &y);
    EXPECT_FLOAT_EQ(1, x);
    EXPECT_FLOAT_EQ(2.25f, y);
}
