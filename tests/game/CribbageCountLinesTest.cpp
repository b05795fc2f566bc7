// Count lines: the player's claims with every refusal, the line texts, and
// the computer's count of a hand against the rules engine's hand count.
#include <cstdlib>

#include "CribbageFixture.h"

namespace
{
// Deals known cards into the hand and deck groups, has count lines claimed or computed on them,
// and reads the outcome from the shared game variables. Deal must come first, because it empties
// the groups and the claimed lines. Claim then plays the player's part through CountAddLine, while
// CompCount fills FullLines, which FullTotal adds up. The tests set the two sides against each
// other and against CribCountHand.
struct CardSpec
{
    int suit, rank;
};

// Cards written as "5h" etc.
CardSpec Parse(const char* text)
{
    // The leading "?" shifts the ranks so that an ace is 1 and a king 13. Suits count from 0 in
    // the order h, s, d, c, so "Td" becomes suit 2, rank 10.
    const std::string ranks = "?A23456789TJQK";
    const std::string suits = "hsdc";
    return {(int)suits.find(text[1]), (int)ranks.find(text[0])};
}

class CountLinesTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        CribbageTest::SetUp();
        ASSERT_TRUE(gen_class->NewGameWithSeed(1));
    }
    // The hand (four cards) in hand group `group` and the starter on top of the deck.
    void Deal(std::vector<CardSpec> hand, CardSpec starter, int group = 0)
    {
        // Both hands and the deck are emptied whichever hand is dealt, so no card or selection
        // from an earlier deal is left over.
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_DECK})
            Group(g)->RemoveAllCards();
        _GenGroup g = group ? GEN_GROUP_C_HAND : GEN_GROUP_H_HAND;
        for (CardSpec c : hand)
            Group(g)->AddCard(1, (_CardsSuit)c.suit, (_CardsRank)c.rank, 0, 0);
        // A filler card goes in first so that the starter, added last, is the end card of the
        // deck, where Claim looks for it.
        Group(GEN_GROUP_DECK)->AddCard(0, CARDS_SUIT_CLUBS, CARDS_RANK_ACE, 0, 0);
        Group(GEN_GROUP_DECK)->AddCard(1, (_CardsSuit)starter.suit, (_CardsRank)starter.rank, 0, 0);
        // Only the claimed lines and their total are reset. FullLines, CountingCrib and Dtr keep
        // their values across a deal.
        vars->NumCountLines = 0;
        vars->CountTotal = 0;
    }
    void Deal(const char* cards, int group = 0)
    {
        std::vector<CardSpec> hand;
        // Each card takes three characters with its space, so the hand starts at offsets 0, 3, 6
        // and 9 and the starter at 12.
        for (int i = 0; i < 4; i++)
            hand.push_back(Parse(cards + 3 * i));
        Deal(hand, Parse(cards + 12), group);
    }
    // Selects the count cards (0-3 hand, 4 starter), claims, and gives the
    // refusal or "+points".
    std::string Claim(std::vector<int> cards, int kind, int group = 0)
    {
        _GenGroup g = group ? GEN_GROUP_C_HAND : GEN_GROUP_H_HAND;
        for (int n : cards)
        {
            CardGroup* from = n < 4 ? Group(g) : Group(GEN_GROUP_DECK);
            from->GetCardAt(n < 4 ? n : from->num_cards - 1)->selected = 1;
        }
        // The old count separates a line that was added from a claim that was dropped without a
        // message, which gives "nothing".
        int before = vars->NumCountLines;
        cribbage.CountAddLine(kind);
        if (cribbage.CountGetLastMessage()[0]) return cribbage.CountGetLastMessage();
        if (vars->NumCountLines == before) return "nothing";
        return "+" + std::to_string(vars->CountLines[vars->NumCountLines - 1].Points);
    }
    int FullTotal()
    {
        int total = 0;
        for (int i = 0; i < vars->NumFullLines; i++)
            total += vars->FullLines[i].Points;
        return total;
    }
};

// One row of the claim table: a deal, the crib and DTR settings, the claims to make beforehand,
// and then the selection and kind under test with its expected result.
struct ClaimCase
{
    const char* cards; // hand then starter
    int crib, dtr;
    std::vector<std::pair<std::vector<int>, int>> claims; // earlier claims, all accepted
    std::vector<int> selected;
    int kind;
    const char* expected;
};
} // namespace

TEST_F(CountLinesTest, EveryClaimIsCheckedInTurn)
{
    const int F = COUNT_LINE_FIFTEEN, P = COUNT_LINE_PAIRS, R = COUNT_LINE_RUN, L = COUNT_LINE_FLUSH,
              N = COUNT_LINE_NOBS, D = COUNT_LINE_DTR;
    // Selections use 0 to 3 for the hand and 4 for the starter. The DTR totals combine runs and
    // pairs: 3 3 4 5 5 has four runs of three and two pairs, 12 + 4 = 16; 3 4 4 4 5 has three runs
    // and three pairs, 9 + 6 = 15; 3 4 5 6 6 has two runs of four and a pair, 8 + 2 = 10.
    const ClaimCase cases[] = {
        {"5h Ts Kd 2c 9h", 0, 0, {}, {}, F, "Select some cards first"},
        {"5h Ts Kd 2c 9h", 0, 0, {}, {0}, F, "Not enough cards in sequence"},
        {"5h Ts Kd 2c 9h", 0, 0, {{{0, 1}, F}}, {0, 1}, F, "Sequence already counted"},
        {"5h Ts Kd 2c 9h", 0, 0, {{{0, 1}, F}}, {0, 2}, F, "+2"},
        {"5h Ts Kd 2c 9h", 0, 0, {}, {0, 3}, F, "Cards do not add up to 15"},
        {"5h 5s 5d 2c 5c", 0, 0, {}, {0, 1, 2, 3, 4}, P, "Select two, three or four cards"},
        {"5h 5s 5d 2c 9h", 0, 0, {}, {0, 3}, P, "Cards are not the same"},
        {"5h 5s 5d 2c 9h", 0, 0, {}, {0, 1, 2}, P, "+6"},
        {"5h 5s 5d 2c 9h", 0, 0, {{{0, 1, 2}, P}}, {1, 2}, P, "Some cards have already been in a pair"},
        {"5h 5s 5d 5c 9h", 0, 0, {}, {0, 1, 2, 3}, P, "+12"},
        {"3h 4s 4d 5c Kh", 0, 1, {{{0, 1, 2, 3}, D}}, {1, 2}, P, "Some cards have already been in a DTR"},
        {"3h 4s 4d 5c Kh", 0, 1, {}, {0, 1, 2, 3}, D, "+8"},
        {"3h 4s 4d 5c Kh", 0, 1, {{{0, 1, 2, 3}, D}}, {0, 1, 3}, R, "Some cards have already been in a DTR"},
        {"3h 4s 5d 6c Kh", 0, 0, {{{0, 1, 2, 3}, R}}, {1, 2, 3}, R, "Run already used"},
        {"3h 4s 5d 6c Kh", 0, 0, {}, {0, 1}, R, "Run must have at least 3 cards"},
        {"4h 5s 6d 7c Th", 0, 0, {}, {0, 1, 2}, R, "A longer run exists"},
        {"4h 5s 6d 7c Th", 0, 0, {}, {0, 1, 2, 3}, R, "+4"},
        {"4h 5s 8d 7c Th", 0, 0, {}, {0, 1, 3}, R, "Cards are not in a run"},
        {"4h 5s 8h 7h Th", 0, 0, {}, {0, 1, 2, 3}, L, "There is no flush in your hand"},
        {"4h 5h 8h 7h Ts", 0, 0, {}, {0, 1, 2, 3, 4}, L, "Cards are not all the same"},
        {"4h 5h 8h 7h Ts", 0, 0, {}, {0, 1, 2}, L, "A flush must be in your hand only"},
        {"4h 5h 8h 7h Th", 0, 0, {}, {0, 1, 2, 3}, L, "A longer flush exists"},
        {"4h 5h 8h 7h Ts", 0, 0, {}, {0, 1, 2, 4}, L, "A flush must be in your hand only"},
        {"4h 5h 8h 7h Ts", 1, 0, {}, {0, 1, 2, 3}, L, "Can only have 5 card flushes for the crib hand"},
        {"4h 5h 8h 7h Ts", 0, 0, {}, {0, 1, 2, 3}, L, "+4"},
        {"4h 5h 8h 7h Th", 1, 0, {}, {0, 1, 2, 3, 4}, L, "+5"},
        {"Jh 5h 8h 7h Th", 0, 0, {}, {}, N, "Select a card first"},
        {"Jh 5h 8h 7h Th", 0, 0, {}, {0, 1}, N, "Can only select one card"},
        {"Jh 5h 8h 7h Jh", 0, 0, {}, {4}, N, "Must be a card from your hand"},
        {"Jh 5h 8h 7h Th", 0, 0, {}, {1}, N, "Card is not a Jack"},
        {"Jh 5h 8h 7h Ts", 0, 0, {}, {0}, N, "Card's suit does not match"},
        {"Jh 5h 8h 7h Th", 0, 0, {}, {0}, N, "+1"},
        {"3h 4s 4d 5c 3d", 0, 1, {{{0, 4}, P}}, {0, 1, 2, 3}, D, "Some cards used already"},
        {"3h 4s 4d 5c Kh", 0, 1, {{{1, 2}, P}}, {0, 1, 2, 3}, D, "Some cards already used"},
        {"3h 4s 4d 5c Kh", 0, 1, {}, {0, 1, 2}, D, "DTR must have at least 4 cards"},
        {"3h 4s 5d 6c Kh", 0, 1, {}, {0, 1, 2, 3}, D, "No pair in DTR"},
        {"3h 3s 4d 5c 5h", 0, 1, {}, {0, 1, 2, 3, 4}, D, "+16"},
        {"3h 4s 4d 5c 4h", 0, 1, {}, {0, 1, 2, 3, 4}, D, "+15"},
        {"3h 4s 5d 6c 6h", 0, 1, {}, {0, 1, 2, 3, 4}, D, "+10"},
    };
    for (const ClaimCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.cards) + " -> " + c.expected);
        Deal(c.cards);
        vars->CountingCrib = (EngInt8)c.crib;
        gen->Dtr = (EngInt8)c.dtr;
        // The earlier claims must all score, or the refusal under test could come from the wrong
        // cause.
        for (const auto& earlier : c.claims)
            ASSERT_EQ(Claim(earlier.first, earlier.second).substr(0, 1), "+");
        std::string result = Claim(c.selected, c.kind);
        EXPECT_EQ(result, c.expected);
        // A refusal is what the error balloon shows.
        if (result[0] != '+')
        {
            EXPECT_EQ(std::string(cribbage.GetErrorMessage()), result);
        }
        // Every claim leaves the cards unselected.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(Group(GEN_GROUP_H_HAND)->GetCardAt(i)->selected, 0);
    }
}

TEST_F(CountLinesTest, ALineShowsItsNameRunningTotalAndCards)
{
    Deal("5h 5s 5d 2c 9c");
    EXPECT_EQ(Claim({0, 1, 2}, COUNT_LINE_PAIRS), "+6");
    EXPECT_STREQ(vars->CountLines[0].NameText, "Pair Royal for 6");
    EXPECT_STREQ(vars->CountLines[0].CardsText, "( 5h 5s 5d )");
    // 5 + 5 + 2 + 9 is 21, so the claim fails and adds no line.
    EXPECT_EQ(Claim({0, 1, 3, 4}, COUNT_LINE_FIFTEEN), "Cards do not add up to 15");
    Deal("Th 5s 5d 2c 9c");
    EXPECT_EQ(Claim({0, 1}, COUNT_LINE_FIFTEEN), "+2");
    EXPECT_EQ(Claim({0, 2}, COUNT_LINE_FIFTEEN), "+2");
    // The name carries the running total of the fifteens, 2 + 2 = 4, although this line's own
    // Points are 2.
    EXPECT_STREQ(vars->CountLines[1].NameText, "15 for 4");
    EXPECT_STREQ(vars->CountLines[1].CardsText, "( Th 5d )");
}

TEST_F(CountLinesTest, NoMoreThanThirtyLinesAreClaimed)
{
    Deal("5h Ts Kd 2c 9h");
    EXPECT_EQ(Claim({0, 1}, COUNT_LINE_FIFTEEN), "+2");
    // The count is forced to the limit without filling the lines between. The next claim, 5h with
    // Kd, is a valid fifteen, so only the limit can stop it.
    vars->NumCountLines = COUNT_MAX_LINES;
    EXPECT_EQ(Claim({0, 2}, COUNT_LINE_FIFTEEN), "nothing");
    EXPECT_EQ(vars->NumCountLines, COUNT_MAX_LINES);
}

TEST_F(CountLinesTest, AShortHandOrAnEmptyDeckRefusesTheLine)
{
    Deal("5h Ts Kd 2c 9h");
    Group(GEN_GROUP_H_HAND)->GetCardAt(0)->selected = 1;
    Group(GEN_GROUP_H_HAND)->GetCardAt(1)->selected = 1;
    // The two selected cards make fifteen and stay in the hand; removing the last card leaves
    // three, and that alone refuses the line.
    Group(GEN_GROUP_H_HAND)->RemoveCardFromEnd();
    cribbage.CountAddLine(COUNT_LINE_FIFTEEN);
    EXPECT_EQ(vars->NumCountLines, 0);
    EXPECT_EQ(LogCount("Card not in hand"), 1);
    Deal("5h Ts Kd 2c 9h");
    Group(GEN_GROUP_DECK)->RemoveAllCards();
    EXPECT_EQ(cribbage.CountGetSetCards(0), 0);
    EXPECT_EQ(LogCount("No cards in deck"), 1);
}

TEST_F(CountLinesTest, TheComputersFullCountMatchesTheHandCountAndClaimsReachIt)
{
    gen->CompLevel = 1;
    srand(1234);
    for (int trial = 0; trial < 400; trial++)
    {
        int deck[52];
        for (int i = 0; i < 52; i++)
            deck[i] = i;
        // A partial shuffle: each of the first five places swaps with itself or a later one, so
        // the five cards are distinct.
        for (int i = 0; i < 5; i++)
            std::swap(deck[i], deck[i + rand() % (52 - i)]);
        std::vector<CardSpec> hand;
        _CribCard cards[5];
        for (int i = 0; i < 5; i++)
        {
            // Card numbers run suit by suit, 13 to a suit: 40 gives suit 3 and rank 2, the two of
            // clubs. Court cards count as 10 in the value below.
            CardSpec c{deck[i] / 13, deck[i] % 13 + 1};
            if (i < 4) hand.push_back(c);
            cards[i] = {(EngInt8)c.suit, (EngInt8)c.rank, (EngInt8)(c.rank > 10 ? 10 : c.rank)};
        }
        int crib = trial % 2;
        // With the crib following trial % 2, dividing by two first makes four trials in a row
        // cover each pairing of crib and DTR.
        gen->Dtr = (EngInt8)((trial / 2) % 2);
        SCOPED_TRACE("trial " + std::to_string(trial));
        Deal(hand, CardSpec{cards[4].Suit, cards[4].Rank}, 1);
        cribbage.CompCount((char)crib);
        int expected = CribCountHand(cards, cards[4], (char)crib);
        ASSERT_EQ(FullTotal(), expected);
        for (int i = 0; i < vars->NumFullLines; i++)
        {
            if (vars->FullLines[i].Kind == COUNT_LINE_FLUSH)
            {
                // In the crib a flush must include the starter, so a four-card flush line may not
                // appear there.
                EXPECT_FALSE(crib && vars->FullLines[i].NumCards == 4);
            }
        }

        // The same hand as the player's: claiming every line leaves nothing missed,
        // and one line left out is the one line missed.
        Deal(hand, CardSpec{cards[4].Suit, cards[4].Rank}, 0);
        vars->CountingCrib = (EngInt8)crib;
        // The lines are copied so that the claims below replay the computer's list in its own
        // order, whatever later calls do to FullLines. Order matters, since cards already used in
        // a pair or DTR can refuse a later claim.
        std::vector<_CountLine> full(vars->FullLines, vars->FullLines + vars->NumFullLines);
        // A hand that scores nothing has no line to leave out, and -1 also avoids a remainder by
        // zero.
        int skip = full.empty() ? -1 : trial % (int)full.size();
        for (int i = 0; i < (int)full.size(); i++)
        {
            if (i == skip && trial % 3 == 0) continue;
            std::vector<int> sel(full[i].CardNums, full[i].CardNums + full[i].NumCards);
            ASSERT_EQ(Claim(sel, full[i].Kind), "+" + std::to_string(full[i].Points)) << "line " << i;
        }
        // Every third trial leaves one line out, provided the hand has one. Total, missed lines
        // and line count must then each differ by exactly that line.
        bool skipped = skip >= 0 && trial % 3 == 0;
        EXPECT_EQ(vars->CountTotal, expected - (skipped ? full[skip].Points : 0));
        EXPECT_EQ(cribbage.CompFindMissedLines((char)crib), skipped ? 1 : 0);
        if (skipped)
        {
            ASSERT_EQ(vars->NumMissedLines, 1);
            EXPECT_TRUE(cribbage.CompLineInList(&full[skip], vars->MissedLines, 1));
        }
        EXPECT_EQ(vars->NumCountLines, (int)full.size() - (skipped ? 1 : 0));
    }
}

TEST_F(CountLinesTest, FourOfAKindIsOneLineOfTwelve)
{
    gen->CompLevel = 1;
    Deal("5h 5s 5d 5c Kh", 1);
    cribbage.CompCount(0);
    int pairs = 0;
    for (int i = 0; i < vars->NumFullLines; i++)
        if (vars->FullLines[i].Kind == COUNT_LINE_PAIRS)
        {
            pairs++;
            EXPECT_EQ(vars->FullLines[i].Points, 12);
        }
    EXPECT_EQ(pairs, 1);
    // Four ways to take three fives and four to put a five with the king make eight fifteens, 16
    // points, and the four of a kind adds 12.
    EXPECT_EQ(FullTotal(), 28);
}

TEST_F(CountLinesTest, TheLowerLevelForgetsAThreeCardFifteenWithTheStarterAboutOneTimeInSix)
{
    gen->CompLevel = 0;
    gen->Dtr = 0;
    srand(77);
    const int draws = 6000;
    int forgotten = 0;
    for (int i = 0; i < draws; i++)
    {
        // The only score here is 2 + 4 + 9, a fifteen of three cards that uses the starter. The
        // total is therefore 2, or 0 when that line is forgotten.
        Deal("2h 4s Kd Qc 9h", 1);
        cribbage.CompCount(0);
        if (FullTotal() == 0)
        {
            forgotten++;
            continue;
        }
        ASSERT_EQ(FullTotal(), 2);
    }
    // With 6000 draws the standard deviation of the share is about 0.005, so the margin of 0.02 is
    // roughly four of them.
    EXPECT_NEAR(forgotten / (double)draws, 1.0 / 6.0, 0.02);
}
