// A yes/no popup over a screen, drawn on the real OpenGL device and read back:
// the screen behind is dimmed, the popup's box, title bar, message and two
// buttons lie centred on top.
#include "MWinGLFixture.h"

namespace
{
class MWinPopupScreenshotTest : public MWinGLFixture
{
  protected:
    // Messages are laid out with the line height the game's texts use.
    MWinPopupScreenshotTest() : MWinGLFixture(6, 18) {}

    // The popup's colours are dimmed and blended: a little more leeway.
    static bool Near(std::array<int, 3> c, int r, int g, int b) { return MWinGLFixture::Near(c, r, g, b, 4); }

    // Dark pixels in a rectangle: black text ink.
    int DarkText(const _Dimension& d) const { return DarkIn(d.x, d.y, d.x + d.w, d.y + d.h, 59); }
};
} // namespace

TEST_F(MWinPopupScreenshotTest, YesNoPopupOverAScreen)
{
    AddPlainTexBut(2, "POPBG", 0.85f, 0.85f, 0.85f);
    AddPlainTexBut(27, "BTN", 0.2f, 0.7f, 0.2f);
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    strcpy(info.bg_texbut, "BG");
    c->AddWindow("MAIN", &info);
    mwin->PopupSetStyle("POPBG", "BAR", "Main", "MWIN_TEXBUT_DEFAULT", "Main", -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1.2f,
                        1.2f, -1);
    ASSERT_TRUE(mwin->PopupYesNo("Leave the table?", "The game in progress is saved and can be taken up again later.",
                                 nullptr, nullptr));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    mwin->RenderPopups();
    ReadFrame("ui_yes_no_popup");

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
    EXPECT_GT(DarkText(*msg), 100);
    const _Dimension* yes = mwin->PopupGetButton(1)->GetDrawnAreaP();
    const _Dimension* no = mwin->PopupGetButton(2)->GetDrawnAreaP();
    EXPECT_LT(yes->x + yes->w, no->x);
    EXPECT_GT(yes->y, msg->y + msg->h - 1);
    for (const _Dimension* b : {yes, no})
    {
        EXPECT_TRUE(Near(At(b->x + 2, b->y + 2), 51, 179, 51));
        EXPECT_GT(DarkText(*b), 10);
    }
}

TEST_F(MWinPopupScreenshotTest, APopupHidesTheScreenBeneathItsClearPanel)
{
    // A skin whose popup panel lets a fifth of what is beneath through.
    AddPlainTexBut(2, "POPBG", 0.85f, 0.85f, 0.85f);
    for (_MWinTextureState state : {MWIN_TEXSTATE_NORMAL, MWIN_TEXSTATE_HIGHLIGHTED})
        mwin->GetTextures()->SetTextureButtonStateColour("POPBG", state, 0.85f, 0.85f, 0.85f, 0.8f);
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    strcpy(info.bg_texbut, "BG");
    c->AddWindow("MAIN", &info);
    mwin->PopupSetStyle("POPBG", "BAR", "Main", "MWIN_TEXBUT_DEFAULT", "Main", -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1.2f,
                        1.2f, -1);
    ASSERT_TRUE(mwin->PopupMessage("Saved."));
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    mwin->RenderPopups();
    ReadFrame("ui_clear_popup");
    // Once through, the dimmed blue would show a fifth (179, 179, 194).
    const _Dimension& box = mwin->PopupGetWindow()->Area();
    EXPECT_TRUE(Near(At(box.x + 2, box.y + 2), 209, 209, 212));
}
