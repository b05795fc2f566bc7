// Graphs on the recording null back-end: which marks are taken, cropped values,
// the triangles of lines and bars, and the tick offsets.
#include <gtest/gtest.h>

#include <cmath>

#include "EngDevice.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngTriangleList.h"
#include "MWinGraph.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "PlatRender.h"

namespace
{
struct Point
{
    float x, y;
};

// A vertex of a list back in layout units.
Point At(const EngTriangleList* list, int triangle, int vertex)
{
    const PlatVertex& v = list->GetVertices()[triangle * 3 + vertex];
    return {(v.x + 1) * 320.0f, (1 - v.y) * 240.0f};
}

class MWinGraphTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetForNullRender();
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        mwin = new MWin(nullptr);
        mwin->Startup();
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200);
        window = c->AddWindow("WIN", &info);
        ASSERT_NE(nullptr, window);
        // Drawn at (110, 110), 200 x 100: with no margin, axis width 2, ticks 2
        // thick and 8 long, the plot runs from x 112 to 310 and from the axis
        // line at y 208 up to y 110.
        graph = window->AddGraph("G", "", 10, 10, 200, 100);
        ASSERT_NE(nullptr, graph);
        graph->SetStyle(-1, -1, -1, 0, 4, 2, 2, 8, -1);
    }
    void TearDown() override
    {
        delete mwin;
        delete program;
        EngMainResetForTests();
        DebugResetForTests();
    }

    EngProgram* program = nullptr;
    MWin* mwin = nullptr;
    MWinWindow* window = nullptr;
    MWinGraph* graph = nullptr;
};
} // namespace

TEST_F(MWinGraphTest, MarksNeedTwoPointsForLinesAndOneForBars)
{
    EXPECT_EQ(MWIN_GRAPH_LINE, graph->GetPlotMode());
    EXPECT_FALSE(graph->SetMarks(0, 10, 1, 0, 100, 5));
    EXPECT_TRUE(LogHas("Invalid Parameters"));
    EXPECT_EQ(0, graph->GetHorzCount());
    EXPECT_FALSE(graph->SetMarks(10, 0, 4, 0, 100, 5));
    EXPECT_FALSE(graph->SetMarkValue(0, 5));
    EXPECT_TRUE(LogHas("Marks not setup"));

    graph->SetStyle(MWIN_GRAPH_BARS, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_TRUE(graph->SetMarks(0, 10, 1, 0, 100, 5));
    EXPECT_EQ(1, graph->GetHorzCount());
    EXPECT_FALSE(graph->SetMarkValue(1, 5));
    EXPECT_TRUE(LogHas("Invalid horz mark num 1"));
}

TEST_F(MWinGraphTest, AValueOutsideTheRangeIsCroppedToIt)
{
    graph->SetStyle(MWIN_GRAPH_BARS, -1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(graph->SetMarks(0, 10, 2, 0, 100, 5));
    EXPECT_TRUE(graph->SetMarkValue(0, 150));
    EXPECT_TRUE(LogHas("Warning - Invalid vert val 150.000000 - cropping"));
    EXPECT_DOUBLE_EQ(100, graph->GetMarkValue(0));
    graph->SetMarkValue(1, -20);
    EXPECT_DOUBLE_EQ(0, graph->GetMarkValue(1));
    const EngTriangleList* data = graph->GetList(3);
    ASSERT_NE(nullptr, data);
    EXPECT_NEAR(110, At(data, 0, 0).y, 1e-3); // the full bar reaches the plot top
    EXPECT_NEAR(208, At(data, 2, 0).y, 1e-3); // the empty one stays on the axis line
}

TEST_F(MWinGraphTest, ALineRisingInEqualStepsGivesFourBandsFromTheAxisToTheTop)
{
    ASSERT_TRUE(graph->SetMarks(0, 4, 5, 0, 100, 5));
    const double values[5] = {0, 25, 50, 75, 100};
    for (int j = 0; j < 5; j++)
        graph->SetMarkValue(j, values[j]);
    const EngTriangleList* data = graph->GetList(3);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(8u, data->GetNumTriangles());
    for (int j = 0; j < 4; j++)
    {
        SCOPED_TRACE(j);
        // The band's corners pair up around its two ends: (start + offset,
        // start - offset) and (end + offset, end - offset).
        const Point s1 = At(data, 2 * j, 0), s2 = At(data, 2 * j, 2);
        const Point e1 = At(data, 2 * j, 1), e2 = At(data, 2 * j + 1, 1);
        const float x0 = 112 + 198.0f * j / 4, x1 = 112 + 198.0f * (j + 1) / 4;
        const float y0 = 208 - 98.0f * j / 4, y1 = 208 - 98.0f * (j + 1) / 4;
        EXPECT_NEAR(x0, (s1.x + s2.x) / 2, 1e-2);
        EXPECT_NEAR(y0, (s1.y + s2.y) / 2, 1e-2);
        EXPECT_NEAR(x1, (e1.x + e2.x) / 2, 1e-2);
        EXPECT_NEAR(y1, (e1.y + e2.y) / 2, 1e-2);
        // As thick as the line, across the segment.
        EXPECT_NEAR(4, std::hypot(s1.x - s2.x, s1.y - s2.y), 1e-2);
        EXPECT_NEAR(0, (s1.x - s2.x) * (x1 - x0) + (s1.y - s2.y) * (y1 - y0), 1e-2);
    }
}

TEST_F(MWinGraphTest, ABarRangeKeepsTheMiddleOfEachSlot)
{
    graph->SetStyle(MWIN_GRAPH_BARS, -1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(graph->SetMarks(0, 4, 4, 0, 100, 5));
    for (int j = 0; j < 4; j++)
        graph->SetMarkValue(j, 50);
    graph->SetBarRange(0.25f, 0.75f);
    const EngTriangleList* data = graph->GetList(3);
    ASSERT_NE(nullptr, data);
    const float slot = 198.0f / 4;
    for (int j = 0; j < 4; j++)
    {
        SCOPED_TRACE(j);
        const Point top_left = At(data, 2 * j, 0), bottom_right = At(data, 2 * j + 1, 1);
        EXPECT_NEAR(112 + slot * j + slot / 4, top_left.x, 1e-2);
        EXPECT_NEAR(112 + slot * j + 3 * slot / 4, bottom_right.x, 1e-2);
        EXPECT_NEAR(159, top_left.y, 1e-2);
        EXPECT_NEAR(208, bottom_right.y, 1e-2);
    }
    // Without the range, full slots.
    graph->SetBarRange(0, 0);
    EXPECT_NEAR(112, At(data, 0, 0).x, 1e-2);
    EXPECT_NEAR(112 + slot, At(data, 1, 1).x, 1e-2);
}

TEST_F(MWinGraphTest, TickOffsetsFollowTheMarks)
{
    ASSERT_TRUE(graph->SetMarks(0, 2, 3, 0, 100, 3));
    // Line: three positions across, three marks up.
    EXPECT_NEAR((1 + 110) / 320.0f, graph->GetTickOffsetX(0), 1e-5);
    EXPECT_NEAR((1 + 110 + 198) / 320.0f, graph->GetTickOffsetX(2), 1e-5);
    EXPECT_NEAR((210 - 1) / -240.0f, graph->GetTickOffsetY(0), 1e-5);
    EXPECT_NEAR((210 - 1 - 98) / -240.0f, graph->GetTickOffsetY(2), 1e-5);

    // One vertical mark has no spacing: every vertical tick sits at 0.
    graph->SetStyle(MWIN_GRAPH_BARS, -1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(graph->SetMarks(0, 2, 2, 0, 100, 1));
    EXPECT_EQ(0.0f, graph->GetTickOffsetY(0));
    // Bars have a tick at both ends of every slot.
    EXPECT_NEAR((1 + 110 + 198) / 320.0f, graph->GetTickOffsetX(2), 1e-5);
}

TEST_F(MWinGraphTest, OneBarSwitchedToALineKeepsTheBars)
{
    graph->SetStyle(MWIN_GRAPH_BARS, -1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(graph->SetMarks(0, 1, 1, 0, 100, 1));
    graph->SetMarkValue(0, 40);
    DebugResetForTests();
    graph->SetStyle(MWIN_GRAPH_LINE, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_TRUE(LogHas("Invalid Parameters"));
    EXPECT_EQ(MWIN_GRAPH_BARS, graph->GetPlotMode());
    const EngTriangleList* data = graph->GetList(3);
    ASSERT_NE(nullptr, data);
    for (unsigned t = 0; t < data->GetNumTriangles() * 3; t++)
    {
        EXPECT_TRUE(std::isfinite(data->GetVertices()[t].x));
        EXPECT_TRUE(std::isfinite(data->GetVertices()[t].y));
    }
    // With room for a line the switch is taken.
    ASSERT_TRUE(graph->SetMarks(0, 1, 2, 0, 100, 2));
    graph->SetStyle(MWIN_GRAPH_AREA, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(MWIN_GRAPH_AREA, graph->GetPlotMode());
}

TEST_F(MWinGraphTest, TextsAreCutAndAllNullFreesThem)
{
    graph->SetTexts("100", nullptr, "a text far longer than thirty-one characters", "end");
    EXPECT_STREQ("100", graph->GetAxisText(0));
    EXPECT_STREQ("", graph->GetAxisText(1));
    EXPECT_EQ(31u, strlen(graph->GetAxisText(2)));
    graph->SetTexts(nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("", graph->GetAxisText(3));
    float x = 0, y = 0;
    graph->GetTextPoint(3, &x, &y);
    EXPECT_FLOAT_EQ(310, x);
    EXPECT_FLOAT_EQ(210 + 8 + 3, y);
}
