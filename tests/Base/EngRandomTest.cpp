/*
 * Checks the random numbers in two ways. The seeded generator is compared value by value with
 * known outputs and with the standard library's MT19937, while the range, coin and entropy helpers
 * are checked by bounds, return codes and loose statistics. The free functions for seeding and
 * drawing work on shared state, so a test that needs a fixed sequence seeds it first; EngRandom
 * objects are seeded on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngRandom.h"

TEST(EngRandomTest, SeededOutputsEqualTheReferenceGenerator)
{
    // Published outputs of MT19937 seeded with 5489: the first five and the 10000th.
    EngRandomSeed(5489);
    const EngUInt32 first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (EngUInt32 expected : first)
        EXPECT_EQ(EngRandomNext(), expected);
    // Five numbers are used up above, so this skips the 6th to the 9999th and leaves the 10000th
    // for the check.
    for (int i = 6; i < 10000; i++)
        EngRandomNext();
    EXPECT_EQ(EngRandomNext(), 4123659995u);

    // Any seed, across several regenerations of the state.
    for (EngUInt32 seed : {0u, 1u, 19650218u, 0xFFFFFFFFu})
    {
        EngRandom local;
        local.Seed(seed);
        std::mt19937 reference(seed);
        // The MT19937 state holds 624 words, so 2000 draws go through it more than three times.
        for (int i = 0; i < 2000; i++)
            ASSERT_EQ(local.Next(), reference()) << seed << " at " << i;
    }
}

TEST(EngRandomTest, SameSeedSameShuffle)
{
    auto shuffle = [](EngUInt32 seed)
    {
        EngRandomSeed(seed);
        std::vector<int> deck(52);
        for (int i = 0; i < 52; i++)
            deck[i] = i;
        // Shuffles from the top down; the choice is among i + 1 cards, so a card may also stay
        // where it is.
        for (int i = 51; i > 0; i--)
            std::swap(deck[i], deck[EngRandomNext() % (EngUInt32)(i + 1)]);
        return deck;
    };
    EXPECT_EQ(shuffle(777), shuffle(777));
    EXPECT_NE(shuffle(777), shuffle(778));
}

TEST(EngRandomTest, EntropySeedingAndItsFallback)
{
    EngRandom a, b;
    EXPECT_EQ(a.SeedFromEntropy(), 0);
    EXPECT_EQ(b.SeedFromEntropy(), 0);
    EXPECT_NE(a.Next(), b.Next());

    EngRandomSetEntropyFailsForTests(true);
    EXPECT_EQ(EngRandomSeedFromEntropy(), 1);
    // The forced failure has to be switched off again before real entropy can return 0.
    EngRandomSetEntropyFailsForTests(false);
    EXPECT_EQ(EngRandomSeedFromEntropy(), 0);
}

TEST(EngRandomTest, RandFloatStepsAndBounds)
{
    DebugResetForTests();
    struct Case
    {
        float maximum;
        double step;
    };
    // The step grows with the maximum: 0.5 moves in steps of 0.0001, 5 in steps of 0.001, and 250
    // in whole numbers.
    const Case cases[] = {{0.005f, 0.000001}, {0.05f, 0.00001}, {0.5f, 0.0001},
                          {5.0f, 0.001},      {50.0f, 0.01},    {250.0f, 1.0}};
    srand(12345);
    for (const Case& c : cases)
        for (int i = 0; i < 2000; i++)
        {
            float value = EngMiscRandFloat(c.maximum, 0);
            ASSERT_GE(value, 0.0f);
            ASSERT_LT(value, c.maximum);
            // A value on the grid gives a nearly whole quotient; the tolerance of 0.01 covers
            // float rounding.
            double steps = value / c.step;
            ASSERT_NEAR(steps, std::round(steps), 0.01) << c.maximum << " " << value;
        }
    std::set<float> whole;
    for (int i = 0; i < 5000; i++)
        whole.insert(EngMiscRandFloat(250.0f, 0));
    // There are 250 possible whole values, and 5000 draws should miss very few of them, so 200 is
    // a loose floor.
    EXPECT_GT(whole.size(), 200u);
    EXPECT_EQ(EngMiscRandFloat(0.0f, 1), 0.0f);
    // A maximum too large for an int or not a number gives no undefined count.
    EXPECT_GE(EngMiscRandFloat(1e20f, 0), 0.0f);
    EXPECT_EQ(EngMiscRandFloat(NAN, 0), 0.0f);
    bool saw_negative = false;
    for (int i = 0; i < 100; i++)
        saw_negative |= EngMiscRandFloat(-5.0f, 1) < 0.0f;
    EXPECT_TRUE(saw_negative);
    EXPECT_EQ(EngLogErrorCount(), 0);
}

TEST(EngRandomTest, RangesAndCoins)
{
    EXPECT_EQ(EngMiscRandFloatInRange(3.0f, 3.0f, 0), 3.0f);
    bool saw[2] = {false, false};
    for (int i = 0; i < 200; i++)
    {
        // A range from 3 to 3 leaves only the sign to chance.
        float v = EngMiscRandFloatInRange(3.0f, 3.0f, 1);
        ASSERT_TRUE(v == 3.0f || v == -3.0f);
        // The comparison serves as the index: slot 0 for a positive value, slot 1 for a negative
        // one.
        saw[v < 0] = true;
        double d = EngMiscRandDoubleInRange(2.0, 4.0, 0);
        ASSERT_GE(d, 2.0);
        ASSERT_LT(d, 4.0);
        float r = EngMiscRandFloatInRange(-1.0f, 1.0f, 0);
        ASSERT_GE(r, -1.0f);
        ASSERT_LT(r, 1.0f);
    }
    EXPECT_TRUE(saw[0] && saw[1]);
    // With the bounds reversed, the first one comes back.
    EXPECT_EQ(EngMiscRandFloatInRange(5.0f, 1.0f, 0), 5.0f);
    EXPECT_FALSE(EngMiscRandIntNonZero(0));
    EXPECT_FALSE(EngMiscRandIntNonZero(-4));
    int heads = 0;
    for (int i = 0; i < 1000; i++)
        heads += EngMiscRandIntNonZero(1);
    // 1000 fair flips average 500 with a deviation of about 16, so these limits lie more than nine
    // deviations away.
    EXPECT_GT(heads, 350);
    EXPECT_LT(heads, 650);
    EngMiscRandIntNonZero(2147483647); // the largest n does not overflow (the sanitizer watches)
    EXPECT_LT(EngMiscRandDouble(0.5, 0), 0.5);
}
