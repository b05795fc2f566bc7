// The splash on the engine clock: its fades and phases, the ready callback,
// the skipped fade-in, a second start, the set-up's refusals and the
// picture's place on a wide screen. On the recording back-end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngWindow.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "Splash.h"
#include "UsersControl.h"

namespace
{
const char* const splash_picture = "Data\\Main\\0140.dat";

// Holds a splash on screen for as long as a test needs it, because a ready callback that returns
// false bars the fade-out.
bool NeverReady(double, void*)
{
    return false;
}

// Counts the done calls and makes each result distinct: the first call returns 10, which cannot be
// mistaken for the 0 or 1 that SplashEnd gives without the callback. SetUp zeroes the count.
int g_done_calls = 0;
int Done(void*)
{
    return ++g_done_calls * 10;
}

// Counts log messages that contain the text anywhere, since the last DebugResetForTests. Expected
// counts are therefore running totals within one test.
int LogCount(const std::string& text)
{
    int n = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) n++;
    return n;
}

class SplashTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        SplashResetForTests();
        _ModulesSettings settings{};
        ModulesSetup(&settings, Program_GetModulesItemFilenameCB);
        program = new Program();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        // When this fails, the test body is skipped but TearDown still runs, so the program is
        // already stored in the member for deletion.
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Splash", "TestClass", &parms));
        g_done_calls = 0;
        // The tests measure from start, so the 10.0 cancels out. Code that took the clock itself
        // as elapsed time would show here, as 10 s is past the whole 5.9 s run.
        eng_main_time = 10.0;
    }
    void TearDown() override
    {
        // Ends a splash that a test left on while the program and its window still exist. If a
        // done callback is set, it runs here.
        SplashEnd();
        SplashResetForTests();
        delete program;
        EngPictureSetTextureFileOverwriteCB(nullptr);
        ModulesShutdown();
        EngMainResetForTests();
        DebugResetForTests();
    }
    // Ticks a frame at a time (60 a second) until the given seconds after
    // the start have passed.
    void RunTo(double seconds)
    {
        // The target is absolute, not a further wait: RunTo(0.8) after RunTo(0.5) adds 0.3 s. The
        // 1e-9 absorbs the rounding of summed sixtieths, which could otherwise add a frame.
        while ((double)eng_main_time < start + seconds - 1e-9)
        {
            eng_main_time = (double)eng_main_time + 1.0 / 60.0;
            SplashTick();
        }
    }
    void Start()
    {
        ASSERT_TRUE(SplashStart()) << EngLogErrorRecords();
        start = (double)eng_main_time;
        SplashTick(); // the phase clock starts here
    }

    Program* program = nullptr;
    double start = 0.0;
};

TEST_F(SplashTest, WithoutAReadyCallbackItFadesInHoldsAndFadesOut)
{
    ASSERT_TRUE(SplashSetup("Splash", splash_picture, nullptr, nullptr, 0, 0, nullptr, nullptr, Done, nullptr));
    Start();
    struct
    {
        double at;
        int phase;
        // Phase 1 includes the dark wait up to 0.8 s and the fade-in to 2.4 s, so 1.6 s gives 0.8
        // / 1.6 = 0.5. Phase 2 holds until 4.4 s. Phase 3 fades over 1.5 s: at 5.15 s, 1 - 0.75 /
        // 1.5 = 0.5.
        float brightness;
    } timeline[] = {{0.5, 1, 0.0f},  {0.8, 1, 0.0f},  {1.6, 1, 0.5f},  {2.38, 1, 0.99f}, {2.5, 2, 1.0f},
                    {4.35, 2, 1.0f}, {4.5, 3, 0.94f}, {5.15, 3, 0.5f}, {5.85, 3, 0.03f}};
    for (const auto& t : timeline)
    {
        RunTo(t.at);
        EXPECT_EQ(SplashGetPhase(), t.phase) << t.at;
        // A frame changes the brightness by about 0.01, so the tolerance allows for a tick or two
        // of lag.
        EXPECT_NEAR(SplashGetBrightness(), t.brightness, 0.025f) << t.at;
        EXPECT_TRUE(SplashIsOn()) << t.at;
    }
    RunTo(5.95);
    EXPECT_FALSE(SplashIsOn());
    // The splash ended by itself inside a tick, and that already ran the callback. The later
    // SplashEnd must not run it again.
    EXPECT_EQ(g_done_calls, 1);
    EXPECT_FALSE(SplashTick());
    EXPECT_EQ(SplashEnd(), 0) << "not on: no done callback";
    EXPECT_EQ(g_done_calls, 1);
}

// A main loop resting on a still picture wakes when the fade-in begins and
// when the fade-out does, not up to a rest later.
TEST_F(SplashTest, TheLoopIsWokenWhenTheFadeInAndTheFadeOutBegin)
{
    ASSERT_TRUE(SplashSetup("Splash", splash_picture, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
    Start();
    ASSERT_EQ(eng_main_program, program);
    // The fade-in begins 0.8 s after the start; the picture is shown from
    // 2.4 s and begins to fade out two seconds later.
    const struct
    {
        double at, due;
    } cases[] = {{0.1, 0.8}, {0.7, 0.8}, {2.5, 4.4}, {4.3, 4.4}};
    for (const auto& c : cases)
    {
        RunTo(c.at);
        // The tolerance is slightly more than one frame of 1/60 s, as a phase can begin only on a
        // tick.
        EXPECT_NEAR(program->GetNextDue() - start, c.due, 0.02) << c.at;
    }
}

TEST_F(SplashTest, AReadyCallbackThatSaysNoKeepsItShown)
{
    ASSERT_TRUE(SplashSetup("Splash", splash_picture, nullptr, nullptr, 0, 0, nullptr, NeverReady, Done, nullptr));
    Start();
    // Far beyond the 5.9 s at which a splash without a ready callback is gone.
    RunTo(30.0);
    EXPECT_TRUE(SplashIsOn());
    EXPECT_EQ(SplashGetPhase(), 2);
    EXPECT_EQ(SplashGetBrightness(), 1.0f);
    EXPECT_TRUE(SplashRender(1));
    // Here the caller ends it, and the result is what Done returned on its first call.
    EXPECT_EQ(SplashEnd(), 10);
    EXPECT_FALSE(SplashIsOn());
    EXPECT_FALSE(SplashRender(1));
}

TEST_F(SplashTest, SkippingTheFadeInShowsItAtOnceAndASecondStartChangesNothing)
{
    ASSERT_TRUE(SplashSetup("Splash", splash_picture, nullptr, nullptr, 0, 0, nullptr, NeverReady, nullptr, nullptr));
    Start();
    RunTo(0.3);
    // At 0.3 s the picture is still dark. No tick follows, so the skip itself must set phase and
    // brightness.
    SplashSkipFadeIn();
    EXPECT_EQ(SplashGetPhase(), 2);
    EXPECT_EQ(SplashGetBrightness(), 1.0f);

    EXPECT_FALSE(SplashStart());
    EXPECT_EQ(LogCount("Splash is already on"), 1);
    EXPECT_EQ(SplashGetPhase(), 2);
    EXPECT_EQ(SplashGetBrightness(), 1.0f);
    EXPECT_TRUE(SplashIsOn());
    EXPECT_EQ(SplashEnd(), 1) << "no done callback: whether it was on";
}

TEST_F(SplashTest, SetupAndStartRefusals)
{
    EXPECT_FALSE(SplashStart());
    EXPECT_EQ(LogCount("Splash not setup"), 1);

    // The refusal logs the name in full, so the expected message is built from the same string.
    const std::string long_name(200, 'a');
    EXPECT_FALSE(
        SplashSetup("Splash", splash_picture, long_name.c_str(), nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(LogCount("Sound filename too long (" + long_name + ")"), 1);
    EXPECT_FALSE(SplashSetup("Splash", splash_picture, "Data\\Main\\none.wav", nullptr, 0, 0, nullptr, nullptr, nullptr,
                             nullptr));
    EXPECT_EQ(LogCount("Sound file does not exist (Data\\Main\\none.wav)"), 1);
    // A running total over both sound refusals above; the text must match the log letter for
    // letter.
    EXPECT_EQ(LogCount("Spash Setup"), 2);
    // A refused set-up leaves nothing that can be started.
    EXPECT_FALSE(SplashStart());
    EXPECT_FALSE(
        SplashSetup("Splash", "Data\\Main\\missing.dat", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(SplashStart());
}

TEST_F(SplashTest, OnAWideScreenThePictureIsAsWideAsItIsHigh)
{
    ASSERT_TRUE(SplashSetup("Splash", splash_picture, nullptr, nullptr, 0, 0, nullptr, NeverReady, nullptr, nullptr));
    struct
    {
        int width, height;
        // Width in layout units of a 640 x 480 screen: 250 x 4/3 x height / width. For 1920 x 1080
        // that is 333.33 x 0.5625 = 187.5, which comes out square in real pixels.
        float w;
    } cases[] = {{1920, 1080, 187.5f}, {640, 480, 250.0f}, {1280, 1024, 266.6667f}};
    for (const auto& c : cases)
    {
        eng_screen_width = c.width;
        eng_screen_height = c.height;
        ASSERT_TRUE(SplashCreateGraphics());
        float area[4];
        SplashGetPictureArea(area);
        EXPECT_NEAR(area[2], c.w, 1e-3f) << c.width;
        EXPECT_NEAR(area[0] + area[2] / 2, 320.0f, 1e-3f) << c.width;
        EXPECT_EQ(area[1], 115.0f) << c.width;
        EXPECT_EQ(area[3], 250.0f) << c.width;
    }
    // A rectangle of its own, about its own centre.
    SplashSetRect(100, 50, 200, 120, false);
    float area[4];
    SplashGetPictureArea(area);
    // The rectangle gives the centre, 100 + 200 / 2 = 200, and the height. Its width of 200 is not
    // kept: the screen is still 1280 x 1024 from the last case, so the picture is 120 x 4/3 x 0.8
    // = 128 wide.
    EXPECT_NEAR(area[0] + area[2] / 2, 200.0f, 1e-3f);
    EXPECT_NEAR(area[2], 120.0f * 4 / 3 * 1024 / 1280, 1e-3f);
    EXPECT_EQ(area[3], 120.0f);
    // The graphics were created without SplashStart, so the test releases them itself while the
    // device exists.
    SplashDestroyGraphics();
}
} // namespace
