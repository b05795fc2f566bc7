// Anti-aliasing: only sample counts the renderer can make are offered, and a
// saved count that it cannot make still opens the window, without samples.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrawTestSupport.h"
#include "EngResModes.h"
#include "PlatDisplay.h"

// Checks which anti-aliasing counts are offered and what a device is made with when a saved count
// is asked for. In the first two tests the null renderer's record is the input, the counts it
// offers and accepts, and in the second also the output, the samples the device got. Those inputs
// and parms.aa_type have to be set before Open, which creates the program, its window and its
// device in one go. The last test repeats the check on OpenGL.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
class AntiAliasTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        PlatNullRenderReset();
        record = PlatNullRenderGetRecord();
        parms = TestWindowParms();
    }
    void TearDown() override
    {
        delete program;
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        PlatNullRenderReset();
    }
    char Open()
    {
        program = new HookRecorder();
        return program->CreateMainWindowAndDevice("AA", "TestClass", &parms);
    }

    HookRecorder* program = nullptr;
    PlatNullRenderRecord* record = nullptr;
    _EngCreateWindowParms parms;
};

TEST_F(AntiAliasTest, TheModeListOffersWhatTheRendererCanMake)
{
    record->sample_counts = {2, 4};
    const _DXUTDisplayMode modes[] = {{800, 600, 32, 60}};
    const _DXUTDisplayMode desktop = {1920, 1080, 32, 60};
    EngResModes res(modes, 1, &desktop);
    ASSERT_TRUE(res.IsSetup());
    const char* expected[] = {"Off", "2x2", "4x4"};
    // "Off" is added in front of the counts offered, so {2, 4} gives three entries.
    ASSERT_EQ(3, res.GetNumAAEntriesForWindowedMode());
    ASSERT_EQ(3, res.GetNumAAEntriesForFullscreenMode(0));
    for (int i = 0; i < 3; i++)
    {
        EXPECT_STREQ(expected[i], res.GetAAEntryForWindowedModeAsString(i));
        EXPECT_STREQ(expected[i], res.GetAAEntryForFullscreenModeAsString(0, i));
    }
}

TEST_F(AntiAliasTest, ASavedCountTheDriverLacksStillOpensTheWindow)
{
    struct Case
    {
        const char* name;
        std::vector<int> offered;
        int max_create_samples; // the most a device creation accepts
        int asked, created;
        const char* log;
    };
    // In the second case creation would accept 8, as the limit is 16, so only the offered list
    // rules it out. In the third, 4 is offered but lies above the limit of 2. Both end with 0
    // samples.
    const Case cases[] = {
        {"offered and made", {2, 4, 8}, 16, 8, 8, nullptr},
        {"not offered: made without", {2, 4}, 16, 8, 0, "Anti-aliasing with 8 samples is not available"},
        {"offered but refused: made without", {2, 4}, 2, 4, 0, "Could not create the device with 4 samples"},
        {"off stays off", {2, 4}, 16, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework prepares the fixture once per test, so each case renews it by hand;
        // otherwise the window and the record would carry over from the case before.
        TearDown();
        SetUp();
        record->sample_counts = c.offered;
        record->max_create_samples = c.max_create_samples;
        parms.aa_type = c.asked;
        ASSERT_EQ(1, Open());
        ASSERT_NE(nullptr, eng_main_device);
        EXPECT_EQ(c.created, record->aa_samples);
        EXPECT_EQ(c.created, eng_screen_aa_type);
        if (c.log)
        {
            EXPECT_TRUE(DrawLogHas(c.log));
        }
        // The window keeps asking for what was saved: a later driver may offer it.
        EXPECT_EQ(c.asked, eng_main_window->GetParms().aa_type);
    }
}

// On the real renderer (Mesa's llvmpipe here) whatever is offered opens, and
// a saved 8x opens whether the driver can make 8 samples or not.
TEST_F(AntiAliasTest, OnOpenGLEveryOfferedCountAndASaved8xOpen)
{
    // The symbols are weak, so they are null unless a leak checker is linked in. Allocations made
    // until the matching enable are not reported as leaks.
    if (__lsan_disable) __lsan_disable();
    PlatRenderSetKind(PLAT_RENDER_OPENGL);
    // A copy, so adding 8 leaves the offered list alone. An empty list still gets the 8 tried.
    std::vector<int> asked = PlatDisplayGetSampleCounts();
    asked.push_back(8);
    for (int samples : asked)
    {
        SCOPED_TRACE(samples);
        delete program;
        program = nullptr;
        EngMainResetForTests();
        parms.aa_type = samples;
        ASSERT_EQ(1, Open());
        ASSERT_NE(nullptr, eng_main_device);
        const std::vector<int>& offered = PlatDisplayGetSampleCounts();
        const bool made = std::find(offered.begin(), offered.end(), samples) != offered.end();
        // With 2 and 4 offered, asking for 2, 4 and 8 gives 2, 4 and 0.
        EXPECT_EQ(made ? samples : 0, eng_screen_aa_type);
    }
    delete program;
    // TearDown deletes program again, which is harmless only for null.
    program = nullptr;
    if (__lsan_enable) __lsan_enable();
}
} // namespace
