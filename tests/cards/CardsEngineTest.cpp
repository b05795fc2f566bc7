/*
 * Builds a Cards object for the test game and checks the values it starts with, then changes sizes
 * and viewport on the same object. The order matters, since the later checks rely on the values
 * left by construction. A second test runs the constructor with a null game in a child process,
 * because that path ends the process.
 */
#include <gtest/gtest.h>

#include "CardsTestSupport.h"

TEST(CardsEngineTest, DefaultsAfterConstruction)
{
    DebugResetForTests();
    auto engine = std::make_unique<Cards>(TestGame());
    EXPECT_EQ(engine->GetGame(), TestGame());
    EXPECT_FLOAT_EQ(engine->GetCardWidth(), 1.0f);
    EXPECT_FLOAT_EQ(engine->GetCardHeight(), 1.0f);
    EXPECT_FLOAT_EQ(engine->m_card_thickness, 1.0f);
    EXPECT_FLOAT_EQ(engine->m_half_card_width, 0.5f);
    EXPECT_FLOAT_EQ(engine->m_half_card_height, 0.5f);
    EXPECT_FLOAT_EQ(engine->m_half_card_thickness, 0.5f);
    EXPECT_FLOAT_EQ(engine->m_pile_side_x, 1.0f);
    EXPECT_FLOAT_EQ(engine->m_pile_side_third, 1.0f);
    EXPECT_EQ(engine->m_use_models, 0);
    EXPECT_EQ(engine->m_ace_high, 0);
    EXPECT_EQ(engine->m_texture_options[0], 0);
    EXPECT_EQ(engine->m_texture_options[1], 1);
    EXPECT_EQ(engine->GetFaceOverride(), 0);
    EXPECT_STREQ(engine->m_texture_ext, ".bmp");
    EXPECT_FLOAT_EQ(engine->m_model_dims[3], 1.0f);
    EXPECT_EQ(engine->m_texture_file_cb, nullptr);
    EXPECT_EQ(engine->m_setup_card_group_cb, nullptr);
    EXPECT_EQ(engine->m_card_adjustment_cb, nullptr);
    EXPECT_EQ(engine->m_viewport, nullptr);
    // The seven switches are combined with OR, so the result is 0 just when all of them are off.
    EXPECT_EQ(engine->m_vert_limit_on | engine->m_horz_limit_on | engine->m_vert_jitter_on | engine->m_horz_jitter_on |
                  engine->m_max_angle_pile_on | engine->m_max_angle_spread_on | engine->m_max_angle_spread_fan_on,
              0);
    EXPECT_FALSE(DecksUseShortCardBackList());
    EXPECT_EQ(EngLogErrorCount(), 0);

    // Sizes are taken only when positive; the halves follow.
    engine->SetCardDimensions(5.8f, -1, 0.25f, 0, 2, 0);
    EXPECT_FLOAT_EQ(engine->GetCardWidth(), 5.8f);
    // The height passed was -1, so the 1.0 from construction stays.
    EXPECT_FLOAT_EQ(engine->GetCardHeight(), 1.0f);
    EXPECT_FLOAT_EQ(engine->m_half_card_width, 2.9f);
    EXPECT_FLOAT_EQ(engine->m_half_card_thickness, 0.125f);
    EXPECT_FLOAT_EQ(engine->m_pile_side_y, 2.0f);
    _Dimension view = {0, 0, 320, 240};
    engine->SetViewport(&view);
    // The engine keeps the caller's pointer and not a copy, so the rectangle has to outlive its
    // use.
    EXPECT_EQ(engine->m_viewport, &view);
}

TEST(CardsEngineDeathTest, MissingGameEndsTheProcess)
{
    // This style starts the test binary afresh for the child, which avoids forking a process that
    // may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DebugResetForTests();
            DebugSetFatalHandlerForTests(nullptr);
            Cards engine(nullptr);
        },
        ::testing::ExitedWithCode(255), "");
}
