// Colour choosers on a UI root without a device: the hue table, colours set by
// the program and read back from the sliders, bound variables, the sliders'
// layout, the gradients and a drag of a slider.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MWinColour.h"
#include "MWinScrollbar.h"
#include "MWinTestSupport.h"

namespace
{
std::vector<int> g_dragging;

void Record(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_dragging.push_back(info->colour_dragging);
}

class MWinColourTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_dragging.clear();
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200);
        window = c->AddWindow("WIN", &info);
        // Drawn at (110, 110), 200 x 64: sliders 20 high at 110, 132 and 154.
        chooser = window->AddColour("C", "MWIN_TEXBUT_NONE", "", 10, 10, 200, 64);
        ASSERT_NE(nullptr, chooser);
        chooser->SetCallback(Record, 0, 0);
    }

    double Slider(int n) { return chooser->GetScrollbar(n)->GetPos(); }

    MWinWindow* window = nullptr;
    MWinColour* chooser = nullptr;
};

// The six segments of the hue table, as the gradients and the sliders read them.
std::array<float, 3> HueRow(int i)
{
    if (i <= 42) return {1, 0, i / 42.0f};
    if (i <= 84) return {1 - (i - 43) / 41.0f, 0, 1};
    if (i <= 127) return {0, (i - 85) / 42.0f, 1};
    if (i <= 170) return {0, 1, 1 - (i - 128) / 42.0f};
    if (i <= 212) return {(i - 171) / 42.0f, 1, 0};
    return {1, 1 - (i - 213) / 42.0f, 0};
}
} // namespace

TEST_F(MWinColourTest, HueTableFollowsSixSegments)
{
    const float* table = mwin->GetHueTable();
    for (int i : {0, 42, 43, 84, 85, 127, 128, 170, 171, 212, 213, 255})
    {
        SCOPED_TRACE(i);
        const std::array<float, 3> row = HueRow(i);
        EXPECT_FLOAT_EQ(row[0], table[i * 3]);
        EXPECT_FLOAT_EQ(row[1], table[i * 3 + 1]);
        EXPECT_FLOAT_EQ(row[2], table[i * 3 + 2]);
    }
}

TEST_F(MWinColourTest, PureRedPutsTheHueSliderAtItsEnd)
{
    ASSERT_TRUE(chooser->Set(1, 0, 0, 1));
    EXPECT_DOUBLE_EQ(255, Slider(0));
    EXPECT_DOUBLE_EQ(1, Slider(1));
    EXPECT_DOUBLE_EQ(1, Slider(2));
    EXPECT_EQ(std::vector<int>{0}, g_dragging);
    float rgb[3];
    chooser->GetColour(rgb);
    EXPECT_EQ(1.0f, rgb[0]);
    EXPECT_EQ(0.0f, rgb[1]);

    // Black keeps hue and saturation; only the brightness goes.
    ASSERT_TRUE(chooser->Set(0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(255, Slider(0));
    EXPECT_DOUBLE_EQ(1, Slider(1));
    EXPECT_DOUBLE_EQ(0, Slider(2));
    EXPECT_EQ(1u, g_dragging.size());
}

TEST_F(MWinColourTest, AnUnboundColourOutsideTheRangeIsRefused)
{
    ASSERT_TRUE(chooser->Set(0.2f, 0.4f, 0.6f, 0));
    const double before[3] = {Slider(0), Slider(1), Slider(2)};
    EXPECT_FALSE(chooser->Set(1.2f, 0, 0, 1));
    EXPECT_TRUE(LogHas("invalid col R:1.200000 G:0.000000 B:0.000000 (ID: C)"));
    EXPECT_TRUE(g_dragging.empty());
    float rgb[3];
    chooser->GetColour(rgb);
    EXPECT_FLOAT_EQ(0.2f, rgb[0]);
    for (int i = 0; i < 3; i++)
        EXPECT_DOUBLE_EQ(before[i], Slider(i));
}

TEST_F(MWinColourTest, ABoundVariableNeverLeadsOffTheHueTable)
{
    float colour[3] = {2, NAN, 0};
    chooser->RegisterColourVariable(colour);
    EXPECT_TRUE(LogHas("invalid col"));
    EXPECT_TRUE(std::isnan(colour[1])); // refused: the variable is left alone
    // Out of range but a number: the variable's units are taken as they are,
    // and the hue position stays on the table.
    colour[1] = 0.5f;
    chooser->UpdateFromRegisteredVariable(1);
    EXPECT_GE(chooser->GetHuePosition(), 0);
    EXPECT_LE(chooser->GetHuePosition(), 255);
    EXPECT_EQ(2.0f, colour[0]);
    EXPECT_EQ(std::vector<int>{0}, g_dragging);
    // A move of a slider writes the variable.
    chooser->GetScrollbar(2)->SetPosDouble(0.5, 0, 0, MWIN_NOTIFY_ALWAYS);
    EXPECT_TRUE(std::isfinite(colour[0]) && colour[0] <= 1);
}

TEST_F(MWinColourTest, SlidersShareTheHeightWithTwoUnitGaps)
{
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(i);
        const _Dimension* area = chooser->GetScrollbar(i)->GetAreaP();
        EXPECT_FLOAT_EQ(10, area->x);
        EXPECT_FLOAT_EQ(10 + 22.0f * i, area->y);
        EXPECT_FLOAT_EQ(200, area->w);
        EXPECT_FLOAT_EQ(20, area->h);
        EXPECT_STREQ(("Colour_HS_" + std::to_string(i)).c_str(), chooser->GetScrollbar(i)->GetID());
    }
    // The sliders are the chooser's own, not the window's.
    EXPECT_EQ(nullptr, window->GetButtonFromID("Colour_HS_0", 0));
}

TEST_F(MWinColourTest, GradientsShowTheHueTableInsideABorder)
{
    const float border[3] = {0.2f, 0.4f, 0.6f};
    memcpy(mwin->Settings().colour_chooser_border, border, sizeof(border));
    ASSERT_TRUE(chooser->Set(0, 0.5f, 1, 0));
    const unsigned char* hue = chooser->GetGradient(0);
    const float* table = mwin->GetHueTable();
    auto pixel = [](const unsigned char* image, int x, int y) { return image + (y * 256 + x) * 3; };
    for (int x = 2; x < 254; x += 7)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ((int)(255 * table[x * 3 + c]), pixel(hue, x, 16)[c]) << x;
    const int border_bytes[3] = {51, 102, 153};
    for (int n = 0; n < 3; n++)
        for (auto xy : {std::pair<int, int>{0, 10}, {1, 10}, {254, 10}, {255, 31}, {100, 0}, {100, 1}, {100, 30}})
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(border_bytes[c], pixel(chooser->GetGradient(n), xy.first, xy.second)[c]);
    // The brightness gradient runs from black to the full colour.
    const unsigned char* bright = chooser->GetGradient(2);
    EXPECT_EQ(0, pixel(bright, 2, 16)[2] / 3);
    EXPECT_GE(pixel(bright, 253, 16)[2], 250);
}

TEST_F(MWinColourTest, DraggingTheBrightnessSliderReportsDragging)
{
    ASSERT_TRUE(chooser->Set(0, 0.5f, 0.5f, 0));
    const std::vector<unsigned char> saturation_before(chooser->GetGradient(1), chooser->GetGradient(1) + 256 * 32 * 3);
    const _Dimension thumb = chooser->GetScrollbar(2)->GetThumbArea();
    const float x = thumb.x + thumb.w / 2, y = thumb.y + thumb.h / 2;
    Move(x, y);
    Move(x + 1, y);
    ASSERT_EQ(1, mwin->HandleInput(2, 0, 1));
    EXPECT_TRUE(chooser->GetScrollbar(2)->IsDragging());
    Move(x - 40, y);
    Move(x - 60, y);
    ASSERT_GE(g_dragging.size(), 2u);
    for (int d : g_dragging)
        EXPECT_EQ(1, d);
    EXPECT_LT(Slider(2), 0.5);
    EXPECT_LT(chooser->GetBrightness(), 0.5f);
    // The saturation gradient follows the brightness during the drag.
    EXPECT_NE(0, memcmp(saturation_before.data(), chooser->GetGradient(1), saturation_before.size()));
    mwin->HandleInput(2, 0, 0);
    EXPECT_EQ(0, g_dragging.back());
}

TEST_F(MWinColourTest, ADragLetGoOffTheControlStillEndsWithItsLastColour)
{
    ASSERT_TRUE(chooser->Set(0, 0.5f, 0.5f, 0));
    const _Dimension thumb = chooser->GetScrollbar(2)->GetThumbArea();
    const float x = thumb.x + thumb.w / 2, y = thumb.y + thumb.h / 2;
    Move(x, y);
    Move(x + 1, y);
    ASSERT_EQ(1, mwin->HandleInput(2, 0, 1));
    Move(x - 40, y);
    // The pointer drifts well below the slider, and off the chooser, before the button is let go.
    Move(x - 60, y + 150);
    g_dragging.clear();
    mwin->HandleInput(2, 0, 0);
    EXPECT_FALSE(chooser->GetScrollbar(2)->IsDragging());
    ASSERT_FALSE(g_dragging.empty());
    EXPECT_EQ(0, g_dragging.back());
}
