#include <gtest/gtest.h>

#include "Crib.h"
#include "CribTestTable.h"
#include "EngDebug.h"
#include "EngLogProbe.h"

namespace
{
struct HandCase
{
    std::vector<const char*> hand;
    const char* starter;
    int as_hand;
    int as_crib;
};

std::vector<_CribCard> Cards(const std::vector<const char*>& texts)
{
    std::vector<_CribCard> cards;
    for (const char* t : texts)
        cards.push_back(CribTestCard(t));
    return cards;
}

TEST(CribCountHandTest, CountsTheHandsOfTheTable)
{
    const HandCase cases[] = {
        {{"5H", "5S", "5D", "JC"}, "5C", 29, 29}, // the best hand: nobs included
        {{"5H", "5S", "5D", "JH"}, "5C", 28, 28}, // a jack of another suit is no nobs
        {{"2H", "4S", "6D", "8C"}, "KS", 0, 0},
        {{"2H", "4H", "6H", "8H"}, "KS", 4, 0},   // a four-card flush only in a hand
        {{"2H", "4H", "6H", "8H"}, "KH", 5, 5},   // the five-card flush in both
        {{"2H", "4S", "6D", "JC"}, "9C", 5, 5},   // nobs
        {{"3H", "3S", "4D", "5C"}, "9S", 12, 12}, // double run
        {{"3H", "3S", "3D", "4C"}, "5S", 21, 21}, // triple run
        {{"3H", "3S", "4D", "4C"}, "5S", 20, 20}, // double double run
        {{"3H", "4S", "4D", "5C"}, "6S", 14, 14}, // double run of four
        {{"7H", "7S", "7D", "7C"}, "KS", 12, 12},
        {{"4H", "4S", "5D", "6C"}, "6S", 24, 24},
        {{"AH", "2S", "3D", "4C"}, "5S", 7, 7}, // one run of five, not its shorter runs
        {{"JH", "QS", "KD", "AC"}, "2S", 3, 3}, // no wrap from king to ace
        {{"2S", "4H", "6H", "8H"}, "JH", 0, 0}, // a starter jack is never nobs; no flush with the starter
    };
    for (const HandCase& c : cases)
    {
        std::vector<_CribCard> hand = Cards(c.hand);
        _CribCard starter = CribTestCard(c.starter);
        SCOPED_TRACE(std::string(c.hand[0]) + " " + c.hand[1] + " " + c.hand[2] + " " + c.hand[3] + " + " + c.starter);
        EXPECT_EQ(CribCountHand(hand.data(), starter, 0), c.as_hand);
        EXPECT_EQ(CribCountHand(hand.data(), starter, 1), c.as_crib);
    }
}

TEST(CribCountHandTest, NoHandIsABadParameter)
{
    DebugResetForTests();
    EXPECT_EQ(CribCountHand(nullptr, CribTestCard("5H"), 0), 0);
    EXPECT_EQ(EngLogErrorCount(), 1);
}

// The computer's evaluation and the counter must agree on every hand and
// starter: the counter referees the lines the computer claims.
TEST(CribCountHandTest, ComputerEvaluationEqualsTheCountOfEveryCrib)
{
#if defined(__SANITIZE_ADDRESS__)
    const int stride = 41; // a fixed share of the starters; the whole space is too slow with sanitizers
#else
    const int stride = 1;
#endif
    char stand_in = 0;
    CribTestTable table;
    _CribVars vars = {};
    Crib crib(reinterpret_cast<GameRegistry*>(&stand_in), reinterpret_cast<Cribbage*>(&stand_in), &table, &vars);
    _CribCard deck[52];
    for (int i = 0; i < 52; i++)
    {
        deck[i].Suit = (EngInt8)(i / 13);
        deck[i].Rank = (EngInt8)(i % 13 + 1);
        CribSetValue(&deck[i]);
    }
    long evaluated = 0, mismatches = 0, step = 0;
    for (int a = 0; a < 52; a++)
        for (int b = a + 1; b < 52; b++)
            for (int c = b + 1; c < 52; c++)
                for (int d = c + 1; d < 52; d++)
                {
                    _CribCard* kept = vars.Kept[CRIB_KEPT_SCRATCH];
                    kept[0] = deck[a];
                    kept[1] = deck[b];
                    kept[2] = deck[c];
                    kept[3] = deck[d];
                    for (int s = 0; s < 52; s++)
                    {
                        if (s == a || s == b || s == c || s == d || step++ % stride != 0) continue;
                        vars.Starter = deck[s];
                        crib.ScoreHand(CRIB_KEPT_SCRATCH, 0);
                        evaluated++;
                        if (vars.HandScore != CribCountHand(kept, deck[s], 1) && mismatches++ < 5)
                            ADD_FAILURE() << "cards " << a << " " << b << " " << c << " " << d << " + " << s << ": "
                                          << (int)vars.HandScore << " against " << CribCountHand(kept, deck[s], 1);
                    }
                }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(evaluated, 12994800L / stride);
}
} // namespace
