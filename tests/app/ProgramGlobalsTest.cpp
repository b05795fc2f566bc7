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
    const void* rows[] = {&globals->splash_textures[0],
                          &globals->splash_text,
                          &globals->splash_effect,
                          &globals->splash_particles,
                          &globals->splash_picture,
                          &globals->iga1,
                          &globals->iga2,
                          &globals->battery,
                          &globals->public_address_lock,
                          &globals->lobby_interface,
                          &globals->uc_title_picture,
                          &globals->uc_title,
                          &globals->uc_bw,
                          &globals->uc_logo_picture,
                          &globals->country_flags,
                          &globals->platform};
    for (size_t i = 1; i < sizeof(rows) / sizeof(rows[0]); i++)
        EXPECT_LT(rows[i - 1], rows[i]) << i;
    EXPECT_EQ(globals->splash_picture.GetNumSets(), 0);
    EXPECT_EQ(globals->uc_title_picture.GetNumSets(), 0);
}
