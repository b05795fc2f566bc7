// The game-over effects: the two particle effects' counts and sizes, their
// repeating, the skunk overlay's fade with its sound, and what is drawn on the
// recording back-end; nothing runs or draws while a screen is on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CribScreens.h"
#include "CribbageFixture.h"
#include "Effects.h"
#include "EngDevice.h"
#include "EngParticles.h"
#include "EngSound.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "PlatRender.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "Sounds.h"

namespace
{
// Adds working sound to the cribbage fixture, so that a test can ask whether a given sound's voice
// is playing. Its Frame() ticks the effects alone; the rest of the table stands still while they
// run.
class EffectsTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        // The base comes first, since the game and its options are used below. The hook hands out
        // the address of the Sound setting, not its value, so the 1 written after it is what a
        // later read through the hook finds.
        CribbageTest::SetUp();
        SoundsSetSettingHook([]() { return &ResolutionGetSettings()->Sound; });
        ResolutionGetSettings()->Sound = 1;
        options->GameSounds = 1;
        ASSERT_TRUE(SoundInit());
        ASSERT_TRUE(game.GetSounds()->LoadAllSounds());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the loaded sounds go while the sound system is
        // still up, and both go before the base takes the game away.
        game.GetSounds()->UnloadAllSounds();
        SoundShutdown();
        CribbageTest::TearDown();
    }
    void Frame()
    {
        // The clock moves before the tick, so the tick already sees the new frame's time.
        eng_main_time += eng_frame_time;
        effects->Tick();
    }
    static int Alive(EngParticles* system)
    {
        // A slot whose age is -1 is free. Anything above that counts, so a particle born in this
        // very frame at age 0 is alive too. The system must exist; a null one is not checked for.
        int alive = 0;
        for (int i = 0; i < system->GetNumSlots(); i++)
            alive += system->GetSlots()[i].age > -1.0f;
        return alive;
    }
    bool Playing(int number)
    {
        // A sound that is not loaded or has no voice yet reads as not playing, so a false result
        // covers both a sound that was never started and one that has finished.
        EngSound* sound = game.GetSounds()->GetSound(number);
        return sound && sound->GetVoice() && PlatAudioVoiceIsPlaying(sound->GetVoice());
    }

    // Fetched while the fixture is being constructed, before SetUp runs, so the base class must
    // have its cribbage member ready by then.
    Effects* effects = cribbage.GetEffects();
};

// The rows follow a percentage n, where 0 stands for 100. A win has 10 n particles and room for
// 30.3% of them: 50 gives 500 and 151. A loss has n / 100, at least 1, and room for n / 4, at
// least 1: 400 gives 4 and 100, 50 gives 1 and 12. A scale s of 0 leaves the lifetimes as they
// are; 2 doubles 0.016371 to 0.032742.
TEST_F(EffectsTest, EachEffectTakesItsCountsCapacityAndScaledValues)
{
    GameOverWinEffect* win = effects->GetWinEffect();
    GameOverLoseEffect* lose = effects->GetLoseEffect();
    const struct
    {
        GameOverEffect* effect;
        int n;
        float s;
        int count, capacity;
        float first, second;
    } table[] = {
        {win, 0, 0.0f, 1000, 303, 0.016371f, 5.954305f},  {win, 50, 2.0f, 500, 151, 0.032742f, 11.90861f},
        {lose, 0, 0.0f, 1, 25, 2.242579f, 2.418304f},     {lose, 50, 0.0f, 1, 12, 2.242579f, 2.418304f},
        {lose, 400, 0.5f, 4, 100, 1.1212895f, 1.209152f}, {win, 1, 0.0f, 10, 3, 0.016371f, 5.954305f},
        {lose, 1, 0.0f, 1, 1, 2.242579f, 2.418304f},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(testing::Message() << (row.effect == win ? "win " : "loss ") << row.n << " " << row.s);
        ASSERT_EQ(row.effect->SetupParameters(row.n, row.s, nullptr), 1);
        const _EngParticleSystemParms* p = row.effect->GetParms();
        EXPECT_EQ(p->initial_count, row.count);
        EXPECT_FLOAT_EQ(p->life_min, row.first);
        EXPECT_FLOAT_EQ(p->life_max, row.second);
        // The rows share two effects, so from the second win or loss on there is a system already.
        // The second argument 1 has it replaced; with 0 the call would be refused, as it is after
        // the loop.
        ASSERT_EQ(row.effect->CreateSystem(0, 1), 1);
        EXPECT_EQ(row.effect->GetSystem()->GetNumSlots(), row.capacity);
    }
    // A running system is kept unless it is to be replaced.
    EXPECT_EQ(win->CreateSystem(0, 0), 0);
    EXPECT_TRUE(EngLogHasError("System already created"));
    EXPECT_EQ(win->CreateSystem(1, 1), 1);
    // No frame has passed, yet 0.1 s has been run: a system started this way is stepped once on
    // the spot.
    EXPECT_FLOAT_EQ(win->GetRunningTime(), 0.1f);
    win->DestroySystem(1);
    lose->DestroySystem(1);
}

TEST_F(EffectsTest, AWinBySkunkShowsTheGreenSkunkWithItsSoundAndEndsItByItself)
{
    // The burst and the skunk are started separately and end separately: the skunk goes after its
    // hold, while the burst repeats until Stop().
    effects->Start(1);
    effects->StartSkunk(1);
    EXPECT_EQ(effects->GetInProgress(), EFFECTS_WIN);
    EXPECT_TRUE(effects->GetWinEffect()->IsRunning());
    EXPECT_FALSE(effects->GetLoseEffect()->IsRunning());
    // Started with its first 0.1 s run at once: the burst is out, as many as the system holds.
    EXPECT_EQ(Alive(effects->GetWinEffect()->GetSystem()), 303);
    const double start = eng_main_time;
    double fully_in = 0.0, ended = 0.0;
    for (int i = 0; i < 600 && ended == 0.0; i++)
    {
        // The phase is read before the frame, so the step from 1 (fading in) to 2 (held) is caught
        // in the very frame it happens. The sound has to be playing by the end of that same frame.
        const int phase = effects->GetSkunkPhase();
        Frame();
        if (phase == 1 && effects->GetSkunkPhase() == 2)
        {
            fully_in = eng_main_time - start;
            EXPECT_TRUE(Playing(SOUNDS_SKUNK_GOOD));
            EXPECT_FALSE(Playing(SOUNDS_SKUNK_BAD));
            // Fully in means half transparent: the fade stops at 0.5, not at 1.
            EXPECT_FLOAT_EQ(effects->GetSkunkAlpha(), 0.5f);
            // The rectangle is x, y, width and height. 590 + 50 = 640 and 430 + 50 = 480, so the
            // skunk fills the bottom-right corner of the 640 x 480 overlay.
            const float* rect = effects->GetSkunkRect();
            EXPECT_EQ(rect[0], 590.0f);
            EXPECT_EQ(rect[1], 430.0f);
            EXPECT_EQ(rect[2], 50.0f);
            EXPECT_EQ(rect[3], 50.0f);
        }
        else if (effects->GetSkunkPhase() < 2)
        {
            EXPECT_FALSE(Playing(SOUNDS_SKUNK_GOOD)) << "not before it is fully in";
        }
        // The kind going back to none marks the end and stops the loop. A skunk that stayed for
        // the full 600 frames, 10 s, would leave the time at 0 and fail the check below.
        if (effects->GetSkunkKind() == EFFECTS_SKUNK_NONE) ended = eng_main_time - start;
    }
    // The fade rises by 3 a second, so 0.5 is reached after about 0.167 s, or 10 frames. With 2 s
    // of hold and half a second of fading out the end comes at about 2.67 s, or frame 160. The
    // margins allow for a few frames either way.
    EXPECT_NEAR(fully_in, 0.5 / 3.0, 2.5 / 60.0);
    EXPECT_NEAR(ended, 0.5 / 3.0 + 2.0 + 0.5, 3.5 / 60.0);
    // The particles go on until the effects are stopped.
    EXPECT_TRUE(effects->GetWinEffect()->IsRunning());
}

TEST_F(EffectsTest, TheSkunkAgainstThePlayerIsRedLargerHeldLongerWithTheBadSound)
{
    effects->Start(0);
    effects->StartSkunk(0);
    const double start = eng_main_time;
    double ended = 0.0;
    for (int i = 0; i < 600 && ended == 0.0; i++)
    {
        const int phase = effects->GetSkunkPhase();
        Frame();
        if (phase == 1 && effects->GetSkunkPhase() == 2)
        {
            EXPECT_TRUE(Playing(SOUNDS_SKUNK_BAD));
            // Wider by 30 units but still against the right edge: 560 + 80 = 640.
            EXPECT_EQ(effects->GetSkunkRect()[0], 560.0f);
            EXPECT_EQ(effects->GetSkunkRect()[2], 80.0f);
        }
        if (effects->GetSkunkKind() == EFFECTS_SKUNK_NONE) ended = eng_main_time - start;
    }
    // The hold is 3 s here instead of 2, which puts the end at about 3.67 s, or frame 220.
    EXPECT_NEAR(ended, 0.5 / 3.0 + 3.0 + 0.5, 3.5 / 60.0);
    EXPECT_FALSE(Playing(SOUNDS_SKUNK_GOOD));
}

TEST_F(EffectsTest, TheEffectRepeatsUntilStoppedAndTheLossReplacesAWin)
{
    effects->Start(1);
    GameOverWinEffect* win = effects->GetWinEffect();
    // Every sparkle has gone within six seconds; the next burst follows at once.
    float longest = 0.0f;
    int restarts = 0;
    for (int i = 0; i < 60 * 8; i++)
    {
        const float before = win->GetRunningTime();
        Frame();
        ASSERT_TRUE(win->IsRunning());
        // A running time that falls from one frame to the next is the sign of a new burst. The
        // longest sparkle lives 5.95 s, so the 8 s of this loop must contain at least one restart,
        // and the running time must not get past 6.2 s.
        if (win->GetRunningTime() < before) restarts++;
        longest = std::max(longest, win->GetRunningTime());
    }
    EXPECT_GE(restarts, 1);
    EXPECT_LT(longest, 6.2f);

    // The win is still running here. Starting the loss has to end it, as the two effects are not
    // shown together.
    effects->Start(0);
    EXPECT_FALSE(win->IsRunning());
    EXPECT_TRUE(effects->GetLoseEffect()->IsRunning());
    EXPECT_EQ(effects->GetInProgress(), EFFECTS_LOSS);
    // Five seconds is about twice the longest life of a drop, 2.42 s. Those from the start are
    // gone by then, so the ones still alive show that new drops keep coming.
    for (int i = 0; i < 60 * 5; i++)
        Frame();
    EXPECT_TRUE(effects->GetLoseEffect()->IsRunning());
    // Steady drops, never more than the system holds.
    EXPECT_GT(effects->GetLoseEffect()->GetSystem()->GetNumAlive(), 10);

    // The skunk is started as well, so that Stop() has both the particles and the overlay to
    // clear.
    effects->StartSkunk(0);
    effects->Stop();
    EXPECT_FALSE(effects->GetLoseEffect()->IsRunning());
    EXPECT_EQ(effects->GetInProgress(), EFFECTS_NONE);
    EXPECT_EQ(effects->GetSkunkKind(), EFFECTS_SKUNK_NONE);
}

TEST_F(EffectsTest, LeftAloneTheSparklesMoveAFewTimesASecondAndTheFramesBetweenRepeat)
{
    // Input a while ago puts the program at rest; without a rest time it never is.
    const struct
    {
        float rest_after;
        int min_steps, max_steps;
    } cases[] = {{0.0f, 60, 60}, {1.5f, 6, 9}};
    for (const auto& c : cases)
    {
        program.SetRestAfterSeconds(c.rest_after);
        // Five seconds without input is well past the 1.5 s of the second case, so the program is
        // at rest before the effect starts. In the first case the same wait changes nothing.
        eng_main_time += 5.0;
        effects->Start(1);
        GameOverWinEffect* win = effects->GetWinEffect();
        Frame();
        int steps = 0;
        for (int i = 0; i < 60; i++)
        {
            const float before = win->GetRunningTime();
            Frame();
            // Counts the frames in which the effect moved: all 60 when the program does not rest,
            // 6 to 9 of them when it does.
            steps += win->GetRunningTime() != before;
        }
        EXPECT_GE(steps, c.min_steps) << c.rest_after;
        EXPECT_LE(steps, c.max_steps) << c.rest_after;
        // Whatever its pace, the effect keeps the time of the frames.
        EXPECT_NEAR(win->GetRunningTime(), 0.1f + 61 * eng_frame_time, 0.13f) << c.rest_after;
        effects->Stop();
    }
    program.SetRestAfterSeconds(0.0f);
}

TEST_F(EffectsTest, NothingAdvancesWhileAScreenIsOn)
{
    CribScreens* screens = game.GetScreens();
    ASSERT_NE(screens, nullptr);
    screens->SetupAllScreens();
    screens->StartScreen(GAME_MAIN_SCREEN_ID, 1);
    // Without a screen really on, the checks below would say nothing about the pause.
    ASSERT_TRUE(game.GetMWin()->PeekScreens()->IsOn());
    // Started after the screen, not before it: the menus coming on stop whatever effects are
    // running, as the next test shows.
    effects->Start(1);
    effects->StartSkunk(1);
    const float running = effects->GetWinEffect()->GetRunningTime();
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(effects->GetWinEffect()->GetRunningTime(), running);
    EXPECT_EQ(effects->GetSkunkPhase(), 0);
    EXPECT_EQ(effects->GetSkunkAlpha(), 0.0f);

    // A single frame after the screen ends is enough for both to go on: the particles add to their
    // time and the skunk leaves phase 0 to fade in.
    game.GetMWin()->PeekScreens()->End(0);
    Frame();
    EXPECT_GT(effects->GetWinEffect()->GetRunningTime(), running);
    EXPECT_EQ(effects->GetSkunkPhase(), 1);
}

TEST_F(EffectsTest, TheMenusComingOnStopTheEffects)
{
    effects->Start(1);
    effects->StartSkunk(1);
    CribScreens* screens = game.GetScreens();
    screens->SetupAllScreens();
    screens->StartScreen(GAME_MAIN_SCREEN_ID, 1);
    EXPECT_FALSE(effects->GetWinEffect()->IsRunning());
    EXPECT_EQ(effects->GetSkunkKind(), EFFECTS_SKUNK_NONE);
}
} // namespace

namespace
{
// The game on the recording back-end, 640 x 480.
TEST(EffectsDrawTest, TheSparklesAndTheTintedSkunkAreDrawnInTwoDAndNothingUnderAScreen)
{
    // There is no fixture here, so the engine's global state is reset by hand before and after.
    // The back-end is chosen before the window and device are created on it.
    DebugResetForTests();
    EngMainResetForTests();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    {
        // The block ends the game and the program before the engine is reset below.
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program.CreateMainWindowAndDevice("Effects", "TestClass", &parms));
        Game game(&program, nullptr, -1);
        Effects* effects = game.GetCribbage()->GetEffects();
        eng_main_time = 100.0;
        eng_frame_time = 1.0f / 60.0f;
        effects->Start(1);
        effects->StartSkunk(1);
        // Picture 0 belongs to the win, 1 to the loss and 2 to the skunk.
        EXPECT_TRUE(effects->GetTexture(0)->IsCreated());
        EXPECT_FALSE(effects->GetTexture(1)->IsCreated()) << "only the running effect's picture";
        EXPECT_TRUE(effects->GetTexture(2)->IsCreated());
        // 30 frames are half a second: past the 0.167 s fade and well inside the 2 s hold, so the
        // skunk is drawn at its full 0.5.
        for (int i = 0; i < 30; i++)
        {
            eng_main_time += eng_frame_time;
            effects->Tick();
        }
        ASSERT_EQ(effects->GetSkunkPhase(), 2);

        ASSERT_TRUE(eng_main_device->BeginRendering());
        // Emptied just before Render(), so the record holds what this one call draws: one entry
        // for each living sparkle and a last one for the skunk.
        PlatNullRenderGetRecord()->drawn.clear();
        effects->Render();
        const auto& drawn = PlatNullRenderGetRecord()->drawn;
        EXPECT_FALSE(eng_main_device->IsPreparedFor2D());
        int alive = 0;
        EngParticles* system = effects->GetWinEffect()->GetSystem();
        for (int i = 0; i < system->GetNumSlots(); i++)
            alive += system->GetSlots()[i].age > -1.0f;
        ASSERT_GT(alive, 50);
        ASSERT_EQ((int)drawn.size(), alive + 1);
        // A sparkle: gold, red full and blue well below green.
        int gold = 0;
        for (int i = 0; i < alive; i++)
        {
            // The colour is packed with alpha in the top byte, then red, green and blue.
            const EngUInt32 c = drawn[i][0].diffuse;
            const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            if (r == 255 && g > 100 && b < g) gold++;
        }
        EXPECT_EQ(gold, alive);
        // The skunk last: green, half transparent, in the bottom-right corner
        // (590, 430 to 640, 480 in overlay units; -1..1 across the screen).
        const std::vector<PlatVertex>& skunk = drawn.back();
        const EngUInt32 c = skunk[0].diffuse;
        // Half of 255 is 127.5, hence 128 give or take 1. Red and blue at 178 are about 0.7 of
        // full, which gives the green tint.
        EXPECT_NEAR((int)(c >> 24), 128, 1);
        EXPECT_NEAR((int)((c >> 16) & 255), 178, 1);
        EXPECT_EQ((int)((c >> 8) & 255), 255);
        EXPECT_NEAR((int)(c & 255), 178, 1);
        // Starting values outside -1..1, so the first vertex replaces them all.
        float x0 = 9, x1 = -9, y0 = 9, y1 = -9;
        for (const PlatVertex& v : skunk)
        {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        // Overlay x is divided by half the width: 590 / 320 - 1 = 0.844. Overlay y runs downwards
        // and the screen's upwards, so 430 becomes 1 - 430 / 240 = -0.792 and 480 becomes -1.
        EXPECT_NEAR(x0, 590.0f / 320.0f - 1.0f, 1e-4);
        EXPECT_NEAR(x1, 1.0f, 1e-4);
        EXPECT_NEAR(y0, -1.0f, 1e-4);
        EXPECT_NEAR(y1, 1.0f - 430.0f / 240.0f, 1e-4);

        // Under a screen nothing is drawn or advanced, even with effects started.
        game.GetScreens()->SetupAllScreens();
        game.GetScreens()->StartScreen(GAME_MAIN_SCREEN_ID, 1);
        // The screen coming on has stopped the effects, so they are started again; otherwise
        // nothing would be drawn for want of effects rather than because of the screen.
        effects->Start(1);
        effects->StartSkunk(1);
        PlatNullRenderGetRecord()->drawn.clear();
        effects->Render();
        EXPECT_TRUE(PlatNullRenderGetRecord()->drawn.empty());
        eng_main_device->EndRendering();
        game.GetMWin()->PeekScreens()->End(0);
        effects->Stop();
        // Stop() gives the pictures up as well, not just the running effects.
        EXPECT_FALSE(effects->GetTexture(0)->IsCreated());
        EXPECT_FALSE(effects->GetTexture(2)->IsCreated());
    }
    eng_main_time = 0.0;
    eng_frame_time = 0.0f;
    EngMainResetForTests();
}
} // namespace
