/*
 * Runs the game's state machine through new games, deals, cuts and ends of deals, and checks the
 * card untidiness and camera helpers beside it. The tests start a seeded game or write the state
 * straight into the shared vars, then advance it with Frame, or by moving the clock and calling
 * Tick, and read the result from vars, the card groups and the log. Network tests first set the
 * game type and start play over a test transport that keeps what was sent. The camera test uses no
 * fixture and builds its own program and game between two engine resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Cameras.h"
#include "Cards.h"
#include "CribMpTestTransport.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "GenClass.h"
#include "Program.h"
#include "UserInfo.h"

#include "CribbageFixture.h"

namespace
{
// The first deal uses the seed itself, and the following two use it plus 1 and plus 2, so one
// number fixes the whole game. The log is checked before the second run, which would raise the
// counts.
TEST_F(CribbageTest, ASeededGameSkipsTheCutsAndRepeatsEveryDeal)
{
    const std::vector<std::string> first = ThreeDeals(20261214);
    EXPECT_EQ(LogCount("Crib> Using seed 20261214"), 1);
    EXPECT_EQ(LogCount("NEW GAME SEED: 20261214"), 1);
    EXPECT_EQ(LogCount("NEW DEAL => SEED: 20261214 + 1"), 1);
    EXPECT_EQ(LogCount("NEW DEAL => SEED: 20261214 + 2"), 1);

    const std::vector<std::string> second = ThreeDeals(20261214);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 3u);
    // Each string holds one character for the dealer and 24 for the twelve cards dealt, six to
    // each side.
    for (const std::string& deal : first)
        EXPECT_EQ(deal.size(), 1u + 24u) << deal;
    // The first character is cut off here because the dealer differs anyway. What must differ is
    // the cards.
    EXPECT_NE(first[0].substr(1), first[1].substr(1));
    // The dealer changes sides between deals.
    EXPECT_NE(first[0][0], first[1][0]);

    EXPECT_NE(ThreeDeals(7), first);
}

TEST_F(CribbageTest, ASeededGameRecordsItsRealFirstDealer)
{
    // Over these seeds the computer deals first about half the time; its first crib must be counted as its own.
    int computer_first = 0;
    for (EngUInt32 seed = 1; seed <= 20; seed++)
    {
        ASSERT_TRUE(gen_class->NewGameWithSeed(seed));
        const int dealer = vars->Crib.Dealer;
        if (dealer == 1) computer_first++;
        // Both sides' records name the same dealer, since each side has its own record of the
        // deal.
        EXPECT_EQ(vars->DealRecords[0][0].Dealer, dealer) << "seed " << seed;
        EXPECT_EQ(vars->DealRecords[1][0].Dealer, dealer) << "seed " << seed;
    }
    // Makes sure that the loop met a game dealt first by the computer. With player 0 as dealer
    // throughout, the checks above would also pass for records left at zero.
    EXPECT_GT(computer_first, 0);
}

// With player 0 dealing, the cards go out one at a time, starting with the opponent. The test
// watches the sizes of the two hands from frame to frame and turns each growth into a letter.
TEST_F(CribbageTest, TheLocalDealerDealsToTheOpponentFirstAndThenWaitsForTheDiscard)
{
    options->CardGroupStyle = 1;
    ASSERT_TRUE(gen_class->NewGameWithSeed(99));
    EXPECT_EQ(options->CardGroupStyle, 0);
    // The seed picked the dealer, so it is overridden here and the deal set up again to match.
    vars->Crib.Dealer = 0;
    cribbage.SetupForDealing();
    EXPECT_STREQ(vars->StatusText, "You are dealing");
    std::string order;
    int counts[2] = {0, 0};
    for (int i = 0; i < 3600 && vars->GameState == GS_DEAL; i++)
    {
        Frame();
        const int now[2] = {Group(GEN_GROUP_H_HAND)->num_cards, Group(GEN_GROUP_C_HAND)->num_cards};
        // P stands for side 0 and O for side 1. If both hands grew in the same frame, P would be
        // written first and the expected order would fail, so the deal must bring one card at a
        // time.
        for (int side = 0; side < 2; side++)
            for (; counts[side] < now[side]; counts[side]++)
                order += side ? 'O' : 'P';
    }
    EXPECT_EQ(order, "OPOPOPOPOPOP");
    EXPECT_EQ(vars->DealCounter, -1);
    EXPECT_EQ(vars->GameState, GS_DISCARD);
    // Discard step 0, then the discard's set-up: the hand is sorted first.
    EXPECT_EQ(vars->DiscardStep, 1);
    EXPECT_STREQ(vars->StatusText, "");
    // Twelve of the 52 cards have left the deck.
    EXPECT_EQ(Group(GEN_GROUP_DECK)->num_cards, 40);
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(Group(GEN_GROUP_H_HAND)->cards[i].face_up, 1) << i;
        EXPECT_EQ(Group(GEN_GROUP_C_HAND)->cards[i].face_up, 0) << i;
        // Untidiness 0: every card lies on its laid-out place.
        const Card& card = Group(GEN_GROUP_H_HAND)->cards[i];
        // Exact comparison is right here: at level 0 no offset is added, so there is no rounding
        // to allow for.
        EXPECT_EQ(card.position.x, card.base_position.x);
        EXPECT_EQ(card.position.y, card.base_position.y);
        EXPECT_EQ(card.rotations.z, card.base_rotations.z);
    }
}

// PlayAlign applies to cards on the run pile and HandAlign to the others. The offsets are random,
// so the test draws many times and looks at the largest of each kind.
TEST_F(CribbageTest, UntidinessStaysWithinItsLevel)
{
    options->PlayAlign = 3;
    options->HandAlign = 0;
    Card card;
    card.base_position = {5, 6, 0};
    card.game_value_1 = 2; // lying on the run pile
    float most[3] = {0, 0, 0};
    for (int i = 0; i < 2000; i++)
    {
        gen_class->SetCardAdjustment(&card);
        most[0] = std::max(most[0], std::fabs(card.position.x - 5));
        most[1] = std::max(most[1], std::fabs(card.position.y - 6));
        // Rotations are in radians while the limits are in degrees, hence the division.
        most[2] = std::max(most[2], std::fabs(card.rotations.z) / 0.017453292f);
    }
    EXPECT_LT(most[0], 1.2f);
    EXPECT_LT(most[1], 2.1f);
    EXPECT_LT(most[2], 12.0f);
    // The lower bounds are half the limits. They show that the range is really used; an offset
    // stuck at zero would pass the upper bounds alone.
    EXPECT_GT(most[0], 0.6f);
    EXPECT_GT(most[2], 6.0f);

    card.game_value_1 = 0; // any other card: the table level, 0
    gen_class->SetCardAdjustment(&card);
    EXPECT_EQ(card.position.x, 5.0f);
    EXPECT_EQ(card.rotations.z, 0.0f);

    // Run pile levels are the plain ones plus ten, with wider limits: PlayAlign 3 becomes 13 and
    // gives the 1.2, 2.1 and 12 degrees tested above. A level outside the known ones, such as 4,
    // gives no offset.
    struct
    {
        int level;
        float x, y, degrees;
    } table[] = {{0, 0, 0, 0},        {1, 0.1f, 0.2f, 1},   {3, 0.3f, 0.6f, 3},
                 {11, 0.4f, 0.7f, 4}, {13, 1.2f, 2.1f, 12}, {4, 0, 0, 0}};
    for (const auto& row : table)
    {
        // Starting at -1 shows that a zero was written and not merely left there.
        float x = -1, y = -1, degrees = -1;
        CardAdjustOffsetRange(row.level, &x, &y, &degrees);
        EXPECT_EQ(x, row.x) << row.level;
        EXPECT_EQ(y, row.y) << row.level;
        EXPECT_EQ(degrees, row.degrees) << row.level;
    }
}

// The clock jumps 10 s, so the next card is long due and only ScoresPending holds it back. Two
// ticks leave the counter alone; once the flag is cleared, a single tick deals without the clock
// moving again.
TEST_F(CribbageTest, PendingScoresHoldTheStateUntilTheFrameAfter)
{
    ASSERT_TRUE(gen_class->NewGameWithSeed(5));
    ASSERT_EQ(vars->GameState, GS_DEAL);
    vars->ScoresPending = 1;
    eng_main_time += 10.0;
    cribbage.Tick();
    cribbage.Tick();
    EXPECT_EQ(vars->DealCounter, 0);
    vars->ScoresPending = 0;
    cribbage.Tick();
    EXPECT_EQ(vars->DealCounter, 1);
}

TEST_F(CribbageTest, SpeedFactorTurnIndicatorAndTheWinningScore)
{
    // A speed of 0 would stop the game, so it is replaced by 30 in the options themselves. The
    // factor is the speed divided by 30, which makes 60 twice as fast.
    options->GameSpeed = 0;
    EXPECT_EQ(cribbage.GetSpeedFactor(), 1.0f);
    EXPECT_EQ(options->GameSpeed, 30);
    options->GameSpeed = 60;
    EXPECT_EQ(cribbage.GetSpeedFactor(), 2.0f);
    options->GameSpeed = 30;

    gen->LongGame = 1;
    EXPECT_EQ(cribbage.GetWinningScore(), 121);
    gen->LongGame = 0;
    EXPECT_EQ(cribbage.GetWinningScore(), 61);

    // 5 radians a second toward the acting side, at most to pi / 4.
    vars->GameState = GS_DISCARD;
    vars->DiscardStep = 3;
    // One call turns by 5 * 0.01 = 0.05. Negative is toward side 0, which acts in discard step 3;
    // step 4 belongs to side 1 and turns it back.
    eng_frame_time = 0.01f;
    cribbage.UpdateTurnIndicator();
    EXPECT_NEAR(vars->TurnIndicator, -0.05f, 1e-6f);
    // A hundred calls would add up to 5 radians, so the value must be held at the limit of pi / 4.
    for (int i = 0; i < 100; i++)
        cribbage.UpdateTurnIndicator();
    EXPECT_NEAR(vars->TurnIndicator, -0.78539816f, 1e-6f);
    vars->DiscardStep = 4;
    cribbage.UpdateTurnIndicator();
    EXPECT_NEAR(vars->TurnIndicator, -0.73539816f, 1e-6f);

    // In the first two rows the side that is not dealing acts. A side of -1 means that neither
    // player is being waited for, as when the starter is cut or the next deal is prepared.
    struct
    {
        _GameState state;
        int dealer, discard_step, play_step, count_state, side;
    } table[] = {{GS_CUT_FOR_DEALER, 1, 0, 0, 0, 0}, {GS_CUT_DECK, 0, 0, 0, 0, 1}, {GS_CUT_STARTER, 1, 0, 0, 0, -1},
                 {GS_PLAY, 0, 0, 2, 0, 0},           {GS_PLAY, 0, 0, 3, 0, 1},     {GS_PLAY, 0, 0, 5, 0, -1},
                 {GS_COUNT, 0, 0, 0, 3, 1},          {GS_COUNT, 0, 0, 0, 26, 0},   {GS_COUNT, 0, 0, 0, 32, -1},
                 {GS_NEXT_DEAL, 1, 0, 0, 0, -1}};
    for (const auto& row : table)
    {
        vars->GameState = row.state;
        vars->Crib.Dealer = (EngInt8)row.dealer;
        vars->PlayStep = row.play_step;
        vars->CountState = row.count_state;
        EXPECT_EQ(cribbage.GetActingSide(), row.side) << row.state << " " << row.count_state;
    }
}

// There are 20 records, so index 19 is the last. Ending a deal normally moves on and clears the
// next record; at 19 the index stays, the same record is cleared for reuse, and an error is logged
// each time.
TEST_F(CribbageTest, TheTwentiethDealKeepsWritingTheLastRecord)
{
    ASSERT_TRUE(gen_class->NewGameWithSeed(3));
    vars->DealIndex = 18;
    vars->DealRecords[0][19].HandPoints = 9;
    cribbage.DoEndOfDeal();
    EXPECT_EQ(vars->DealIndex, 19);
    EXPECT_EQ(vars->DealRecords[0][19].HandPoints, 0);
    EXPECT_EQ(LogCount("Too many rounds"), 0);
    for (int deal = 1; deal <= 2; deal++)
    {
        vars->DealRecords[1][19].CribPoints = 4;
        cribbage.DoEndOfDeal();
        EXPECT_EQ(vars->DealIndex, 19);
        EXPECT_EQ(vars->DealRecords[1][19].CribPoints, 0);
        EXPECT_EQ(LogCount("Too many rounds"), deal);
    }
    // DealsPlayed goes on counting while the index stands still, so the two must not be used for
    // each other.
    EXPECT_EQ(vars->Crib.DealsPlayed, 3);
    // The record of the coming deal names its dealer.
    EXPECT_EQ(vars->DealRecords[0][19].Dealer, vars->Crib.Dealer);
}

TEST_F(CribbageTest, StatusTextsAreCutToTheirFieldAndNotSetOnceTheGameIsOver)
{
    const std::string long_text(300, 'x');
    cribbage.SetStatusText(long_text.c_str());
    EXPECT_EQ(strlen(vars->StatusText), (size_t)GEN_STATUS_TEXT_SIZE - 1);
    // The formatted version replaces the text as a whole, so nothing of the long one remains
    // behind the shorter.
    cribbage.SetStatusTextFormatted("%s is dealer", "Anna");
    EXPECT_STREQ(vars->StatusText, "Anna is dealer");
    gen->GameOver = 2;
    cribbage.SetStatusText("later");
    EXPECT_STREQ(vars->StatusText, "Anna is dealer");
    // Game over stops the machine for good in a game against the computer.
    vars->GameState = GS_DEAL;
    vars->DealCounter = 0;
    // Five seconds pass so that a card would be due. The counter staying at 0 then comes from the
    // finished game and not from the waiting time.
    eng_main_time += 5;
    cribbage.Tick();
    EXPECT_EQ(vars->DealCounter, 0);
}

// A deal waits for both sides' flags, a cut for just one. While waiting, the request goes out
// early in the first second and then once a second.
TEST_F(CribbageTest, NetworkWaitsRepeatTheirRequestOnceASecond)
{
    CribMpTestTransport transport;
    gen->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
    ASSERT_TRUE(cribbage.MpInitForNewGame());
    _CribbageMpVars& mp = *cribbage.MpGetVars();

    vars->GameState = GS_DEAL;
    for (int i = 0; i < 90; i++)
        Frame(); // 1.5 s
    // Two requests in 1.5 s mean that the first did not wait for a full second to pass.
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{WANT_READY_TO_DEAL, WANT_READY_TO_DEAL}));
    // One flag is not enough for a deal: by 2.5 s a third request has gone out.
    mp.ReadyToDeal[0] = 1;
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(transport.sent.size(), 3u);
    mp.ReadyToDeal[1] = 1;
    // Emptied so that the next check sees only what is sent after both flags are set.
    transport.sent.clear();
    for (int i = 0; i < 120; i++)
        Frame();
    EXPECT_TRUE(transport.sent.empty());

    // A cut goes on with either flag.
    vars->GameState = GS_CUT_DECK;
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(transport.SentIds(), (std::vector<int>{WANT_READY_TO_CUT_DECK}));
    mp.ReadyToCutDeck[1] = 1;
    transport.sent.clear();
    for (int i = 0; i < 120; i++)
        Frame();
    EXPECT_TRUE(transport.sent.empty());
}

// A network game cannot start without the record agreed beforehand. FirstCutter 0 or 1 names who
// cuts, and the other side is entered as dealer; 254 leaves it to LastLoser, who deals at once
// without a cut.
TEST_F(CribbageTest, APreGameRecordNamesTheFirstCutterOrTheLastLoser)
{
    CribMpTestTransport transport; // this side hosts
    gen->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
    EXPECT_FALSE(gen_class->NewGame());
    EXPECT_TRUE(EngLogHasError("Internal Error (no mgv)"));

    _MpGameVars record = {};
    record.Set = 1;
    struct
    {
        EngUInt8 first_cutter, last_loser;
        int dealer;
        _GameState state;
        const char* error;
    } table[] = {{0, 0, 1, GS_CUT_FOR_DEALER, nullptr},
                 {1, 0, 0, GS_CUT_FOR_DEALER, nullptr},
                 {254, 1, 1, GS_NEXT_DEAL, nullptr},
                 {254, 0, 0, GS_NEXT_DEAL, nullptr},
                 {7, 0, 1, GS_CUT_FOR_DEALER, "Invalid first cutter 7"},
                 {254, 255, 1, GS_CUT_FOR_DEALER, "Invalid last loser -1"}};
    for (const auto& row : table)
    {
        DebugResetForTests();
        record.FirstCutter = row.first_cutter;
        record.LastLoser = row.last_loser;
        cribbage.MpSetPreGameRecord(&record);
        EXPECT_TRUE(gen_class->NewGame());
        EXPECT_EQ(vars->Crib.Dealer, row.dealer) << (int)row.first_cutter;
        EXPECT_EQ(vars->GameState, row.state) << (int)row.first_cutter;
        if (row.error)
        {
            EXPECT_TRUE(EngLogHasError(row.error)) << row.error;
        }
    }
}

TEST(CamerasTest, PresetsBecomeViewsAndUnusablePresetsAreIgnored)
{
    // The engine is reset before the game is built and again after the inner block has destroyed
    // it, so that no engine state passes to or from other tests.
    EngMainResetForTests();
    {
        Program program;
        Game game(&program, nullptr, -1);
        _UserOptions* options = game.GetUserOptions();
        CamerasSetDefaultOptions(options->CameraPresets, -1);
        Cameras* cameras = game.GetCameras();

        cameras->SetCamera(1);
        EXPECT_NEAR(cameras->GetEye().x, 0.0f, 1e-4f);
        EXPECT_NEAR(cameras->GetEye().y, -15.50662f, 1e-4f);
        EXPECT_NEAR(cameras->GetEye().z, 112.38877f, 1e-4f);
        EXPECT_NEAR(cameras->GetTarget().y, 1.31589f, 1e-4f);
        EXPECT_NEAR(cameras->GetTarget().z, 12.14954f, 1e-4f);

        // A field of view of zero cannot give a view, so the call is ignored and the camera stays
        // where preset 1 put it.
        options->CameraPresets[2].Fov = 0;
        cameras->SetCamera(2);
        EXPECT_NEAR(cameras->GetEye().y, -15.50662f, 1e-4f);
        options->CameraPresets[3].Aspect = 0;
        options->CurrentCamera = 3;
        // -1 selects the preset in CurrentCamera, here 3. Its zero aspect makes it unusable too,
        // so the eye still does not move.
        cameras->SetCamera(-1);
        EXPECT_NEAR(cameras->GetEye().y, -15.50662f, 1e-4f);

        // Restoring one preset leaves the others as the player set them.
        options->CameraPresets[4].Height = 1;
        cameras->RestoreDefaults(4);
        EXPECT_NEAR(options->CameraPresets[4].Height, 66.91589f, 1e-4f);
        EXPECT_EQ(options->CameraPresets[2].Fov, 0.0f);
        EXPECT_EQ(options->CameraPresets[3].Aspect, 0.0f);

        // The straight-down presets give a finite view looking along -z.
        for (int n : {0, 5, 11})
        {
            double eye[3], target[3], view[4][4];
            // Looking straight down is the hard case: an up direction parallel to the line of
            // sight gives a cross product of zero length, and normalising it would fill the view
            // with values that are not finite.
            ASSERT_TRUE(CamerasGetPresetView(&options->CameraPresets[n], eye, target, view)) << n;
            for (auto& row : view)
                for (double v : row)
                    EXPECT_TRUE(std::isfinite(v)) << n;
            // The view's z axis (column 2) points back up at the eye.
            EXPECT_NEAR(view[2][2], 1.0, 1e-6) << n;
            // The view's x axis matches the table's, so the picture from above is not turned
            // around the line of sight.
            EXPECT_NEAR(view[0][0], 1.0, 1e-6) << n;
            EXPECT_GT(eye[2], target[2]) << n;
        }
    }
    EngMainResetForTests();
}
} // namespace
