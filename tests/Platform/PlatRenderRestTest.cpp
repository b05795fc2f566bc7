// Frames at rest on the recording null back-end: a frame that repeats the one
// on screen is left out, anything that could change the picture draws, and
// the calls that are drawn reach the back-end as the engine made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlatRender.h"

namespace
{
class RestFrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PlatRenderSetKind(PLAT_RENDER_NULL);
        PlatNullRenderReset();
        backend.reset(PlatRenderCreateBackend());
        ASSERT_TRUE(backend->Create(nullptr, 640, 480, 0));
        const EngUInt32 pixels[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
        texture = backend->CreateTexture(2, 2, pixels);
        ASSERT_NE(texture, 0u);
    }

    // The engine's side of one frame: a clear, a state change and a quad
    // whose first corner is at x. True when the frame was left out.
    bool Frame(float x, bool at_rest = true, const std::function<void()>& middle = nullptr)
    {
        if (at_rest) backend->BeginRestFrame();
        backend->BeginScene();
        backend->Clear(true, true, 0xFF204020, 1.0f);
        backend->SetBlending(true);
        backend->SetTexture(texture);
        Quad(x);
        if (middle) middle();
        Quad(x + 100.0f);
        backend->EndScene();
        if (at_rest && backend->EndRestFrame()) return true;
        backend->Present();
        return false;
    }
    void Quad(float x)
    {
        PlatVertex v[4] = {};
        for (int i = 0; i < 4; i++)
        {
            v[i].x = x + (i & 1) * 10.0f;
            v[i].y = (i & 2) * 5.0f;
            v[i].rhw = 1.0f;
            v[i].diffuse = 0xFFFFFFFF;
            v[i].u = (float)(i & 1);
            v[i].v = (float)(i >> 1);
        }
        backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_STRIP, 2, v, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1);
    }
    // The calls that drew, scene brackets aside.
    static std::vector<std::string> Drawing()
    {
        std::vector<std::string> lines;
        for (const std::string& line : PlatNullRenderGetRecord()->calls)
            if (line != "BeginScene" && line != "EndScene") lines.push_back(line);
        return lines;
    }

    std::unique_ptr<PlatRenderBackend> backend;
    PlatTextureHandle texture = 0;
};

TEST_F(RestFrameTest, ARepeatedFrameIsLeftOutAndAChangeDrawsAtOnce)
{
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    // The first frame starts without blending and leaves it on, so the same
    // calls a second time start from other settings and are drawn again;
    // from then on they repeat the picture and are left out: no draw, no
    // present.
    EXPECT_FALSE(Frame(0.0f));
    EXPECT_FALSE(Frame(0.0f));
    EXPECT_TRUE(Frame(0.0f));
    EXPECT_TRUE(Frame(0.0f));
    EXPECT_EQ(record->presents, 2);
    EXPECT_EQ(record->draws, 4);
    // A quad moved by a fraction of a pixel is a new picture, drawn at once
    // and once only.
    EXPECT_FALSE(Frame(0.25f));
    EXPECT_EQ(record->presents, 3);
    EXPECT_EQ(record->drawn.back()[0].x, 100.25f);
    EXPECT_TRUE(Frame(0.25f));
    // Going back to an older picture is a change too.
    EXPECT_FALSE(Frame(0.0f));
    EXPECT_TRUE(Frame(0.0f));
    // A setting left behind outside the frame that the frame leans on.
    backend->SetDepthTest(true);
    EXPECT_FALSE(Frame(0.0f));
}

TEST_F(RestFrameTest, WhatTheCallsDoNotShowDrawsTheNextFrame)
{
    const EngUInt32 white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    struct Case
    {
        const char* what;
        std::function<void()> between;
    };
    const std::vector<Case> cases = {
        {"a texture's pixels replaced", [&] { backend->UpdateTexture(texture, 2, 2, white); }},
        {"a texture made", [&] { backend->CreateTexture(2, 2, white); }},
        {"a texture dropped", [&] { backend->DestroyTexture(backend->CreateTexture(2, 2, white)); }},
        {"the window uncovered", [&] { backend->ForgetShownFrame(); }},
        {"a frame drawn outside the rest", [&] { Frame(0.0f, false); }},
    };
    for (const Case& c : cases)
    {
        Frame(0.0f);
        Frame(0.0f);
        ASSERT_TRUE(Frame(0.0f)) << c.what;
        c.between();
        const int presents = PlatNullRenderGetRecord()->presents;
        EXPECT_FALSE(Frame(0.0f)) << c.what;
        EXPECT_EQ(PlatNullRenderGetRecord()->presents, presents + 1) << c.what;
    }
}

TEST_F(RestFrameTest, KeptCallsReachTheBackEndInTheirOrder)
{
    PlatNullRenderGetRecord()->calls.clear();
    Frame(0.0f, false);
    const std::vector<std::string> direct = Drawing();
    PlatNullRenderReset();
    Frame(0.0f);
    EXPECT_EQ(Drawing(), direct);
    const std::vector<PlatVertex> last = PlatNullRenderGetRecord()->drawn.back();
    EXPECT_EQ(last[3].x, 110.0f);
    EXPECT_EQ(last[3].v, 1.0f);

    // A texture replaced inside a kept frame: what was kept is drawn first,
    // so the first quad shows the old pixels and the second the new ones.
    const EngUInt32 white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    PlatNullRenderReset();
    EXPECT_FALSE(Frame(0.0f, true, [&] { backend->UpdateTexture(texture, 2, 2, white); }));
    const std::vector<std::string> lines = Drawing();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3].rfind("DrawPrimitive", 0), 0u);
    EXPECT_EQ(lines[4].rfind("UpdateTexture", 0), 0u);
    EXPECT_EQ(lines[5].rfind("DrawPrimitive", 0), 0u);
    EXPECT_EQ(lines[6], "Present");

    // Reading a pixel back needs what was drawn before it.
    PlatNullRenderReset();
    int drawn_at_read = -1;
    Frame(0.0f, true,
          [&]
          {
              EngUInt8 rgba[4];
              backend->ReadPixel(1, 1, rgba);
              drawn_at_read = PlatNullRenderGetRecord()->draws;
          });
    EXPECT_EQ(drawn_at_read, 1);
    EXPECT_EQ(PlatNullRenderGetRecord()->draws, 2);
}

// A still scene with one quad moving over it: drawn whole once, its picture
// kept at the mark; then each step covers the back buffer with that picture
// and draws only the moving quad, from the settings the scene left.
TEST_F(RestFrameTest, AStillSceneIsDrawnOnceAndOnlyWhatMovesOverItAfter)
{
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    auto step = [&](float moving_x, bool depth_tested = false)
    {
        return Frame(0.0f, true,
                     [&]
                     {
                         backend->MarkStillEnd();
                         backend->SetDepthTest(depth_tested);
                         Quad(moving_x);
                         backend->SetDepthTest(false);
                     });
    };
    // The first frame starts from other settings than the next (see above).
    step(300.0f);
    step(300.0f);
    EXPECT_EQ(record->still_saves, 2);
    EXPECT_EQ(record->draws, 6);
    for (int i = 1; i <= 3; i++)
    {
        const int draws = record->draws;
        record->calls.clear();
        EXPECT_FALSE(step(300.0f + i)) << i;
        EXPECT_EQ(record->still_draws, i);
        // The moving quad and the quad drawn after it, not the scene's.
        EXPECT_EQ(record->draws, draws + 2) << i;
        EXPECT_EQ(record->drawn.back()[0].x, 100.0f);
        EXPECT_EQ(record->drawn[record->drawn.size() - 2][0].x, 300.0f + i);
        // The settings at the mark come first: blending, left on by the scene.
        const std::vector<std::string> lines = Drawing();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "DrawStill");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "SetBlending 1"), lines.end());
    }
    EXPECT_EQ(record->still_saves, 2);
    // Nothing moved: left out as before.
    EXPECT_TRUE(step(303.0f));
    // Something drawn over the scene with the depth test on needs the
    // scene's depth, which the picture does not keep: the whole frame draws.
    const int draws = record->draws;
    EXPECT_FALSE(step(304.0f, true));
    EXPECT_EQ(record->draws, draws + 3);
    EXPECT_EQ(record->still_draws, 3);
    // A scene that changed is drawn whole and kept anew.
    EXPECT_FALSE(Frame(1.0f, true, [&] { backend->MarkStillEnd(); }));
    EXPECT_EQ(record->still_saves, 3);
    // A texture replaced may have changed the scene's picture.
    const EngUInt32 white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    backend->UpdateTexture(texture, 2, 2, white);
    EXPECT_FALSE(Frame(1.0f, true, [&] { backend->MarkStillEnd(); }));
    EXPECT_EQ(record->still_draws, 3);
    EXPECT_EQ(record->still_saves, 4);
}

// Over the same still picture as the frame on screen, a frame differs from it
// only where a draw after the mark differs: where the back-end beneath can,
// only those places are presented, each with a pixel or two to spare, and
// nothing else of the screen is sent, not even a draw after the mark that
// both frames made alike.
TEST_F(RestFrameTest, AFrameOverTheShownStillIsPresentedOnlyWhereItsDrawsAfterTheMarkDiffer)
{
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    record->take_areas = true;
    backend->SetViewport(PlatViewport{0, 0, 640, 480, 0.0f, 1.0f});
    for (PlatTransform which : {PLAT_TRANSFORM_WORLD, PLAT_TRANSFORM_VIEW, PLAT_TRANSFORM_PROJECTION})
        backend->SetTransform(which, PlatMatrixIdentity());
    auto step = [&](float moving_x, const std::function<void()>& after = nullptr)
    {
        return Frame(0.0f, true,
                     [&]
                     {
                         backend->MarkStillEnd();
                         Quad(moving_x);
                         if (after) after();
                     });
    };
    auto covers = [](const std::vector<PlatRect>& areas, int x, int y)
    {
        for (const PlatRect& a : areas)
            if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return true;
        return false;
    };
    step(300.0f);
    step(300.0f);
    EXPECT_TRUE(record->area_presents.empty());
    const int presents = record->presents;
    EXPECT_FALSE(step(320.0f));
    ASSERT_EQ(record->area_presents.size(), 1u);
    EXPECT_EQ(record->presents, presents);
    const std::vector<PlatRect>& areas = record->area_presents.back();
    // The quad where it was and where it is (x to x + 10, y 0 to 10), not
    // the quad drawn alike in both frames at 100.
    for (int x : {300, 309, 320, 329})
        for (int y : {0, 9})
            EXPECT_TRUE(covers(areas, x, y)) << x << ", " << y;
    for (const PlatRect& a : areas)
    {
        EXPECT_GE(a.left, 297);
        EXPECT_LE(a.right, 333);
        EXPECT_GE(a.top, 0);
        EXPECT_LE(a.bottom, 13);
    }
    // A triangle drawn through the world, view and projection (all identity:
    // the middle of the 640 x 480 viewport) is placed as the driver places it.
    EXPECT_FALSE(step(320.0f,
                      [&]
                      {
                          PlatVertex v[3] = {};
                          v[1].x = 0.1f;
                          v[2].y = 0.1f;
                          backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, v, PLAT_FVF_XYZ);
                      }));
    ASSERT_EQ(record->area_presents.size(), 2u);
    EXPECT_TRUE(covers(record->area_presents.back(), 320, 240));
    EXPECT_TRUE(covers(record->area_presents.back(), 351, 239));
    EXPECT_FALSE(covers(record->area_presents.back(), 360, 240));
    // The draw added before the quad at 100 leaves that quad alike (as a
    // caret shown in one frame and not the next leaves what follows it).
    EXPECT_FALSE(covers(record->area_presents.back(), 100, 0));
    // A setting after the mark that differs brings in the draws after it,
    // alike or not.
    EXPECT_FALSE(step(320.0f, [&] { backend->SetBlending(true); }));
    EXPECT_FALSE(step(320.0f, [&] { backend->SetBlending(false); }));
    ASSERT_EQ(record->area_presents.size(), 4u);
    EXPECT_TRUE(covers(record->area_presents.back(), 100, 0));
    EXPECT_FALSE(covers(record->area_presents.back(), 320, 0));

    // What the places cannot be known for, or the back-end does not take,
    // is presented whole.
    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<void()> after_mark;
    };
    const std::vector<Case> cases = {
        {"the window uncovered", [&] { backend->ForgetShownFrame(); }, nullptr},
        {"a clear after the mark", nullptr, [&] { backend->Clear(true, false, 0xFF000000u, 1.0f); }},
        {"a vertex behind the eye", nullptr,
         [&]
         {
             PlatMatrix behind = PlatMatrixIdentity();
             behind.m[2][3] = -1.0f; // w = -z
             backend->SetTransform(PLAT_TRANSFORM_PROJECTION, behind);
             PlatVertex v[3] = {};
             v[0].z = 1.0f;
             backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, v, PLAT_FVF_XYZ);
             backend->SetTransform(PLAT_TRANSFORM_PROJECTION, PlatMatrixIdentity());
         }},
        {"a back-end without a present of parts", [&] { record->take_areas = false; }, nullptr},
    };
    float x = 330.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        record->take_areas = true;
        step(x);
        step(x);
        x += 10.0f;
        const size_t parts = record->area_presents.size();
        const int whole = record->presents;
        if (c.before) c.before();
        EXPECT_FALSE(step(x, c.after_mark));
        EXPECT_EQ(record->area_presents.size(), parts);
        EXPECT_EQ(record->presents, whole + 1);
    }
}
} // namespace
