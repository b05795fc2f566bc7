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
            if (vars->GameState == GS_COUNT && vars->CountState != last_state)
            {
                if (vars->CountState == CS_INIT) counts.push_back(std::to_string(vars->Crib.Dealer) + ":");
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
            if (vars->GameState != GS_COUNT || vars->CountState != CS_PLAYER_COUNT1) PlayerActs(0);
            Frame();
        }
        ASSERT_EQ(vars->GameState, GS_COUNT);
        ASSERT_EQ(vars->CountState, state);
    }

    int claimable_points = 0;
    int skipped_points = 0;
    int line_counter = 0;
    std::vector<std::string> counts;
};

TEST_F(CribbageCountTest, TheNonDealerCountsFirstAndTheDealersCribLastToTheEndOfAGame)
{
    gen->GameType = GAME_TYPE_SINGLE;
    gen->LongGame = 1;
    gen->Muggins = 1;
    gen->CompLevel = 1;
    ASSERT_TRUE(gen_class->NewGame());
    ASSERT_TRUE(PlayToEnd(0));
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
    EXPECT_TRUE(GameErrors().empty()) << GameErrors();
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
} // namespace
