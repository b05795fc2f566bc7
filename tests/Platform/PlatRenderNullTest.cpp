// The recording null back-end over a long run: it keeps the calls and draws
// of the frame on screen and of the frame being drawn, never every call since
// the start, while its counts go on from the start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlatRender.h"

namespace
{
class NullRecordTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PlatRenderSetKind(PLAT_RENDER_NULL);
        PlatNullRenderReset();
        backend.reset(PlatRenderCreateBackend());
        ASSERT_TRUE(backend->Create(nullptr, 640, 480, 0));
    }
    void TearDown() override { PlatNullRenderReset(); }

    // A frame of `quads` quads, the first corner of each at x; presented
    // unless told otherwise.
    void Frame(float x, int quads = 2, bool present = true)
    {
        backend->BeginScene();
        backend->Clear(true, true, 0xFF204020, 1.0f);
        for (int i = 0; i < quads; i++)
        {
            PlatVertex v[4] = {};
            for (int k = 0; k < 4; k++)
            {
                v[k].x = x + (float)i + (k & 1) * 10.0f;
                v[k].y = (k & 2) * 5.0f;
                v[k].rhw = 1.0f;
            }
            backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_STRIP, 2, v, PLAT_FVF_XYZRHW);
        }
        backend->EndScene();
        if (present) backend->Present();
    }

    static std::vector<std::string> Calls() { return PlatNullRenderGetRecord()->calls; }
    static float FirstX(size_t draw) { return PlatNullRenderGetRecord()->drawn[draw][0].x; }

    std::unique_ptr<PlatRenderBackend> backend;
};

const std::vector<std::string> one_frame = {
    "BeginScene", "Clear 1 1 FF204020 1.00", "DrawPrimitive 5 2 4", "DrawPrimitive 5 2 4", "EndScene", "Present"};

TEST_F(NullRecordTest, AThousandFramesLeaveTheFrameOnScreenAndTheOneBeingDrawn)
{
    for (int i = 0; i < 1000; i++)
        Frame((float)i);
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    EXPECT_EQ(Calls(), one_frame);
    ASSERT_EQ(record->drawn.size(), 2u);
    EXPECT_EQ(record->drawn_formats.size(), 2u);
    EXPECT_EQ(record->drawn_textures.size(), 2u);
    EXPECT_EQ(FirstX(0), 999.0f);
    EXPECT_EQ(record->presents, 1000);
    EXPECT_EQ(record->draws, 2000);
    EXPECT_EQ(PlatNullRenderCountCalls("DrawPrimitive"), 2);

    // The next frame, not yet presented, follows the one on screen; its
    // present leaves it alone.
    Frame(5000.0f, 3, false);
    ASSERT_EQ(record->drawn.size(), 5u);
    EXPECT_EQ(FirstX(2), 5000.0f);
    EXPECT_EQ(Calls().size(), one_frame.size() + 6);
    backend->Present();
    ASSERT_EQ(record->drawn.size(), 3u);
    EXPECT_EQ(FirstX(0), 5000.0f);
    EXPECT_EQ(Calls().front(), "BeginScene");
    EXPECT_EQ(Calls().back(), "Present");
}

// A test empties the record where it wants to look from: what comes after is
// kept whole, however long the record was before.
TEST_F(NullRecordTest, ARecordEmptiedByATestKeepsWhatFollows)
{
    for (int i = 0; i < 10; i++)
        Frame((float)i, 5);
    Frame(100.0f, 5, false);
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    record->calls.clear();
    record->drawn.clear();
    record->drawn_formats.clear();
    record->drawn_textures.clear();
    Frame(200.0f);
    EXPECT_EQ(Calls(), one_frame);
    ASSERT_EQ(record->drawn.size(), 2u);
    EXPECT_EQ(FirstX(0), 200.0f);
    Frame(300.0f, 1, false);
    EXPECT_EQ(Calls().size(), one_frame.size() + 4);
    ASSERT_EQ(record->drawn.size(), 3u);
    EXPECT_EQ(FirstX(2), 300.0f);
}
} // namespace
