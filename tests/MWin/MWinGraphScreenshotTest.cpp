// A bar graph with axes, ticks and axis texts drawn on the real OpenGL device
// and read back.
#include "MWinGLFixture.h"
#include "MWinGraph.h"

namespace
{
class MWinGraphScreenshotTest : public MWinGLFixture
{
};
} // namespace

TEST_F(MWinGraphScreenshotTest, BarGraphWithAxesTicksAndTexts)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("SCREEN");
    _MWinWindowCreateInfo info = WindowInfo(20, 20, 600, 440);
    MWinWindow* w = c->AddWindow("WIN", &info);
    // Drawn at (100, 60), 480 x 300; margin 10, axis 4, ticks 2 thick and 8 long:
    // the bars run from x 114 to 570 and from the axis line at y 346 up to y 70.
    MWinGraph* graph = w->AddGraph("SCORES", "", 80, 40, 480, 300);
    ASSERT_NE(nullptr, graph);
    ASSERT_TRUE(graph->SetFont("Main"));
    graph->SetTextColour(1, 1, 1, 1);
    graph->SetStyle(MWIN_GRAPH_BARS, 1, 2, 10, 4, 4, 2, 8, 8);
    graph->SetColours(1, 1, 1, 1, 1, 0, 0.1f, 0.8f, 0.2f);
    ASSERT_TRUE(graph->SetMarks(0, 4, 4, 0, 121, 5));
    const double values[4] = {121, 90, 60.5, 30};
    for (int j = 0; j < 4; j++)
        graph->SetMarkValue(j, values[j]);
    graph->SetTexts("121", "0", "first", "last");
    ASSERT_EQ(1, mwin->CreateGraphicsObjects());
    mwin->RenderMain();
    ReadFrame("ui_bar_graph");

    const float slot = (570 - 114) / 4.0f;               // 114 wide
    EXPECT_TRUE(Near(At(140, 100), 25, 204, 51));        // the first bar reaches the top
    EXPECT_TRUE(Near(At(140 + slot, 100), 51, 51, 204)); // the second does not
    EXPECT_TRUE(Near(At(140 + slot, 200), 25, 204, 51));
    EXPECT_TRUE(Near(At(140 + 3 * slot, 300), 25, 204, 51));
    EXPECT_TRUE(Near(At(114 + slot, 300), 51, 51, 204)); // the gap between bars
    EXPECT_TRUE(Near(At(112, 200), 255, 255, 255));      // the vertical axis
    EXPECT_TRUE(Near(At(400, 348), 255, 255, 255));      // the horizontal axis
    EXPECT_TRUE(Near(At(105, 210), 255, 255, 0));        // a tick on the vertical axis
    EXPECT_TRUE(Near(At(225, 354), 255, 255, 0));        // a tick under the second position
    EXPECT_GT(BrightIn(60, 60, 106, 80), 10);            // "121" left of the top
    EXPECT_GT(BrightIn(90, 360, 150, 380), 10);          // "first" under the start
}
