// Replays: the script's card decoding, the sample parsed into frames with its
// statuses and scores, faulty scripts, moving through the frames and the
// table a frame leaves in the replay's card groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CardGroup.h"
#include "CribbageFixture.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "Program.h"
#include "Replay.h"

namespace
{
// A status block carries two leading bytes before its text: byte 0 marks a muggins call and byte 1
// names the player the text is placed for. The text therefore starts at offset 2. A null frame or
// a frame without a status gives an empty string, so tests can compare texts without checking
// pointers first.
std::string StatusOf(const _ReplayFrame* frame)
{
    return frame && frame->Status ? frame->Status + 2 : "";
}

// Each test gets its own Program and Game. Tests that build a Replay pass no button and no
// callback unless they check those, so most of them look only at the parsed frames.
class ReplayTest : public ::testing::Test, private EngFrameReset
{
  protected:
    // Playback is timed by the global eng_main_time, so it is pinned to a known value here and put
    // back to zero afterwards, keeping a test's clock changes from reaching the next one.
    void SetUp() override { eng_main_time = 50.0; }
    void TearDown() override { eng_main_time = 0.0; }

    // The index of the first frame whose status is the text, -1 none.
    int FindStatus(Replay& replay, const std::string& text)
    {
        // The scan runs forward and wants the whole text to match. Because a scoring step is held
        // over several frames, the result is the first frame of that step, and index + 1 is its
        // held copy.
        for (int i = 0; i < replay.GetNumFrames(); i++)
            if (StatusOf(replay.GetFrame(i)) == text) return i;
        return -1;
    }
    // Returns a copy, so a test can alter single bytes of the script without touching the array
    // that LoadSampleReplay and other tests depend on.
    std::vector<EngUInt8> Sample()
    {
        int length = 0;
        const EngUInt8* script = ReplayGetSampleScript(&length);
        return std::vector<EngUInt8>(script, script + length);
    }

    // Declared before game, which takes its address: members are built in this order and destroyed
    // in reverse, so the Program outlives the Game.
    Program program;
    Game game{&program, nullptr, -1};
};

// The rows fit blocks of 15 bytes counted from 30, with the rank as the remainder. For example 46
// - 30 = 16, which is one block and rank 1, and 89 - 30 = 59, which is three blocks and rank 14.
// 45 and 75 open a block and leave rank 0, while 30 and 90 are refused as outside the card range.
TEST_F(ReplayTest, CardBytesDecodeBySuitAndRankAndRefuseTheGaps)
{
    struct Case
    {
        int byte;
        bool ok;
        int suit, rank;
        const char* message;
    } cases[] = {
        {31, true, CARDS_SUIT_HEARTS, 1, nullptr},       {43, true, CARDS_SUIT_HEARTS, 13, nullptr},
        {46, true, CARDS_SUIT_SPADES, 1, nullptr},       {89, true, CARDS_SUIT_CLUBS, 14, nullptr},
        {45, false, 0, 0, "Invalid rank: 0 from 45."},   {75, false, 0, 0, "Invalid rank: 0 from 75."},
        {30, false, 0, 0, "Invalid replay card: 30."},   {90, false, 0, 0, "Invalid replay card: 90."},
        {110, false, 0, 0, "Invalid replay card: 110."},
    };
    for (const Case& c : cases)
    {
        // Clears the log for each row, so an error left by an earlier byte cannot satisfy the
        // check for this one.
        DebugResetForTests();
        // 99 is no suit or rank in the table, so a decode that reports success without filling the
        // card still fails the comparisons.
        _ReplayCard card{99, 99};
        EXPECT_EQ(Replay::GetCardFromReplayCard(c.byte, &card), c.ok) << c.byte;
        if (c.ok)
        {
            EXPECT_EQ(card.Suit, c.suit) << c.byte;
            EXPECT_EQ(card.Rank, c.rank) << c.byte;
        }
        else
            EXPECT_TRUE(EngLogHasError(c.message)) << c.byte << "\n" << EngLogErrorRecords();
    }
}

// The caller owns both the array and its count; the last argument of AddCardToGroup is the
// capacity. A refused add must leave the count as it was, since later code reads that many
// entries.
TEST_F(ReplayTest, FrameCardListsRefuseOverflowAndMissingCards)
{
    _ReplayCard cards[2] = {};
    EngInt8 count = 0;
    // Suit comes first, then rank, which is also the order of the "0:5" in the not-found message
    // below.
    const _ReplayCard five{0, 5}, six{1, 6};
    EXPECT_TRUE(Replay::AddCardToGroup(&five, cards, &count, 2));
    EXPECT_TRUE(Replay::AddCardToGroup(&six, cards, &count, 2));
    EXPECT_FALSE(Replay::AddCardToGroup(&five, cards, &count, 2));
    EXPECT_TRUE(EngLogHasError("No more cards."));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(Replay::AddCardToGroup(nullptr, cards, &count, 2));
    EXPECT_TRUE(EngLogHasError("Internal error."));
    // The first match leaves and the gap closes.
    EXPECT_TRUE(Replay::RemoveCardFromGroup(&five, cards, &count));
    EXPECT_EQ(count, 1);
    // The six has moved from index 1 to index 0, so an index kept from before a removal no longer
    // names the same card.
    EXPECT_EQ(cards[0].Rank, 6);
    EXPECT_FALSE(Replay::RemoveCardFromGroup(&five, cards, &count));
    EXPECT_TRUE(EngLogHasError("Card 0:5 not found."));
    EXPECT_TRUE(Replay::RemoveCardFromGroup(&six, cards, &count));
    EXPECT_FALSE(Replay::RemoveCardFromGroup(&six, cards, &count));
    EXPECT_TRUE(EngLogHasError("No cards."));
}

TEST_F(ReplayTest, TheSampleShowsThePlayScoresAndMuggins)
{
    Replay replay(&game, nullptr, nullptr, nullptr);
    ASSERT_TRUE(replay.LoadSampleReplay()) << EngLogErrorRecords();
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    // 4H, 6S, 5H: fifteen and a run in one step, joined; the first status's place stays.
    const int fifteen = FindStatus(replay, "15 for 2, Run for 3");
    // FindStatus gives -1 when the text is absent, so the index is asserted before it is used to
    // fetch a frame.
    ASSERT_GE(fifteen, 0);
    const _ReplayFrame* f = replay.GetFrame(fifteen);
    EXPECT_EQ(f->Status[0], 0);
    EXPECT_EQ(f->Status[1], 0);
    EXPECT_EQ(f->Count, 15);
    // Both parts of the joined status are paid in the one step: 2 + 3 = 5, for player 0.
    EXPECT_EQ(f->Scores[0], 5);
    EXPECT_EQ(f->ScoresChanged, 1);
    // A scoring step is held for a second frame, a copy with its own status block.
    const _ReplayFrame* copy = replay.GetFrame(fifteen + 1);
    EXPECT_EQ(StatusOf(copy), "15 for 2, Run for 3");
    // Equal text at different addresses: changing one frame's status block leaves the other
    // frame's alone.
    EXPECT_NE(copy->Status, f->Status);
    // The change mark belongs to the first frame alone, so a step held over two frames reports its
    // score change once.
    EXPECT_EQ(copy->ScoresChanged, 0);

    // The 5 of spades makes 31 for player 1; the next run is led by player 0,
    // and the closed run turns face down only on the step's last frame.
    const int thirty_one = FindStatus(replay, "31 for 2");
    ASSERT_GE(thirty_one, 0);
    f = replay.GetFrame(thirty_one);
    EXPECT_EQ(f->Status[1], 1);
    // Player already names who acts next, while Status[1] still names player 1, who made the 31.
    // The two fields must not be taken for each other here.
    EXPECT_EQ(f->Player, 0);
    EXPECT_EQ(f->Count, 31);
    EXPECT_EQ(f->RunStart, -1);
    // RunStart is the index in Run of the first card of the open run. Cards 0 to 5 made the 31, so
    // the next run starts at 6.
    EXPECT_EQ(replay.GetFrame(thirty_one + 1)->RunStart, 6);
    const _ReplayFrame* led = replay.GetFrame(thirty_one + 2);
    ASSERT_EQ(led->NumRunCards, 7);
    EXPECT_EQ(led->RunOwners[6], 0);
    EXPECT_EQ(led->Run[6].Rank, 6);
    EXPECT_EQ(led->RunStart, 6);
    // The count starts again with each run: the lone 6 gives 6, not 31 + 6.
    EXPECT_EQ(led->Count, 6);

    // Player 1's hand counts 2; player 0 calls muggins for 4, in red, placed for player 0.
    const int muggins = FindStatus(replay, "User called Muggins for 4");
    // Strictly above zero, because the frame before it is read as well.
    ASSERT_GT(muggins, 0);
    f = replay.GetFrame(muggins);
    EXPECT_EQ(f->Status[0], 1);
    EXPECT_EQ(f->Status[1], 0);
    // The last frame of the preceding count serves as the baseline, so the checks below show that
    // the call adds 4 to player 0 and takes nothing from player 1.
    const _ReplayFrame* before = replay.GetFrame(muggins - 1);
    EXPECT_EQ(StatusOf(before), "Computer counted 2");
    EXPECT_EQ(f->Scores[0], before->Scores[0] + 4);
    EXPECT_EQ(f->Scores[1], before->Scores[1]);
    EXPECT_EQ(f->ShowHand1, 1);
    EXPECT_EQ(FindStatus(replay, "Nibs for 2"), -1);
}

// Pins the whole parse by its end result: a change in how many frames any step produces shifts the
// total of 54, and a change in scoring shifts 38 to 10.
TEST_F(ReplayTest, TheSampleEndsWithTheRecordedScoresAndTheResultHeld)
{
    Replay replay(&game, nullptr, nullptr, nullptr);
    ASSERT_TRUE(replay.LoadSampleReplay());
    // Recorded once from the sample.
    EXPECT_EQ(replay.GetNumFrames(), 54);
    const int last = replay.GetNumFrames() - 1;
    const _ReplayFrame* end = replay.GetFrame(last);
    EXPECT_EQ(end->Scores[0], 38);
    EXPECT_EQ(end->Scores[1], 10);
    char expected[64];
    snprintf(expected, sizeof(expected),
             end->Scores[0] > end->Scores[1] ? "User wins - %d to %d" : "User loses - %d to %d", end->Scores[0],
             end->Scores[1]);
    EXPECT_EQ(StatusOf(end), expected);
    // The result is held for two more frames: three frames show it.
    for (int i = last - 2; i <= last; i++)
        EXPECT_EQ(StatusOf(replay.GetFrame(i)), expected) << i;
    // Bounds the hold from the other side: with 54 frames the result is on 51, 52 and 53, and
    // frame 50 must show something else.
    EXPECT_NE(StatusOf(replay.GetFrame(last - 3)), expected);
    EXPECT_EQ(end->NumHandCards[0] + end->NumHandCards[1] + end->NumCribCards + end->NumRunCards, 0);
    // Rank 0 stands for no starter, in keeping with the decoder, which refuses 0 as a card's rank.
    EXPECT_EQ(end->Starter.Rank, 0);
}

TEST_F(ReplayTest, AJackStarterGivesTheDealerNibs)
{
    std::vector<EngUInt8> script = Sample();
    // Deal 2 (dealt by player 0) turns the jack of hearts instead of the queen.
    auto starter = std::find(script.begin() + 41, script.end(), (EngUInt8)REPLAY_TOKEN_STARTER);
    // 42 - 30 = 12 is the queen of hearts. The check stops the test if the sample's bytes have
    // moved, before a wrong byte is overwritten; 41 then gives rank 11, the jack.
    ASSERT_EQ(starter[1], 42);
    starter[1] = 41;
    Replay replay(&game, nullptr, nullptr, nullptr);
    ASSERT_TRUE(replay.LoadReplayScript(script.data(), (int)script.size())) << EngLogErrorRecords();
    const int nibs = FindStatus(replay, "Nibs for 2");
    ASSERT_GE(nibs, 0);
    const _ReplayFrame* f = replay.GetFrame(nibs);
    EXPECT_EQ(f->Status[1], 0);
    EXPECT_EQ(f->Dealer, 0);
    // Measured against the previous frame, so the test depends only on the 2 points and not on
    // what deal 1 scored.
    EXPECT_EQ(f->Scores[0], replay.GetFrame(nibs - 1)->Scores[0] + 2);
    EXPECT_EQ(f->Starter.Rank, CARDS_RANK_JACK);
}

// Each script breaks the sample in a different place, yet all must end alike: the load returns
// false, both errors are logged and no frames remain, even where the fault comes after steps that
// parse correctly.
TEST_F(ReplayTest, FaultyScriptsFailWithoutFrames)
{
    const std::vector<EngUInt8> sample = Sample();
    std::vector<std::vector<EngUInt8>> scripts;
    scripts.emplace_back(sample.begin(), sample.begin() + 40); // cut inside the first show
    scripts.emplace_back(sample.begin(), sample.begin() + 25); // cut inside the play
    std::vector<EngUInt8> shuffled = sample;
    std::reverse(shuffled.begin() + 14, shuffled.begin() + 30);
    scripts.push_back(shuffled);
    std::vector<EngUInt8> never_dealt = sample; // the 8 of hearts played
    // 38 - 30 = 8, a valid card byte, so decoding accepts it and the fault can only be noticed by
    // comparing the play with the cards dealt.
    never_dealt[28] = 38;
    scripts.push_back(never_dealt);
    std::vector<EngUInt8> too_much = sample; // a 29 that cannot be a count
    too_much[32] = 30;
    scripts.push_back(too_much);
    for (size_t i = 0; i < scripts.size(); i++)
    {
        // Log and Replay are both fresh on each pass, so neither messages nor frames from the
        // previous script can decide the result.
        DebugResetForTests();
        Replay replay(&game, nullptr, nullptr, nullptr);
        EXPECT_FALSE(replay.LoadReplayScript(scripts[i].data(), (int)scripts[i].size())) << i;
        EXPECT_EQ(replay.GetNumFrames(), 0) << i;
        EXPECT_TRUE(EngLogHasError("Problem in replay.")) << i;
        EXPECT_TRUE(EngLogHasError("Replay problem")) << i;
    }
}

// Deal 1 is repeated 101 times, 101 * 41 = 4141 bytes, so each deal is well formed and the load
// has to fail on their number.
TEST_F(ReplayTest, AScriptOfMoreThanAHundredDealsDoesNotEnd)
{
    const std::vector<EngUInt8> sample = Sample();
    std::vector<EngUInt8> script;
    for (int deal = 0; deal < 101; deal++)
        script.insert(script.end(), sample.begin(), sample.begin() + 41);
    script.push_back(111);
    Replay replay(&game, nullptr, nullptr, nullptr);
    EXPECT_FALSE(replay.LoadReplayScript(script.data(), (int)script.size()));
    EXPECT_TRUE(EngLogHasError("Replay did not end."));
}

// Collects the frames handed to the callback. The pointers belong to the Replay, so they are
// compared only while it is alive.
struct Seen
{
    std::vector<_ReplayFrame*> frames;
};
void Record(Replay*, _ReplayFrame* frame, void* user)
{
    ((Seen*)user)->frames.push_back(frame);
}

TEST_F(ReplayTest, GotoFrameShowsTheFrameAndPastTheEndKeepsTheLast)
{
    // Declared before the replay so that it is destroyed after it, keeping the callback's user
    // pointer valid for the replay's whole life.
    Seen seen;
    Replay replay(&game, nullptr, Record, &seen);
    ASSERT_TRUE(replay.LoadSampleReplay());
    const int last = replay.GetNumFrames() - 1;
    replay.GotoFrame(0);
    EXPECT_EQ(replay.GetCurrentFrameIndex(), 0);
    ASSERT_EQ(seen.frames.size(), 1u);
    EXPECT_EQ(seen.frames[0], replay.GetFrame(0));
    EXPECT_EQ(replay.GetGroup(1)->num_cards, 6);
    replay.GotoFrame(last);
    EXPECT_EQ(replay.GetCurrentFrameIndex(), last);
    EXPECT_EQ(seen.frames.back(), replay.GetFrame(last));
    // Taken after the last frame is laid out, to show that a jump past the end, which lands on the
    // same frame, calls the callback again but does not set the table up again.
    const int setups = LogCount("setup: ");
    replay.GotoFrame(last + 5);
    EXPECT_EQ(replay.GetCurrentFrameIndex(), last);
    EXPECT_EQ(seen.frames.size(), 3u);
    EXPECT_EQ(seen.frames.back(), replay.GetFrame(last));
    EXPECT_EQ(LogCount("setup: "), setups);
    EXPECT_FALSE(replay.IsPlaying());

    // Playing steps one frame per interval and stops on the last.
    replay.GotoFrame(last - 1);
    replay.SetFrameInterval(0.5);
    replay.SetPlaying(true);
    replay.Tick();
    // No time has passed since playing began, so the first tick must not advance.
    EXPECT_EQ(replay.GetCurrentFrameIndex(), last - 1);
    // 50.0, 50.5 and 51.0 are exact in binary floating point, so a step of exactly one interval is
    // not lost to rounding.
    eng_main_time += 0.5;
    replay.Tick();
    EXPECT_EQ(replay.GetCurrentFrameIndex(), last);
    eng_main_time += 0.5;
    replay.Tick();
    EXPECT_EQ(replay.GetCurrentFrameIndex(), last);
    EXPECT_FALSE(replay.IsPlaying());
}

TEST_F(ReplayTest, AMidPlayFrameLaysOutTheTableAndPlacesTheStatus)
{
    _MWinWindowCreateInfo info;
    memset(&info, 0, sizeof(info));
    info.w = 640;
    info.h = 480;
    strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
    strcpy(info.bg_texbut, "MWIN_TEXBUT_DEFAULT");
    strcpy(info.font, "MWIN_FONT_DEFAULT");
    MWinWindow* window = game.GetMWin()->GetDesktop()->AddCollection("RPLY")->AddWindow("W", &info);
    ASSERT_NE(window, nullptr);
    MWinButton& status = *window->AddButton("Status", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 150, 10, 200, 20);
    Replay replay(&game, &status, nullptr, nullptr);
    ASSERT_TRUE(replay.LoadSampleReplay());
    // The 6 of hearts opening the second run of deal 1.
    const int thirty_one = FindStatus(replay, "31 for 2");
    ASSERT_GE(thirty_one, 0);
    replay.GotoFrame(thirty_one);
    EXPECT_TRUE(status.IsShown());
    EXPECT_STREQ(status.GetTextP(), "31 for 2");
    EXPECT_FLOAT_EQ(status.GetAreaP()->y, 230.0f);
    // Only y follows the player: x keeps the 150 the button was created with, while y is 230 for
    // player 1 here and 340 for player 0 in the muggins call below.
    EXPECT_FLOAT_EQ(status.GetAreaP()->x, 150.0f);
    // Green tells the two colours apart: 1.0 for an ordinary status, 0.3 for the red of a muggins
    // call.
    EXPECT_FLOAT_EQ(status.GetTextColour().g, 1.0f);
    replay.GotoFrame(thirty_one + 2);
    // Two frames on, the 31 and its held copy are over and the frame has no status, so the button
    // is hidden instead of keeping old text.
    EXPECT_FALSE(status.IsShown());

    CardGroup* deck = replay.GetGroup(0);
    // The deck group holds a face-down card with the starter on top of it, so the starter is index
    // 1.
    ASSERT_EQ(deck->num_cards, 2);
    EXPECT_TRUE(deck->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, (_CardsRank)2));
    EXPECT_EQ(deck->cards[0].face_up, 0);
    EXPECT_TRUE(deck->cards[1].IsSuitAndRank(CARDS_SUIT_DIAMONDS, (_CardsRank)3));
    EXPECT_EQ(deck->cards[1].face_up, 1);
    // Player 0's hand face up, player 1's face down until it is counted.
    EXPECT_EQ(replay.GetGroup(1)->num_cards, 0);
    // The hands agree with the run: seven of the eight cards are played, all four of player 0's
    // and three of player 1's, leaving one.
    ASSERT_EQ(replay.GetGroup(2)->num_cards, 1);
    EXPECT_EQ(replay.GetGroup(2)->cards[0].face_up, 0);
    CardGroup* crib = replay.GetGroup(3);
    ASSERT_EQ(crib->num_cards, 4);
    EXPECT_EQ(crib->cards[0].face_up + crib->cards[1].face_up, 2);
    EXPECT_EQ(crib->cards[2].face_up + crib->cards[3].face_up, 0);
    // The first run face down, the new one face up; each card toward its owner.
    CardGroup* run = replay.GetGroup(4);
    ASSERT_EQ(run->num_cards, 7);
    for (int i = 0; i < 7; i++)
    {
        // The split at 6 is this frame's RunStart: cards before it belong to the closed run.
        EXPECT_EQ(run->cards[i].face_up, i < 6 ? 0 : 1) << i;
        const int owner = replay.GetFrame(thirty_one + 2)->RunOwners[i];
        // game_value_2 carries the owner into the card group, and the sign of y follows it:
        // negative for player 0, positive for player 1.
        EXPECT_EQ(run->cards[i].game_value_2, owner) << i;
        if (owner == 0)
            EXPECT_LT(run->cards[i].base_position.y, 0.0f) << i;
        else
            EXPECT_GT(run->cards[i].base_position.y, 0.0f) << i;
    }
    EXPECT_GT(run->cards[6].base_position.x, run->cards[0].base_position.x);

    // The muggins call: red, placed for player 0.
    replay.GotoFrame(FindStatus(replay, "User called Muggins for 4"));
    EXPECT_FLOAT_EQ(status.GetAreaP()->y, 340.0f);
    EXPECT_FLOAT_EQ(status.GetTextColour().g, 0.3f);
    // The same group was face down in the frame above; on this frame ShowHand1 is 1, which turns
    // player 1's hand up.
    EXPECT_EQ(replay.GetGroup(2)->cards[0].face_up, 1);
}
} // namespace
