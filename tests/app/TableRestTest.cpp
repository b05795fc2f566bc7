// The dealt table at rest in the program's own main loop: once nothing has
// moved and no input came for the idle time, frames that would show the same
// picture are neither drawn nor presented; a pointer moved over a scene
// button draws its hover in the very next pass. What moves over a still table
// (the game time, the game-over sparkles) is drawn over the table's kept
// picture, not with the table drawn again. What moves by itself (the cuts,
// the deal, the computer's turns, the round's end) keeps its pace when the
// player leaves it alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Cards.h"
#include "CountLine.h"
#include "Crib.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "Effects.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "GameTime.h"
#include "GenClass.h"
#include "MWin.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "PlatClock.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "SetsScreen.h"

namespace
{
// A clock that moves only when the program sleeps, so the loop's waits and
// the table's idle sleeps cost no real time.
double g_now = 100.0;
double Now(void*)
{
    return g_now;
}
void Sleep(void*, int milliseconds)
{
    g_now += milliseconds / 1000.0;
}

class TableRestTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const PlatClockSource source = {Now, Sleep, nullptr};
        PlatClockSetSource(&source);
        ResetProgramModules();
        SetUpDisplaySettings();
        char pattern[] = "/tmp/rest_frame_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_dir = pattern;
        home = std::make_unique<ProgramHome>(home_dir);
        FreshPrefFolder();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        // The start screen loads the last player a moment after it opens.
        for (int i = 0; i < 60 && game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID; i++)
            Passes(1);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        SkipPlayerTypeQuestion(game);
        _UserOptions* options = game->GetUserOptions();
        options->GameSpeed = 90; // the fastest the game runs
        options->AnimSpeed = 3.0f;
        // Without the clock and the game time, nothing on the table turns over by itself.
        options->ShowTime = 0;
        options->ShowClock = 0;
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        PlatClockSetSource(nullptr);
        home.reset();
        EXPECT_EQ(system(("rm -rf '" + home_dir + "'").c_str()), 0);
    }

    void Passes(int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(program->DoConstantFrameRateTick(), 1);
    }
    // A screen pixel over the middle of a rectangle of the table.
    bool PixelOver(float x0, float y0, float x1, float y1, int* px, int* py)
    {
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
            {
                float wx, wy;
                if (!eng_main_device->GetWorldXYAtZFromScreenPoint(x, y, 0.0f, &wx, &wy)) continue;
                if (wx < x0 || wx >= x1 || wy < y0 || wy >= y1) continue;
                sx += x;
                sy += y;
                n++;
            }
        if (n == 0) return false;
        *px = (int)(sx / n);
        *py = (int)(sy / n);
        return true;
    }

    // A new game up to the dealt hand waiting for the player's discard, the
    // computer's two cards laid away.
    void DealAndWait(Cribbage* cribbage)
    {
        game->GetScreens()->GetMainCC()->StartNewGame(77);
        _GameVars* vars = cribbage->GetGameVars();
        // The player's cuts are taken with the Enter key until the hand is dealt.
        for (int i = 0; i < 3000 && !(vars->GameState == GS_DISCARD && vars->DiscardStep == 3 && vars->HandInput[0]);
             i++)
        {
            Passes(1);
            if (!game->GetCards()->AnimIsAnyOn() &&
                (vars->GameState == GS_CUT_FOR_DEALER || vars->GameState == GS_CUT_DECK))
                cribbage->KeyPressed(13);
        }
        ASSERT_EQ(vars->GameState, GS_DISCARD);
        for (int i = 0; i < 3000 && (vars->DiscardsDone[1] < 2 || game->GetCards()->AnimIsAnyOn()); i++)
            Passes(1);
        ASSERT_EQ(vars->DiscardsDone[1], 2);
    }

    // The player's move, made at once whenever it is hers, as the computer
    // player would make it: Return for her cuts, then her throw, her cards
    // and her count through the game's keys.
    void PlayersMove(Cribbage* cribbage)
    {
        static const int hand_keys[6] = {81, 87, 69, 82, 84, 89};
        _GameVars* v = cribbage->GetGameVars();
        if (game->GetCards()->AnimIsAnyOn()) return;
        CardGroup* hand = cribbage->GetGenClass()->GetGroup(GEN_GROUP_H_HAND);
        // The rules as the computer would see them holding her hand.
        auto mirrored = [&]
        {
            _CribVars m = *cribbage->GetCrib()->GetVars();
            m.ComputerHandCount = 0;
            for (int i = 0; i < hand->num_cards && i < CRIB_HAND_SIZE; i++)
            {
                const Card& card = hand->cards[i];
                m.ComputerHand[i] = {(EngInt8)card.suit, (EngInt8)card.rank,
                                     (EngInt8)(card.rank > 10 ? 10 : card.rank)};
                m.ComputerHandCount++;
            }
            m.Dealer = (EngInt8)(1 - m.Dealer);
            return m;
        };
        auto key_of = [&](const _CribCard& c)
        {
            for (int i = 0; i < hand->num_cards && i < 6; i++)
                if (hand->cards[i].suit == c.Suit && hand->cards[i].rank == c.Rank) return hand_keys[i];
            return 0;
        };
        switch (v->GameState)
        {
        case GS_CUT_FOR_DEALER:
        case GS_CUT_DECK:
        case GS_CUT_STARTER:
            if (cribbage->CutWhoCuts() == 0) cribbage->KeyPressed(13);
            break;
        case GS_DISCARD:
            // Once the computer's two cards lie in the crib: the table then
            // stands dealt, waiting for her.
            if (v->DiscardStep == 3 && v->HandInput[0] && !v->DiscardPending && !v->DiscardsDone[0] &&
                v->DiscardsDone[1] == 2 && hand->num_cards == CRIB_HAND_SIZE)
            {
                _CribVars m = mirrored();
                Crib chooser(game, cribbage, cribbage, &m);
                chooser.ChooseDiscards();
                for (const _CribCard& c : m.ComputerDiscards)
                    if (const int key = key_of(c)) cribbage->KeyPressed(key);
                cribbage->KeyPressed(13);
            }
            break;
        case GS_PLAY:
            if (v->PlayStep == 2 && v->HandInput[0] && hand->num_cards > 0)
            {
                _CribVars m = mirrored();
                Crib chooser(game, cribbage, cribbage, &m);
                if (const _CribCard* c = chooser.ChooseCardToPlay())
                    if (const int key = key_of(*c)) cribbage->KeyPressed(key);
            }
            break;
        case GS_COUNT:
            if (v->CountState == CS_PLAYER_COUNT1)
            {
                static const int count_keys[5] = {81, 87, 69, 82, 84};
                cribbage->CompCountLines(0, 0, 0);
                const std::vector<_CountLine> lines(v->FullLines, v->FullLines + std::max<int>(v->NumFullLines, 0));
                for (const _CountLine& line : lines)
                {
                    for (int i = 0; i < line.NumCards && i < COUNT_LINE_MAX_CARDS; i++)
                        if (line.CardNums[i] >= 0 && line.CardNums[i] < COUNT_NUM_CARDS)
                            cribbage->KeyPressed(count_keys[(int)line.CardNums[i]]);
                    cribbage->KeyPressed('1' + (int)line.Kind);
                }
                cribbage->KeyPressed(13);
            }
            break;
        default:
            break;
        }
    }

    // What a stretch of the game took on the program's clock.
    struct Span
    {
        double seconds = 0.0;
        long long frames = 0;
        long long moving_at_rest = 0;
    };
    // Passes until `done`, the player's moves made at once as they come; a
    // touched table has the pointer moved a pixel at every pass, as a player
    // who keeps her hand on the mouse, and is never at rest.
    template <class Done> Span RunUntil(Cribbage* cribbage, bool touched, Done done)
    {
        Span span;
        const double start = g_now;
        const long long frames = program->GetFramesDrawn(), moving = program->GetMovingAtRest();
        double next_touch = g_now;
        for (int i = 0; i < 20000 && !done(); i++)
        {
            // A move every half second keeps the rest away (one at every
            // pass would end each pass's wait at once: the program's clock
            // moves only while it waits).
            if (touched && g_now >= next_touch)
            {
                next_touch = g_now + 0.5;
                SDL_Event motion{};
                motion.type = SDL_MOUSEMOTION;
                motion.motion.x = 2 + i % 2;
                motion.motion.y = 2;
                SDL_PushEvent(&motion);
            }
            Passes(1);
            if (!done()) PlayersMove(cribbage);
        }
        _GameVars* v = cribbage->GetGameVars();
        EXPECT_TRUE(done()) << "state " << v->GameState << " cut steps " << (int)v->CutForDealerStep << " "
                            << (int)v->CutDeckStep << " " << (int)v->CutStarterStep << " discard " << v->DiscardStep
                            << " input " << (int)v->HandInput[0] << " done " << (int)v->DiscardsDone[0] << " "
                            << (int)v->DiscardsDone[1] << " play " << v->PlayStep << " count " << v->CountState
                            << " moving " << game->GetCards()->AnimIsAnyOn() << " status " << v->StatusText;
        span.seconds = g_now - start;
        span.frames = program->GetFramesDrawn() - frames;
        span.moving_at_rest = program->GetMovingAtRest() - moving;
        return span;
    }

    std::string home_dir;
    std::unique_ptr<ProgramHome> home;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
};

TEST_F(TableRestTest, TheTableAtRestIsNotDrawnAgainAndAHoverDrawsAtOnce)
{
    Cribbage* cribbage = game->GetCribbage();
    ASSERT_NO_FATAL_FAILURE(DealAndWait(cribbage));
    _SceneButton* discard = nullptr;
    for (int i = 0; i < cribbage->SceneButtonsGetCount(); i++)
        if (cribbage->SceneButtonsGetButton(i)->action == 7) discard = cribbage->SceneButtonsGetButton(i);
    ASSERT_NE(discard, nullptr);

    // Two seconds untouched: the table is at rest, and the passes go on
    // ticking without drawing.
    Passes(120);
    ASSERT_TRUE(program->IsAtRest());
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    const int presents = record->presents;
    const long long moving = program->GetMovingAtRest(), rests = program->GetRestWaits();
    Passes(60);
    EXPECT_EQ(record->presents, presents);
    EXPECT_EQ(discard->state, 0);
    // Nothing on it says it moves: the loop rests between the passes.
    EXPECT_EQ(program->GetMovingAtRest(), moving);
    EXPECT_GE(program->GetRestWaits() - rests, 50);

    int x = 0, y = 0;
    ASSERT_TRUE(PixelOver(discard->x, discard->y, discard->x + discard->width, discard->y + discard->height, &x, &y));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    record->drawn.clear();
    Passes(1);
    EXPECT_EQ(discard->state, 1);
    EXPECT_FALSE(program->IsAtRest());
    EXPECT_EQ(record->presents, presents + 1);
    EXPECT_FALSE(record->drawn.empty());
}

TEST_F(TableRestTest, OverAStillTableOnlyTheGameTimeAndTheSparklesAreDrawn)
{
    Cribbage* cribbage = game->GetCribbage();
    ASSERT_NO_FATAL_FAILURE(DealAndWait(cribbage));
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    // The whole frame, drawn once more when the window needs it: at rest this
    // pass moves nothing on the table (the next step is not due yet).
    auto whole_frame = [&]
    {
        const int draws = record->draws, saves = record->still_saves;
        program->WindowNeedsPaint();
        Passes(1);
        EXPECT_EQ(record->still_saves, saves + 1);
        return record->draws - draws;
    };
    // Each frame drawn in the given passes shows the table's kept picture,
    // which is neither drawn again nor made again, with fewer draws than the
    // whole frame of that same moment takes; how many were drawn.
    auto drawn_over_still = [&](int passes)
    {
        int frames = 0;
        for (int i = 0; i < passes; i++)
        {
            const int presents = record->presents, draws = record->draws, stills = record->still_draws;
            const int saves = record->still_saves;
            Passes(1);
            if (record->presents == presents) continue;
            frames++;
            EXPECT_EQ(record->still_draws, stills + 1) << "pass " << i << ": the table was drawn again";
            EXPECT_EQ(record->still_saves, saves) << "pass " << i << ": the table's picture was made again";
            const int over_still = record->draws - draws;
            EXPECT_LT(over_still, whole_frame()) << "pass " << i;
        }
        return frames;
    };

    // The game time turns over once a second.
    game->GetUserOptions()->ShowTime = 1;
    Passes(120);
    ASSERT_TRUE(program->IsAtRest());
    EXPECT_GE(drawn_over_still(300), 3);

    // The game is over with the player's win: the sparkles step a few times a
    // second over the table, which stays as it is.
    game->GetUserOptions()->ShowTime = 0;
    cribbage->GetEffects()->Start(1);
    Passes(120);
    ASSERT_TRUE(program->IsAtRest());
    ASSERT_TRUE(cribbage->GetEffects()->GetWinEffect()->IsRunning());
    EXPECT_GE(drawn_over_still(120), 8);
}
// A text box in focus over the still table (the popup asking for a new
// board's name): once the screen is at rest, each blink of its caret covers
// only the caret's place with the kept picture and draws only there, and
// only that place is sent.
TEST_F(TableRestTest, ACaretBlinkOverTheTableDrawsOnlyItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(DealAndWait(game->GetCribbage()));
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    record->take_areas = true;
    // The player's O opens the options over the table, at the boards' page.
    game->GetUserOptions()->OptionsPage = 3;
    for (bool down : {true, false})
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDLK_o;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(SDLK_o);
        event.key.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(program->GetWindow()));
        SDL_PushEvent(&event);
        Passes(1);
    }
    ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID);
    SetsCC* sets = game->GetScreens()->GetModulesScreens()->GetSetsCC();
    sets->ButtonsCallback(sets->GetButton(SetsCC::M_CREATE), nullptr);
    ASSERT_TRUE(game->GetMWin()->IsPopupOn());
    Passes(120);
    ASSERT_TRUE(program->IsAtRest());
    int blinks = 0;
    for (int i = 0; i < 240; i++)
    {
        const int presents = record->presents, whole = record->still_draws, places = record->still_area_draws;
        const size_t sent = record->area_presents.size();
        Passes(1);
        if (record->presents == presents && record->area_presents.size() == sent) continue;
        blinks++;
        SCOPED_TRACE("blink " + std::to_string(blinks));
        EXPECT_EQ(record->presents, presents) << "the whole screen was sent";
        ASSERT_EQ(record->area_presents.size(), sent + 1);
        EXPECT_EQ(record->still_draws, whole) << "the whole kept picture was drawn";
        EXPECT_GE(record->still_area_draws, places + 1);
        const std::vector<PlatRect>& parts = record->area_presents.back();
        long long covered = 0;
        for (const PlatRect& a : parts)
            covered += (long long)(a.right - a.left) * (a.bottom - a.top);
        EXPECT_GT(covered, 0);
        EXPECT_LE(covered, 640 * 480 / 200) << "more than a caret's place";
        // Every draw of the frame was held within a place sent.
        ASSERT_EQ(record->drawn_scissors.size(), record->drawn.size());
        for (const PlatRect& d : record->drawn_scissors)
        {
            bool inside = d.left >= d.right || d.top >= d.bottom;
            for (const PlatRect& a : parts)
                inside = inside || (d.left >= a.left && d.top >= a.top && d.right <= a.right && d.bottom <= a.bottom);
            EXPECT_TRUE(inside) << d.left << "," << d.top << " - " << d.right << "," << d.bottom;
        }
    }
    EXPECT_GE(blinks, 6);
}

// The game time over a still table turns over at each whole second of its
// clock: the rest's wait ends then, not at the rest's next quarter second.
TEST_F(TableRestTest, TheGameTimeTurnsOverOnItsSecond)
{
    ASSERT_NO_FATAL_FAILURE(DealAndWait(game->GetCribbage()));
    Passes(120);
    ASSERT_TRUE(program->IsAtRest());
    // Shown from the next pass on, whose drawing starts its clock. At rest
    // nothing else is drawn: each frame drawn is the time turning over.
    game->GetUserOptions()->ShowTime = 1;
    const double start = g_now;
    Passes(1);
    ASSERT_FALSE(game->GetGameTime()->IsFresh());
    long long drawn = program->GetFramesDrawn();
    int turns = 0;
    for (int i = 0; i < 200 && turns < 5; i++)
    {
        const double began = g_now;
        Passes(1);
        if (program->GetFramesDrawn() == drawn) continue;
        drawn = program->GetFramesDrawn();
        turns++;
        // The pass began with the new second (the wait's whole milliseconds
        // aside).
        EXPECT_NEAR(began - start, turns, 0.0015) << game->GetGameTime()->GetText();
    }
    EXPECT_EQ(turns, 5);
}

// A game left alone from the Return that cuts for the deal: the computer's
// cuts, the deal and, a deal later, the round's end (the counts, the cards
// going back, the next cut and deal) take the time and draw the frames they
// do for a player who keeps moving the pointer, although each of their
// steps changes little or nothing on the screen and the program is at rest.
TEST_F(TableRestTest, WhatMovesByItselfKeepsItsPaceLeftAlone)
{
    Cribbage* cribbage = game->GetCribbage();
    _GameVars* vars = cribbage->GetGameVars();
    auto dealt = [&]
    {
        return vars->GameState == GS_DISCARD && vars->DiscardStep == 3 && vars->HandInput[0] &&
               vars->DiscardsDone[1] == 2 && !game->GetCards()->AnimIsAnyOn();
    };
    auto counting = [&] { return vars->GameState == GS_COUNT; };
    // The cuts and the deal, then the round's end up to the next deal.
    auto round = [&](bool touched, Span* deal, Span* end)
    {
        game->GetScreens()->GetMainCC()->StartNewGame(77);
        *deal = RunUntil(cribbage, touched, dealt);
        RunUntil(cribbage, true, counting);
        *end = RunUntil(cribbage, touched, dealt);
    };
    Span deal[2], end[2];
    round(true, &deal[0], &end[0]);
    // Left alone: the program rests from its idle time on.
    round(false, &deal[1], &end[1]);
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i == 0 ? "the cuts and the deal" : "the round's end");
        const Span& touched = i == 0 ? deal[0] : end[0];
        const Span& alone = i == 0 ? deal[1] : end[1];
        printf("%s: touched %.2f s, %lld frames; alone %.2f s, %lld frames, %lld passes kept at rest\n",
               i == 0 ? "cuts and deal" : "round's end", touched.seconds, touched.frames, alone.seconds, alone.frames,
               alone.moving_at_rest);
        ASSERT_GT(touched.frames, 30);
        // Its timers are drawn at random: a second either way.
        EXPECT_LE(alone.seconds, touched.seconds + 1.0);
        EXPECT_GE((double)alone.frames / alone.seconds, 0.8 * (double)touched.frames / touched.seconds);
        EXPECT_GT(alone.moving_at_rest, 0) << "the program was never at rest";
    }
}

// The game over, left alone: its sparkles step a few times a second at rest,
// each step one frame, and the main loop wakes no more often than it draws.
TEST_F(TableRestTest, TheGameOverWakesNoMoreOftenThanItDraws)
{
    Cribbage* cribbage = game->GetCribbage();
    ASSERT_NO_FATAL_FAILURE(DealAndWait(cribbage));
    cribbage->GetGameVars()->Scores[0] = (EngInt16)cribbage->GetWinningScore();
    ASSERT_TRUE(cribbage->CheckGameOver());
    for (int i = 0; i < 2000 && !(program->IsAtRest() && g_now > 100.0); i++)
        Passes(1);
    // The skunk or the message's fade over, the table settles.
    const double settle = g_now;
    while (g_now < settle + 6.0)
        Passes(1);
    ASSERT_TRUE(program->IsAtRest());
    ASSERT_TRUE(cribbage->GetEffects()->GetWinEffect()->IsRunning());
    const double start = g_now;
    const long long waits = program->GetWaitWakeups(), drawn = program->GetFramesDrawn();
    int passes = 0;
    while (g_now < start + 5.0)
    {
        Passes(1);
        passes++;
    }
    const long long waited = program->GetWaitWakeups() - waits, frames = program->GetFramesDrawn() - drawn;
    printf("game over at rest: %lld waits, %lld frames, %d passes in 5 s\n", waited, frames, passes);
    EXPECT_GE(frames, 5 * 4) << "the sparkles stood still";
    EXPECT_LE(waited, frames + 1);
}
} // namespace
