/*
 * Checks the display-mode list that EngResModes builds from a given array or from the renderer,
 * and the anti-aliasing choices it offers per mode. The tests build an object, ask IsSetup, then
 * read entries back by index or as text. Logged complaints are found through LogHas in a log
 * shared by the whole process, so a test that uses it resets the log first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EngDebug.h"
#include "EngResModes.h"
#include "PlatRender.h"

namespace
{
// Matches part of a message, so a line left behind by an earlier test would count as well.
bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

TEST(ResModes, ListSortsDropsDuplicatesAndFindsTheClosest)
{
    DebugResetForTests();
    const _DXUTDisplayMode modes[] = {
        {1024, 768, 16, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60}};
    const _DXUTDisplayMode desktop = {1920, 1080, 32, 60};
    // Five modes go in and four remain, since 1024 x 768 x 32 at 60 and at 75 differ in refresh
    // rate alone. The 32-bit modes come first, largest to smallest, then the 16-bit one, although
    // it is larger than 800 x 600.
    EngResModes res(modes, 5, &desktop);
    ASSERT_TRUE(res.IsSetup());
    ASSERT_EQ(4, res.GetNumModes());
    EXPECT_STREQ("1280 x 1024 x 32", res.GetFullScreenResModeEntryAsString(0));
    EXPECT_STREQ("1024 x 768 x 32", res.GetFullScreenResModeEntryAsString(1));
    EXPECT_STREQ("800 x 600 x 32", res.GetFullScreenResModeEntryAsString(2));
    EXPECT_STREQ("1024 x 768 x 16", res.GetFullScreenResModeEntryAsString(3));
    // A bit-depth difference weighs 10000 per bit.
    int w = 1024, h = 768, bd = 16, rr = 60;
    EXPECT_TRUE(res.GetClosestFullScreenModeToMode(&w, &h, &bd, &rr));
    EXPECT_EQ(16, bd);
    EXPECT_EQ(0, rr);
    // 1024 x 768 is off by 24 and 68, 800 x 600 by 200 and 100, so the former wins at index 1. The
    // refresh rate pointer may be null.
    w = 1000, h = 700, bd = 32;
    EXPECT_TRUE(res.GetClosestFullScreenModeToMode(&w, &h, &bd, nullptr));
    EXPECT_EQ(1024, w);
    EXPECT_EQ(768, h);
    EXPECT_EQ(1, res.GetFullscreenModeNumberFromSettings(1000, 700, 32));
    EXPECT_EQ(nullptr, res.GetMode(4));
    EXPECT_TRUE(LogHas("Bad mode num 4 (4)."));
}

TEST(ResModes, AntiAliasEntriesAndTheirTexts)
{
    const _DXUTDisplayMode modes[] = {{800, 600, 32, 60}};
    EngResModes res(modes, 1, nullptr);
    ASSERT_TRUE(res.IsSetup());
    EXPECT_EQ(4, res.GetNumAAEntriesForFullscreenMode(0));
    const char* expected[] = {"Off", "2x2", "4x4", "8x8"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(expected[i], res.GetAAEntryForFullscreenModeAsString(0, i));
    EXPECT_STREQ("Invalid AA Number", res.GetAAEntryForFullscreenModeAsString(0, 4));
    // Without a desktop mode the windowed record has only "Off".
    EXPECT_EQ(1, res.GetNumAAEntriesForWindowedMode());
    EXPECT_STREQ("Off", res.GetAAEntryForWindowedModeAsString(0));
    // The second number counts from zero and is shown plus one: {4, 2} reads Level 3.
    const _EngResModeAA four_level_three = {4, 2}, level_one = {1, 0};
    EXPECT_STREQ("4x4 Level 3", EngResModes::AAEntryToString_DX9(&four_level_three));
    EXPECT_STREQ("Level 1", EngResModes::AAEntryToString_DX9(&level_one));
    EXPECT_STREQ("(error)", EngResModes::AAEntryToString_DX9(nullptr));
}

// The display's own modes, once with the renderer's sample counts and once
// without anti-aliasing: then every mode offers "Off" alone.
TEST(ResModes, WithoutAntiAliasingEveryModeOffersOffAlone)
{
    PlatRenderSetKind(PLAT_RENDER_NULL);
    PlatNullRenderReset();
    // Set before the objects are built; "Off" plus these two counts makes the three entries
    // expected below.
    PlatNullRenderGetRecord()->sample_counts = {2, 4};
    EngResModes offered;
    EngResModes off(false);
    ASSERT_TRUE(offered.IsSetup());
    ASSERT_TRUE(off.IsSetup());
    ASSERT_EQ(offered.GetNumModes(), off.GetNumModes());
    EXPECT_EQ(3, offered.GetNumAAEntriesForWindowedMode());
    EXPECT_EQ(1, off.GetNumAAEntriesForWindowedMode());
    EXPECT_STREQ("Off", off.GetAAEntryForWindowedModeAsString(0));
    for (int i = 0; i < off.GetNumModes(); i++)
    {
        EXPECT_EQ(3, offered.GetNumAAEntriesForFullscreenMode(i));
        EXPECT_EQ(1, off.GetNumAAEntriesForFullscreenMode(i));
    }
    PlatNullRenderReset();
}

TEST(ResModes, NoModesIsNotSetUp)
{
    DebugResetForTests();
    EngResModes res(nullptr, 0, nullptr);
    EXPECT_FALSE(res.IsSetup());
    EXPECT_TRUE(LogHas("No modes."));
    EXPECT_EQ(0, res.GetNumModes());
    EXPECT_STREQ("Modes Not Setup", res.GetAAEntryForWindowedModeAsString(0));
}
} // namespace
