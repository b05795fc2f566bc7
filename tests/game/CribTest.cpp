/*
 * Tests the cribbage rules object Crib on its own, with a recording table in place of the real
 * game. Most tests share a fixture in which Crib works on a _CribVars that the test fills and
 * reads directly, while CribTestTable supplies card groups and answers and keeps the scores it is
 * told about. A typical pass puts cards in a hand, plays one through its side's path, scores it,
 * then compares the recorded scores with the state. Scoring a card and ending a sequence are
 * separate steps: ScorePlayedCard finds fifteens, runs and pairs, and AfterRound later awards
 * thirty-one or go. Side 0 is the player and side 1 the computer throughout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Crib.h"
#include "CribTestTable.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngRandom.h"

namespace
{
// Holds one Crib with its table and state. Tests that loop over cases must clear the state and the
// recorded scores themselves, because the fixture is rebuilt per test and not per case.
class CribTest : public ::testing::Test
{
  protected:
    // Messages and errors are kept globally, so without this reset a log check could match
    // something an earlier test logged.
    void SetUp() override { DebugResetForTests(); }

    // Writes the cards from index 0 and sets the count to match; entries beyond the new count keep
    // their old contents. The caller must not pass more cards than the hand array holds.
    void SetHand(char side, std::initializer_list<const char*> texts)
    {
        std::vector<_CribCard> cards = CribTestCards(texts);
        _CribCard* hand = side == 0 ? vars.PlayerHand : vars.ComputerHand;
        for (size_t i = 0; i < cards.size(); i++)
            hand[i] = cards[i];
        (side == 0 ? vars.PlayerHandCount : vars.ComputerHandCount) = (EngInt8)cards.size();
    }

    // Plays a card for the side through its own path and scores it; returns the
    // score types it earned.
    std::vector<int> Play(char side, const char* text)
    {
        // The card overwrites slot 0 and the hand becomes that single card, so a hand set up
        // beforehand is lost. Tests that need cards left over must deal them after the last Play.
        _CribCard card = CribTestCard(text);
        if (side == 0)
        {
            vars.PlayerHand[0] = card;
            vars.PlayerHandCount = 1;
            EXPECT_EQ(crib.PlayerPlayedCard(0, 0), 1) << text;
        }
        else
        {
            // The computer's path takes its card from ComputerChosenCard, not from an index, so
            // the choice is set by hand and the card is also placed in the hand it is played from.
            vars.ComputerHand[0] = card;
            vars.ComputerHandCount = 1;
            vars.ComputerChosenCard = card;
            crib.PlayChosenCard();
        }
        // Taken after the card is played but before it is scored, so the result holds just what
        // ScorePlayedCard adds and not scores from earlier cards.
        size_t before = table.scores.size();
        crib.ScorePlayedCard();
        std::vector<int> types;
        for (size_t i = before; i < table.scores.size(); i++)
            types.push_back(table.scores[i].type);
        return types;
    }

    // One byte whose address serves as a non-null registry and game pointer. Neither points to a
    // real object, so tests must stay on paths that work through the table and vars.
    char stand_in = 0;
    CribTestTable table;
    // Declared before crib, as is the table, because members are initialised in declaration order
    // and crib's constructor is given their addresses.
    _CribVars vars = {};
    Crib crib{reinterpret_cast<GameRegistry*>(&stand_in), reinterpret_cast<Cribbage*>(&stand_in), &table, &vars};
};

struct PeggingCase
{
    const char* name;
    std::vector<const char*> cards;       // played in turn, side 0 first
    // Parallel to cards: entry i lists the types card i earns, in the order they are recorded, and
    // an empty entry means no score.
    std::vector<std::vector<int>> scores; // score types earned by each card
    int count;
};

TEST_F(CribTest, EachPlayedCardScoresFifteensRunsAndPairs)
{
    // Shows that runs need no order but must be unbroken: 4 2 6 A 7 3 earns nothing until the 5
    // completes A to 7, with a count of 28. In 3 4 4 5 the second 4 blocks the run, and in 7 8 7
    // the 8 separates the sevens. K 9 7 5 reaches 31 without a score because that award belongs to
    // AfterRound.
    const PeggingCase cases[] = {
        {"fifteen", {"10S", "5H"}, {{}, {CRIB_SCORE_FIFTEEN}}, 15},
        {"fifteen and run", {"4H", "6S", "5D"}, {{}, {}, {CRIB_SCORE_FIFTEEN, CRIB_SCORE_RUN3}}, 15},
        {"runs out of order", {"3H", "4S", "2D", "5C"}, {{}, {}, {CRIB_SCORE_RUN3}, {CRIB_SCORE_RUN4}}, 14},
        {"pairs",
         {"7H", "7S", "7D", "7C"},
         {{}, {CRIB_SCORE_PAIR}, {CRIB_SCORE_PAIR_ROYAL}, {CRIB_SCORE_DOUBLE_PAIR_ROYAL}},
         28},
        {"broken pair", {"7H", "8S", "7D"}, {{}, {CRIB_SCORE_FIFTEEN}, {}}, 22},
        {"run of seven", {"4H", "2S", "6D", "AC", "7H", "3S", "5D"}, {{}, {}, {}, {}, {}, {}, {CRIB_SCORE_RUN7}}, 28},
        {"repeated rank breaks the run", {"3H", "4S", "4D", "5C"}, {{}, {}, {CRIB_SCORE_PAIR}, {}}, 16},
        {"thirty-one scores nothing here", {"KH", "9S", "7D", "5C"}, {{}, {}, {}, {}}, 31},
    };
    for (const PeggingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigning in place keeps the address that crib holds while clearing the count, sequence
        // and points of the previous case.
        vars = {};
        table.scores.clear();
        for (size_t i = 0; i < c.cards.size(); i++)
            EXPECT_EQ(Play((char)(i % 2), c.cards[i]), c.scores[i]) << "card " << i;
        EXPECT_EQ(vars.RunningCount, c.count);
        EXPECT_EQ(vars.SequenceLength, (int)c.cards.size());
        // The scored length has caught up with the sequence, which is how AfterRound can tell that
        // no card is still waiting to be scored.
        EXPECT_EQ(vars.ScoredLength, (int)c.cards.size());
    }
}

TEST_F(CribTest, ScoresGoToThePlayerOfTheCardWithTheTablesPoints)
{
    // The count runs 7, 14, 15: the second 7 pairs for side 0, then the ace makes fifteen for side
    // 1, leaving two points each.
    Play(1, "7H");
    Play(0, "7S"); // pair for side 0
    Play(1, "AD"); // 15 for side 1
    EXPECT_EQ(vars.PlayerPoints, 2);
    EXPECT_EQ(vars.ComputerPoints, 2);
    ASSERT_EQ(table.scores.size(), 2u);
    EXPECT_EQ(table.scores[0].who, 0);
    EXPECT_EQ(table.scores[1].who, 1);
    EXPECT_EQ(table.scores[1].type, CRIB_SCORE_FIFTEEN);
    EXPECT_EQ(table.scores[1].counted_for, -1);
    // Played lists keep each side's cards; the last cards are the sides' own.
    EXPECT_EQ(vars.ComputerPlayedCount, 2);
    EXPECT_EQ(vars.PlayerPlayedCount, 1);
    EXPECT_TRUE(CribCardsEqual(vars.ComputerLastCard, CribTestCard("AD")));
    EXPECT_TRUE(CribCardsEqual(vars.PlayerLastCard, CribTestCard("7S")));

    // Indexed by the numeric value of the score type, so reordering the enum means reordering this
    // list. A type added at the end would be expected to score 0, since missing array entries are
    // zero.
    const int points[CRIB_NUM_SCORE_TYPES] = {2, 3, 4, 5, 6, 7, 2, 6, 12, 2, 2, 1};
    for (int type = 0; type < CRIB_NUM_SCORE_TYPES; type++)
    {
        table.scores.clear();
        crib.AddScoreOfType((_CribScoreType)type, 1);
        ASSERT_EQ(table.scores.size(), 1u);
        EXPECT_EQ(table.scores[0].points, points[type]) << "type " << type;
    }
}

TEST_F(CribTest, EndOfASequenceScoresThirtyOneOrGoToTheLastPlayer)
{
    // A sequence already played, the cards each side still holds, and what AfterRound should then
    // do.
    struct Case
    {
        const char* name;
        std::vector<const char*> played;
        std::vector<const char*> player_left, computer_left;
        std::vector<int> scores;
        bool sequence_ends;
    };
    // K K Q stands at 30, where neither the 2 nor the 3 fits, so go is scored. K K 9 stands at 29,
    // where the 2 still makes 31, so the sequence stays open. K 5 2 stops at 17 with both hands
    // empty, which also earns a go.
    const Case cases[] = {
        {"thirty-one, no go", {"KH", "9S", "7D", "5C"}, {"QS"}, {"2H"}, {CRIB_SCORE_THIRTY_ONE}, true},
        {"stuck at thirty", {"KH", "KS", "QD"}, {"2S"}, {"3H"}, {CRIB_SCORE_GO}, true},
        {"one side still fits", {"KH", "KS", "9D"}, {"2S"}, {"3H"}, {}, false},
        {"last card of the deal", {"KH", "5S", "2D"}, {}, {}, {CRIB_SCORE_GO}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vars = {};
        for (size_t i = 0; i < c.played.size(); i++)
            Play((char)(i % 2), c.played[i]);
        // Side 0 plays the even positions, so four cards end with side 1 and three with side 0.
        // That side must receive the award.
        char last = (char)((c.played.size() - 1) % 2);
        vars.PlayerHandCount = vars.ComputerHandCount = 0;
        for (size_t i = 0; i < c.player_left.size(); i++)
            vars.PlayerHand[i] = CribTestCard(c.player_left[i]);
        vars.PlayerHandCount = (EngInt8)c.player_left.size();
        for (size_t i = 0; i < c.computer_left.size(); i++)
            vars.ComputerHand[i] = CribTestCard(c.computer_left[i]);
        vars.ComputerHandCount = (EngInt8)c.computer_left.size();
        // Playing the cards may already have scored, as the two kings do with a pair; dropping
        // those leaves just AfterRound's awards.
        table.scores.clear();
        table.check_score_on_calls.clear();

        crib.AfterRound();
        std::vector<int> types;
        for (const CribTestScore& s : table.scores)
        {
            types.push_back(s.type);
            EXPECT_EQ(s.who, last);
        }
        EXPECT_EQ(types, c.scores);
        EXPECT_EQ(table.check_score_on_calls, c.sequence_ends ? std::vector<int>{3} : std::vector<int>{});
        bool cards_left = !c.player_left.empty() || !c.computer_left.empty();
        EXPECT_EQ(vars.SequenceLength, c.sequence_ends ? 0 : (int)c.played.size());
        // The count returns to zero when a sequence ends with cards still to play. After the
        // deal's last card it keeps its value, 17 in the final case, although the sequence length
        // is cleared.
        EXPECT_EQ(vars.RunningCount == 0, c.sequence_ends && cards_left);
        EXPECT_EQ(crib.IsRoundOver(), c.sequence_ends && !cards_left);
    }
}

TEST_F(CribTest, EndOfASequenceWaitsForThePlayFlow)
{
    Play(0, "KH");
    Play(1, "KS");
    Play(0, "QD");
    table.scores.clear();
    // The last card has not been scored yet: the play's check runs first and may take over.
    vars.ScoredLength = 2;
    // A non-zero answer from the table makes AfterRound stop before awarding anything. The check
    // is asked because two cards are scored out of three in the sequence.
    table.check_play_answer = 1;
    crib.AfterRound();
    EXPECT_EQ(table.check_play_calls, std::vector<int>{2});
    EXPECT_TRUE(table.scores.empty());

    // The score display may hold the end of the sequence back as well.
    vars.ScoredLength = 3;
    // Here the go is already awarded when the table holds things back, so one score is recorded
    // but the three cards and the count of 30 stay in place.
    table.check_score_on_answer = 1;
    crib.AfterRound();
    EXPECT_EQ(table.check_play_calls.size(), 1u);
    ASSERT_EQ(table.scores.size(), 1u);
    EXPECT_EQ(vars.SequenceLength, 3);
    EXPECT_EQ(vars.RunningCount, 30);
}

TEST_F(CribTest, ATurnedJackIsNibsForTheDealer)
{
    vars.Dealer = 1;
    // The last card put in the deck is its top, so the jack is the one turned.
    table.Put(CRIB_GROUP_DECK, CribTestCards({"2H", "9S", "JD"}));
    EXPECT_EQ(crib.TurnCard(), 1);
    ASSERT_EQ(table.scores.size(), 1u);
    EXPECT_EQ(table.scores[0].type, CRIB_SCORE_NIBS);
    EXPECT_EQ(table.scores[0].points, 2);
    EXPECT_EQ(table.scores[0].who, 1);
    EXPECT_EQ(vars.ComputerPoints, 2);
    EXPECT_TRUE(CribCardsEqual(vars.Starter, CribTestCard("JD")));
    EXPECT_EQ(vars.Starter.Value, 10);

    table.groups[CRIB_GROUP_DECK].back().card = CribTestCard("5D");
    table.scores.clear();
    EXPECT_EQ(crib.TurnCard(), 0);
    EXPECT_TRUE(table.scores.empty());
}

TEST_F(CribTest, ACardThatDoesNotFitIsRefusedAndATestPlayChangesNothing)
{
    SetHand(0, {"2H", "9S", "KD"});
    vars.RunningCount = 25;
    // 25 + 9 is 34, over the limit of 31, while the 2 in the next call reaches 27 and fits.
    EXPECT_EQ(crib.PlayerPlayedCard(1, 0), 0); // 9 onto 25
    EXPECT_EQ(crib.PlayerPlayedCard(0, 1), 1); // a test only
    // Index 3 is one past the last of three cards; it is refused like a negative index, without
    // touching the state.
    EXPECT_EQ(crib.PlayerPlayedCard(3, 0), 0); // no such card
    EXPECT_EQ(crib.PlayerPlayedCard(-1, 0), 0);
    EXPECT_EQ(vars.PlayerHandCount, 3);
    EXPECT_EQ(vars.SequenceLength, 0);
    EXPECT_EQ(vars.RunningCount, 25);

    vars.RunningCount = 0;
    EXPECT_EQ(crib.PlayerPlayedCard(1, 0), 1);
    EXPECT_EQ(vars.PlayerHandCount, 2);
    // The cards behind the played one move down, so the king goes from index 2 to index 1.
    EXPECT_TRUE(CribCardsEqual(vars.PlayerHand[1], CribTestCard("KD")));
    EXPECT_EQ(vars.LastPlayer, 0);
    EXPECT_EQ(vars.RunningCount, 9);
}

TEST_F(CribTest, SidesThatCannotPlayAreMarked)
{
    SetHand(0, {"KD", "9S"});
    SetHand(1, {"QH", "2C"});
    vars.RunningCount = 25;
    EXPECT_EQ(crib.CanComputerPlay(), 1);
    // Asking whether the computer can play reorders its hand, so an index taken before the
    // question may name another card afterwards.
    EXPECT_TRUE(CribCardsEqual(vars.ComputerHand[0], CribTestCard("2C"))); // sorted by the question
    EXPECT_EQ(crib.CanPlayerPlay(), 0);
    // The plain question leaves the last card alone; the setup call below is what marks a stuck
    // side by setting that card's suit to CRIB_SUIT_NONE.
    EXPECT_NE(vars.PlayerLastCard.Suit, CRIB_SUIT_NONE);
    EXPECT_EQ(crib.SetupForPlayerToPlay(), 0);
    EXPECT_EQ(vars.PlayerLastCard.Suit, CRIB_SUIT_NONE);
    // 22 + 9 is exactly 31, which is still allowed.
    vars.RunningCount = 22;
    EXPECT_EQ(crib.SetupForPlayerToPlay(), 1);
    vars.PlayerHandCount = 0;
    EXPECT_EQ(crib.CanPlayerPlay(), 0);
}

TEST_F(CribTest, SyncCopiesTheGroupsAndTheDeckTopIsTheStarter)
{
    table.Put(CRIB_GROUP_DECK, CribTestCards({"2H", "3S", "QD"}));
    table.Put(CRIB_GROUP_COMPUTER_HAND, CribTestCards({"KC", "AH"}));
    table.Put(CRIB_GROUP_PLAYER_HAND, CribTestCards({"JS"}));
    table.Put(CRIB_GROUP_CRIB, CribTestCards({"4D", "5D"}));
    // The last argument is the side that owns the cards. Sync uses it to split the shared run pile
    // into the two played lists, giving one card to the computer and two to the player.
    table.Put(CRIB_GROUP_RUN_PILE, CribTestCards({"6H"}), 1);
    table.Put(CRIB_GROUP_RUN_PILE, CribTestCards({"7H", "8H"}), 0);
    crib.Sync();
    EXPECT_EQ(vars.DeckCount, 3);
    EXPECT_EQ(vars.ComputerHandCount, 2);
    EXPECT_EQ(vars.PlayerHandCount, 1);
    EXPECT_EQ(vars.CribCount, 2);
    EXPECT_EQ(vars.ComputerPlayedCount, 1);
    EXPECT_EQ(vars.PlayerPlayedCount, 2);
    EXPECT_TRUE(CribCardsEqual(vars.PlayerPlayed[1], CribTestCard("8H")));
    EXPECT_TRUE(CribCardsEqual(vars.Starter, CribTestCard("QD")));
    EXPECT_EQ(vars.Starter.Value, 10);
    EXPECT_EQ(vars.ComputerHand[0].Value, 10);
    EXPECT_EQ(vars.PlayerHand[0].Value, 10);

    // The kept copies are made from the synced hands and crib, so Sync has to come first.
    crib.DoneThrowTwo();
    EXPECT_TRUE(CribCardsEqual(vars.Kept[CRIB_KEPT_COMPUTER][1], CribTestCard("AH")));
    EXPECT_TRUE(CribCardsEqual(vars.Kept[CRIB_KEPT_CRIB][1], CribTestCard("5D")));
    EXPECT_TRUE(CribCardsEqual(vars.Kept[CRIB_KEPT_PLAYER][0], CribTestCard("JS")));
}

// The rules state comes from saved games and the network peer: counts beyond
// their arrays must not reach past them.
TEST_F(CribTest, CountsFromTheStateAreHeldToTheirArrays)
{
    // Offers eight cards, more than the hand array holds; the surplus is dropped and the count
    // stops at the array's size.
    table.Put(CRIB_GROUP_PLAYER_HAND, CribTestCards({"2H", "3H", "4H", "5H", "6H", "7H", "8H", "9H"}));
    crib.Sync();
    EXPECT_EQ(vars.PlayerHandCount, CRIB_HAND_SIZE);

    vars = {};
    // Sets counts too high, and one below zero, before the calls that index by them.
    vars.SequenceLength = 100;
    vars.PlayerHandCount = 100;
    vars.ComputerHandCount = 120;
    vars.PlayerPlayedCount = 90;
    vars.ComputerPlayedCount = -3;
    vars.FoundRunCount = 110;
    crib.SortHands();
    crib.ScorePlayedCard();
    EXPECT_EQ(vars.ScoredLength, CRIB_SEQUENCE_SIZE);
    crib.CanPlayerPlay();
    EXPECT_EQ(vars.PlayerHandCount, CRIB_HAND_SIZE);
    EXPECT_EQ(crib.PlayerPlayedCard(5, 0), 1);
    // The sequence was already full, so the card is accepted while the length stays at its cap.
    EXPECT_EQ(vars.SequenceLength, CRIB_SEQUENCE_SIZE);
    EXPECT_EQ(vars.PlayerPlayedCount, CRIB_PLAYED_SIZE);
    crib.ChooseDiscards();
    EXPECT_NE(crib.ChooseCardToPlay(), nullptr);
    crib.PlayChosenCard();
    EXPECT_LE(vars.ComputerHandCount, CRIB_HAND_SIZE);
    EXPECT_LE(vars.ComputerPlayedCount, CRIB_PLAYED_SIZE);
    // Set again because the calls above may have changed it.
    vars.FoundRunCount = 110;
    _CribCard cards[3] = {CribTestCard("2H"), CribTestCard("3H"), CribTestCard("4H")};
    const EngInt8 positions[3] = {0, 1, 2};
    crib.FindRun(cards, positions, 3, 0);
}

TEST_F(CribTest, NewGameDrawsTheDealerAndInitRoundClearsTheSequence)
{
    EngRandomSeed(5);
    EngUInt32 first = EngRandomNext();
    // Seeding again replays the same draw, so the dealer must be the low bit of the first number
    // NewGame takes. An extra draw before it would break this.
    EngRandomSeed(5);
    crib.NewGame();
    EXPECT_EQ(vars.Dealer, (int)(first & 1));
    bool logged = false;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("New game. Dealer: " + std::to_string(first & 1)) != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);

    vars.Dealer = 1;
    vars.RunningCount = 31;
    vars.SequenceLength = 4;
    vars.PlayOver = 1;
    vars.PlayerLastCard = CribTestCard("5H");
    vars.ComputerLastCard.Suit = CRIB_SUIT_NONE;
    vars.Leader = 1;
    crib.InitRound(0);
    // With argument 0 the leader is left as it was; with argument 1 and side 1 dealing, the lead
    // goes to side 0.
    EXPECT_EQ(vars.Leader, 1);
    crib.InitRound(1);
    EXPECT_EQ(vars.Leader, 0);
    EXPECT_EQ(vars.RunningCount, 0);
    EXPECT_EQ(vars.SequenceLength, 0);
    EXPECT_EQ(vars.PlayOver, 0);
    // A cleared last card is three zero bytes, which differs from the CRIB_SUIT_NONE mark of a
    // side that cannot play.
    const _CribCard zero = {0, 0, 0};
    EXPECT_EQ(memcmp(&vars.PlayerLastCard, &zero, 3), 0);
    EXPECT_EQ(memcmp(&vars.ComputerLastCard, &zero, 3), 0);
}

TEST(CribCardTest, SortingIsByRankThenSuit)
{
    char stand_in = 0;
    CribTestTable table;
    _CribVars vars = {};
    Crib crib(reinterpret_cast<GameRegistry*>(&stand_in), reinterpret_cast<Cribbage*>(&stand_in), &table, &vars);
    std::vector<_CribCard> cards = CribTestCards({"KH", "5C", "AS", "5H", "10D", "5S"});
    crib.SortCards(cards.data(), (int)cards.size());
    // The fives show the suit order: hearts, spades, clubs, whatever order they came in.
    std::vector<_CribCard> want = CribTestCards({"AS", "5H", "5S", "5C", "10D", "KH"});
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_TRUE(CribCardsEqual(cards[i], want[i])) << i;
}

TEST(CribCardTest, RemovingACardFromAGroup)
{
    // This test does not use the fixture, so it clears the log itself before counting errors.
    DebugResetForTests();
    std::vector<_CribCard> cards = CribTestCards({"2H", "5S", "9D"});
    char count = 3;
    _CribCard same_card_other_value = CribTestCard("5S");
    same_card_other_value.Value = 0; // only suit and rank make a card
    EXPECT_EQ(CribRemoveCribCardFromGroup(cards.data(), &count, same_card_other_value), 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(CribCardsEqual(cards[1], CribTestCard("9D")));

    EXPECT_EQ(CribRemoveCribCardFromGroup(cards.data(), &count, CribTestCard("5H")), 0);
    EXPECT_TRUE(EngLogHasError("Card [0:5] not found in group."));
    EXPECT_EQ(count, 2);
    char none = 0;
    EXPECT_EQ(CribRemoveCribCardFromGroup(cards.data(), &none, CribTestCard("2H")), 0);
    EXPECT_TRUE(EngLogHasError("No cards in group [0]"));
    EXPECT_EQ(CribRemoveCribCardFromGroup(nullptr, &count, CribTestCard("2H")), 0);
    EXPECT_EQ(CribRemoveCribCardFromGroup(cards.data(), nullptr, CribTestCard("2H")), 0);
    CribSetValue(nullptr);
    CribCopyCribCard(nullptr, cards[0]);
    // One error for each refused call: the absent card, the empty group, the null cards, the null
    // count, and the two null targets above.
    EXPECT_EQ(EngLogErrorCount(), 6);

    // Suit 3, rank 13 and no value yet; court cards count 10, not their rank.
    _CribCard king = {3, 13, 0};
    CribSetValue(&king);
    EXPECT_EQ(king.Value, 10);
}
} // namespace
