// The count phase: the order of the counts, the player's claims and "Done",
// the computer's lines shown one by one, muggins on both sides, and the
// lines a network opponent sends.
#include <cstring>
#include <string>
#include <vector>

#include "CribMpTestTransport.h"
#include "CribbageFixture.h"
#include "EngWindow.h"

namespace
{
const int key_enter = 13;
const int card_keys[5] = {81, 87, 69, 82, 84};

class CribbageCountTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        CribbageTest::SetUp();
        options->GameSpeed = 90;
        options->CountSpeed = 3.0f;
        memset(eng_key_states, 0, sizeof(eng_key_states));
    }
    void TearDown() override
    {
        memset(eng_key_states, 0, sizeof(eng_key_states));
        CribbageTest::TearDown();
    }
    void Press(int key)
    {
        eng_key_states[key] = 2;
        cribbage.KeyPressed(key);
        eng_key_states[key] = 0;
    }
    // The player's side played by keys: cuts with Enter, throws its first two
    // cards, plays the first card that fits, and claims every line of its
    // hands but those `skip` picks out.
    void PlayerActs(int skip_every = 0)
    {
        Cards* cards = game.GetCards();
        switch (vars->GameState)
        {
        case GS_CUT_FOR_DEALER:
        case GS_CUT_DECK:
        case GS_CUT_STARTER:
            eng_key_states[key_enter] = 2;
            cribbage.KeyPressed(key_enter);
            eng_key_states[key_enter] = 0;
            break;
        case GS_DISCARD:
            if (vars->DiscardStep == 3 && vars->DiscardsDone[0] == 0 && !vars->DiscardPending && !cards->AnimIsAnyOn())
            {
                Press(81);
                Press(87);
                Press(key_enter);
            }
            break;
        case GS_PLAY:
            if (vars->PlayStep == 2 && vars->HandInput[0] && !cards->AnimIsAnyOn())
                for (int key : {81, 87, 69, 82})
                {
                    const int before = Group(GEN_GROUP_RUN_PILE)->num_cards;
                    cribbage.KeyPressed(key);
                    if (Group(GEN_GROUP_RUN_PILE)->num_cards != before || cards->AnimIsAnyOn()) break;
                }
            break;
        case GS_COUNT:
            if (vars->CountState == CS_PLAYER_COUNT1) ClaimAll(skip_every);
            break;
        default:
            break;
        }
    }
    void ClaimAll(int skip_every)
    {
        // The lines of the hand as the computer would count them at the Normal level.
        const EngInt8 level = gen->CompLevel;
        gen->CompLevel = 1;
        cribbage.CompCountLines(0, 0, 0);
        gen->CompLevel = level;
        std::vector<_CountLine> lines(vars->FullLines, vars->FullLines + vars->NumFullLines);
        vars->NumFullLines = 0;
        for (size_t l = 0; l < lines.size(); l++)
        {
            claimable_points += lines[l].Points;
            if (skip_every && (++line_counter % skip_every) == 0)
            {
                skipped_points += lines[l].Points;
                continue;
            }
            for (int i = 0; i < lines[l].NumCards; i++)
                Press(card_keys[lines[l].CardNums[i]]);
            Press('1' + lines[l].Kind);
        }
        Press(key_enter);
    }
    // Runs the game to its end; false when it stalls. Notes who counts what,
    // in order, for each deal: side * 10 + crib.
    bool PlayToEnd(int skip_every, int max_frames = 400000)
    {
        EngInt32 last_state = -1;
        for (int i = 0; i < max_frames && !gen->GameOver; i++)
        {
            PlayerActs(skip_every);
            Frame();
            // Every error record of the game is kept; the ring lets the rest go.
            errors += GameErrors();
            DebugResetMessages();
            if (vars->GameState == GS_COUNT && vars->CountState != last_state)
            {
                if (vars->CountState == CS_INIT) counts.push_back(std::to_string(vars->Crib.Dealer) + ":");
                if (vars->CountState == CS_PLAYER_MUGGINS1) muggins_windows++;
                if ((vars->CountState == CS_COMP_COUNT3 || vars->CountState == CS_PLAYER_COUNT1) && !counts.empty())
                    counts.back() += std::to_string(vars->CountingSide * 10 + vars->CountingCrib) + " ";
                last_state = vars->CountState;
            }
        }
        return gen->GameOver != 0;
    }
    // What each side's deal records add up to.
    int RecordsTotal(int side)
    {
        int total = 0;
        for (int d = 0; d <= vars->DealIndex && d < GEN_NUM_DEAL_RECORDS; d++)
        {
            const _DealRecord& r = vars->DealRecords[side][d];
            total += r.HandPoints + r.CribPoints + r.PeggingPoints + r.HandMuggins + r.CribMuggins + 2 * r.Nibs;
        }
        return total;
    }
    // Error records other than those of the fixture's missing player.
    std::string GameErrors()
    {
        std::string errors;
        for (int i = 0; i < DebugGetNumMessages(); i++)
        {
            const std::string text = DebugGetMessage(i);
            if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR && text.find("User not loaded") == std::string::npos &&
                text.find("User font") == std::string::npos)
                errors += text + "\n";
        }
        return errors;
    }
    // A seeded game run until the count reaches `state`, the player idle there.
    void RunToCountState(EngInt32 state, EngUInt32 seed = 3)
    {
        gen->GameType = GAME_TYPE_CHALLENGE;
        ASSERT_TRUE(gen_class->NewGameWithSeed(seed));
        for (int i = 0; i < 200000 && !(vars->GameState == GS_COUNT && vars->CountState == state); i++)
        {
            PlayerActs(0);
            Frame();
        }
        ASSERT_EQ(vars->GameState, GS_COUNT);
        ASSERT_EQ(vars->CountState, state);
    }

    int claimable_points = 0;
    int skipped_points = 0;
    int line_counter = 0;
    std::vector<std::string> counts;
    std::string errors;
    int muggins_windows = 0;
};

TEST_F(CribbageCountTest, TheNonDealerCountsFirstAndTheDealersCribLastToTheEndOfAGame)
{
    gen->GameType = GAME_TYPE_SINGLE;
    gen->LongGame = 1;
    gen->Muggins = 1;
    gen->CompLevel = 1;
    ASSERT_TRUE(gen_class->NewGame());
    ASSERT_TRUE(PlayToEnd(4));
    EXPECT_GT(skipped_points, 0);
    // The "Normal" level forgets nothing: the player is never offered muggins.
    EXPECT_EQ(muggins_windows, 0);
    const int winner = vars->Scores[0] >= 121 ? 0 : 1;
    EXPECT_EQ(vars->Scores[winner], 121);
    EXPECT_LT(vars->Scores[1 - winner], 121);
    ASSERT_GE(counts.size(), 3u);
    for (size_t d = 0; d + 1 < counts.size(); d++)
        // Side 1 the computer; the crib marked by the last digit.
        EXPECT_EQ(counts[d], counts[d][0] == '0' ? "0:10 0 1 " : "1:0 10 11 ") << d;
    if (vars->Crib.DealsPlayed <= GEN_NUM_DEAL_RECORDS)
    {
        for (int side = 0; side < 2; side++)
            EXPECT_EQ(vars->Scores[side], std::min(121, RecordsTotal(side))) << side;
    }
    EXPECT_TRUE(errors.empty()) << errors.size() << "[" << errors << "]";
}

TEST_F(CribbageCountTest, DoneWithACardSelectedIsRefusedAndSixWantsTheDtrSetting)
{
    gen->Dtr = 0;
    RunToCountState(CS_PLAYER_COUNT1);
    EXPECT_STREQ(vars->StatusText, vars->CountingCrib ? "Count your crib cards" : "Count your cards");
    // The five line buttons and Done, "Run" in the middle of the table.
    ASSERT_EQ(cribbage.SceneButtonsGetCount(), 6);
    EXPECT_STREQ(cribbage.SceneButtonsGetButton(5)->label, "Done");
    const _SceneButton* run = cribbage.SceneButtonsGetButton(2);
    EXPECT_NEAR(run->x + run->width * 0.5f, 0.0f, 1e-4);
    const _SceneButton* pair = cribbage.SceneButtonsGetButton(1);
    EXPECT_NEAR(run->x - (pair->x + pair->width), cribbage.SceneButtonsGetButton(3)->x - (run->x + run->width), 1e-4);

    Press(card_keys[0]);
    Press(key_enter);
    EXPECT_STREQ(cribbage.GetErrorMessage(), "Unselect cards first.");
    Frame();
    EXPECT_EQ(vars->CountState, CS_PLAYER_COUNT1);
    // "6" without the double/triple-run setting claims nothing, refuses nothing.
    cribbage.SetErrorMessage("");
    Press(card_keys[1]);
    Press(card_keys[2]);
    Press('6');
    EXPECT_EQ(vars->NumCountLines, 0);
    EXPECT_STREQ(cribbage.GetErrorMessage(), "");
    // Unselected, "Done" ends the player's count.
    for (int i = 0; i < 3; i++)
        Press(card_keys[i]);
    Press(key_enter);
    EXPECT_EQ(vars->CountState, CS_PLAYER_COUNT2);
}

TEST_F(CribbageCountTest, TheCountDelaysFollowTheSpeedsAndAreRecomputedWhenAGameIsLoaded)
{
    options->GameSpeed = 30;
    options->CountSpeed = 2.0f;
    options->MugginsTime = 1;
    cribbage.UpdateSpeedTimes();
    const float* t = cribbage.GetTimings().CountTimes;
    EXPECT_GE(t[0], 0.4f);
    EXPECT_LE(t[0], 2.0f);
    EXPECT_FLOAT_EQ(t[1], 0.175f);
    EXPECT_FLOAT_EQ(t[2], 0.375f);
    EXPECT_FLOAT_EQ(t[3], 0.5f);
    EXPECT_FLOAT_EQ(t[5], 1.25f);
    EXPECT_FLOAT_EQ(t[6], 2.8f);
    options->CountSpeed = 1.0f;
    options->MugginsTime = 2;
    cribbage.GameLoaded();
    EXPECT_FLOAT_EQ(t[1], 0.35f);
    EXPECT_FLOAT_EQ(t[5], 2.0f);
    EXPECT_FLOAT_EQ(t[6], 4.0f);
}

// ---------------------------------------------------------------- muggins against the computer

TEST_F(CribbageCountTest, AtTheNormalLevelTheComputerCallsMugginsOnMissedLinesAndOffersNone)
{
    gen->Muggins = 1;
    gen->CompLevel = 1;
    // A seeded deal whose first count by the player has points to miss.
    int points = 0;
    for (EngUInt32 seed = 1; seed < 40 && points == 0; seed++)
    {
        RunToCountState(CS_PLAYER_COUNT1, seed);
        cribbage.CompCountLines(0, 0, 0);
        for (int i = 0; i < vars->NumFullLines; i++)
            points += vars->FullLines[i].Points;
        vars->NumFullLines = 0;
    }
    ASSERT_GT(points, 0);
    const int crib = vars->CountingCrib;
    Press(key_enter); // nothing claimed
    EngInt32 last = -1;
    bool window_seen = false;
    std::string status;
    double select_time = 0, reselect_time = 0;
    for (int i = 0; i < 20000 && vars->CountState != CS_COMP_MUGGINS_5; i++)
    {
        const EngInt8 step = vars->CountStep;
        Frame();
        if (vars->CountState == CS_COMP_MUGGINS_3 && status.empty()) status = vars->StatusText;
        window_seen = window_seen || vars->CountState == CS_PLAYER_MUGGINS2;
        if (vars->CountState == CS_COMP_MUGGINS_3 && step == 1 && vars->CountStep == 2 && select_time == 0)
            select_time = eng_main_time;
        if (vars->CountState == CS_COMP_MUGGINS_3 && step == 2 && vars->CountStep == 1 && reselect_time == 0)
            reselect_time = eng_main_time;
        last = vars->CountState;
    }
    ASSERT_EQ(last, CS_COMP_MUGGINS_5);
    EXPECT_FALSE(window_seen);
    char text[64];
    snprintf(text, sizeof(text), "COUNT> Computer called muggins [player:0  crib:%d]", crib);
    EXPECT_EQ(LogCount(text), 1);
    EXPECT_EQ(status, "Computer is calling muggins");
    // Each card of a missed line is held twice the card delay.
    const double card_delay = cribbage.GetTimings().CountTimes[1];
    EXPECT_NEAR(reselect_time - select_time, 2.0 * card_delay, 2.0 / 60.0);
    // The missed lines' total for the computer, taken from the player's hand.
    ASSERT_GE(vars->ScoreQueueLength, 1);
    EXPECT_EQ(vars->ScoreQueue[0].Type, crib ? SCORE_TYPE_CRIB : SCORE_TYPE_OPP_HAND);
    EXPECT_EQ(vars->ScoreQueue[0].Points, points);
    EXPECT_EQ(vars->ScoreQueue[0].Player, 1);
    EXPECT_EQ(vars->ScoreQueue[0].CountedFor, 0);
    for (int i = 0; i < vars->NumCountLines; i++)
        EXPECT_EQ(vars->CountLines[i].Muggins, 1);
}

TEST_F(CribbageCountTest, APlayerWhoClaimsEverythingGivesTheComputerNothingToCall)
{
    gen->Muggins = 1;
    gen->CompLevel = 1;
    RunToCountState(CS_PLAYER_COUNT1, 7);
    const int crib = vars->CountingCrib;
    ClaimAll(0);
    for (int i = 0; i < 20000 && vars->CountState != CS_PLAYER_COUNT4 && vars->CountState != CS_COMP_MUGGINS_3; i++)
        Frame();
    EXPECT_EQ(vars->CountState, CS_PLAYER_COUNT4);
    char text[64];
    snprintf(text, sizeof(text), "COUNT> Computer is not calling muggins [player:0  crib:%d]", crib);
    EXPECT_EQ(LogCount(text), 1);
}

TEST_F(CribbageCountTest, AtTheLowerLevelTheMugginsWindowFollowsTheOptionAndAClickEndsIt)
{
    gen->Muggins = 1;
    gen->CompLevel = 0;
    RunToCountState(CS_PLAYER_MUGGINS2);
    ASSERT_GE(cribbage.SceneButtonsGetCount(), 1);
    const _SceneButton* button = cribbage.SceneButtonsGetButton(cribbage.SceneButtonsGetCount() - 1);
    EXPECT_STREQ(button->label, "Call Muggins?");
    EXPECT_EQ(button->action, 8);
    const float windows[3] = {1.5f, 2.8f, 4.0f};
    for (int option = 0; option < 3; option++)
    {
        options->MugginsTime = (EngUInt8)option;
        cribbage.UpdateSpeedTimes();
        vars->CountState = CS_PLAYER_MUGGINS1;
        vars->CountReturnState = CS_COMP_COUNT5;
        Frame();
        ASSERT_EQ(vars->CountState, CS_PLAYER_MUGGINS2);
        const double opened = eng_main_time;
        while (vars->CountState == CS_PLAYER_MUGGINS2 && eng_main_time < opened + 10)
            Frame();
        EXPECT_NEAR(eng_main_time - opened, windows[option], 1.5 / 60.0) << option;
        EXPECT_EQ(vars->CountState, CS_PLAYER_MUGGINS3);
    }
    // A click on the table away from the button closes the window at once.
    vars->CountState = CS_PLAYER_MUGGINS1;
    Frame();
    ASSERT_EQ(vars->CountState, CS_PLAYER_MUGGINS2);
    gen_class->SetTableMousePositionForTests(-30.0f, -30.0f);
    cribbage.SceneButtonsMouseMove();
    EXPECT_TRUE(cribbage.MouseButton(0, 1));
    Frame();
    EXPECT_EQ(vars->CountState, CS_PLAYER_MUGGINS3);
    for (int i = 0; i < 120 && vars->CountState == CS_PLAYER_MUGGINS3; i++)
        Frame();
    EXPECT_EQ(vars->CountState, CS_COMP_COUNT5);
}

TEST_F(CribbageCountTest, APlayersMugginsClaimMayNotRepeatAComputerLineAndScoresWhatWasMissed)
{
    gen->Muggins = 1;
    gen->CompLevel = 0;
    // A computer's count with at least one line on the table.
    for (EngUInt32 seed = 3; seed < 40; seed++)
    {
        RunToCountState(CS_PLAYER_MUGGINS2, seed);
        if (vars->NumCountLines > 0) break;
    }
    ASSERT_GT(vars->NumCountLines, 0);
    const int crib = vars->CountingCrib;
    Press('A'); // any key calls muggins
    EXPECT_STREQ(vars->StatusText, "You are calling muggins");
    for (int i = 0; i < 120 && vars->CountState != CS_PLAYER_MUGGINS5; i++)
        Frame();
    ASSERT_EQ(vars->CountState, CS_PLAYER_MUGGINS5);
    // The count buttons for the computer's hand, active, with Done.
    EXPECT_EQ(cribbage.SceneButtonsGetButton(cribbage.SceneButtonsGetCount() - 1)->action, 6);
    EXPECT_TRUE(cribbage.SceneButtonsGetButton(0)->enabled);
    const _CountLine counted = vars->CountLines[0];
    for (int i = 0; i < counted.NumCards; i++)
        Press(card_keys[counted.CardNums[i]]);
    Press('1' + counted.Kind);
    EXPECT_STREQ(cribbage.GetErrorMessage(), "Sequence already counted");
    // Had the computer missed it, the claim stands with its muggins mark.
    const int shown = vars->NumCountLines;
    vars->NumCountLines = 0;
    for (int i = 0; i < counted.NumCards; i++)
        Press(card_keys[counted.CardNums[i]]);
    Press('1' + counted.Kind);
    ASSERT_EQ(vars->NumCountLines, 1);
    EXPECT_EQ(vars->CountLines[0].Muggins, 1);
    (void)shown;
    Press(key_enter);
    EXPECT_EQ(LogCount("MUGGINS> Player scored"), 1);
    EXPECT_EQ(vars->CountState, CS_PLAYER_MUGGINS6);
    for (int i = 0; i < 120 && vars->ScoreQueueLength == 0; i++)
        Frame();
    ASSERT_GE(vars->ScoreQueueLength, 1);
    EXPECT_EQ(vars->ScoreQueue[0].Type, crib ? SCORE_TYPE_CRIB : SCORE_TYPE_HAND);
    EXPECT_EQ(vars->ScoreQueue[0].Points, counted.Points);
    EXPECT_EQ(vars->ScoreQueue[0].Player, 0);
    EXPECT_EQ(vars->ScoreQueue[0].CountedFor, 1);
    EXPECT_EQ(vars->CountState, CS_COMP_COUNT5);
}

// ---------------------------------------------------------------- a network opponent

class CribbageCountNetTest : public CribbageCountTest
{
  protected:
    // A seeded deal played against the computer to the count, where a network
    // opponent played by the test takes over; `dealer` 0 the local player.
    void StartNetworkCount(int dealer, EngUInt32 seed = 5)
    {
        gen->Muggins = 1;
        gen->Dtr = 1;
        RunToCountState(CS_INIT, seed);
        gen->GameType = GAME_TYPE_NETWORK;
        ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
        ASSERT_TRUE(cribbage.MpInitForNewGame());
        vars->Crib.Dealer = (EngInt8)dealer;
        cribbage.CountInit();
        transport.Deliver(cribbage, COUNT_WANT_READY_TO_INIT);
        transport.Deliver(cribbage, COUNT_READY_TO_INIT);
        RunUntil(CS_HANDS_SORTED);
        transport.Deliver(cribbage, COUNT_WANT_READY_TO_COUNT);
        transport.Deliver(cribbage, COUNT_READY_TO_COUNT);
    }
    void RunUntil(EngInt32 state, int frames = 3000)
    {
        for (int i = 0; i < frames && vars->CountState != state; i++)
            Frame();
        ASSERT_EQ(vars->CountState, state);
    }
    void SendLine(int crib, int line_num, int kind, std::vector<int> cards, int points, int muggins = 0)
    {
        std::vector<EngUInt8> data = {(EngUInt8)crib, (EngUInt8)line_num, (EngUInt8)kind, (EngUInt8)cards.size()};
        for (int i = 0; i < 5; i++)
            data.push_back(i < (int)cards.size() ? (EngUInt8)cards[i] : 0);
        data.push_back((EngUInt8)points);
        data.push_back((EngUInt8)muggins);
        transport.Deliver(cribbage, COUNT_LINE, data);
    }
    void SendDone(int crib, int lines, int muggins = 0) { SendLine(crib, 0, -1, {}, lines, muggins); }
    // The lines of hand group `group` as the rules count them.
    std::vector<_CountLine> LinesOf(int group)
    {
        const EngInt8 level = gen->CompLevel;
        gen->CompLevel = 1;
        cribbage.CompCountLines(0, (char)group, 0);
        gen->CompLevel = level;
        std::vector<_CountLine> lines(vars->FullLines, vars->FullLines + vars->NumFullLines);
        vars->NumFullLines = 0;
        return lines;
    }
    std::vector<int> SentSince(size_t from)
    {
        std::vector<int> ids;
        for (size_t i = from; i < transport.sent.size(); i++)
            ids.push_back(transport.sent[i].id);
        return ids;
    }
    bool Sent(size_t from, int id)
    {
        for (int sent : SentSince(from))
            if (sent == id) return true;
        return false;
    }

    CribMpTestTransport transport;
};

TEST_F(CribbageCountNetTest, TheOpponentsLinesAreShownAndTheWindowPassesOrTheCallGoesThrough)
{
    StartNetworkCount(0); // the opponent counts first
    RunUntil(CS_COMP_COUNT3);
    EXPECT_STREQ(vars->StatusText, "Guest is counting his/her cards");
    const std::vector<_CountLine> lines = LinesOf(1);
    for (size_t i = 0; i < lines.size(); i++)
    {
        std::vector<int> cards(lines[i].CardNums, lines[i].CardNums + lines[i].NumCards);
        SendLine(0, (int)i, lines[i].Kind, cards, lines[i].Points);
    }
    SendDone(0, (int)lines.size());
    RunUntil(CS_PLAYER_MUGGINS2, 20000);
    EXPECT_EQ(vars->NumCountLines, (int)lines.size());
    // Not calling: the peer is told once a second until it acknowledges.
    size_t from = transport.sent.size();
    RunUntil(CS_PLAYER_MUGGINS4X_MP, 600);
    for (int i = 0; i < 130; i++)
        Frame();
    int repeats = 0;
    for (int id : SentSince(from))
        repeats += id == COUNT_PLAYER_NOT_CALLING_MUGGINS;
    EXPECT_GE(repeats, 2);
    transport.Deliver(cribbage, COUNT_PLAYER_CALLING_MUGGINS_ACK);
    EXPECT_EQ(vars->CountState, CS_COMP_COUNT5);

    // Calling on the next window: the call, its acknowledgement, a muggins
    // count with nothing in it, the done notice and the done handshake.
    vars->CountState = CS_PLAYER_MUGGINS1;
    vars->CountReturnState = CS_COMP_COUNT5;
    RunUntil(CS_PLAYER_MUGGINS2);
    Press('A');
    EXPECT_STREQ(vars->StatusText, "You are calling muggins");
    from = transport.sent.size();
    for (int i = 0; i < 61; i++)
        Frame();
    EXPECT_TRUE(Sent(from, COUNT_PLAYER_CALLING_MUGGINS));
    transport.Deliver(cribbage, COUNT_PLAYER_CALLING_MUGGINS_ACK);
    RunUntil(CS_PLAYER_MUGGINS5);
    from = transport.sent.size();
    Press(key_enter);
    ASSERT_FALSE(transport.sent.empty());
    EXPECT_EQ(transport.sent[from].id, COUNT_LINE);
    EXPECT_EQ((EngInt8)transport.sent[from].payload[2], -1);
    EXPECT_EQ(transport.sent[from].payload[10], 1); // a muggins count's done notice
    EXPECT_EQ(vars->CountState, CS_WAIT_MUGGINS_DONE);
    for (int i = 0; i < 61; i++)
        Frame();
    EXPECT_TRUE(Sent(from, COUNT_MUGGINS_DONE_REQ));
    transport.Deliver(cribbage, COUNT_MUGGINS_DONE_ACK);
    EXPECT_EQ(LogCount("COUNT> Got ack so going to state CS_COMP_COUNT5"), 1);
    EXPECT_EQ(vars->CountState, CS_COMP_COUNT5);
}

TEST_F(CribbageCountNetTest, TheOpponentCallsMugginsOnThePlayersHandOrLetsItGo)
{
    StartNetworkCount(1); // the player counts first
    RunUntil(CS_PLAYER_COUNT1);
    const std::vector<_CountLine> lines = LinesOf(0);
    // The player claims nothing; the opponent calls muggins on all of it.
    size_t from = transport.sent.size();
    Press(key_enter);
    EXPECT_TRUE(Sent(from, COUNT_LINE));
    RunUntil(CS_WAITING_FOR_MP_OPP, 3000);
    EXPECT_STREQ(vars->StatusText, "Waiting for opponent...");
    from = transport.sent.size();
    transport.Deliver(cribbage, COUNT_PLAYER_CALLING_MUGGINS);
    EXPECT_TRUE(Sent(from, COUNT_PLAYER_CALLING_MUGGINS_ACK));
    EXPECT_EQ(vars->CountState, CS_PLAYER_MUGGINS7_MP);
    int points = 0;
    for (size_t i = 0; i < lines.size(); i++)
    {
        std::vector<int> cards(lines[i].CardNums, lines[i].CardNums + lines[i].NumCards);
        SendLine(0, (int)i, lines[i].Kind, cards, lines[i].Points, 1);
        points += lines[i].Points;
    }
    SendDone(0, (int)lines.size(), 1);
    for (int i = 0; i < 20000 && vars->CountState != CS_COMP_COUNT5; i++)
        Frame();
    ASSERT_EQ(vars->CountState, CS_COMP_COUNT5);
    if (points > 0)
    {
        ASSERT_GE(vars->ScoreQueueLength, 1);
        EXPECT_EQ(vars->ScoreQueue[0].Type, SCORE_TYPE_HAND);
        EXPECT_EQ(vars->ScoreQueue[0].Points, points);
        EXPECT_EQ(vars->ScoreQueue[0].Player, 1);
        EXPECT_EQ(vars->ScoreQueue[0].CountedFor, 0);
    }
    RunUntil(CS_WAIT_MUGGINS_DONE, 20000);
    transport.Deliver(cribbage, COUNT_MUGGINS_DONE_REQ);
    EXPECT_EQ(LogCount("COUNT> Sending muggins done ACK"), 1);
    EXPECT_EQ(vars->CountState, CS_PLAYER_COUNT4);

    // Not calling: acknowledged, and the count goes on.
    vars->CountState = CS_WAITING_FOR_MP_OPP;
    from = transport.sent.size();
    transport.Deliver(cribbage, COUNT_PLAYER_NOT_CALLING_MUGGINS);
    EXPECT_TRUE(Sent(from, COUNT_PLAYER_CALLING_MUGGINS_ACK));
    EXPECT_EQ(vars->CountState, CS_PLAYER_COUNT4);
}

TEST_F(CribbageCountNetTest, ReceivedLinesAreCheckedBeforeTheyScore)
{
    StartNetworkCount(0);
    RunUntil(CS_COMP_COUNT3);
    // A card number beyond the five count cards.
    SendLine(0, 0, COUNT_LINE_PAIRS, {0, 7}, 2);
    EXPECT_TRUE(EngLogHasError("Communication Error [bad card num 1=7]"));
    EXPECT_TRUE(EngLogHasError("CRIB_MP>  Data Corruption"));
    EXPECT_EQ(cribbage.MpGetVars()->NumOppHandLines, 0);
    // A card twice, or out of order.
    SendLine(0, 0, COUNT_LINE_FIFTEEN, {1, 1}, 2);
    EXPECT_TRUE(EngLogHasError("Communication Error [card order 1=1]"));
    EXPECT_EQ(cribbage.MpGetVars()->NumOppHandLines, 0);
    // The corruptions asked for a resynchronisation; the count goes on here.
    EXPECT_EQ(cribbage.MpIsSyncing(), 1);
    cribbage.MpEndSync();

    // A pair claimed for 12 points: the claim checks give it 2, so it never scores.
    CardGroup* hand = Group(GEN_GROUP_C_HAND);
    hand->cards[0].rank = hand->cards[1].rank = (_CardsRank)9;
    hand->cards[0].suit = (_CardsSuit)0;
    hand->cards[1].suit = (_CardsSuit)1;
    SendLine(0, 0, COUNT_LINE_PAIRS, {0, 1}, 12);
    EXPECT_EQ(cribbage.MpGetVars()->NumOppHandLines, 1);
    SendDone(0, 1);
    DebugResetMessages();
    for (int i = 0; i < 600; i++)
        Frame();
    EXPECT_TRUE(EngLogHasError("Communication Error [count line kind=1 cards=2 points=12, not 2]"));
    EXPECT_EQ(vars->NumCountLines, 0);
    EXPECT_EQ(vars->CountTotal, 0);
    EXPECT_EQ(vars->ScoreQueueLength, 0);
}
} // namespace
