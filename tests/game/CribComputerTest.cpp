/*
 * Checks how the computer picks its two crib discards and its card for play, by setting up a
 * position and comparing the cards chosen as "rank:suit" texts. A position reaches the Crib object
 * either through the table's groups followed by Sync, or straight through the _CribVars that it
 * shares with the fixture. The card for play depends partly on random numbers, so those tests seed
 * the generator and look at the set of cards chosen over many seeds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Crib.h"
#include "CribTestTable.h"
#include "EngDebug.h"
#include "EngRandom.h"

namespace
{
class CribComputerTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }

    void SetHand(const std::vector<const char*>& texts)
    {
        std::vector<_CribCard> cards;
        for (const char* t : texts)
            cards.push_back(CribTestCard(t));
        for (size_t i = 0; i < cards.size(); i++)
            vars.ComputerHand[i] = cards[i];
        vars.ComputerHandCount = (EngInt8)cards.size();
    }
    // RunningCount is rebuilt from the card values, with a king worth 10: 6H, 5S, KD gives 6 + 5 +
    // 10 = 21. Nothing here holds the sum to 31, so the caller picks a sequence that could be
    // played.
    void SetSequence(const std::vector<const char*>& texts)
    {
        std::vector<_CribCard> cards;
        for (const char* t : texts)
            cards.push_back(CribTestCard(t));
        vars.RunningCount = 0;
        for (size_t i = 0; i < cards.size(); i++)
        {
            vars.Sequence[i] = cards[i];
            vars.RunningCount = (EngInt16)(vars.RunningCount + cards[i].Value);
        }
        vars.SequenceLength = (EngInt8)cards.size();
    }
    // The cards chosen over a run of seeds, as "rank:suit" texts.
    std::set<std::string> ChoicesOverSeeds(const std::vector<const char*>& hand, int seeds = 40)
    {
        std::set<std::string> chosen;
        for (int seed = 1; seed <= seeds; seed++)
        {
            SetHand(hand);
            EngRandomSeed((EngUInt32)seed);
            _CribCard* card = crib.ChooseCardToPlay();
            // A go under one seed drops what was collected and returns the single text "none",
            // which is in no allowed set and so fails the caller's check.
            if (card == nullptr) return {"none"};
            chosen.insert(std::to_string(card->Rank) + ":" + std::to_string(card->Suit));
        }
        return chosen;
    }
    static std::string Name(const char* text)
    {
        _CribCard c = CribTestCard(text);
        return std::to_string(c.Rank) + ":" + std::to_string(c.Suit);
    }
    std::vector<std::string> Discards()
    {
        return {
            std::to_string(crib.GetComputerDiscard(0)->Rank) + ":" + std::to_string(crib.GetComputerDiscard(0)->Suit),
            std::to_string(crib.GetComputerDiscard(1)->Rank) + ":" + std::to_string(crib.GetComputerDiscard(1)->Suit)};
    }

    char stand_in = 0;
    CribTestTable table;
    _CribVars vars = {};
    // Both casts point at a single char, so the Crib code reached from these tests must not use
    // them as real objects. The table and vars are declared first and so outlive crib, which holds
    // their addresses.
    Crib crib{reinterpret_cast<GameRegistry*>(&stand_in), reinterpret_cast<Cribbage*>(&stand_in), &table, &vars};
};

TEST_F(CribComputerTest, FivesStayOutOfThePlayersCrib)
{
    // The fifth card of every keep is the deck's top card, as the groups have it.
    table.Put(CRIB_GROUP_DECK, CribTestCards({"9H", "4C"}));
    table.Put(CRIB_GROUP_COMPUTER_HAND, CribTestCards({"KS", "KC", "7C", "4D", "5C", "AS"}));
    // Carries the groups into vars. SetHand is not used in this test, so without this call there
    // would be no hand to choose from.
    crib.Sync();

    vars.Dealer = 1; // the crib is the computer's own
    crib.ChooseDiscards();
    EXPECT_EQ(Discards(), (std::vector<std::string>{Name("7C"), Name("5C")}));

    // The hand is still in vars from the first call, so Dealer is the one thing changed. KS KC 4D
    // holds a pair, and makes two fifteens with either AS or 5C: 6 points both ways before the
    // starter.
    vars.Dealer = 0;
    crib.ChooseDiscards();
    EXPECT_EQ(Discards(), (std::vector<std::string>{Name("7C"), Name("AS")}));
}

TEST_F(CribComputerTest, EqualSumsThrowTheFirstTwoCards)
{
    // Each of these cards is in keeps worth 36 in all with this starter.
    SetHand({"QH", "KS", "3D", "JD", "QD", "2S"});
    vars.Starter = CribTestCard("7H");
    vars.Dealer = 1;
    crib.ChooseDiscards();
    EXPECT_EQ(Discards(), (std::vector<std::string>{Name("QH"), Name("KS")}));
    EXPECT_EQ(crib.GetComputerDiscard(2), nullptr);
}

TEST_F(CribComputerTest, PlayChoices)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> sequence, hand;
        std::set<std::string> allowed;
    };
    // The counts before the choice are 21, 0, 22, 18 and 16. In the third case KS would make 32
    // and 2C makes 24, so just the 2 stays within 31.
    const Case cases[] = {
        // +20 for 31 against +1 for 25.
        {"makes thirty-one", {"6H", "5S", "KD"}, {"10C", "4H"}, {Name("10C")}},
        // +5 for a count below 5 against -3 for 10.
        {"leads low", {}, {"2H", "3S", "10D", "KC"}, {Name("2H"), Name("3S")}},
        // The king would score best only if it fitted; the 2 is all that is left.
        {"never plays what does not fit", {"KH", "9S", "3D"}, {"2C", "KS"}, {Name("2C")}},
        {"pair royal", {"2H", "8S", "8D"}, {"8C", "AH"}, {Name("8C")}},
        {"run", {"9H", "7S"}, {"8C", "KH"}, {Name("8C")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vars = {};
        SetSequence(c.sequence);
        std::set<std::string> chosen = ChoicesOverSeeds(c.hand);
        for (const std::string& card : chosen)
            EXPECT_EQ(c.allowed.count(card), 1u) << card;
    }
}

TEST_F(CribComputerTest, APairWeighsLittleWhenThePlayerIsAboutToWin)
{
    // The change comes at 5 points from winning: 121 - 116 and 61 - 56 leave 5, and the 4 is
    // played under some seeds. 121 - 115 and 61 - 55 leave 6, and the pair is played under all 40.
    struct Case
    {
        int winning, board;
        bool other_card_sometimes;
    };
    // With a pair worth +1 the other card (worth 0) falls inside the random window.
    const Case cases[] = {{121, 116, true}, {121, 115, false}, {61, 56, true}, {61, 55, false}, {121, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.winning) + " " + std::to_string(c.board));
        table.winning_score = c.winning;
        table.board_score = c.board;
        SetSequence({"KH"});
        std::set<std::string> chosen = ChoicesOverSeeds({"KS", "4C"});
        EXPECT_EQ(chosen.count(Name("4C")) == 1, c.other_card_sometimes);
        EXPECT_EQ(chosen.count(Name("KS")), 1u);
    }
}

TEST_F(CribComputerTest, AComputerThatCannotPlaySaysGo)
{
    SetHand({});
    EXPECT_EQ(crib.ChooseCardToPlay(), nullptr);
    EXPECT_EQ(vars.ComputerLastCard.Suit, CRIB_SUIT_NONE);
    // A real card is put in first, so that the last check proves the go clears it. At a count of
    // 23 even the 9 would make 32.
    vars.ComputerLastCard = CribTestCard("5H");
    SetHand({"QH", "9S"});
    vars.RunningCount = 23;
    EXPECT_EQ(crib.ChooseCardToPlay(), nullptr);
    EXPECT_EQ(vars.ComputerLastCard.Suit, CRIB_SUIT_NONE);
}

TEST_F(CribComputerTest, TheSameSeedRepeatsEveryChoice)
{
    auto run = [this]()
    {
        std::vector<std::string> out;
        EngRandomSeed(77);
        const char* sequences[][2] = {{"5H", "6S"}, {"7D", "8C"}, {"4H", "2S"}, {"9D", "10C"}};
        for (auto& seq : sequences)
        {
            vars = {};
            SetSequence({seq[0], seq[1]});
            SetHand({"3H", "4S", "6D", "7C", "8H", "9C"});
            _CribCard* card = crib.ChooseCardToPlay();
            out.push_back(card ? std::to_string(card->Rank) + ":" + std::to_string(card->Suit) : "none");
        }
        out.push_back(std::to_string(EngRandomNext())); // the same number of draws as well
        return out;
    };
    EXPECT_EQ(run(), run());
    // The hand is left sorted.
    EXPECT_EQ(vars.ComputerHand[0].Rank, 3);
    EXPECT_EQ(vars.ComputerHand[5].Rank, 9);
}
} // namespace
