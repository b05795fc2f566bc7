// The score queue, its texts and pegging, the peg board's holes and the end
// of a game, run frame by frame on the engine clock.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CribMpTestTransport.h"
#include "CribbageFixture.h"
#include "EngRandom.h"
#include "GameLayout.h"

namespace
{
// Puts every test of the class in a game to 121 during play with empty scores, and adds two
// helpers that drive ScoreTick by moving the engine clock one frame at a time. Nothing here waits
// in real time.
class CribbageScoreTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because gen and vars are used right after it. The length is
        // set before ResetScores, the order the tests below also keep when they change boards.
        CribbageTest::SetUp();
        gen->LongGame = 1;
        vars->GameState = GS_PLAY;
        cribbage.ResetScores();
    }
    // Frames until the display is idle and the game no longer held (at most a minute).
    int RunScores()
    {
        // Ticks first and moves the clock after it, so the tick that reports idle is not counted
        // and leaves the clock alone. If the display stays busy, the result is 3600 and no failure
        // is raised here.
        int frames = 0;
        for (; frames < 3600 && cribbage.ScoreTick(); frames++)
            eng_main_time += eng_frame_time;
        return frames;
    }
    // Moves the clock before each tick and stops right after the tick that reached the step, so
    // the caller sees the state as that step begins. The return type is void because ASSERT_EQ
    // needs it; a failure leaves only this helper, and the calling test goes on.
    void StepUntilDisplayStep(int step)
    {
        for (int i = 0; i < 3600 && vars->ScoreDisplayStep != step; i++)
        {
            eng_main_time += eng_frame_time;
            cribbage.ScoreTick();
        }
        ASSERT_EQ(vars->ScoreDisplayStep, step);
    }
};

// The expected factor is (1 / points + 2) / 2: one point gives 1.5, two give 1.25 and twelve about
// 1.04, so larger scores peg at a slower speed. Zero points would divide by zero and is expected
// to behave like one point.
TEST_F(CribbageScoreTest, PegSpeedIsTheRandomBaseTimesOneOverPointsPlusTwoHalved)
{
    const struct
    {
        int points;
        float factor;
    } table[] = {{1, 1.5f}, {2, 1.25f}, {12, (1.0f / 12.0f + 2.0f) / 2.0f}, {0, 1.5f}};
    for (const auto& row : table)
    {
        cribbage.ScoreAddToQueue(CRIB_SCORE_GO, row.points, 0, -1);
        StepUntilDisplayStep(2);
        // The speed is drawn on the way from step 2 to step 3. Seeding, drawing the base here and
        // seeding again with the same number makes the code under test draw that same base. A
        // further random draw in those ticks, ahead of the speed, would break the match.
        srand(77);
        const float base = EngMiscRandFloatInRange(1.5f, 2.5f, 0);
        srand(77);
        StepUntilDisplayStep(3);
        EXPECT_FLOAT_EQ(vars->PegSpeed, base * row.factor) << row.points;
        // Empties the display before the next row, so that the next wait for step 2 finds the new
        // score and not the rest of this one.
        RunScores();
    }
}

// Follows two scores of different players from the queue to the board. ScoresPending must stay set
// and PendingCall untouched until both are pegged and the closing pause has passed; then both are
// cleared and the call is made once.
TEST_F(CribbageScoreTest, QueuedScoresShowInTurnThenThePauseRunsThePendingCall)
{
    cribbage.ScoreAddToQueue(CRIB_SCORE_FIFTEEN, 2, 0, -1);
    cribbage.ScoreAddToQueue(CRIB_SCORE_PAIR, 2, 1, -1);
    vars->PendingCall = 99;
    EXPECT_TRUE(cribbage.ScoreIsBusy());

    std::vector<std::string> texts;
    double last_pegged = 0;
    int frames = 0;
    for (; frames < 3600 && vars->ScoresPending != 0; frames++)
    {
        eng_main_time += eng_frame_time;
        // Copied before the tick, so that a change of either total can be dated to this frame. The
        // last such frame is where the closing pause is measured from.
        const int before[2] = {vars->Scores[0], vars->Scores[1]};
        // Even the tick that clears ScoresPending still reports busy. Only the tick after the loop
        // returns false.
        EXPECT_TRUE(cribbage.ScoreTick());
        // A text stays up for several frames, so it is stored only when it differs from the last
        // one stored. Two equal texts in a row would merge into one, which is why the two scores
        // have different types.
        if (vars->ScoreDisplayStep == 2 && (texts.empty() || texts.back() != vars->ScoreText))
            texts.push_back(vars->ScoreText);
        if (before[0] != vars->Scores[0] || before[1] != vars->Scores[1]) last_pegged = eng_main_time;
        if (vars->ScoresPending != 0)
        {
            EXPECT_EQ(vars->PendingCall, 99);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"15 for 2", "Pair for 2"}));
    EXPECT_EQ(vars->Scores[0], 2);
    EXPECT_EQ(vars->Scores[1], 2);
    // The pause of 1.0 s at speed 30 starts the frame after the last peg arrives.
    EXPECT_NEAR(eng_main_time - last_pegged, 1.0 + eng_frame_time, 1.5 * eng_frame_time);
    EXPECT_EQ(vars->PendingCall, 0);
    EXPECT_EQ(LogCount("PlayDoAfterScoresCall"), 1);
    EXPECT_FALSE(cribbage.ScoreTick());
}

// No tick runs here, so the tally shows that points are recorded when a score is queued and not
// when it is pegged. Each score is worth one point: 20 accepted scores give 20 PeggingPoints, and
// a tally of 21 would mean that the dropped one was still recorded.
TEST_F(CribbageScoreTest, ATwentyFirstScoreOrOneAfterTheGameIsOverIsDropped)
{
    for (int i = 0; i < GEN_SCORE_QUEUE_SIZE; i++)
        cribbage.ScoreAddToQueue(CRIB_SCORE_GO, 1, 0, -1);
    EXPECT_EQ(vars->ScoreQueueLength, GEN_SCORE_QUEUE_SIZE);
    EXPECT_FALSE(EngLogHasError("Too many queues"));
    cribbage.ScoreAddToQueue(CRIB_SCORE_GO, 1, 0, -1);
    EXPECT_EQ(vars->ScoreQueueLength, GEN_SCORE_QUEUE_SIZE);
    EXPECT_TRUE(EngLogHasError("Too many queues"));
    EXPECT_EQ(vars->DealRecords[0][0].PeggingPoints, GEN_SCORE_QUEUE_SIZE);

    // Empties the full queue first. Otherwise the next score could be refused for lack of room
    // instead of for the finished game.
    cribbage.ResetScores();
    gen->GameOver = 2;
    cribbage.ScoreAddToQueue(CRIB_SCORE_GO, 1, 0, -1);
    EXPECT_EQ(vars->ScoreQueueLength, 0);
    EXPECT_TRUE(EngLogHasError("Game is over"));
}

// The field depends on the game state, the score type and whose cards were counted. Points a
// player takes from the other side's hand or crib go to the muggins fields of the player who
// scores, not to the owner of the cards.
TEST_F(CribbageScoreTest, EachScoreGoesToItsDealTally)
{
    const struct
    {
        _GameState state;
        EngInt32 type;
        char player;
        int counted_for;
        size_t field; // offset in _DealRecord
        int expected;
    } table[] = {
        {GS_PLAY, CRIB_SCORE_PAIR, 0, -1, offsetof(_DealRecord, PeggingPoints), 5},
        {GS_CUT_STARTER, CRIB_SCORE_NIBS, 1, -1, offsetof(_DealRecord, Nibs), 1},
        {GS_COUNT, SCORE_TYPE_HAND, 0, -1, offsetof(_DealRecord, HandPoints), 5},
        {GS_COUNT, SCORE_TYPE_OPP_HAND, 1, 1, offsetof(_DealRecord, HandPoints), 5},
        {GS_COUNT, SCORE_TYPE_CRIB, 1, 1, offsetof(_DealRecord, CribPoints), 5},
        {GS_COUNT, SCORE_TYPE_OPP_HAND, 0, 1, offsetof(_DealRecord, HandMuggins), 5},
        {GS_COUNT, SCORE_TYPE_CRIB, 0, 1, offsetof(_DealRecord, CribMuggins), 5},
    };
    for (const auto& row : table)
    {
        cribbage.ResetScores();
        memset(vars->DealRecords, 0, sizeof(vars->DealRecords));
        // An index other than 0 shows that the current deal's record is written and not simply the
        // first.
        vars->DealIndex = 3;
        vars->GameState = row.state;
        cribbage.ScoreAddToQueue((_CribScoreType)row.type, 5, row.player, row.counted_for);
        const EngInt8* record = (const EngInt8*)&vars->DealRecords[(int)row.player][3];
        // Walks the record byte by byte, which works because each tallied field is a single byte.
        // All bytes but the named one must still be zero, so points that also land in a second
        // field are caught.
        for (size_t f = 0; f < sizeof(_DealRecord); f++)
        {
            const int expected = f == row.field ? row.expected : 0;
            EXPECT_EQ(record[f], expected) << "type " << row.type << " field " << f;
        }
        // A counted_for of -1 is stored as the scoring player, so readers of the queue find a real
        // side there.
        EXPECT_EQ(vars->ScoreQueue[0].CountedFor, row.counted_for < 0 ? row.player : row.counted_for);
    }
    // The deal that ends a game is counted at index 20, past the records: nothing is written there.
    cribbage.ResetScores();
    // The copy runs from DealIndex to the end of the structure and is taken after DealIndex is
    // set, since that field is part of it. The queue and its length do change, so they must lie
    // before DealIndex for the comparison to hold; moving them behind it would fail this test.
    std::vector<EngUInt8> after(sizeof(_GameVars) - offsetof(_GameVars, DealIndex));
    vars->DealIndex = GEN_NUM_DEAL_RECORDS;
    memcpy(after.data(), &vars->DealIndex, after.size());
    cribbage.ScoreAddToQueue(CRIB_SCORE_PAIR, 2, 1, -1);
    EXPECT_EQ(memcmp(after.data(), &vars->DealIndex, after.size()), 0);
    // Only the tally is skipped: the score itself is still queued and can be shown.
    EXPECT_EQ(vars->ScoreQueueLength, 1);
}

// The text depends on more than the type. A GO shows the running count in place of its points, and
// a count made from the other side's cards reads as muggins, as in the last row where player 0
// scores for side 1.
TEST_F(CribbageScoreTest, EveryScoreTypeHasItsText)
{
    vars->Crib.RunningCount = 27;
    const struct
    {
        EngInt32 type;
        int points, player, counted_for;
        const char* text;
    } table[] = {
        {CRIB_SCORE_FIFTEEN, 2, 0, 0, "15 for 2"},
        {CRIB_SCORE_RUN3, 3, 0, 0, "Run of 3 for 3"},
        {CRIB_SCORE_RUN4, 4, 1, 1, "Run of 4 for 4"},
        {CRIB_SCORE_RUN5, 5, 0, 0, "Run of 5 for 5"},
        {CRIB_SCORE_RUN6, 6, 0, 0, "Run of 6 for 6"},
        {CRIB_SCORE_RUN7, 7, 0, 0, "Run of 7 for 7"},
        {CRIB_SCORE_PAIR, 2, 0, 0, "Pair for 2"},
        {CRIB_SCORE_PAIR_ROYAL, 6, 0, 0, "Trip for 6"},
        {CRIB_SCORE_DOUBLE_PAIR_ROYAL, 12, 0, 0, "Quad for 12"},
        {CRIB_SCORE_NIBS, 2, 1, 1, "Nibs for 2"},
        {CRIB_SCORE_THIRTY_ONE, 2, 0, 0, "31 for 2"},
        {CRIB_SCORE_GO, 1, 0, 0, "27 for a GO"},
        {SCORE_TYPE_HAND, 12, 0, 0, "Your Hand Score: 12"},
        {SCORE_TYPE_OPP_HAND, 8, 1, 1, "Computer's Hand Score: 8"},
        {SCORE_TYPE_CRIB, 4, 1, 1, "Crib Hand Score: 4"},
        {SCORE_TYPE_OPP_HAND, 3, 0, 1, "Muggins for 3 points"},
    };
    for (const auto& row : table)
    {
        char text[GEN_SCORE_TEXT_SIZE];
        cribbage.ScoreComposeText(text, sizeof(text), row.type, row.points, row.player, row.counted_for);
        EXPECT_STREQ(text, row.text);
    }
}

// The box is measured from the text about to be shown. "Nibs for 2" has 10 characters, so the
// width is 10 times the layout's character width, and the height must be right even though no
// score was shown before.
TEST_F(CribbageScoreTest, AFirstNibsTextBoxHasTheScoreTextHeight)
{
    cribbage.ScoreAddToQueue(CRIB_SCORE_NIBS, 2, 1, -1);
    StepUntilDisplayStep(2);
    const _GameLayoutValues* l = game.GetLayoutValues();
    EXPECT_STREQ(vars->ScoreText, "Nibs for 2");
    EXPECT_GT(vars->ScoreTextBox[3], 0.0f);
    EXPECT_FLOAT_EQ(vars->ScoreTextBox[3], l->Text[1].h);
    EXPECT_FLOAT_EQ(vars->ScoreTextBox[2], 10.0f * l->ScoreTextCharWidth);
    // It ends 0.1 left of the deck's edge.
    const float edge = l->Deck[(int)vars->Crib.Dealer].x - game.GetCards()->GetCardWidth() * 0.5f;
    EXPECT_NEAR(vars->ScoreTextBox[0] + vars->ScoreTextBox[2], edge - 0.1f, 1e-4f);
}

// A text of 100 characters is cut to the field, leaving room for the closing zero. The second
// message replaces the first although no frame has passed since, and the time is measured for that
// second one.
TEST_F(CribbageScoreTest, TheErrorBalloonFadesInHoldsAndFadesOut)
{
    const std::string longer(100, 'x');
    EXPECT_TRUE(cribbage.SetErrorMessage(longer.c_str()));
    EXPECT_EQ(strlen(cribbage.GetErrorMessage()), (size_t)GEN_SCORE_TEXT_SIZE - 1);
    EXPECT_TRUE(cribbage.SetErrorMessage("You cannot play this card"));
    double shown_for = 0;
    for (int i = 0; i < 600 && cribbage.IsErrorMessageShown(); i++)
    {
        eng_main_time += eng_frame_time;
        cribbage.ErrorMessageTick();
        shown_for += eng_frame_time;
    }
    EXPECT_FALSE(cribbage.IsErrorMessageShown());
    // 0.2 s in, 1.0 s held, 0.2 s out.
    EXPECT_NEAR(shown_for, 1.4, 3 * eng_frame_time);
}

// The board.

TEST_F(CribbageScoreTest, HolesOfBothBoardsLieAtTheirFractions)
{
    struct Hole
    {
        int side, hole;
        float x, y;
    };
    // The samples sit where straight rows meet curves, such as holes 35 and 36 or 80 and 81, with
    // two more inside the curves. Both sides share hole 121 on this board.
    const Hole long_board[] = {
        {0, 0, 0.15f, 0.95f},    {1, 0, 0.25f, 0.95f},    {0, 1, 0.15f, 0.89f},        {1, 1, 0.25f, 0.89f},
        {0, 35, 0.15f, 0.15f},   {1, 35, 0.25f, 0.15f},   {0, 36, 0.147f, 0.12f},      {1, 36, 0.247f, 0.12f},
        {0, 45, 0.837f, 0.12f},  {1, 45, 0.737f, 0.12f},  {0, 80, 0.84f, 0.89f},       {1, 80, 0.74f, 0.89f},
        {0, 81, 0.84f, 0.92f},   {1, 81, 0.74f, 0.92f},   {0, 85, 0.445f, 0.92f},      {1, 85, 0.545f, 0.92f},
        {0, 86, 0.445f, 0.89f},  {1, 86, 0.545f, 0.89f},  {0, 120, 0.445f, 0.15f},     {1, 120, 0.545f, 0.15f},
        {0, 121, 0.495f, 0.11f}, {1, 121, 0.495f, 0.11f}, {0, 40, 0.43209f, 0.03629f}, {0, 83, 0.6425f, 0.965f},
    };
    // The two sides mirror each other around x = 0.5, for example 0.22 and 0.78. Hole 61 lies on
    // the same place as hole 1.
    const Hole short_board[] = {
        {0, 1, 0.22f, 0.95f},   {1, 1, 0.78f, 0.95f},   {0, 5, 0.22f, 0.834f},  {1, 5, 0.78f, 0.834f},
        {0, 6, 0.22f, 0.793f},  {1, 6, 0.78f, 0.793f},  {0, 30, 0.22f, 0.049f}, {1, 30, 0.78f, 0.049f},
        {0, 31, 0.35f, 0.049f}, {1, 31, 0.65f, 0.049f}, {0, 60, 0.35f, 0.95f},  {1, 60, 0.65f, 0.95f},
        {0, 61, 0.22f, 0.95f},  {1, 61, 0.78f, 0.95f},  {0, 121, 0.5f, 0.95f},  {1, 121, 0.5f, 0.89f},
    };
    for (int length = 1; length >= 0; length--)
    {
        gen->LongGame = (EngInt8)length;
        // The holes are worked out for the current length, so this must run again after LongGame
        // changes.
        cribbage.BoardSetupHoles();
        // The two arrays have different sizes and so different types. Copying each into a vector
        // gives both branches of the condition one type.
        for (const Hole& h : length ? std::vector<Hole>(std::begin(long_board), std::end(long_board))
                                    : std::vector<Hole>(std::begin(short_board), std::end(short_board)))
        {
            float x = 0, y = 0;
            cribbage.BoardGetHole(h.side, h.hole, &x, &y);
            EXPECT_NEAR(x, h.x, 1e-4f) << length << " side " << h.side << " hole " << h.hole;
            EXPECT_NEAR(y, h.y, 1e-4f) << length << " side " << h.side << " hole " << h.hole;
        }
    }
}

// Peg 0 is the front peg on the current total and peg 1 the back one on the previous total. The
// test covers the start of both lengths and then a score that overshoots the end of each.
TEST_F(CribbageScoreTest, PegsStayOnTheBoardAndStartInTheStartHoles)
{
    const _GameRect& board = game.GetLayoutValues()->Board;
    // Turns a hole's fractions into table units, the units in which BoardGetPeg answers.
    auto table_place = [&](int side, int hole, float* x, float* y)
    {
        float fx = 0, fy = 0;
        cribbage.BoardGetHole(side, hole, &fx, &fy);
        *x = board.x + fx * board.w;
        *y = board.y + fy * board.h;
    };
    for (int length = 0; length <= 1; length++)
    {
        gen->LongGame = (EngInt8)length;
        cribbage.ResetScores();
        for (int side = 0; side < 2; side++)
        {
            float x = 0, y = 0, sx = 0, sy = 0, scale = 0;
            table_place(side, 0, &sx, &sy);
            cribbage.BoardGetPeg(side, 0, &x, &y, &scale);
            EXPECT_FLOAT_EQ(x, sx);
            EXPECT_FLOAT_EQ(y, sy);
            // The back peg on the second start place, apart from the front one.
            cribbage.BoardGetPeg(side, 1, &x, &y, &scale);
            EXPECT_GT(std::fabs(y - sy), 0.5f);
            EXPECT_GE(x, board.x);
            EXPECT_LE(x, board.x + board.w);
        }
    }

    // To 61: a total of 61 sits in the start hole, one past it is stored as 61.
    gen->LongGame = 0;
    cribbage.ResetScores();
    // 58 and 7 would make 65, which is stored as 61. The former front total, 58, becomes the
    // previous one.
    vars->Scores[0] = 58;
    vars->PrevScores[0] = 50;
    cribbage.ScoreAddToQueue(CRIB_SCORE_RUN7, 7, 0, -1);
    RunScores();
    EXPECT_EQ(vars->Scores[0], 61);
    EXPECT_EQ(vars->PrevScores[0], 58);
    float x = 0, y = 0, sx = 0, sy = 0;
    table_place(0, 0, &sx, &sy);
    cribbage.BoardGetPeg(0, 0, &x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, sx);
    EXPECT_FLOAT_EQ(y, sy);

    // To 121 nothing passes 121, stored or drawn.
    gen->LongGame = 1;
    // Reaching 61 has just ended the short game, and ScoreAddToQueue refuses scores while GameOver
    // is set. Without this line the 12 points below would be dropped.
    gen->GameOver = 0;
    cribbage.ResetScores();
    // 118 and 12 would make 130; both the total and the peg stop at 121.
    vars->Scores[1] = 118;
    vars->PrevScores[1] = 110;
    cribbage.ScoreAddToQueue(CRIB_SCORE_DOUBLE_PAIR_ROYAL, 12, 1, -1);
    RunScores();
    EXPECT_EQ(vars->Scores[1], 121);
    table_place(1, 121, &sx, &sy);
    cribbage.BoardGetPeg(1, 0, &x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, sx);
    EXPECT_FLOAT_EQ(y, sy);
}

// The back peg does the moving: it starts on 4, passes the front peg on 10 and lands on 12.
TEST_F(CribbageScoreTest, TheMovingPegLeapsAndGrowsHalfWay)
{
    vars->Scores[0] = 10;
    vars->PrevScores[0] = 4;
    // The totals were written directly, so the pegs must be brought to them before the move
    // starts.
    cribbage.BoardUpdatePegs();
    cribbage.ScoreAddToQueue(CRIB_SCORE_PAIR, 2, 0, -1);
    StepUntilDisplayStep(3);
    float biggest = 0;
    while (vars->ScoreDisplayStep == 3)
    {
        eng_main_time += eng_frame_time;
        cribbage.ScoreTick();
        float scale = 0;
        cribbage.BoardGetPeg(0, 1, nullptr, nullptr, &scale);
        // The scale counts only if the move is still running after the tick. Once it ends the pegs
        // change roles, and peg 1 is then the resting one.
        if (vars->ScoreDisplayStep == 3) biggest = std::max(biggest, scale);
    }
    EXPECT_NEAR(biggest, 1.5f, 0.01f);
    // The former back peg is the front one now, on 12; the back one on 10.
    EXPECT_EQ(vars->Scores[0], 12);
    EXPECT_EQ(vars->PrevScores[0], 10);
}

// The end of a game.

TEST_F(CribbageScoreTest, AMarginOfMoreThanThirtyIsASkunk)
{
    const struct
    {
        int length, winner, loser;
        bool skunk;
    } table[] = {{1, 121, 90, true}, {1, 121, 91, false}, {0, 61, 30, true}, {0, 61, 31, false}};
    for (const auto& row : table)
    {
        // Clears the log, so that the counts below belong to this row alone.
        DebugResetForTests();
        gen->LongGame = (EngInt8)row.length;
        gen->GameOver = 0;
        cribbage.ResetScores();
        vars->Scores[0] = (EngInt16)row.winner;
        vars->Scores[1] = (EngInt16)row.loser;
        EXPECT_TRUE(cribbage.CheckGameOver());
        EXPECT_EQ(gen->GameOver, 2);
        EXPECT_EQ(LogCount("Skunk"), row.skunk ? 1 : 0) << row.winner << "-" << row.loser;
        EXPECT_EQ(LogCount("Player 0 wins (" + std::to_string(row.winner) + " " + std::to_string(row.loser) + ")"), 1);
    }
}

// 119 and 2 reach 121 with the first of two queued scores. The loop stops on the very frame the
// game ends, so the checks see the second score still waiting and the first one's text still set.
TEST_F(CribbageScoreTest, TheWinningPegEndsTheGameBeforeTheNextScoreShows)
{
    vars->Scores[0] = 119;
    vars->DealIndex = 4;
    vars->Crib.DealsPlayed = 5;
    cribbage.ScoreAddToQueue(CRIB_SCORE_FIFTEEN, 2, 0, -1);
    cribbage.ScoreAddToQueue(CRIB_SCORE_PAIR, 2, 0, -1);
    int frames = 0;
    for (; frames < 3600 && !gen->GameOver; frames++)
    {
        eng_main_time += eng_frame_time;
        cribbage.ScoreTick();
    }
    EXPECT_EQ(gen->GameOver, 2);
    EXPECT_EQ(gen->Winner, 0);
    EXPECT_EQ(vars->ScoreQueueLength, 1);
    EXPECT_STREQ(vars->ScoreText, "15 for 2");
    EXPECT_STREQ(vars->StatusText, "You have won the game!");
    // Winning closes the current deal as well: the number of deals played goes from 5 to 6 and the
    // index from 4 to 5.
    EXPECT_EQ(vars->Crib.DealsPlayed, 6);
    EXPECT_EQ(vars->DealIndex, 5);
    // The score still queued is shown and pegged; the board keeps 121.
    RunScores();
    EXPECT_EQ(vars->Scores[0], 121);
    EXPECT_EQ(vars->ScoreQueueLength, 0);
}

// The index moves from 19 to 20, one past the last record. The winning point is still found in
// record 19, because it was tallied on entering the queue, before the game ended.
TEST_F(CribbageScoreTest, TheWinningDealOfATwentyDealGameIsCountedAtIndexTwenty)
{
    vars->Scores[1] = 120;
    vars->DealIndex = GEN_NUM_DEAL_RECORDS - 1;
    cribbage.ScoreAddToQueue(CRIB_SCORE_GO, 1, 1, -1);
    RunScores();
    EXPECT_EQ(gen->GameOver, 2);
    EXPECT_EQ(vars->DealIndex, GEN_NUM_DEAL_RECORDS);
    EXPECT_STREQ(vars->StatusText, "The computer has won the game.");
    EXPECT_EQ(vars->DealRecords[1][GEN_NUM_DEAL_RECORDS - 1].PeggingPoints, 1);
}

// In a network game, reaching the winning score only takes GameOver to 1: a GAME_OVER message is
// sent and the result is held back. It becomes 2, with the winner's text, on the frame after the
// opponent's own GAME_OVER arrives.
TEST_F(CribbageScoreTest, ANetworkGameEndsWhenTheOpponentsGameOverArrives)
{
    CribMpTestTransport transport;
    gen->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
    ASSERT_TRUE(cribbage.MpInitForNewGame());
    // State and score are set after both network set-up calls, so that the set-up cannot overwrite
    // them.
    vars->GameState = GS_PLAY;
    vars->Scores[0] = 120;
    cribbage.ScoreAddToQueue(CRIB_SCORE_GO, 1, 0, -1);
    RunScores();
    EXPECT_EQ(gen->GameOver, 1);
    EXPECT_EQ(LogCount("Postponing game over."), 1);
    EXPECT_EQ(LogCount("You have won the game!"), 0);
    // Passing 90 frames without an answer shows that no amount of local play within that time
    // finishes the game.
    for (int i = 0; i < 90; i++)
        Frame();
    EXPECT_EQ(gen->GameOver, 1);
    EXPECT_NE(std::string(vars->StatusText), "You have won the game!");
    EXPECT_GE(transport.SentIds().size(), 1u);
    EXPECT_EQ(transport.SentIds().back(), GAME_OVER);

    ASSERT_TRUE(transport.Deliver(cribbage, GAME_OVER));
    Frame();
    EXPECT_EQ(gen->GameOver, 2);
    EXPECT_STREQ(vars->StatusText, "You have won the game!");
}

// Each limit is tested one point below and on it: 59 and 39 in a game to 121, 29 and 19 in a game
// to 61. The score belongs to side 1 while side 0 has none, so one side alone is enough.
TEST_F(CribbageScoreTest, HalfAndAThirdOfTheWinningScore)
{
    const struct
    {
        int length, score;
        bool half, third;
    } table[] = {{1, 58, false, true}, {1, 59, true, true}, {1, 38, false, false}, {1, 39, false, true},
                 {0, 28, false, true}, {0, 29, true, true}, {0, 18, false, false}, {0, 19, false, true}};
    for (const auto& row : table)
    {
        gen->LongGame = (EngInt8)row.length;
        vars->Scores[0] = 0;
        vars->Scores[1] = (EngInt16)row.score;
        EXPECT_EQ(cribbage.HasSomeoneReachedHalf(), row.half) << row.length << " " << row.score;
        EXPECT_EQ(cribbage.HasSomeoneReachedAThird(), row.third) << row.length << " " << row.score;
    }
    EXPECT_FALSE(cribbage.ShouldPunishIfQuits());
    EXPECT_EQ(LogCount("NIMP"), 1);
}
} // namespace
