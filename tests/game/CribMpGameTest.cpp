/*
 * Drives a network Cribbage object through a test transport: messages are delivered as if from the
 * opponent, and the tests then look at the multiplayer vars, the log and the messages sent back.
 * What is accepted depends on the game state, so tests set GameState before they deliver.
 * Malformed or badly timed messages are expected to leave the stored data alone and to log an
 * error, in many cases together with the data corruption notice. Time is the global eng_main_time,
 * which the tests move by hand. Logged errors stay until DebugResetForTests, so loops over bad
 * input reset the log on each pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CribMpTestTransport.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "Program.h"

namespace
{
typedef std::vector<EngUInt8> Bytes;

// Looks for the text inside every message stored since the last reset, whatever its kind, while
// EngLogHasError is used where an error is expected.
bool Logged(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// The engine's frame is reset before the program and game of a test are
// made, and again after they are gone.
struct EngFrameReset
{
    EngFrameReset() { EngMainResetForTests(); }
    ~EngFrameReset() { EngMainResetForTests(); }
};

// The frame reset is a base class and not a member because bases are built before all members and
// destroyed after them, which puts it around program, game_object and cribbage.
class CribMpGameTest : public ::testing::Test, private EngFrameReset
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // The clock starts at 100 and the tests only add to it. The game type is set before the
        // match is set up, and the match before its new game.
        eng_main_time = 100.0;
        cribbage.GetGen()->GameType = GAME_TYPE_NETWORK;
        ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
        ASSERT_TRUE(cribbage.MpInitForNewGame());
    }
    void TearDown() override { eng_main_time = 0.0; }

    // Leaving out the second argument puts CountState back to CS_INIT, so a test in the middle of
    // a count must pass its count state each time.
    void SetState(_GameState state, _CountState count = CS_INIT)
    {
        cribbage.GetGameVars()->GameState = state;
        cribbage.GetGameVars()->CountState = count;
    }
    bool Corrupted() { return EngLogHasError("CRIB_MP>  Data Corruption"); }

    Program program;
    Game game_object{&program, nullptr, -1};
    Game* game = &game_object;
    CribMpTestTransport transport;
    Cribbage cribbage{game};
    // Bound while the fixture is built, before SetUp creates the match, so the vars must keep
    // their address through setup and every new game.
    _CribbageMpVars& vars = *cribbage.MpGetVars();
};

TEST_F(CribMpGameTest, CountLinesGoOutAsElevenBytesBehindTheHeader)
{
    // The eleven arguments become the payload bytes in the same order: crib flag, line, kind,
    // number of cards, five card numbers, points and muggins. A kind of -1 goes out as 0xFF.
    cribbage.MpSendCountLine(1, 3, 2, 3, 0, 2, 4, 0, 0, 3, 1);
    cribbage.MpSendCountLine(0, 0, -1, 0, 0, 0, 0, 0, 0, 4, 0);

    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[0].id, COUNT_LINE);
    EXPECT_EQ(transport.sent[0].target, 1);
    EXPECT_EQ(transport.sent[0].payload, (Bytes{1, 3, 2, 3, 0, 2, 4, 0, 0, 3, 1}));
    // The done notice: kind -1, line 0, no cards, the number of lines as points.
    EXPECT_EQ(transport.sent[1].payload, (Bytes{0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 4, 0}));

    // The header is 24 bytes: sender 0, target 1 and the id come first, and the payload length of
    // 11 stands at index 7.
    const Bytes header = {0, 1, COUNT_LINE, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(transport.last_wire.begin(), transport.last_wire.begin() + CRIB_MP_HEADER_SIZE), header);
}

TEST_F(CribMpGameTest, MessagesOfTheWrongSizeAreRefusedAndResynchronise)
{
    SetState(GS_COUNT);
    // Each size misses the one its message needs: 11 for a count line, 3 for a hand card, 2 for a
    // cut card or position, and none for WANT_READY_TO_DEAL and GAME_OVER. A deck needs two bytes
    // more than its slots.
    struct
    {
        int id;
        size_t size;
    } cases[] = {{COUNT_LINE, 10}, {COUNT_LINE, 12}, {HAND_CARD, 2},          {CUT_CARD, 3},
                 {CUT_POS, 0},     {DECK, 53},       {WANT_READY_TO_DEAL, 1}, {GAME_OVER, 4}};
    for (const auto& c : cases)
    {
        DebugResetForTests();
        EXPECT_FALSE(transport.Deliver(cribbage, c.id, Bytes(c.size, 1))) << c.id << " " << c.size;
        char text[64];
        snprintf(text, sizeof(text), "Problem in message [id = %d, len = %zu]", c.id, c.size);
        EXPECT_TRUE(EngLogHasError(text)) << text;
        EXPECT_TRUE(Corrupted()) << c.id;
    }
    EXPECT_EQ(vars.NumOppHandLines, 0);
    EXPECT_EQ(vars.OppCardRank, CRIB_MP_NO_CARD);

    DebugResetForTests();
    // 45 is the number after GAME_OVER, so it is refused for its id and not for its size.
    EXPECT_FALSE(transport.Deliver(cribbage, 45));
    EXPECT_TRUE(EngLogHasError("Unexpected message from player 1 to 0: 45 (len:0)"));
}

TEST_F(CribMpGameTest, CountLinesAndDoneNoticesFillTheOpponentsLists)
{
    SetState(GS_COUNT);
    // The first byte picks the list, 0 for the hand and 1 for the crib, and the lines of each are
    // counted apart.
    EXPECT_TRUE(transport.Deliver(cribbage, COUNT_LINE, {0, 1, 0, 2, 1, 4, 0, 0, 0, 2, 0}));
    EXPECT_TRUE(transport.Deliver(cribbage, COUNT_LINE, {1, 1, 3, 4, 0, 1, 2, 3, 0, 4, 1}));
    ASSERT_EQ(vars.NumOppHandLines, 1);
    EXPECT_EQ(vars.OppHandLines[0].NumCards, 2);
    EXPECT_EQ(vars.OppHandLines[0].CardNums[1], 4);
    EXPECT_EQ(vars.OppHandLines[0].Points, 2);
    ASSERT_EQ(vars.NumOppCribLines, 1);
    EXPECT_EQ(vars.OppCribLines[0].Kind, COUNT_LINE_FLUSH);
    EXPECT_EQ(vars.OppCribLines[0].Muggins, 1);

    EXPECT_TRUE(transport.Deliver(cribbage, COUNT_LINE, {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0}));
    // The done notice is stored as its number of lines plus one: 1 line gives 2. Zero can then
    // mean that no notice has come, even though a hand may have no lines.
    EXPECT_EQ(vars.OppDone[0], 2);
    EXPECT_FALSE(Corrupted());

    // The first entry is a correct notice, refused because the hand's notice is already in. The
    // others each break one range: card numbers end at 4, a line has at most 5 cards, and a notice
    // at most 30 lines.
    struct
    {
        Bytes line;
        const char* error;
    } refused[] = {
        {{0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0}, "Communication Error [crib=0 opp_done=2]"},
        {{1, 2, 0, 2, 1, 5, 0, 0, 0, 2, 0}, "Communication Error [bad card num 1=5]"},
        {{1, 2, 9, 2, 1, 2, 0, 0, 0, 2, 0}, "Communication Error [kind=9 num_cards=2]"},
        {{1, 2, 0, 6, 1, 2, 0, 0, 0, 2, 0}, "Communication Error [kind=0 num_cards=6]"},
        {{1, 0, 0xFF, 0, 0, 0, 0, 0, 0, 31, 0}, "Communication Error [crib=1 num_lines=31]"},
    };
    for (const auto& c : refused)
    {
        DebugResetForTests();
        transport.Deliver(cribbage, COUNT_LINE, c.line);
        EXPECT_TRUE(EngLogHasError(c.error)) << c.error;
        EXPECT_TRUE(Corrupted()) << c.error;
    }
    EXPECT_EQ(vars.NumOppCribLines, 1);
    EXPECT_EQ(vars.OppDone[1], 0);

    DebugResetForTests();
    SetState(GS_PLAY);
    transport.Deliver(cribbage, COUNT_LINE, {0, 1, 0, 2, 1, 4, 0, 0, 0, 2, 0});
    EXPECT_TRUE(EngLogHasError("Communication Error [crib=0 play_state=6]"));
}

TEST_F(CribMpGameTest, AFullListTakesNoFurtherLine)
{
    SetState(GS_COUNT);
    // The same line is sent every time and still counts, so the list is limited by its length and
    // not by a search for duplicates.
    for (int i = 0; i < COUNT_MAX_LINES; i++)
        transport.Deliver(cribbage, COUNT_LINE, {0, 1, 0, 2, 0, 1, 0, 0, 0, 2, 0});
    EXPECT_EQ(vars.NumOppHandLines, COUNT_MAX_LINES);
    EXPECT_FALSE(Corrupted());
    transport.Deliver(cribbage, COUNT_LINE, {0, 1, 0, 2, 0, 1, 0, 0, 0, 2, 0});
    EXPECT_TRUE(EngLogHasError("Communication Error [opp_num_lines=30]"));
    EXPECT_EQ(vars.NumOppHandLines, COUNT_MAX_LINES);
}

TEST_F(CribMpGameTest, DiscardsAndThePlayedCardWaitForTheGame)
{
    // The bytes of a hand card are suit, rank and destination, where 2 is the crib and 0 the play.
    // Discards collect in OppCribCards, while a played card fills the single OppCardRank and
    // OppCardSuit.
    SetState(GS_DISCARD);
    EXPECT_TRUE(transport.Deliver(cribbage, HAND_CARD, {2, 12, 2}));
    EXPECT_TRUE(transport.Deliver(cribbage, HAND_CARD, {0, 1, 2}));
    ASSERT_EQ(vars.NumOppCribCards, 2);
    EXPECT_EQ(vars.OppCribCards[0][0], 2);
    EXPECT_EQ(vars.OppCribCards[0][1], 12);
    EXPECT_EQ(vars.OppCribCards[1][1], 1);
    EXPECT_FALSE(Corrupted());

    // A third card for the crib has nowhere to go.
    transport.Deliver(cribbage, HAND_CARD, {3, 5, 2});
    EXPECT_TRUE(EngLogHasError("Communication Error [discards=2]"));
    EXPECT_EQ(vars.NumOppCribCards, 2);

    DebugResetForTests();
    SetState(GS_PLAY);
    EXPECT_TRUE(transport.Deliver(cribbage, HAND_CARD, {1, 7, 0}));
    EXPECT_EQ(vars.OppCardRank, 7);
    EXPECT_EQ(vars.OppCardSuit, 1);
    EXPECT_FALSE(Corrupted());
    // The first card has not been taken up by the game yet, so a second one is refused and the 7
    // stays.
    transport.Deliver(cribbage, HAND_CARD, {1, 8, 0});
    EXPECT_TRUE(EngLogHasError("Communication Error [already have run card]"));
    EXPECT_EQ(vars.OppCardRank, 7);

    struct
    {
        _GameState state;
        Bytes card;
        const char* error;
    } refused[] = {
        {GS_DISCARD, {4, 7, 2}, "Communication Error [bad card 4:7]"},
        {GS_DISCARD, {1, 14, 0}, "Communication Error [bad card 1:14]"},
        {GS_DISCARD, {1, 7, 1}, "Communication Error [deal_hand=1]"},
        {GS_DEAL, {1, 7, 0}, "Communication Error [PS=3 CFDS=0 CDS=0 CFSS=0 AO:0]"},
    };
    for (const auto& c : refused)
    {
        DebugResetForTests();
        // The 7 accepted above would still be waiting, so the slot is emptied first; otherwise a
        // played card could be refused for that reason, and the last check would have nothing to
        // prove.
        vars.OppCardRank = CRIB_MP_NO_CARD;
        SetState(c.state);
        transport.Deliver(cribbage, HAND_CARD, c.card);
        EXPECT_TRUE(EngLogHasError(c.error)) << c.error;
        EXPECT_TRUE(Corrupted()) << c.error;
        EXPECT_EQ(vars.OppCardRank, CRIB_MP_NO_CARD) << c.error;
    }
}

TEST_F(CribMpGameTest, ReadyHandshakesAnswerTheirStepAndWaitForItsRule)
{
    // The deal needs both programs ready.
    SetState(GS_DEAL);
    EXPECT_FALSE(cribbage.MpReadyToGoOn(WANT_READY_TO_DEAL));
    cribbage.MpSendIdMessageEverySecond(WANT_READY_TO_DEAL);
    // Answering the opponent's WANT is only half of the handshake. This side has now sent its own
    // WANT and a READY, but it goes on only after the opponent's READY has come in too.
    transport.Deliver(cribbage, WANT_READY_TO_DEAL);
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{WANT_READY_TO_DEAL, READY_TO_DEAL}));
    EXPECT_FALSE(cribbage.MpReadyToGoOn(WANT_READY_TO_DEAL));
    transport.Deliver(cribbage, READY_TO_DEAL);
    EXPECT_TRUE(cribbage.MpReadyToGoOn(WANT_READY_TO_DEAL));

    // A cut goes on once either flag is set; a WANT of another step is dropped.
    transport.sent.clear();
    SetState(GS_CUT_STARTER);
    transport.Deliver(cribbage, WANT_READY_TO_CUT_DECK);
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_FALSE(cribbage.MpReadyToGoOn(WANT_READY_TO_CUT_FOR_STARTER));
    transport.Deliver(cribbage, READY_TO_CUT_FOR_STARTER);
    EXPECT_TRUE(cribbage.MpReadyToGoOn(WANT_READY_TO_CUT_FOR_STARTER));
    EXPECT_FALSE(Corrupted());
}

TEST_F(CribMpGameTest, RepeatedRequestsShareOneSecond)
{
    cribbage.MpSendIdMessageEverySecond(WANT_READY_TO_DEAL);
    // All ids share one timer, and a request made too early is dropped, not queued: this one is
    // missing from the sent list even after the second has passed.
    cribbage.MpSendIdMessageEverySecond(PLAY_WANT_READY_FOR_DISCARD);
    eng_main_time += 0.99;
    cribbage.MpSendIdMessageEverySecond(NEED_SYNC);
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{WANT_READY_TO_DEAL}));
    eng_main_time += 0.01;
    cribbage.MpSendIdMessageEverySecond(NEED_SYNC);
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{WANT_READY_TO_DEAL, NEED_SYNC}));
    EXPECT_TRUE(transport.sent[1].payload.empty());
}

TEST_F(CribMpGameTest, CutsTakeTheOpponentsMarkerAndCard)
{
    cribbage.MpSendCutPos(-12.345f);
    ASSERT_EQ(transport.sent.size(), 1u);
    // The position is sent in hundredths with 100 added, high byte first: (-12.345 + 100) * 100 =
    // 8765.5, cut to 8765 = 0x223D. Coming back it reads 87.65 - 100 = -12.35, hence the tolerance
    // below.
    EXPECT_EQ(transport.sent[0].payload, (Bytes{0x22, 0x3D})); // 8765, truncated
    transport.Deliver(cribbage, CUT_POS, transport.sent[0].payload);
    EXPECT_NEAR(cribbage.CutGetMarkerPos(), -12.35f, 1e-4f);

    SetState(GS_CUT_FOR_DEALER);
    // The second byte must suit the cut in progress. The starter cut takes 2, so the 1 sent during
    // it further down is logged and dropped, without counting as corruption.
    transport.Deliver(cribbage, CUT_CARD, {17, 1});
    EXPECT_EQ(vars.OppCutCard[0], 17);
    SetState(GS_NEXT_DEAL);
    transport.Deliver(cribbage, CUT_CARD, {20, 0});
    EXPECT_EQ(vars.OppCutCard[1], 20);
    SetState(GS_CUT_STARTER);
    transport.Deliver(cribbage, CUT_CARD, {9, 1});
    EXPECT_EQ(vars.OppCutCard[2], CRIB_MP_NO_CARD);
    EXPECT_TRUE(EngLogHasError("Got unexpected cut for starter card [1]"));
    EXPECT_FALSE(Corrupted());
    // An index beyond the pile is kept and held to the cut's range when used.
    transport.Deliver(cribbage, CUT_CARD, {52, 2});
    EXPECT_FALSE(Corrupted());
    EXPECT_EQ(vars.OppCutCard[2], 52);
}

TEST_F(CribMpGameTest, DecksAreCheckedBeforeTheyAreTaken)
{
    // The first byte tells the decks apart, 1 for the cut for dealer and 2 for the deal, and the
    // second is the number of cards. Slots past the 40 cards hold 0xEE, and the deck is still
    // taken.
    Bytes deck = {1, 40};
    for (int i = 0; i < MSG_DECK_NUM_SLOTS; i++)
        deck.push_back(i < 40 ? MSG_CARD_BYTE(i % 4, 1 + i % 13) : 0xEE);
    SetState(GS_CUT_FOR_DEALER);
    EXPECT_TRUE(transport.Deliver(cribbage, DECK, deck));
    EXPECT_EQ(vars.CutForDealerDeckSetUp, 1);
    EngUInt8 count = 0;
    const EngUInt8* cards = cribbage.MpGetDeck(&count);
    EXPECT_EQ(count, 40);
    // Card 13 has suit 13 % 4 = 1 and rank 1 + 13 % 13 = 1.
    EXPECT_EQ(cards[13], MSG_CARD_BYTE(1, 1));
    EXPECT_FALSE(Corrupted());

    // Sent back when the opponent asks for it again.
    transport.Deliver(cribbage, WANT_CUT_FOR_DEAL_DECK);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].id, DECK);
    EXPECT_EQ(Bytes(transport.sent[0].payload.begin(), transport.sent[0].payload.begin() + 15),
              Bytes(deck.begin(), deck.begin() + 15));

    SetState(GS_NEXT_DEAL);
    // Slots index the whole message, so 2 + 5 is card 5, the number that the error reports. Each
    // pass changes one byte of a good deck, so nothing else can cause the refusal.
    struct
    {
        int slot;
        EngUInt8 value;
        const char* error;
    } refused[] = {{1, 53, "Invalid num cards passed in (53)"},
                   {2 + 5, MSG_CARD_BYTE(4, 1), "Invalid suit received [5:4])"},
                   {2 + 6, MSG_CARD_BYTE(2, 14), "Invalid rank received [6:14])"}};
    for (const auto& c : refused)
    {
        DebugResetForTests();
        Bytes bad = deck;
        bad[0] = 2;
        bad[c.slot] = c.value;
        transport.Deliver(cribbage, DECK, bad);
        EXPECT_TRUE(EngLogHasError(c.error)) << c.error;
        EXPECT_TRUE(Corrupted()) << c.error;
        EXPECT_EQ(vars.DealDeckSetUp, 0) << c.error;
    }
}

TEST_F(CribMpGameTest, GameOverIsTakenOnlyOnceTheLocalGameIsOver)
{
    // This side is still playing, so the notice does not set OppGameOver yet.
    transport.Deliver(cribbage, GAME_OVER);
    EXPECT_EQ(vars.OppGameOver, 0);
    EXPECT_TRUE(Logged("Ignoring incoming game over as not ready yet [p:1]."));
    cribbage.GetGen()->GameOver = 1;
    transport.Deliver(cribbage, GAME_OVER);
    EXPECT_EQ(vars.OppGameOver, 1);
    transport.Deliver(cribbage, GAME_OVER);
    EXPECT_TRUE(Logged("Ignoring incoming game over message [p:1]"));
}

// Each side's GAME_OVER goes out once, whichever side's game is over first;
// a repeat from the opponent is answered once and noted once.
TEST_F(CribMpGameTest, AFinishedGameSendsOneGameOver)
{
    auto game_overs = [&]
    {
        int n = 0;
        for (int id : transport.SentIds())
            n += id == GAME_OVER;
        return n;
    };
    auto count_logged = [](const std::string& text)
    {
        int n = 0;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            n += std::string(DebugGetMessage(i)).find(text) != std::string::npos;
        return n;
    };
    // Time moves in steps of a tenth of a second with a Tick after each, so anything that repeats
    // by the clock gets its chance to show.
    auto seconds = [&](int n)
    {
        for (int i = 0; i < n * 10; i++)
        {
            eng_main_time += 0.1;
            cribbage.Tick();
        }
    };
    struct Case
    {
        const char* first;
        bool opponent_first;
    } cases[] = {{"this side over first", false}, {"the opponent over first", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        DebugResetForTests();
        transport.sent.clear();
        ASSERT_TRUE(cribbage.MpInitForNewGame());
        if (c.opponent_first)
        {
            // Two early notices are logged once. They are not lost: nothing more is delivered in
            // this case before OppGameOver is expected to be 1.
            transport.Deliver(cribbage, GAME_OVER);
            transport.Deliver(cribbage, GAME_OVER);
            EXPECT_EQ(count_logged("Ignoring incoming game over as not ready yet"), 1);
        }
        cribbage.GetGen()->GameOver = 1;
        seconds(5);
        // Five seconds are enough for a message repeated every second to show up as more than one.
        EXPECT_EQ(game_overs(), 1);
        if (!c.opponent_first)
        {
            EXPECT_EQ(cribbage.GetGen()->GameOver, 1) << "waits for the opponent";
            transport.Deliver(cribbage, GAME_OVER);
            seconds(1);
        }
        EXPECT_EQ(vars.OppGameOver, 1);
        // GameOver goes from 1 to 2 once both sides are known to be over; until then it waits at
        // 1.
        EXPECT_EQ(cribbage.GetGen()->GameOver, 2);
        EXPECT_TRUE(Logged("Doing game over now."));
        seconds(60);
        EXPECT_EQ(game_overs(), 1) << "nothing more while the table stays";

        // The opponent asking again is answered once, however often it asks.
        for (int i = 0; i < 3; i++)
        {
            transport.Deliver(cribbage, GAME_OVER);
            seconds(1);
        }
        // One notice of its own and one answer to the three repeats make 2.
        EXPECT_EQ(game_overs(), 2);
        EXPECT_EQ(count_logged("Ignoring incoming game over message"), 1);
        // The next case begins with the opponent's notice arriving during a running game, so the
        // flag must be down again.
        cribbage.GetGen()->GameOver = 0;
    }
}

TEST_F(CribMpGameTest, MugginsExchangesAnswerAndMoveTheCount)
{
    SetState(GS_COUNT, CS_WAITING_FOR_MP_OPP);
    // 3 stands for a finished list of two lines. The muggins call clears it, because the count
    // goes on and a new done notice would be refused while the old one stood.
    vars.OppDone[0] = 3;
    transport.Deliver(cribbage, COUNT_PLAYER_CALLING_MUGGINS);
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{COUNT_PLAYER_CALLING_MUGGINS_ACK}));
    EXPECT_EQ(cribbage.GetGameVars()->CountState, CS_PLAYER_MUGGINS7_MP);
    EXPECT_EQ(vars.OppDone[0], 0);

    transport.sent.clear();
    SetState(GS_COUNT, CS_WAIT_MUGGINS_DONE);
    // The end of a muggins exchange leads back to whatever state was saved here, so it must be set
    // before the request arrives.
    cribbage.GetGameVars()->CountReturnState = CS_PLAYER_COUNT4;
    transport.Deliver(cribbage, COUNT_MUGGINS_DONE_REQ);
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{COUNT_MUGGINS_DONE_ACK}));
    EXPECT_EQ(cribbage.GetGameVars()->CountState, CS_PLAYER_COUNT4);

    SetState(GS_DISCARD);
    transport.Deliver(cribbage, COUNT_PLAYER_CALLING_MUGGINS);
    EXPECT_TRUE(EngLogHasError("Communication Error [muggins not expected]"));
}

TEST_F(CribMpGameTest, MessagesForAnotherPlayerAreRelayedByTheHostOnly)
{
    // The two deliveries differ only in their last argument: with 1 the message is passed on, with
    // 0 it is refused. What is passed on is the whole message, so an empty GAME_OVER still has the
    // size of its header.
    transport.Deliver(cribbage, GAME_OVER, {}, 1, 1);
    ASSERT_EQ(transport.relayed.size(), 1u);
    EXPECT_EQ(transport.relayed[0].target, 1);
    EXPECT_EQ(transport.relayed[0].payload.size(), (size_t)CRIB_MP_HEADER_SIZE);

    EXPECT_FALSE(transport.Deliver(cribbage, GAME_OVER, {}, 1, 0));
    EXPECT_TRUE(EngLogHasError("Message 44 not meant for our player [1 not 0]"));
    EXPECT_EQ(transport.relayed.size(), 1u);

    // A header that claims more payload than arrived is not decoded.
    std::vector<EngUInt8> message(CRIB_MP_HEADER_SIZE);
    _MsgHeader header = {1, 0, COUNT_LINE, 11};
    MsgHeaderWrite(&header, message.data());
    // A size of 30 leaves 6 bytes behind the 24-byte header, fewer than the 11 claimed. The
    // refusal must come before the payload is read, as the buffer holds the header alone.
    EXPECT_FALSE(cribbage.GetMpGame()->UserMessagesCB(0, 1, CRIB_MP_MESSAGE_TYPE_GAME, message.data(), 30));
    message.resize(30);
    header.Length = 7;
    MsgHeaderWrite(&header, message.data());
    // Here the size of 20 is below that of the header itself, so the length written in it does not
    // matter.
    EXPECT_FALSE(cribbage.GetMpGame()->UserMessagesCB(0, 1, CRIB_MP_MESSAGE_TYPE_GAME, message.data(), 20));
    EXPECT_TRUE(EngLogHasError("Msg too small [20]"));
}

TEST_F(CribMpGameTest, TheMatchKnowsItsSidesAndTheOpponent)
{
    EXPECT_TRUE(cribbage.MpIsServer());
    EXPECT_STREQ(cribbage.MpGetOppName(), "Guest");
    EXPECT_EQ(cribbage.MpGetOppInfo()->UserId, 202);
    EXPECT_STREQ(vars.OppNamePossessive, "Guest's");
    EXPECT_FALSE(cribbage.GetMpGame()->IsLanGame());
    transport.lan = true;
    EXPECT_TRUE(cribbage.GetMpGame()->IsLanGame());

    // With local set to 1 the opponent is player 0, whose name is changed to end in s: its
    // possessive takes an apostrophe alone. The transport is declared before the Cribbage object
    // that uses it and so outlives it.
    CribMpTestTransport guest;
    guest.local = 1;
    strcpy(guest.details[0].Name, "James");
    Cribbage other{game};
    other.GetGen()->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(other.MpSetupAndStartGame(&guest));
    ASSERT_TRUE(other.MpInitForNewGame());
    EXPECT_FALSE(other.MpIsServer());
    EXPECT_STREQ(other.MpGetOppName(), "James");
    EXPECT_STREQ(other.MpGetVars()->OppNamePossessive, "James'");
    other.MpSendIdMessage(READY_TO_DEAL);
    ASSERT_EQ(guest.sent.size(), 1u);
    EXPECT_EQ(guest.sent[0].target, 0);
    EXPECT_EQ(guest.sent[0].sender, 1);

    // A match has players 0 and 1 only. After MpDestroyGame a send fails with an error instead of
    // reaching the transport.
    guest.local = 2;
    EXPECT_FALSE(other.MpSetupAndStartGame(&guest));
    EXPECT_TRUE(EngLogHasError("Bad local player num 2."));
    other.MpDestroyGame();
    EXPECT_FALSE(other.MessagesSendMessage(-1, GAME_OVER, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("No mp game."));
}
} // namespace
