// A network deal as each program plays its side: the pone cuts and deals the
// deck the dealer sent, a deck cut waits for the opponent's cut of this deal,
// and the opponent's lead that comes in while this side still turns the
// starter is the first card of the play, and the plays the opponent makes in
// a row wait in order for a slower table.
#include <gtest/gtest.h>

#include <vector>

#include "CribMpMessages.h"
#include "CribMpTestTransport.h"
#include "CribbageFixture.h"

namespace
{
class CribbageMpDealTest : public CribbageTest
{
  protected:
    // A network match whose first deal is about to begin, dealt by this side
    // (0) or by the opponent (1).
    void StartMatch(int dealer)
    {
        gen->GameType = GAME_TYPE_NETWORK;
        ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
        ASSERT_TRUE(cribbage.MpInitForNewGame());
        _MpGameVars record = {};
        record.Set = 1;
        // A later game of the match, so no cut for dealer: the last game's
        // loser deals (this side hosts, so the loser is named as it is seated).
        record.FirstCutter = (EngUInt8)-2;
        record.LastLoser = (EngUInt8)dealer;
        cribbage.MpSetPreGameRecord(&record);
        ASSERT_TRUE(gen_class->NewGame());
        ASSERT_EQ(vars->GameState, GS_NEXT_DEAL);
        ASSERT_EQ(vars->Crib.Dealer, dealer);
    }
    // Frames until the state, with both sides ready at every wait.
    bool RunWithReadyOpponent(_GameState state)
    {
        for (int i = 0; i < 3600 && vars->GameState != state; i++)
        {
            _CribbageMpVars& mp = *cribbage.MpGetVars();
            for (int side : {0, 1})
                mp.ReadyToRestart[side] = mp.ReadyToCutDeck[side] = mp.ReadyToDeal[side] = 1;
            Frame();
        }
        return vars->GameState == state;
    }

    CribMpTestTransport transport;
};
} // namespace

TEST_F(CribbageMpDealTest, ThePoneCutsTheDeckTheDealerSentNotItsOwn)
{
    StartMatch(1);
    // The dealer's shuffle: the pone's own deck backwards.
    const std::vector<int> own = Order(GEN_GROUP_DECK);
    _MsgDeck deck = {};
    deck.Kind = 2;
    deck.NumCards = 52;
    for (int i = 0; i < 52; i++)
        deck.Cards[i] = (EngUInt8)own[51 - i];
    cribbage.MpIncomingDeck(&deck);

    ASSERT_TRUE(RunWithReadyOpponent(GS_CUT_DECK));
    RunAnims();
    std::vector<int> cut(Order(GEN_GROUP_CUT_DECK)), sent(deck.Cards, deck.Cards + 52);
    ASSERT_EQ(cut.size(), 52u);
    EXPECT_EQ(cut, sent);
}

TEST_F(CribbageMpDealTest, EachDeckCutWaitsForTheOpponentsCutOfThatDeal)
{
    StartMatch(0); // the opponent cuts
    _CribbageMpVars& mp = *cribbage.MpGetVars();
    for (int index : {7, 20})
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(RunWithReadyOpponent(GS_CUT_DECK));
        // No cut of this deal yet: the deck waits, whatever came before.
        for (int i = 0; i < 120; i++)
            Frame();
        EXPECT_EQ(vars->CutDeckStep, 0);
        cribbage.CutIncomingMpOpponentCutCard(0, (char)index);
        ASSERT_TRUE(RunWithReadyOpponent(GS_DEAL));
        EXPECT_EQ(vars->CutDeckIndex, index);
        EXPECT_EQ(mp.OppCutCard[1], CRIB_MP_NO_CARD);
        // The next deal as the end of this one starts it.
        RunAnims();
        cribbage.GotoNextDeal();
    }
}

TEST_F(CribbageMpDealTest, TheOpponentsLeadDuringTheStarterCutStaysForThePlay)
{
    const struct
    {
        int dealer;
        EngUInt8 kept;
    } cases[] = {{0, 9}, {1, CRIB_MP_NO_CARD}};
    StartMatch(0);
    _CribbageMpVars& mp = *cribbage.MpGetVars();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dealer);
        vars->Crib.Dealer = (EngInt8)c.dealer;
        vars->GameState = GS_CUT_STARTER;
        vars->CutStarterStep = 5;
        const _MsgHandCard lead = {2, 9, 0};
        cribbage.MpIncomingHandCard(&lead);
        ASSERT_EQ(mp.OppCardRank, 9);
        vars->GameState = GS_PLAY;
        cribbage.PlayNewRound();
        // Only the opponent leads when this side deals: a card kept otherwise
        // would be played out of turn.
        EXPECT_EQ(mp.OppCardRank, c.kept);
        mp.OppCardRank = CRIB_MP_NO_CARD;
    }
}

// The dealer's side is slow: it has the opponent's cut for the starter but
// still lifts or turns the cards when the opponent, done with its own cut,
// leads. The lead waits for the play; only a lead before the cut is a fault.
TEST_F(CribbageMpDealTest, TheOpponentsLeadWhileThisSideStillTurnsTheStarterIsNoCorruption)
{
    const struct
    {
        int step;
        bool cut_in;
        bool taken;
    } cases[] = {{1, true, true}, {2, true, true}, {3, true, true}, {4, true, true}, {1, false, false}};
    StartMatch(0);
    _CribbageMpVars& mp = *cribbage.MpGetVars();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        DebugResetForTests();
        cribbage.MpEndSync();
        mp.OppCardRank = CRIB_MP_NO_CARD;
        mp.OppCutCard[2] = CRIB_MP_NO_CARD;
        vars->GameState = GS_CUT_STARTER;
        vars->CutStarterStep = 1;
        if (c.cut_in) cribbage.CutIncomingMpOpponentCutCard(2, 12);
        vars->CutStarterStep = (EngInt8)c.step;
        const _MsgHandCard lead = {2, 9, 0};
        cribbage.MpIncomingHandCard(&lead);
        EXPECT_EQ(EngLogHasError("Data Corruption"), !c.taken);
        EXPECT_EQ(cribbage.MpIsSyncing(), c.taken ? 0 : 1);
        EXPECT_EQ(mp.OppCardRank, c.taken ? 9 : CRIB_MP_NO_CARD);
    }
}

// This side has no card left in the play, so the opponent plays on alone and
// its plays come in back to back while a slower machine has not yet taken the
// first: all four of its cards, three waiting behind the first, go on the
// table in the order they came. More plays than the opponent holds are still
// a fault.
TEST_F(CribbageMpDealTest, TheOpponentsPlaysInARowWaitInOrderForASlowerTable)
{
    const struct
    {
        int held;
        bool corrupt;
    } cases[] = {{4, false}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        StartMatch(0); // this side deals, so the opponent leads
        DebugResetForTests();
        cribbage.MpEndSync();
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_RUN_PILE})
            Group(g)->RemoveAllCards();
        for (int i = 0; i < c.held; i++)
            Group(GEN_GROUP_C_HAND)->AddCard(0, CARDS_SUIT_CLUBS, (_CardsRank)(5 + i), 0, 1);
        vars->GameState = GS_PLAY;
        cribbage.PlayNewRound();
        ASSERT_EQ(vars->PlayStep, 3);
        for (int rank : {5, 6, 7, 8})
        {
            const _MsgHandCard play = {CARDS_SUIT_CLUBS, (char)rank, 0};
            cribbage.MpIncomingHandCard(&play);
        }
        EXPECT_EQ(EngLogHasError("Data Corruption"), c.corrupt);
        if (c.corrupt) continue;
        for (int i = 0; i < 3600 && Group(GEN_GROUP_RUN_PILE)->num_cards < 4; i++)
            Frame();
        std::vector<int> played;
        for (int rank : {5, 6, 7, 8})
            played.push_back(CARDS_SUIT_CLUBS * 20 + rank);
        EXPECT_EQ(Order(GEN_GROUP_RUN_PILE), played);
        EXPECT_FALSE(EngLogHasError("Data Corruption"));
    }
}
