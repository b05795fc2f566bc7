#include <gtest/gtest.h>

#include "ProgramGlobals.h"

TEST(ProgramGlobalsTest, TheRunsObjectsAreMadeOnceAndStartEmpty)
{
    ProgramGlobals* globals = ProgramGetGlobals();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(ProgramGetGlobals(), globals);
    EXPECT_EQ(ProgramGetSplashMatrix(), ProgramGetSplashMatrix());
    const float* m = ProgramGetSplashMatrix()->m;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    // Members lie in the order they are made, so they are destroyed in reverse.
    EXPECT_LT((void*)&globals->splash_textures[3], (void*)&globals->splash_text);
    EXPECT_LT((void*)&globals->public_address_lock, (void*)&globals->platform);
}
