// Whole games against the computer, played as a player plays them: started
// from the main menu, the player's side driven by mouse events on the
// offscreen window, through the window's event handling and the game's input
// routing to the cuts, the cards, the scene buttons and the count, each click
// aimed at a card's or button's centre as the current camera shows it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Cards.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GenClass.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PrefFolder.h"
#include "Program.h"
#include "WindowInput.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "UserInfo.h"

namespace
{
class GameEndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        // A home of its own: the program's folder, its decks and statistics.
        char pattern[] = "/tmp/game_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        PrefFolderResetForTests();
        ASSERT_STRNE(PrefFolderSetup("Brindlewood Cribbage", 0, nullptr), ".");
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        window = program->GetWindow();
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        mwin = game->GetMWin();
        StartOwnClockAt(10.0);
        Frame();
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        menu = game->GetScreens()->GetMainCC();
        // The player-type question, then its message.
        ASSERT_TRUE(mwin->IsPopupOn());
        mwin->PopupButtonPressed(2);
        Frame();
        if (mwin->IsPopupOn()) mwin->PopupButtonPressed(1);
        Frame();
        options = game->GetUserOptions();
        options->GameSpeed = 90; // the fastest the game runs
        options->CountSpeed = 3.0f;
        options->AnimSpeed = 3.0f;
        options->MugginsTime = 0;
        errors.clear();
    }
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        env.clear();
        const std::string command = "rm -rf '" + home + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // One frame on the injectable clock: events, the tick, the drawing. The
    // log's error records are kept, the rest let go.
    void Frame()
    {
        eng_frame_time = 1.0f / 60.0f;
        eng_main_time += eng_frame_time;
        Pump();
        program->TickCB();
        // Drawing every frame adds nothing to the game; a frame in a dozen
        // keeps the table drawn as it plays.
        if (++frames % 12 == 0) program->RenderCB();
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR) errors.push_back(DebugGetMessage(i));
        DebugResetMessages();
    }
    void Pump()
    {
        for (int i = 0; i < 1000 && eng_main_window && window->ProcessOneMessage_PC() == 2; i++)
        {
        }
    }
    void Push(SDL_Event event)
    {
        SDL_PushEvent(&event);
        Pump();
    }
    void ClickScreen(int x, int y)
    {
        PushLeftClickAt(x, y, [this](SDL_Event event) { Push(event); });
        clicks++;
    }
    // The pixel that shows the table point (x, y), found with the device's own
    // mapping from the screen to the table.
    bool ScreenOf(float x, float y, int* px, int* py)
    {
        EngDevice* device = eng_main_device;
        float sx = 320, sy = 240;
        const int d = 8;
        for (int iteration = 0; iteration < 12; iteration++)
        {
            float w[3][2];
            const int points[3][2] = {{(int)sx, (int)sy}, {(int)sx + d, (int)sy}, {(int)sx, (int)sy + d}};
            for (int k = 0; k < 3; k++)
                if (!device->GetWorldXYAtZFromScreenPoint(points[k][0], points[k][1], 0.0f, &w[k][0], &w[k][1]))
                    return false;
            const float a = (w[1][0] - w[0][0]) / d, b = (w[2][0] - w[0][0]) / d;
            const float c = (w[1][1] - w[0][1]) / d, e = (w[2][1] - w[0][1]) / d;
            const float det = a * e - b * c;
            if (det == 0.0f) return false;
            const float rx = x - w[0][0], ry = y - w[0][1];
            const float nx = (int)sx + (e * rx - b * ry) / det, ny = (int)sy + (a * ry - c * rx) / det;
            const bool settled = (int)(nx + 0.5f) == (int)sx && (int)(ny + 0.5f) == (int)sy;
            sx = std::min(639.0f, std::max(0.0f, nx + 0.5f));
            sy = std::min(479.0f, std::max(0.0f, ny + 0.5f));
            if (settled) break;
        }
        *px = (int)sx;
        *py = (int)sy;
        return true;
    }
    void ClickTable(float x, float y)
    {
        int px = 0, py = 0;
        ASSERT_TRUE(ScreenOf(x, y, &px, &py));
        ClickScreen(px, py);
    }
    void ClickCard(CardGroup* group, int index)
    {
        const Card& card = group->cards[index];
        ClickTable(group->position.x + card.position.x, group->position.y + card.position.y);
    }
    // The button of an action; false when none is up.
    bool ClickButton(int action)
    {
        for (int i = 0; i < cribbage()->SceneButtonsGetCount(); i++)
        {
            const _SceneButton* b = cribbage()->SceneButtonsGetButton(i);
            if (b->action != action || !b->visible || !b->enabled || b->fading_out) continue;
            ClickTable(b->x + b->width * 0.5f, b->y + b->height * 0.5f);
            return true;
        }
        return false;
    }
    Cribbage* cribbage() { return game->GetCribbage(); }
    _GameVars* vars() { return game->GetGameVars(); }
    CardGroup* Group(_GenGroup g) { return game->GetGenClass()->GetGroup(g); }

    // The player's side: at most one click a frame, and only while nothing moves.
    void PlayerActs()
    {
        _GameVars* v = vars();
        Cribbage* c = cribbage();
        if (game->GetCards()->AnimIsAnyOn() || v->ScoreDisplayStep != 0) return;
        switch (v->GameState)
        {
        case GS_CUT_FOR_DEALER:
        case GS_CUT_DECK:
        case GS_CUT_STARTER:
        {
            const bool ready =
                (v->GameState == GS_CUT_FOR_DEALER && (v->CutForDealerStep == 1 || v->CutForDealerStep == 8)) ||
                (v->GameState == GS_CUT_DECK && v->CutDeckStep == 0) ||
                (v->GameState == GS_CUT_STARTER && v->CutStarterStep == 1);
            if (!ready || c->CutWhoCuts() != 0) return;
            CardGroup* spread = nullptr;
            for (_GenGroup g : {GEN_GROUP_CUT_DEALER, GEN_GROUP_CUT_DECK, GEN_GROUP_CUT_STARTER})
                if (!spread || Group(g)->num_cards > spread->num_cards) spread = Group(g);
            if (spread->num_cards > 0) ClickCard(spread, spread->num_cards / 2);
            return;
        }
        case GS_DISCARD:
        {
            if (v->DiscardStep != 3 || !v->HandInput[0] || v->DiscardPending || v->DiscardsDone[0] > 0) return;
            CardGroup* hand = Group(GEN_GROUP_H_HAND);
            if (hand->num_cards != 6) return;
            if (discard_choice[0] < 0)
            {
                discard_choice[0] = (int)(random() % 6);
                discard_choice[1] = (discard_choice[0] + 1 + (int)(random() % 5)) % 6;
            }
            for (int k = 0; k < 2; k++)
                if (!hand->cards[discard_choice[k]].selected)
                {
                    ClickCard(hand, discard_choice[k]);
                    return;
                }
            if (ClickButton(7)) discard_choice[0] = -1;
            return;
        }
        case GS_PLAY:
        {
            if (v->PlayStep != 2 || !v->HandInput[0]) return;
            CardGroup* hand = Group(GEN_GROUP_H_HAND);
            for (int i = 0; i < hand->num_cards; i++)
            {
                const int value = hand->cards[i].rank > 10 ? 10 : hand->cards[i].rank;
                if (value <= 31 - v->Crib.RunningCount)
                {
                    ClickCard(hand, i);
                    return;
                }
            }
            return;
        }
        case GS_COUNT:
            if (v->CountState == CS_PLAYER_COUNT1) CountStep();
            return;
        default:
            return;
        }
    }
    // The player's count: the lines found by the rules, claimed one by one by
    // selecting their cards and pressing their button, some left out.
    void CountStep()
    {
        _GameVars* v = vars();
        Cribbage* c = cribbage();
        if (!planned)
        {
            planned = true;
            const EngInt8 level = game->GetGen()->CompLevel;
            game->GetGen()->CompLevel = 1;
            c->CompCountLines(0, 0, 0);
            game->GetGen()->CompLevel = level;
            plan.assign(v->FullLines, v->FullLines + v->NumFullLines);
            v->NumFullLines = 0;
            std::vector<_CountLine> kept;
            for (const _CountLine& line : plan)
                if (random() % 6 != 0) kept.push_back(line);
            plan = kept;
            next_line = 0;
        }
        if (next_line < plan.size())
        {
            const _CountLine& line = plan[next_line];
            for (int i = 0; i < line.NumCards; i++)
            {
                const int n = line.CardNums[i];
                CardGroup* group = n < 4 ? Group(GEN_GROUP_H_HAND) : Group(GEN_GROUP_DECK);
                const int index = n < 4 ? n : group->num_cards - 1;
                if (!group->cards[index].selected)
                {
                    ClickCard(group, index);
                    return;
                }
            }
            ClickButton(line.Kind);
            next_line++;
            return;
        }
        if (ClickButton(6)) planned = false;
    }
    // What each side's deal records add up to.
    int RecordsTotal(int side)
    {
        int total = 0;
        const _GameVars* v = vars();
        for (int d = 0; d <= v->DealIndex && d < GEN_NUM_DEAL_RECORDS; d++)
        {
            const _DealRecord& r = v->DealRecords[side][d];
            total += r.HandPoints + r.CribPoints + r.PeggingPoints + r.HandMuggins + r.CribMuggins + 2 * r.Nibs;
        }
        return total;
    }
    void PlaySeeded(EngUInt32 seed)
    {
        printf("[ game     ] seed %u\n", seed);
        srandom(seed);
        menu->StartNewGame(seed);
        Frame();
        PlayGameToEnd("seed " + std::to_string(seed));
    }
    // Plays the started game to its end and checks how it ended.
    void PlayGameToEnd(const std::string& name)
    {
        _Gen* gen = game->GetGen();
        ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE) << name;
        for (int i = 0; i < 400000 && !gen->GameOver; i++)
        {
            PlayerActs();
            Frame();
        }
        ASSERT_NE(gen->GameOver, 0) << name;
        const int winning = gen->LongGame ? 121 : 61;
        const _GameVars* v = vars();
        printf("[ game     ] %s: %d to %d after %d deals, %d clicks, %ld frames\n", name.c_str(), v->Scores[0],
               v->Scores[1], v->Crib.DealsPlayed, clicks, frames);
        const int winner = v->Scores[0] >= winning ? 0 : 1;
        EXPECT_EQ(v->Scores[winner], winning) << name;
        EXPECT_LT(v->Scores[1 - winner], winning) << name;
        if (v->Crib.DealsPlayed < GEN_NUM_DEAL_RECORDS)
        {
            for (int side = 0; side < 2; side++)
                EXPECT_EQ(v->Scores[side], std::min(winning, RecordsTotal(side))) << name << " side " << side;
        }
        std::string all;
        for (const std::string& e : errors)
            all += e + "\n";
        EXPECT_TRUE(errors.empty()) << name << " " << errors.size() << "\n" << all.substr(0, 3000);
    }

    std::string home;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    std::unique_ptr<Program> program;
    EngWindow* window = nullptr;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    MainCC* menu = nullptr;
    _UserOptions* options = nullptr;
    std::vector<std::string> errors;
    int clicks = 0;
    long frames = 0;
    int discard_choice[2] = {-1, -1};
    bool planned = false;
    std::vector<_CountLine> plan;
    size_t next_line = 0;
};
} // namespace

// A seeded game to 121 started as the menu starts its seeded games, the seed
// and the player's choices logged.
TEST_F(GameEndToEndTest, ASeededGameTo121IsWonAtTheWinningScore)
{
    PlaySeeded(3);
}

TEST_F(GameEndToEndTest, AnotherSeededGameTo121IsWonAtTheWinningScore)
{
    PlaySeeded(17);
}

TEST_F(GameEndToEndTest, AGameTo61AtTheLowerLevelStartedFromTheNewGameDialog)
{
    options->GameLength = 1;
    options->MugginsOn = 1;
    options->CompLevel = 0;
    srandom(61);
    // New Game, then Start where New Game was, clicked on the screen.
    const _Dimension* new_game = menu->GetButton(MAIN_NEWGAME)->GetDrawnAreaP();
    ClickScreen((int)(new_game->x + new_game->w / 2), (int)(new_game->y + new_game->h / 2));
    Frame();
    Frame();
    ClickScreen((int)(new_game->x + new_game->w / 2), (int)(new_game->y + new_game->h / 2));
    Frame();
    Frame();
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    EXPECT_EQ(game->GetGen()->LongGame, 0);
    EXPECT_EQ(game->GetGen()->CompLevel, 0);
    PlayGameToEnd("to 61, lower level");
}
