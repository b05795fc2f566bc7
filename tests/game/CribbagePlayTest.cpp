#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CribMpTestTransport.h"
#include "CribbageFixture.h"
#include "EngWindow.h"

namespace
{
class CribbagePlayTest : public CribbageTest
{
  protected:
    // A seeded deal at the prompt to discard, the player's hand sorted.
    void DealToDiscardPrompt(EngUInt32 seed = 11)
    {
        ASSERT_TRUE(gen_class->NewGameWithSeed(seed));
        ASSERT_TRUE(RunUntilState(GS_DISCARD));
        for (int i = 0; i < 3600 && vars->DiscardStep < 3; i++)
            Frame();
        ASSERT_EQ(vars->DiscardStep, 3);
        RunAnims();
    }
    std::vector<int> Selected()
    {
        std::vector<int> s;
        for (int i = 0; i < Group(GEN_GROUP_H_HAND)->num_cards; i++)
            if (Group(GEN_GROUP_H_HAND)->cards[i].selected) s.push_back(i);
        return s;
    }
};

TEST_F(CribbagePlayTest, SelectionKeepsTheLastTwoAndOneOnceACardIsThrown)
{
    DealToDiscardPrompt();
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), 1);
    EXPECT_STREQ(cribbage.SceneButtonsGetButton(0)->label, "Discard");
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->action, 7);
    // The hand is sorted as the rules engine sorts it.
    CardGroup* hand = Group(GEN_GROUP_H_HAND);
    for (int i = 1; i < 6; i++)
        EXPECT_LE(hand->cards[i - 1].rank * 100 + hand->cards[i - 1].suit,
                  hand->cards[i].rank * 100 + hand->cards[i].suit);

    cribbage.PlayDiscardToggleCard(0);
    cribbage.PlayDiscardToggleCard(3);
    cribbage.PlayDiscardToggleCard(5);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 5}));
    cribbage.PlayDiscardToggleCard(5);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));

    // Enter with nothing selected.
    cribbage.PlayDiscardToggleCard(3);
    EXPECT_FALSE(cribbage.KeyPressed(13));
    EXPECT_STREQ(cribbage.GetErrorMessage(), "Select one or two cards first");

    // One card thrown: only one can be selected now.
    EXPECT_TRUE(cribbage.KeyPressed(81)); // Q
    cribbage.PlayDiscardButtonCB();
    RunAnims();
    Frame();
    ASSERT_EQ(hand->num_cards, 5);
    EXPECT_EQ(vars->DiscardsDone[0], 1);
    cribbage.PlayDiscardToggleCard(1);
    cribbage.PlayDiscardToggleCard(2);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    // A position beyond the hand is taken and ignored.
    cribbage.PlayDiscardToggleCard(2);
    EXPECT_TRUE(cribbage.KeyPressed(89)); // Y with five cards
    EXPECT_TRUE(Selected().empty());
}

TEST_F(CribbagePlayTest, TwoSelectedCardsGoWithOneDiscardAndTheComputerKeepsItsPace)
{
    DealToDiscardPrompt();
    // The computer's first throw waits 0.5-4.0 s at speed 1.
    const double* delays = cribbage.GetDiscardDelays();
    EXPECT_GE(delays[0], 0.5);
    EXPECT_LE(delays[0], 4.0);
    EXPECT_GE(delays[1], 0.2);
    EXPECT_LE(delays[1], 2.0);

    cribbage.PlayDiscardToggleCard(1);
    cribbage.PlayDiscardToggleCard(4);
    cribbage.PlayDiscardButtonCB();
    // The player threw first: the computer's wait counts from now + 0.5 s.
    EXPECT_DOUBLE_EQ(cribbage.GetDiscardTimer(), eng_main_time + 0.5);
    EXPECT_EQ(vars->DiscardPending, 1);
    for (int i = 0; i < 3600 && vars->DiscardsDone[0] < 2; i++)
        Frame();
    EXPECT_EQ(vars->DiscardsDone[0], 2);
    EXPECT_EQ(Group(GEN_GROUP_H_HAND)->num_cards, 4);
    for (int i = 0; i < 3600 && vars->GameState == GS_DISCARD; i++)
        Frame();
    EXPECT_EQ(vars->GameState, GS_CUT_STARTER);
    EXPECT_EQ(Group(GEN_GROUP_CRIB)->num_cards, 4);
    EXPECT_EQ(Group(GEN_GROUP_C_HAND)->num_cards, 4);
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), 0);
}

TEST_F(CribbagePlayTest, ASeededDealIsPlayedOutToTheCount)
{
    DealToDiscardPrompt(23);
    cribbage.PlayDiscardToggleCard(0);
    cribbage.PlayDiscardToggleCard(1);
    cribbage.PlayDiscardButtonCB();
    vars->Crib.Dealer = 1; // the computer deals: the player cuts and leads
    for (int i = 0; i < 3600 && vars->GameState != GS_CUT_STARTER; i++)
        Frame();
    ASSERT_EQ(vars->GameState, GS_CUT_STARTER);
    eng_key_states[13] = 2; // the player confirms the starter cut
    for (int i = 0; i < 3600 && vars->GameState == GS_CUT_STARTER; i++)
        Frame();
    eng_key_states[13] = 0;
    ASSERT_EQ(vars->GameState, GS_PLAY);
    EXPECT_EQ(vars->PlayStep, 2);
    EXPECT_STREQ(vars->StatusText, "New round - You start");

    bool refused = false, go_seen = false;
    int max_count = 0, max_run = 0;
    for (int i = 0; i < 20000 && vars->GameState == GS_PLAY; i++)
    {
        if (vars->PlayStep == 2 && vars->HandInput[0] && !game.GetCards()->AnimIsAnyOn())
        {
            // Try the hand from its highest card down: some may not fit.
            for (int key : {82, 69, 87, 81})
            {
                const int before = Group(GEN_GROUP_RUN_PILE)->num_cards;
                cribbage.SetErrorMessage("");
                cribbage.KeyPressed(key);
                if (strcmp(cribbage.GetErrorMessage(), "You cannot play this card") == 0) refused = true;
                if (Group(GEN_GROUP_RUN_PILE)->num_cards != before || game.GetCards()->AnimIsAnyOn()) break;
            }
        }
        go_seen = go_seen || vars->GoShown != 0;
        max_count = std::max<int>(max_count, vars->Crib.RunningCount);
        max_run = std::max(max_run, Group(GEN_GROUP_RUN_PILE)->num_cards);
        Frame();
    }
    ASSERT_EQ(vars->GameState, GS_COUNT);
    EXPECT_EQ(vars->CountState, CS_INIT);
    EXPECT_EQ(Group(GEN_GROUP_RUN_PILE)->num_cards, 0);
    EXPECT_EQ(Group(GEN_GROUP_H_HAND)->num_cards, 4);
    EXPECT_EQ(Group(GEN_GROUP_C_HAND)->num_cards, 4);
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(Group(GEN_GROUP_H_HAND)->cards[i].face_up, 1);
        EXPECT_EQ(Group(GEN_GROUP_C_HAND)->cards[i].face_up, 0);
    }
    EXPECT_LE(max_count, 31);
    // Someone pegged at least the last card (a go or 31).
    EXPECT_GT(vars->Scores[0] + vars->Scores[1], 0);
    // All eight cards were played before they went back.
    EXPECT_EQ(max_run, 8);
    (void)refused;
    (void)go_seen;
}

TEST_F(CribbagePlayTest, ThePlayWaitsForTheComputerAndGoesOnToPushWhenNoHandHasCards)
{
    ASSERT_TRUE(gen_class->NewGameWithSeed(5));
    vars->GameState = GS_PLAY;
    // No cards in either hand: the sequence ends at once.
    cribbage.PlayRunInitRound(1);
    EXPECT_EQ(vars->PlayStep, 6);
    EXPECT_TRUE(EngLogHasError("Cannot start round as no cards left."));

    // The computer's last card comes after 0.05-0.2 s.
    Group(GEN_GROUP_C_HAND)->AddCard(1, CARDS_SUIT_CLUBS, (_CardsRank)5, 0, 1);
    vars->PlayStep = 3;
    cribbage.PlayRunTick();
    EXPECT_GE(cribbage.GetCompPlayDelay(), 0.05);
    EXPECT_LE(cribbage.GetCompPlayDelay(), 0.2);
}

TEST_F(CribbagePlayTest, SceneButtonsAddHoverPressAndFade)
{
    _Dimension rect = {10, 20, 4, 2};
    for (int i = 0; i < SCENE_BUTTON_MAX; i++)
        EXPECT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, "B", 1, 0, 3), i);
    EXPECT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, "B", 1, 0, 3), -1);
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), SCENE_BUTTON_MAX);
    cribbage.SceneButtonsRemoveAll(0);
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), 0);
    EXPECT_EQ(cribbage.SceneButtonsAdd(nullptr, 0, 0.5f, "B", 1, 0, 3), -1);
    EXPECT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, std::string(31, 'a').c_str(), 1, 0, 3), 0);
    EXPECT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, std::string(32, 'a').c_str(), 1, 0, 3), -1);
    EXPECT_EQ(cribbage.SceneButtonsGetRect(5)->w, 0.0f);
    EXPECT_EQ(cribbage.SceneButtonsGetRect(0)->w, 4.0f);
    EXPECT_FALSE(cribbage.SceneButtonsSetState(3, 1));

    // Hover: left and lower edges inside, right and upper outside.
    struct
    {
        float x, y;
        int state;
    } points[] = {{10, 20, 1}, {13.99f, 21.99f, 1}, {14, 21, 0}, {12, 22, 0}, {9.99f, 21, 0}};
    for (const auto& p : points)
    {
        // The buttons read the pointer's point on the table plane.
        cribbage.SceneButtonsSetState(0, 0);
        gen_class->SetTableMousePositionForTests(p.x, p.y);
        cribbage.SceneButtonsMouseMove();
        EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, p.state) << p.x << " " << p.y;
    }
    gen_class->SetTableMousePositionForTests(11, 21);
    cribbage.SceneButtonsMouseMove();
    EXPECT_FALSE(cribbage.SceneButtonsMouseButton(1, 1));
    EXPECT_TRUE(cribbage.SceneButtonsMouseButton(0, 1));
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, 2);
    EXPECT_TRUE(cribbage.SceneButtonsMouseButton(0, 0));
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, 1);
    // A disabled button is inert.
    cribbage.SceneButtonsSetEnabled(0, 0);
    cribbage.SceneButtonsSetState(0, 0);
    cribbage.SceneButtonsMouseMove();
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, 0);
    EXPECT_FALSE(cribbage.SceneButtonsMouseButton(0, 1));
    // A button put up under a pointer that has not moved since is pressed by
    // the click itself; a hover left over from a pointer that has gone
    // presses nothing.
    cribbage.SceneButtonsRemoveAll(0);
    ASSERT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, "B", 1, 0, 3), 0);
    EXPECT_TRUE(cribbage.SceneButtonsMouseButton(0, 1));
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, 2);
    cribbage.SceneButtonsSetState(0, 1);
    gen_class->SetTableMousePositionForTests(30, 30);
    EXPECT_FALSE(cribbage.SceneButtonsMouseButton(0, 1));
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->state, 0);

    // Fading in from 0.2 reaches full opacity after about 0.4 s.
    cribbage.SceneButtonsRemoveAll(0);
    ASSERT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, "Call Muggins?", 0.2f, 1, 8), 0);
    ASSERT_EQ(cribbage.SceneButtonsAdd(&rect, 0, 0.5f, "Done", 1.0f, 1, 6), 1);
    cribbage.SceneButtonsTick();
    EXPECT_EQ(cribbage.SceneButtonsGetButton(1)->fading_in, 0);
    for (int i = 1; i < 23; i++)
        cribbage.SceneButtonsTick();
    EXPECT_LT(cribbage.SceneButtonsGetButton(0)->alpha, 1.0f);
    EXPECT_FALSE(cribbage.SceneButtonsFadesDone());
    for (int i = 0; i < 3; i++)
        cribbage.SceneButtonsTick();
    EXPECT_EQ(cribbage.SceneButtonsGetButton(0)->alpha, 1.0f);
    EXPECT_TRUE(cribbage.SceneButtonsFadesDone());

    // Removing with a fade: gone after 0.5 s, the count drops on that tick.
    cribbage.SceneButtonsRemoveAll(1);
    for (int i = 0; i < 29; i++)
        cribbage.SceneButtonsTick();
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), 2);
    cribbage.SceneButtonsTick();
    EXPECT_EQ(cribbage.SceneButtonsGetCount(), 0);
}

TEST_F(CribbagePlayTest, ATurnCardFromTheNetworkMustBeInTheOpponentsHand)
{
    CribMpTestTransport transport;
    DealToDiscardPrompt();
    gen->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
    ASSERT_TRUE(cribbage.MpInitForNewGame());
    const Card& c0 = Group(GEN_GROUP_C_HAND)->cards[0];
    const Card& c1 = Group(GEN_GROUP_C_HAND)->cards[1];
    EXPECT_TRUE(transport.Deliver(cribbage, HAND_CARD, {(EngUInt8)c0.suit, (EngUInt8)c0.rank, 2}));
    EXPECT_TRUE(transport.Deliver(cribbage, HAND_CARD, {(EngUInt8)c1.suit, (EngUInt8)c1.rank, 2}));
    // A third discard is a communication error.
    transport.Deliver(cribbage, HAND_CARD, {0, 3, 2});
    EXPECT_TRUE(EngLogHasError("Communication Error [discards=2]"));
    // The corruption asked for a resynchronisation; the discard goes on here.
    EXPECT_EQ(cribbage.MpIsSyncing(), 1);
    cribbage.MpEndSync();
    for (int i = 0; i < 600; i++)
        Frame();
    EXPECT_EQ(vars->DiscardsDone[1], 2);
    EXPECT_EQ(Group(GEN_GROUP_C_HAND)->num_cards, 4);

    // A played card the opponent does not hold is never played.
    const Card& mine = Group(GEN_GROUP_H_HAND)->cards[0];
    cribbage.PlayRunPlayMpOppCard(mine.suit, mine.rank);
    char text[64];
    snprintf(text, sizeof(text), "Communication Error [no card (%d:%d) in hand]", mine.suit, mine.rank);
    EXPECT_TRUE(EngLogHasError(text));
    EXPECT_EQ(Group(GEN_GROUP_RUN_PILE)->num_cards, 0);
}
} // namespace
