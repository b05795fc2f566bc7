#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProgramGlobals.h"

namespace
{
std::vector<int> g_made, g_ended;

void Watch(int row, bool made)
{
    (made ? g_made : g_ended).push_back(row);
}
} // namespace

TEST(ProgramGlobalsTest, TheRunsObjectsAreMadeOnceAndStartEmpty)
{
    ProgramGlobals* globals = ProgramGetGlobals();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(ProgramGetGlobals(), globals);
    EXPECT_EQ(ProgramGetSplashMatrix(), ProgramGetSplashMatrix());
    const float* m = ProgramGetSplashMatrix()->m;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(globals->splash_picture.GetNumSets(), 0);
    EXPECT_EQ(globals->uc_title_picture.GetNumSets(), 0);
    // The updater's window: no window, the kit's control slots empty, scale 1.
    EXPECT_FALSE(globals->updater_window.IsCreated());
    EXPECT_EQ(globals->updater_window.GetNumButtons(), 0);
    EXPECT_EQ(globals->updater_window.GetScale(), 1.0f);
}

// The rows of the application's share are made in the order of their numbers
// (the four splash textures share one) and end in the reverse order, the
// updater's window between the second promotion picture and the battery.
TEST(ProgramGlobalsTest, RowsAreMadeInOrderAndEndInReverse)
{
    g_made.clear();
    g_ended.clear();
    ProgramGlobalsSetWatcher(Watch);
    {
        std::unique_ptr<ProgramGlobals> run(new ProgramGlobals);
    }
    ProgramGlobalsSetWatcher(nullptr);
    const std::vector<int> made = {8, 8, 8, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25};
    EXPECT_EQ(g_made, made);
    EXPECT_EQ(g_ended, std::vector<int>(made.rbegin(), made.rend()));
}
