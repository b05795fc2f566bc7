/*
 * Drives the three cuts of a cribbage game, for the dealer, of the deck before the deal and for
 * the starter, and checks who deals, how the cards are ordered and what input is accepted. Some
 * tests write the state, step and dealer variables directly and call one tick, others let Frame
 * run a whole cut to its next state. The tests of the spread deck start from one helper, which
 * also saves the deck order that the later checks are built from. Key states and the clock are
 * globals which the tests set by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CribMpTestTransport.h"
#include "CribbageFixture.h"
#include "EngRandom.h"
#include "EngWindow.h"

namespace
{
class CribbageCutTest : public CribbageTest
{
  protected:
    void TearDown() override
    {
        // The key array is global, so Enter, the right arrow or Control left held by one test
        // would still be down in the next.
        memset(eng_key_states, 0, sizeof(eng_key_states));
        CribbageTest::TearDown();
    }
    // A game whose deck lies spread for the deck cut; dealer 1: the local player cuts.
    void SpreadForDeckCut(int dealer)
    {
        // A failed ASSERT here returns from this helper only; the calling test runs on with a deck
        // that may not be spread.
        ASSERT_TRUE(gen_class->NewGame());
        vars->Crib.Dealer = (EngInt8)dealer;
        vars->GameState = GS_NEXT_DEAL;
        // The order has to be saved before CutDeckSetup, which starts moving the cards out of the
        // deck to the cut pile.
        deck_before = Order(GEN_GROUP_DECK);
        cribbage.CutDeckSetup();
        for (int i = 0; i < 3600 && vars->GameState != GS_CUT_DECK; i++)
            Frame();
        ASSERT_EQ(vars->GameState, GS_CUT_DECK);
        ASSERT_EQ(Group(GEN_GROUP_CUT_DECK)->num_cards, 52);
        ASSERT_STREQ(Group(GEN_GROUP_DECK)->name, "Deck2");
        // Card n of the deck lies at place n of the pile.
        EXPECT_EQ(Order(GEN_GROUP_CUT_DECK), deck_before);
    }
    std::vector<int> deck_before;
};

TEST_F(CribbageCutTest, TheLowerCutCardDealsAndEqualRanksCutAgain)
{
    struct
    {
        // Ranks are compared as they stand, with 1 lowest: 1 against 13 makes the player dealer
        // (0), and 11 against 12 is decided too, although both count ten in play.
        int player, opp, dealer;
    } table[] = {{1, 2, 0}, {13, 12, 1}, {1, 13, 0}, {5, 4, 1}, {11, 12, 0}};
    for (const auto& row : table)
    {
        vars->GameState = GS_CUT_FOR_DEALER;
        // Step 13 compares the two ranks, so the cards need not be cut first.
        vars->CutForDealerStep = 13;
        vars->PlayerCutRank = (EngInt8)row.player;
        vars->OppCutRank = (EngInt8)row.opp;
        // Starts with the wrong dealer, so the check passes only if the tick writes the right one.
        vars->Crib.Dealer = (EngInt8)(1 - row.dealer);
        EXPECT_TRUE(cribbage.CutForDealerTick()) << row.player << " " << row.opp;
        EXPECT_EQ(vars->Crib.Dealer, row.dealer) << row.player << " " << row.opp;
        EXPECT_EQ(vars->GameState, GS_NEXT_DEAL);
    }

    DebugResetForTests();
    vars->GameState = GS_CUT_FOR_DEALER;
    vars->CutForDealerStep = 13;
    vars->PlayerCutRank = vars->OppCutRank = 7;
    vars->Crib.Dealer = 0; // the computer cut second
    // Set beforehand so that the reset to 0 on a tie can be seen; a repeated cut needs a fresh
    // ready signal.
    cribbage.MpGetVars()->ReadyToCutForDealer[0] = 1;
    EXPECT_FALSE(cribbage.CutForDealerTick());
    EXPECT_STREQ(vars->StatusText, "Ranks are the same - need to cut again");
    EXPECT_EQ(vars->CutForDealerStep, 14);
    EXPECT_EQ(cribbage.MpGetVars()->ReadyToCutForDealer[0], 0);
    const double start = eng_main_time;
    // The clock is moved by hand with no frames run: the message must still stand after 1.39
    // seconds and be over by 2.01, which leaves the exact delay open between them.
    eng_main_time = start + 1.39;
    cribbage.CutForDealerTick();
    EXPECT_EQ(vars->CutForDealerStep, 14);
    eng_main_time = start + 2.01;
    cribbage.CutForDealerTick();
    EXPECT_EQ(vars->CutForDealerStep, 0);
    cribbage.CutForDealerTick();
    EXPECT_STREQ(vars->StatusText, "Computer is cutting to see who deals");
}

TEST_F(CribbageCutTest, TheCutForDealerLeavesTheDeckInItsShuffledOrder)
{
    ASSERT_TRUE(gen_class->NewGame());
    ASSERT_EQ(vars->GameState, GS_CUT_FOR_DEALER);
    const std::vector<int> shuffled = Order(GEN_GROUP_DECK);
    // The local player confirms with Enter held; the computer cuts on its own.
    eng_key_states[13] = 2;
    bool seen_player = false, seen_computer = false;
    for (int i = 0; i < 20000 && vars->GameState == GS_CUT_FOR_DEALER; i++)
    {
        // Equal ranks bring the cut back through this step, so the deck may be checked more than
        // once; with no animation running all its cards are back.
        if (vars->CutForDealerStep == 13 && !game.GetCards()->AnimIsAnyOn())
        {
            EXPECT_EQ(Order(GEN_GROUP_DECK), shuffled);
            for (int c = 0; c < 52; c++)
                EXPECT_EQ(Group(GEN_GROUP_DECK)->cards[c].face_up, 0);
        }
        if (vars->CutForDealerStep == 4)
        {
            seen_player = seen_player || LogCount("You turned a") > 0;
            seen_computer = seen_computer || LogCount("Computer turned a") > 0;
        }
        Frame();
    }
    ASSERT_EQ(vars->GameState, GS_NEXT_DEAL);
    EXPECT_NE(vars->PlayerCutRank, vars->OppCutRank);
    EXPECT_EQ(vars->Crib.Dealer, vars->PlayerCutRank < vars->OppCutRank ? 0 : 1);
    EXPECT_EQ(Group(GEN_GROUP_DECK)->num_cards, 52);
    EXPECT_EQ(Group(GEN_GROUP_CUT_DEALER)->num_cards, 0);
}

TEST_F(CribbageCutTest, TheMarkerStaysOnTheFanAndLiftsTheCardsLeftOfIt)
{
    SpreadForDeckCut(1);
    // Card 0 lies at the right end of the fan: a marker too far right gives index 0, one too far
    // left gives 51.
    cribbage.CutSetMarkerPos(100.0f);
    cribbage.CutUpdateCut();
    EXPECT_EQ(vars->CutDeckIndex, 0);
    EXPECT_LT(cribbage.CutGetMarkerPos(), 100.0f);
    cribbage.CutSetMarkerPos(-1000.0f);
    cribbage.CutUpdateCut();
    EXPECT_EQ(vars->CutDeckIndex, 51);
    // Somewhere in the middle: the cards above the index stand out of the row.
    CardGroup* pile = Group(GEN_GROUP_CUT_DECK);
    // Card positions are relative to their pile, so the two are added to get a place on the table.
    cribbage.CutSetMarkerPos(pile->position.x + pile->cards[20].position.x);
    cribbage.CutUpdateCut();
    const int index = vars->CutDeckIndex;
    EXPECT_GT(index, 10);
    EXPECT_LT(index, 40);
    for (int i = 0; i < 52; i++)
        EXPECT_EQ(pile->cards[i].position.y, i > index ? 6.0f : 0.0f) << i;
    // Right arrow held: toward card 0.
    eng_key_states[39] = 2;
    for (int i = 0; i < 30; i++)
        cribbage.CutUpdateCut();
    EXPECT_LT(vars->CutDeckIndex, index);
}

TEST_F(CribbageCutTest, TheDeckCutPutsThePartAboveTheCutUnderTheRest)
{
    SpreadForDeckCut(0); // the computer cuts
    EXPECT_STREQ(vars->StatusText, "Computer is cutting for the deal");
    for (int i = 0; i < 20000 && vars->GameState == GS_CUT_DECK; i++)
        Frame();
    ASSERT_EQ(vars->GameState, GS_DEAL);
    const int index = vars->CutDeckIndex;
    // With index 30, cards 31 to 51 come first and 0 to 30 follow. The end of the list is the top
    // of the deck, so the part above the cut ends up at the bottom.
    std::vector<int> expected(deck_before.begin() + index + 1, deck_before.end());
    expected.insert(expected.end(), deck_before.begin(), deck_before.begin() + index + 1);
    EXPECT_EQ(Order(GEN_GROUP_DECK), expected);
    EXPECT_EQ(Group(GEN_GROUP_CUT_DECK)->num_cards, 0);
}

TEST_F(CribbageCutTest, TheComputersStarterCutAlwaysLiftsFourCards)
{
    for (EngUInt32 seed = 1; seed <= 25; seed++)
    {
        ASSERT_TRUE(gen_class->NewGameWithSeed(seed));
        ASSERT_TRUE(RunUntilState(GS_DISCARD));
        // Two hands of six are out: 52 - 12 = 40.
        ASSERT_EQ(Group(GEN_GROUP_DECK)->num_cards, 40);
        vars->Crib.Dealer = 0; // the computer is pone
        vars->GameState = GS_CUT_STARTER;
        cribbage.CutStarterInit();
        int lifted = -1;
        for (int i = 0; i < 20000 && vars->GameState == GS_CUT_STARTER; i++)
        {
            // Taken once, at the first sight of step 2, before the pile goes back to the deck; it
            // stays -1 and fails the check below if that step is never seen.
            if (vars->CutStarterStep == 2 && lifted < 0)
                lifted = Group(GEN_GROUP_CUT_STARTER)->num_cards - vars->CutStarterIndex - 1;
            Frame();
        }
        ASSERT_EQ(vars->GameState, GS_PLAY) << seed;
        EXPECT_GE(vars->CutStarterTarget, 3) << seed;
        EXPECT_LE(vars->CutStarterTarget, 38) << seed;
        // The target may be as high as 38 but the index must stop at 35, as 40 - 35 - 1 = 4 cards
        // are then lifted.
        EXPECT_LE(vars->CutStarterIndex, 35) << seed;
        EXPECT_GE(lifted, 4) << seed;
        CardGroup* deck = Group(GEN_GROUP_DECK);
        ASSERT_EQ(deck->num_cards, 40);
        const Card* top = deck->GetLastCard();
        EXPECT_EQ(top->face_up, 1) << seed;
        for (int i = 0; i < 39; i++)
            EXPECT_EQ(deck->cards[i].face_up, 0) << seed << " " << i;
        EXPECT_EQ(vars->Crib.Starter.Suit, top->suit);
        EXPECT_EQ(vars->Crib.Starter.Rank, top->rank);
        EXPECT_EQ(Group(GEN_GROUP_CUT_STARTER)->num_cards, 0);
    }
}

TEST_F(CribbageCutTest, ClicksAndEnterCutOnlyForTheLocalCutterAtItsMarkerStep)
{
    vars->GameState = GS_CUT_FOR_DEALER;
    vars->Crib.Dealer = 0; // the computer cuts
    vars->CutForDealerStep = 1;
    EXPECT_FALSE(cribbage.KeyPressed(13));
    EXPECT_FALSE(cribbage.MouseButton(0, 1));
    EXPECT_EQ(vars->CutForDealerStep, 1);

    vars->Crib.Dealer = 1;
    vars->CutForDealerStep = 2;
    // Outside the marker step the click is still taken, hence true, but the step must not move.
    EXPECT_TRUE(cribbage.MouseButton(0, 1));
    EXPECT_EQ(vars->CutForDealerStep, 2);
    EXPECT_FALSE(cribbage.MouseButton(1, 1));
    EXPECT_FALSE(cribbage.MouseButton(0, 0));
    // Step 8 is the marker step of the second cut, as step 1 is of the first.
    vars->CutForDealerStep = 8;
    EXPECT_TRUE(cribbage.KeyPressed(13));
    EXPECT_EQ(vars->CutForDealerStep, 9);

    vars->GameState = GS_CUT_STARTER;
    vars->CutStarterStep = 3;
    EXPECT_TRUE(cribbage.MouseButton(0, 1));
    EXPECT_EQ(vars->CutStarterStep, 3);
    vars->CutStarterStep = 1;
    EXPECT_TRUE(cribbage.MouseButton(0, 1));
    EXPECT_EQ(vars->CutStarterStep, 2);

    // Not in another state, and not with Control held.
    vars->GameState = GS_PLAY;
    EXPECT_FALSE(cribbage.KeyPressed(13));
    vars->GameState = GS_CUT_STARTER;
    vars->CutStarterStep = 1;
    eng_key_states[17] = 2;
    EXPECT_FALSE(cribbage.KeyPressed(13));
    EXPECT_EQ(vars->CutStarterStep, 1);
}

TEST_F(CribbageCutTest, TheOpponentsCutIsCheckedAndTheMarkerGoesOutAtMostFourTimesASecond)
{
    CribMpTestTransport transport;
    // The deck is spread in a game against the computer, and only then does a network opponent
    // take over as the cutter.
    SpreadForDeckCut(0);
    gen->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
    ASSERT_TRUE(cribbage.MpInitForNewGame());
    EXPECT_FALSE(cribbage.CutUpdateCut());

    // A cut card of the wrong kind is never used.
    transport.Deliver(cribbage, CUT_CARD, {5, 1});
    EXPECT_TRUE(EngLogHasError("Got unexpected cut deck card [1]"));
    EXPECT_FALSE(cribbage.CutUpdateCut());
    // An index beyond the pile is held to the highest card.
    transport.Deliver(cribbage, CUT_CARD, {120, 0});
    EXPECT_TRUE(cribbage.CutUpdateCut());
    EXPECT_EQ(vars->CutDeckIndex, 51);
    // 0xF0 is -16 as a signed byte and is held to 0; read as unsigned 240 it would end at 51 like
    // the 120 above.
    transport.Deliver(cribbage, CUT_CARD, {0xF0, 0});
    EXPECT_TRUE(cribbage.CutUpdateCut());
    EXPECT_EQ(vars->CutDeckIndex, 0);

    // The local player's marker, moving every frame for a second.
    vars->Crib.Dealer = 1;
    transport.sent.clear();
    // Starting at the far left leaves the marker room to move right through all 60 updates.
    cribbage.CutSetMarkerPos(-1000.0f);
    eng_key_states[39] = 2;
    for (int i = 0; i < 60; i++)
    {
        // Frame is not called here, so the clock that limits the sending must be advanced by hand.
        eng_main_time += eng_frame_time;
        cribbage.CutUpdateCut();
    }
    int positions = 0;
    for (const auto& message : transport.sent)
        positions += message.id == CUT_POS;
    // One message each quarter second makes four in a second, and a fifth may go out at the very
    // start.
    EXPECT_GE(positions, 4);
    EXPECT_LE(positions, 5);
}
} // namespace
