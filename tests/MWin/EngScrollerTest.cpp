// The touch scroller on an injected clock: ranges, thresholds, the one-axis
// lock, taps, overscroll that springs back and momentum on touch devices.
#include <gtest/gtest.h>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngScroller.h"
#include "EngWhichDevice.h"
#include "MWinTestSupport.h"

namespace
{
class EngScrollerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        eng_main_time = 10.0;
        eng_frame_time = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        EngWhichDeviceForceTabletKindForTests(0);
        eng_frame_time = 1.0f / 60.0f;
    }

    // x scrolls 0..100 over a 200 x 100 area, a drag across it moving 200.
    void TurnOnX(float threshold, char overscroll, char lock = 0, char y = 0, float decay = 1)
    {
        const _Dimension area = {0, 0, 200, 100};
        scroller.TurnOn(&area, lock, 1, 0, 0, 100, 200, threshold, overscroll, y, 0, 0, 100, 100, threshold, overscroll,
                        decay);
        ASSERT_TRUE(scroller.IsOn());
    }
    void At(double time) { eng_main_time = time; }
    const _EngScrollerAxis& X() { return *scroller.GetAxis(0); }
    const _EngScrollerAxis& Y() { return *scroller.GetAxis(1); }

    EngScroller scroller;
};
} // namespace

TEST_F(EngScrollerTest, TurningOnChecksTheAreaAndTheRanges)
{
    EXPECT_FALSE(scroller.IsOn());
    const _Dimension flat = {0, 0, 0, 100};
    scroller.TurnOn(&flat, 0, 1, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(scroller.IsOn());
    EXPECT_TRUE(LogHas("Invalid Dimension"));
    scroller.SetPosX(5);
    EXPECT_TRUE(LogHas("Not on"));

    // An empty range counts as 1; a negative threshold as 3; the position is held in its range.
    scroller.TurnOn(nullptr, 0, 1, 250, 20, 20, 100, -1, 0, 1, 0, 0, 50, 100, 0, 0, 2);
    ASSERT_TRUE(scroller.IsOn());
    EXPECT_EQ(1, X().range);
    EXPECT_EQ(50, Y().range);
    EXPECT_EQ(3, X().threshold);
    EXPECT_EQ(0, Y().threshold);
    EXPECT_EQ(20, scroller.GetPosX());
    EXPECT_EQ(120, X().spring_rate);
    EXPECT_EQ(100, X().overscroll_limit);
}

TEST_F(EngScrollerTest, ThresholdsDecideWhenADragStarts)
{
    struct Case
    {
        float threshold;
        float first_move, second_move;
        EngInt8 after_first, after_second;
    } cases[] = {
        {0, 101, 102, ENG_SCROLLER_DRAGGING, ENG_SCROLLER_DRAGGING},
        {-1, 102, 104, ENG_SCROLLER_TRACKING, ENG_SCROLLER_DRAGGING}, // 3 pixels
        {10, 95, 105, ENG_SCROLLER_TRACKING, ENG_SCROLLER_TRACKING},
    };
    for (const Case& c : cases)
    {
        TurnOnX(c.threshold, 0);
        EXPECT_EQ(1, scroller.HandleMouseButton(0, 1, 100, 50, 0, 0));
        EXPECT_EQ(ENG_SCROLLER_PRESSED, X().state);
        EXPECT_EQ(1, scroller.HandleMouseMove(c.first_move, 50, 0));
        EXPECT_EQ(c.after_first, X().state) << c.threshold;
        scroller.HandleMouseMove(c.second_move, 50, 0);
        EXPECT_EQ(c.after_second, X().state) << c.threshold;
        scroller.HandleMouseButton(0, 0, c.second_move, 50, 0, 0);
        EXPECT_EQ(ENG_SCROLLER_IDLE, X().state);
    }
    // A press outside the area is not taken; other buttons are not either.
    TurnOnX(0, 0);
    EXPECT_EQ(0, scroller.HandleMouseButton(0, 1, 300, 50, 0, 0));
    EXPECT_EQ(0, scroller.HandleMouseButton(1, 1, 100, 50, 0, 0));
    EXPECT_EQ(0, scroller.HandleMouseMove(120, 50, 0));
}

TEST_F(EngScrollerTest, OverscrollSpringsBackAndMomentumStopsAHundredBeyond)
{
    TurnOnX(0, 1);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 0);
    scroller.HandleMouseMove(150, 50, 0);
    EXPECT_EQ(-50, scroller.GetPosX()); // dragged past the start
    At(10.5);
    scroller.HandleMouseButton(0, 0, 150, 50, 0, 0);
    EXPECT_EQ(0, X().velocity); // the desktop gives no momentum
    for (int i = 0; i < 10; i++)
        EXPECT_FALSE(scroller.Tick());
    EXPECT_EQ(0, scroller.GetPosX());

    // Without overscroll the drag stops at the end.
    TurnOnX(0, 0);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 0);
    scroller.HandleMouseMove(150, 50, 0);
    EXPECT_EQ(0, scroller.GetPosX());

    // A fast flick on a tablet: 180 units in 0.01 s, released at once. A weak
    // spring (decay 0.1) lets the stop at the limit show.
    EngWhichDeviceForceTabletKindForTests(1);
    TurnOnX(0, 1, 0, 0, 0.1f);
    At(20.0);
    scroller.HandleMouseButton(0, 1, 190, 50, 0, 0);
    At(20.01);
    scroller.HandleMouseMove(180, 50, 0);
    At(20.02);
    scroller.HandleMouseMove(0, 50, 0);
    EXPECT_EQ(190, scroller.GetPosX());
    scroller.HandleMouseButton(0, 0, 0, 50, 0, 0);
    EXPECT_NEAR(-180, X().velocity, 1e-3);
    At(20.3);        // past the tap time
    scroller.Tick(); // 300 further would be 490: held at 200, then a tenth of 101 back
    EXPECT_NEAR(200 - 10.1f, scroller.GetPosX(), 1e-3);
    EXPECT_EQ(0, X().velocity);
    for (int i = 0; i < 60; i++)
    {
        scroller.Tick();
        EXPECT_LE(scroller.GetPosX(), 200);
    }
    EXPECT_EQ(100, scroller.GetPosX());

    // A slower flick carries on, slowing down.
    TurnOnX(0, 1);
    At(30.0);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 0);
    At(30.01);
    scroller.HandleMouseMove(96, 50, 0);
    At(30.02);
    scroller.HandleMouseMove(90, 50, 0);
    scroller.HandleMouseButton(0, 0, 90, 50, 0, 0);
    EXPECT_NEAR(-6, X().velocity, 1e-3);
    float before = scroller.GetPosX(), step = 1e9f;
    for (int i = 0; i < 5; i++)
    {
        scroller.Tick();
        const float moved = scroller.GetPosX() - before;
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, step);
        step = moved;
        before = scroller.GetPosX();
    }
}

TEST_F(EngScrollerTest, AQuickPressAndReleaseIsATap)
{
    TurnOnX(3, 0);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 1);
    At(10.1);
    EXPECT_EQ(1, scroller.HandleMouseButton(0, 0, 101, 50, 0, 1));
    EXPECT_EQ(1, scroller.GetTapCount());
    EXPECT_EQ(101, scroller.GetTapX());
    At(10.39);
    EXPECT_TRUE(scroller.Tick());
    At(10.4);
    EXPECT_TRUE(scroller.Tick()); // the tick that ends it
    EXPECT_FALSE(scroller.IsTapPending());
    EXPECT_FALSE(scroller.Tick());

    // Too slow, or with taps not allowed: no tap, and no drag afterwards.
    struct Case
    {
        double release;
        char taps;
    } cases[] = {{10.8, 1}, {10.6, 0}};
    for (const Case& c : cases)
    {
        At(10.5);
        scroller.HandleMouseButton(0, 1, 100, 50, 0, c.taps);
        At(c.release);
        scroller.HandleMouseButton(0, 0, 100, 50, 0, c.taps);
        EXPECT_FALSE(scroller.IsTapPending());
        EXPECT_EQ(0, scroller.HandleMouseMove(150, 50, 0));
        EXPECT_EQ(0, scroller.GetPosX());
    }
    // A press and release by double click, within the same instant.
    EXPECT_EQ(1, scroller.HandleDoubleClick(0, 100, 50));
    EXPECT_EQ(1, scroller.GetTapCount());
    EXPECT_EQ(0, scroller.HandleDoubleClick(1, 100, 50));
}

TEST_F(EngScrollerTest, TheLockLetsTheFirstMoveChooseTheAxis)
{
    TurnOnX(0, 0, 1, 1);
    scroller.SetPosY(40);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 0);
    scroller.HandleMouseMove(90, 52, 0); // mostly horizontal
    EXPECT_EQ(ENG_SCROLLER_DRAGGING, X().state);
    EXPECT_EQ(ENG_SCROLLER_PRESSED, Y().state);
    scroller.HandleMouseMove(80, 90, 0);
    EXPECT_EQ(20, scroller.GetPosX());
    EXPECT_EQ(40, scroller.GetPosY());

    // Without the lock both follow.
    TurnOnX(0, 0, 0, 1);
    scroller.SetPosY(40);
    scroller.HandleMouseButton(0, 1, 100, 50, 0, 0);
    scroller.HandleMouseMove(90, 40, 0);
    EXPECT_EQ(10, scroller.GetPosX());
    EXPECT_EQ(50, scroller.GetPosY());
}
