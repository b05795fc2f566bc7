// A slider with its value text, a vertical scrollbar and two frames, one with
// a title and one without, drawn on the real OpenGL device and read back.
#include "MWinFrameButton.h"
#include "MWinGLFixture.h"
#include "MWinScrollbar.h"

namespace
{
class MWinScrollbarScreenshotTest : public MWinGLFixture
{
};

const int k_track[3] = {64, 64, 64};
const int k_thumb[3] = {230, 204, 38};
const int k_vert_back[3] = {25, 102, 25};
const int k_vert_thumb[3] = {230, 128, 25};
const int k_plain[3] = {128, 51, 153};
const int k_title[3] = {204, 25, 25};
const int k_body[3] = {25, 153, 153};
} // namespace

TEST_F(MWinScrollbarScreenshotTest, SliderScrollbarAndFrames)
{
    struct Slot
    {
        int slot;
        const char* id;
        const int* colour;
    } slots[] = {{9, "THUMB", k_thumb},      {10, "TRACK", k_track}, {11, "VTHUMB", k_vert_thumb},
                 {12, "VBACK", k_vert_back}, {3, "PLAIN", k_plain},  {25, "TITLE", k_title},
                 {26, "BODY", k_body}};
    for (const Slot& s : slots)
        AddPlainTexBut(s.slot, s.id, s.colour[0] / 255.0f, s.colour[1] / 255.0f, s.colour[2] / 255.0f);

    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (40, 40), 480 x 30: the track runs from 43 for 450, the thumb is 24 x 12.
    MWinHorzScrollbar* slider = w->AddHorzScrollbar("VOL", "MWIN_TEXBUT_DEFAULT", "Volume", 20, 20, 480, 30);
    ASSERT_NE(nullptr, slider);
    ASSERT_TRUE(slider->SetFont("Main"));
    slider->SetTextColour(1, 1, 1, 1);
    slider->SetRange(0.0, 1.0, 0.0, 0.0);
    slider->SetPos(0.1f, MWIN_NOTIFY_NEVER);
    slider->SetAutoTextFloat(1, 1, 1, 100, 1);
    EXPECT_STREQ("Volume [10.0]", slider->GetCaption());
    // Drawn at (560, 40), 30 x 300: the thumb 12 x 24 at the middle of its 270 track.
    MWinGroup* group = w->GetFirstGroup();
    MWinVertScrollbar* bar = new MWinVertScrollbar(mwin, "BAR", group, "MWIN_TEXBUT_DEFAULT", "", 540, 20, 30, 300);
    group->CompleteAddButton(bar);
    bar->SetRange(0.0, 100.0, 0.0, 0.0);
    bar->SetPos(50, MWIN_NOTIFY_NEVER);
    // Drawn at (40, 120), 300 x 150, with a title bar 30 high; and at (40, 300), 300 x 100.
    MWinFrameButton* titled = w->AddFrameButton("OPTIONS", "MWIN_TEXBUT_NONE", "Options", 20, 100, 300, 150);
    ASSERT_TRUE(titled->SetFont("Main"));
    titled->SetTextColour(1, 1, 1, 1);
    w->AddFrameButton("PLAIN", "MWIN_TEXBUT_NONE", "", 20, 280, 300, 100);
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_scrollbars_and_frames");

    auto is = [this](float x, float y, const int* c) { return Near(At(x, y), c[0], c[1], c[2]); };
    EXPECT_TRUE(is(45, 42, k_track));
    EXPECT_TRUE(is(515, 67, k_track));
    EXPECT_TRUE(is(89, 50, k_thumb)); // 43 + 0.1 * 450 = 88 to 112, 49 to 61
    EXPECT_TRUE(is(111, 60, k_thumb));
    EXPECT_TRUE(is(87, 50, k_track));
    EXPECT_TRUE(is(100, 47, k_track));
    EXPECT_GT(BrightIn(150, 40, 420, 70), 30); // the value text, centred
    EXPECT_EQ(0, BrightIn(40, 40, 150, 70));

    EXPECT_TRUE(is(575, 190, k_vert_thumb)); // 569 to 581, 178 to 202
    EXPECT_TRUE(is(575, 176, k_vert_back));
    EXPECT_TRUE(is(563, 190, k_vert_back));
    EXPECT_TRUE(is(575, 60, k_vert_back));

    EXPECT_TRUE(is(45, 125, k_title));
    EXPECT_TRUE(is(335, 148, k_title));
    EXPECT_TRUE(is(45, 152, k_body));
    EXPECT_TRUE(is(335, 268, k_body));
    EXPECT_TRUE(Near(At(190, 272), 51, 51, 204)); // the window below the frame
    EXPECT_GT(BrightIn(40, 120, 340, 150), 30);   // the title
    EXPECT_EQ(0, BrightIn(40, 152, 340, 270));

    // The frame without a caption is one plain background.
    EXPECT_TRUE(is(45, 305, k_plain));
    EXPECT_TRUE(is(335, 395, k_plain));
    int other = 0;
    for (int y = 300; y < 400; y++)
        for (int x = 40; x < 340; x++)
            other += !is((float)x, (float)y, k_plain);
    EXPECT_EQ(0, other);
}
