#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngWindow.h"
#include "FrameTestSupport.h"
#include "PlatDisplay.h"
#include "PlatMessageBox.h"
#include "PlatSignal.h"

using Calls = std::vector<std::string>;

namespace
{
std::vector<int> g_exit_codes;
void RecordExit(int code)
{
    g_exit_codes.push_back(code);
}

bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

const Calls k_start = {"PreCreateWindowCB",
                       "PreDeviceInitCB",
                       "PreCreateGraphicsObjectsCB",
                       "CreateGraphicsObjectsCB",
                       "PostCreateGraphicsObjectsCB",
                       "DeviceCreatedCB",
                       "PostDeviceInitCB"};
const Calls k_device_teardown = {"DeviceDestroyingCB", "PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB",
                                 "PostDestroyDeviceCB", "DeviceDestroyedCB"};

class FrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        EngMainSetExitHandlerForTests(RecordExit);
        DebugSetFatalHandlerForTests(RecordExit);
        g_exit_codes.clear();
        PlatResetMessageBoxRecord();
        EngMiscSetPopupMessage(0, nullptr, nullptr);
        char dir_template[] = "/tmp/crib_frame_XXXXXX";
        dir = mkdtemp(dir_template);
        log_path = dir + "/LogFile.txt";
        DebugSetLogFilename(log_path.c_str(), 1);
        clock.Install();
        ResetFakeApp();
    }
    void TearDown() override
    {
        ResetFakeApp();
        clock.Uninstall();
        EngMainSetExitHandlerForTests(nullptr);
        DebugSetFatalHandlerForTests(nullptr);
        DebugResetForTests();
        EngMainResetForTests();
        eng_main_program = nullptr;
        unlink(log_path.c_str());
        rmdir(dir.c_str());
    }

    // A program started as the entry starts it, its hook record cleared.
    void Start(RecordingProgram& program)
    {
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        parms = DefaultWindowParms();
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Class", &parms), 1);
        program.calls.clear();
    }

    FakeClock clock;
    _EngCreateWindowParms parms;
    std::string dir;
    std::string log_path;
};
} // namespace

TEST_F(FrameTest, StartAndShutdownCallTheHooksInOrder)
{
    RecordingProgram program;
    EXPECT_EQ(eng_main_program, &program);
    ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
    parms = DefaultWindowParms();
    ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    Calls expected = {"InitCB"};
    expected.insert(expected.end(), k_start.begin(), k_start.end());
    EXPECT_EQ(program.calls, expected);
    EXPECT_STREQ(parms.class_name, "Cribbage Class");
    EXPECT_TRUE(program.IsDeviceInitialised());
    EXPECT_EQ(eng_screen_width, 800);
    EXPECT_EQ(eng_screen_height, 600);

    program.calls.clear();
    program.Shutdown();
    Calls teardown = k_device_teardown;
    teardown.push_back("ShutdownCB");
    EXPECT_EQ(program.calls, teardown);
    EXPECT_EQ(eng_main_program, nullptr);
    EXPECT_EQ(program.GetWindow(), nullptr);
}

TEST_F(FrameTest, FailingCreationHooks)
{
    struct Case
    {
        const char* hook;
        char result;
        char expected;
        const char* logged; // nullptr: nothing logged
    } cases[] = {
        {"PreCreateWindowCB", -1, -1, nullptr},
        {"PreCreateWindowCB", 0, 0, "Could not create main window."},
        {"PreDeviceInitCB", 0, 0, "Could not create graphics device."},
        {"PreDeviceInitCB", -1, -1, nullptr}, // a quiet stop, not a failure
        {"CreateGraphicsObjectsCB", 0, 0, "CreateGraphicsObjectsCB() failed"},
        {"PostCreateGraphicsObjectsCB", 0, 0, "PostCreateGraphicsObjectsCB() failed"},
        {"PostDeviceInitCB", 0, 0, "PostDeviceInitCB() failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.hook) + " returning " + std::to_string(c.result));
        EngMainResetForTests();
        DebugResetMessages();
        RecordingProgram program;
        program.results[c.hook] = c.result;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        parms = DefaultWindowParms();
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Class", &parms), c.expected);
        if (c.logged)
            EXPECT_TRUE(LogHas(c.logged));
        else
            EXPECT_EQ(DebugGetNumMessages(), 0);
        program.Shutdown();
    }
}

TEST_F(FrameTest, SecondWindowAndMissingParmsAreRefused)
{
    RecordingProgram program;
    Start(program);
    EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Class", &parms), 0);
    EXPECT_TRUE(LogHas("Window already created."));
    char result = 1;
    EXPECT_EQ(program.CreateMainWindow("Title", &parms, &result), nullptr);
    EXPECT_TRUE(LogHas("Can only have one window at a time"));
    EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Class", nullptr), 0);
    EXPECT_TRUE(LogHas("No window parms"));
    EXPECT_FALSE(program.SetMainDeviceType(ENG_DEVICE_NONE));
    EXPECT_TRUE(LogHas("Call this before creating a window or device."));
    program.Shutdown();
}

TEST_F(FrameTest, EachPassTicksThenRendersUntilQuit)
{
    RecordingProgram program;
    Start(program);
    int ticks = 0;
    program.on_tick = [&]
    {
        if (++ticks == 3) program.QuitMainLoopQuietly();
    };
    EXPECT_FALSE(program.RunMainLoop());
    // The third pass quits during its tick, so it does not render.
    EXPECT_EQ(program.calls, (Calls{"TickCB", "RenderCB", "TickCB", "RenderCB", "TickCB"}));
    program.Shutdown();
}

// A frame that the application destroys from inside one of its hooks, as
// its deletion of the program object does.
class SelfDestroyingProgram : public RecordingProgram
{
  public:
    explicit SelfDestroyingProgram(std::string hook) : destroy_in(std::move(hook)) {}
    char TickCB() override
    {
        RecordingProgram::TickCB();
        if (destroy_in == "TickCB") Destroy();
        return 1;
    }
    void RenderCB() override
    {
        RecordingProgram::RenderCB();
        if (destroy_in == "RenderCB") Destroy();
    }

  private:
    void Destroy()
    {
        Shutdown();
        delete this;
    }
    std::string destroy_in;
};

TEST_F(FrameTest, FrameDestroyedInsideAHookEndsThePassWithoutTouchingIt)
{
    for (const char* hook : {"TickCB", "RenderCB"})
    {
        SCOPED_TRACE(hook);
        EngMainResetForTests();
        DebugResetMessages();
        SelfDestroyingProgram* program = new SelfDestroyingProgram(hook);
        Start(*program);
        EXPECT_EQ(program->DoConstantFrameRateTick(), 0);
        EXPECT_EQ(eng_main_program, nullptr);
        EXPECT_TRUE(LogHas("Exiting as no eng_main_program."));
    }
}

namespace
{
// The video driver taken as SDL's choice, and whether it was asked for.
const char* g_driver = nullptr;
bool g_driver_asked = false;
const char* ChosenDriver(bool* asked)
{
    *asked = g_driver_asked;
    return g_driver;
}
} // namespace

// The display can go away after the check at start, and SDL then falls back
// to a driver whose windows nobody sees: the window refuses it, as the check
// does, unless that driver was asked for.
TEST_F(FrameTest, AWindowOnAVideoDriverNobodyAskedForIsRefused)
{
    const struct
    {
        const char* driver;
        bool asked;
        bool opens;
    } cases[] = {
        {"offscreen", false, false},
        {"dummy", false, false},
        {"offscreen", true, true},
        {"x11", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.driver) + (c.asked ? " asked" : " not asked"));
        DebugResetMessages();
        g_driver = c.driver;
        g_driver_asked = c.asked;
        PlatDisplaySetDriverChoiceForTests(ChosenDriver);
        RecordingProgram program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        parms = DefaultWindowParms();
        EXPECT_EQ(program.CreateMainWindowAndDevice("Title", "Class", &parms), c.opens ? 1 : 0);
        PlatDisplaySetDriverChoiceForTests(nullptr);
        EXPECT_EQ(program.GetWindow() != nullptr, c.opens);
        EXPECT_EQ(LogHas(std::string("Could not open a window: no display could be reached (video driver \"") +
                         c.driver + "\")"),
                  !c.opens);
        program.Shutdown();
    }
}

// A display change re-creates the window: when the display has gone by then,
// the window is refused and the program ends with a failure, not left
// running without one.
TEST_F(FrameTest, AWindowNotReopenedAfterADisplayChangeEndsTheProgram)
{
    g_driver = "x11";
    g_driver_asked = false;
    PlatDisplaySetDriverChoiceForTests(ChosenDriver);
    RecordingProgram program;
    Start(program);
    g_driver = "offscreen";
    _EngWindowResChangeSettings change = {};
    change.valid = 1;
    change.windowed = 1;
    change.width = 640;
    change.height = 480;
    change.bit_depth = 32;
    change.x = change.y = -1;
    change.refresh_rate = 60;
    program.GetWindow()->ChangeDeviceResolutionOnNextTick(&change, nullptr, nullptr);
    EXPECT_EQ(program.DoConstantFrameRateTick(), 0);
    PlatDisplaySetDriverChoiceForTests(nullptr);
    EXPECT_EQ(eng_main_program, nullptr);
    EXPECT_EQ(program.GetWindow(), nullptr);
    EXPECT_EQ(g_exit_codes, std::vector<int>{-1});
    EXPECT_TRUE(LogHas("Could not open a window: no display could be reached (video driver \"offscreen\")"));
    program.Shutdown();
}

TEST_F(FrameTest, ConstantRateWaitsOnceUntilTheFrameIsDue)
{
    RecordingProgram program;
    Start(program);

    // A pass of 5 ms waits once, until 1/60 s after its start: no sleeping
    // and waking a millisecond at a time.
    program.on_tick = [&] { clock.now += 0.005; };
    clock.sleeps = 0;
    const long long wakeups = program.GetWaitWakeups();
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_GE(eng_frame_time, 1.0f / 60.0f - 1e-4f);
    EXPECT_LT(eng_frame_time, 1.0f / 60.0f + 0.0011f);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_EQ(program.GetWaitWakeups() - wakeups, 1);
    EXPECT_NEAR(eng_frames_per_second, 1.0f / eng_frame_time, 0.01f);

    // A pass longer than a frame does not wait at all.
    program.on_tick = [&] { clock.now += 0.030; };
    clock.sleeps = 0;
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_NEAR(eng_frame_time, 0.030f, 1e-5f);
    program.Shutdown();
}

TEST_F(FrameTest, InputDuringTheWaitEndsItAtOnce)
{
    RecordingProgram program;
    Start(program);
    program.on_tick = nullptr;
    // The wait is woken part way by input (the clock moves 3 ms, not the
    // whole wait): the pass ends there, with no second wait.
    clock.sleeps = 0;
    clock.on_sleep = [&](int)
    {
        clock.now -= 0.014;
        program.InputArrived(1);
    };
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_LT(eng_frame_time, 0.005f);
    // The flag is spent: the next pass waits its full time.
    clock.on_sleep = nullptr;
    clock.sleeps = 0;
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_GE(eng_frame_time, 1.0f / 60.0f - 1e-4f);
    program.Shutdown();
}

// A screen that input does not change (a held key's repeats, a pointer that
// stays where it was, arriving at every pass) is neither drawn nor presented
// again, although the program is not at rest; a frame that changes is drawn
// at once.
TEST_F(FrameTest, InputThatChangesNothingDrawsNoFrame)
{
    struct PaintingProgram : RecordingProgram
    {
        float green = 0.4f;
        void RenderCB() override { GetWindow()->ClearFrame(0.2f, green, 0.3f); }
    } program;
    Start(program);
    program.SetRestAfterSeconds(1.5f);
    program.on_tick = [&] { program.InputArrived(0); };
    const long long drawn = program.GetFramesDrawn(), left_out = program.GetFramesLeftOut();
    for (int i = 0; i < 120; i++)
        ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_FALSE(program.IsAtRest());
    EXPECT_EQ(program.GetFramesDrawn() - drawn, 1) << "only the first frame shows something new";
    EXPECT_EQ(program.GetFramesLeftOut() - left_out, 119);

    program.green = 0.5f;
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_EQ(program.GetFramesDrawn() - drawn, 2);
    ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_EQ(program.GetFramesDrawn() - drawn, 2);
    program.Shutdown();
}

// At rest, what changes the picture at a known time (a cursor's blink every
// 0.3 s, asked with EngDue) wakes the loop once for each change: the frame it
// draws is followed at once by a pass that finds nothing else moving, and the
// loop sleeps until the next blink. What moves at every frame keeps the rate.
TEST_F(FrameTest, AtRestTheLoopWakesOnlyForWhatIsDue)
{
    struct BlinkingProgram : RecordingProgram
    {
        float red = 0.2f, green = 0.1f;
        void RenderCB() override { GetWindow()->ClearFrame(red, green, 0.3f); }
    } program;
    Start(program);
    program.SetRestAfterSeconds(1.5f);
    double blink = 0.0;
    bool moving = false;
    program.on_tick = [&]
    {
        if (EngDue(blink + 0.3))
        {
            program.red = program.red > 0.5f ? 0.2f : 0.8f;
            blink = eng_main_time;
        }
        if (moving) program.green += 0.01f;
    };
    for (int i = 0; i < 400 && !program.IsAtRest(); i++)
        ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    ASSERT_TRUE(program.IsAtRest());

    const double start = eng_main_time;
    const long long waits = program.GetWaitWakeups(), drawn = program.GetFramesDrawn();
    int passes = 0;
    while (eng_main_time < start + 3.0)
    {
        ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
        passes++;
    }
    EXPECT_NEAR(program.GetFramesDrawn() - drawn, 10, 1);
    // One wait for each blink and a few more, not a frame's wait after each
    // blink and one more for the rest's longest wait (about 30).
    EXPECT_LE(program.GetWaitWakeups() - waits, 16) << "the loop woke between the blinks";
    EXPECT_LE(passes, 2 * 16);

    // Something moving at every frame is drawn at every frame, a frame's time apart.
    moving = true;
    const double moved = eng_main_time;
    const long long before = program.GetFramesDrawn();
    for (int i = 0; i < 60; i++)
        ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    EXPECT_GE(program.GetFramesDrawn() - before, 59);
    EXPECT_NEAR(eng_main_time - moved, 1.0, 0.1);
    program.Shutdown();
}

// What moves by itself but shows only now and then (a marker that lifts the
// next card only once it reaches it, a state machine's steps that change
// nothing drawn until a later one) says so with EngMoving: at rest its passes
// keep the frame rate, though most of its frames repeat the one on screen,
// and it is over in the time it takes with the player at the keys.
TEST_F(FrameTest, AtRestWhatMovesUnseenKeepsTheFrameRate)
{
    struct MarkerProgram : RecordingProgram
    {
        float marker = 0.0f;
        // The picture shows the marker's whole steps only.
        void RenderCB() override { GetWindow()->ClearFrame(0.1f * std::floor(marker), 0.2f, 0.3f); }
    } program;
    Start(program);
    program.SetRestAfterSeconds(1.5f);
    program.on_tick = [&]
    {
        if (program.marker >= 5.0f) return;
        program.marker += 4.0f * eng_frame_time; // five steps in a second and a quarter
        EngMoving();
    };
    // The time the move takes, and the frames drawn on the way.
    auto move = [&](bool with_input)
    {
        // Input just now: the move is over before the rest would begin.
        if (with_input) program.InputArrived(1);
        program.marker = 0.0f;
        const double start = eng_main_time;
        const long long drawn = program.GetFramesDrawn();
        for (int i = 0; i < 2000 && program.marker < 5.0f; i++)
            EXPECT_EQ(program.DoConstantFrameRateTick(), 1);
        EXPECT_GE(program.marker, 5.0f);
        return std::make_pair((double)eng_main_time - start, program.GetFramesDrawn() - drawn);
    };
    std::pair<double, long long> touched_move, alone;
    touched_move = move(true);
    for (int i = 0; i < 400 && !program.IsAtRest(); i++)
        ASSERT_EQ(program.DoConstantFrameRateTick(), 1);
    ASSERT_TRUE(program.IsAtRest());
    const long long kept = program.GetMovingAtRest();
    alone = move(false);
    EXPECT_TRUE(program.IsAtRest());
    EXPECT_NEAR(touched_move.first, 1.25, 0.1);
    EXPECT_NEAR(alone.first, touched_move.first, 0.1) << "the move crawled at rest";
    EXPECT_EQ(alone.second, touched_move.second);
    EXPECT_GE(program.GetMovingAtRest() - kept, 60);
    program.Shutdown();
}

TEST_F(FrameTest, ForcedExitOnMainThreadClosesDeviceShowsTextsAndSkipsShutdownHook)
{
    RecordingProgram program;
    Start(program);
    program.ForceExitNow("Oops", "Something broke", 0);
    EXPECT_EQ(program.calls, k_device_teardown);
    EXPECT_EQ(eng_main_program, nullptr);
    EXPECT_TRUE(program.IsQuitRequested());
    const PlatMessageBoxRecord* box = PlatGetMessageBoxRecord();
    EXPECT_EQ(box->count, 1);
    EXPECT_STREQ(box->title, "Oops");
    EXPECT_STREQ(box->text, "Something broke");
    EXPECT_FALSE(EngMiscIsPopupMessageSet());
    // Deleting the frame afterwards shuts down nothing more.
    program.calls.clear();
    program.Shutdown();
    EXPECT_TRUE(program.calls.empty());
}

TEST_F(FrameTest, ForcedExitFromWorkerOnlyAsksTheLoopToQuit)
{
    RecordingProgram program;
    Start(program);
    std::thread worker([&] { program.ForceExitNow("Net", "Lost", 0); });
    worker.join();
    EXPECT_TRUE(program.calls.empty());
    EXPECT_NE(program.GetWindow(), nullptr);
    EXPECT_TRUE(program.IsQuitRequested());
    EXPECT_TRUE(LogHas("Not closing down as not the main thread"));
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);

    EXPECT_FALSE(program.RunMainLoop());
    EXPECT_TRUE(program.calls.empty()); // the loop saw the flag before ticking
    program.Shutdown();
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_STREQ(PlatGetMessageBoxRecord()->text, "Lost");
}

TEST_F(FrameTest, PowerSuspendKeepsTheDeviceAndResumeRebuildsGraphics)
{
    RecordingProgram program;
    Start(program);
    program.SetComputerSleeping(1);
    EXPECT_EQ(program.calls, (Calls{"PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB", "PostDestroyDeviceCB",
                                    "ComputerSleepingCB(1)"}));
    EXPECT_TRUE(program.IsSuspended());
    EXPECT_TRUE(program.GetWindow()->HasDevice());
    program.calls.clear();
    program.DoConstantFrameRateTick();
    EXPECT_TRUE(program.calls.empty()); // no tick and no render while suspended
    program.SetComputerSleeping(0);
    EXPECT_EQ(program.calls, (Calls{"PreCreateGraphicsObjectsCB", "CreateGraphicsObjectsCB",
                                    "PostCreateGraphicsObjectsCB", "DeviceCreatedCB", "ComputerSleepingCB(0)"}));
    program.Shutdown();
}

TEST_F(FrameTest, ASignalEndsTheLoopAndTheOrderlyShutDownFollows)
{
    RecordingProgram program;
    Start(program);
    PlatSignalResetForTests();
    // The handler, installed by Init, only records the signal.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(PlatSignalQuitRequested(), SIGTERM);
    EXPECT_TRUE(program.calls.empty());
    EXPECT_FALSE(program.IsQuitRequested());
    program.RunMainLoop();
    PlatSignalResetForTests();
    EXPECT_TRUE(program.IsQuitRequested());
    EXPECT_TRUE(LogHas("Closing down on signal 15"));
    EXPECT_TRUE(g_exit_codes.empty());
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    // What the caller of the loop does next: the program's own shut-down.
    program.calls.clear();
    program.Shutdown();
    ASSERT_FALSE(program.calls.empty());
    EXPECT_EQ(program.calls.back(), "ShutdownCB");
}

TEST_F(FrameTest, SecondFrameIsFatal)
{
    RecordingProgram first;
    RecordingProgram second;
    EXPECT_TRUE(LogHas("Main thread already setup"));
    EXPECT_EQ(g_exit_codes, std::vector<int>{-1});
    eng_main_program = &first;
}

TEST_F(FrameTest, EntryRefusesASecondProgram)
{
    RecordingProgram program;
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), -1);
    EXPECT_EQ(DebugGetNumMessages(), 1);
    EXPECT_TRUE(LogHas("eng_main_program already exists."));
}

TEST_F(FrameTest, EntryWhenStartUpStopsOrFails)
{
    // A quiet stop: code 0, no box.
    g_fake_app.init_result = 0;
    g_fake_app.exit_code_to_set = 0;
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), 0);
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    EXPECT_EQ(g_fake_app.deletions, 1);

    // A failure: the log line, then the box offering the log file.
    ResetFakeApp();
    EngMainResetForTests();
    g_fake_app.init_result = 0;
    g_fake_app.exit_code_to_set = -1;
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), -1);
    EXPECT_TRUE(LogHas("Init returned 0,  Exit -1."));
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_STREQ(PlatGetMessageBoxRecord()->text,
                 "The program had to terminate prematurely.\n\nDo you wish to see the log file ?");
    EXPECT_EQ(PlatGetMessageBoxRecord()->buttons, PLAT_BUTTONS_YES_NO);
}

TEST_F(FrameTest, EntryQuietStopFromWindowCreation)
{
    g_fake_app.hook_results["PreCreateWindowCB"] = -1;
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), -1);
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    EXPECT_EQ(g_fake_app.deletions, 0); // left to the process end, as a quiet stop does
}

TEST_F(FrameTest, EntryRunsTheLoopAndDeletesTheProgram)
{
    g_fake_app.create_program = true;
    clock.on_sleep = [&](int)
    {
        if (g_fake_app.program && g_fake_app.program->calls.size() > 12) g_fake_app.program->QuitMainLoop();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), 0);
    EXPECT_EQ(g_fake_app.deletions, 1);
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 0);
    EXPECT_EQ(eng_main_program, nullptr);
}

TEST_F(FrameTest, AFatalCheckOnAWorkerEndsTheProcessWithItsCode)
{
    g_fake_app.create_program = true;
    bool fired = false;
    clock.on_sleep = [&](int)
    {
        if (fired || !g_fake_app.program) return;
        fired = true;
        std::thread([] { DebugAssert(false, "?Run@Worker@@", "Lost the table"); }).join();
    };
    DebugSetFatalHandlerForTests(nullptr);
    EXPECT_EQ(WinMain(nullptr, nullptr, (char*)"", 1), -1);
    EXPECT_TRUE(LogHas("Exiting thread..."));
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_STREQ(PlatGetMessageBoxRecord()->title, "INTERNAL PROGRAM ERROR");
}

TEST_F(FrameTest, FailureBoxWithoutLogFile)
{
    // A log that cannot be written leaves no file to offer.
    DebugSetLogFilename((dir + "/no/such/folder/LogFile.txt").c_str(), 1);
    EngMainShowPrematureExitMessage();
    EXPECT_EQ(PlatGetMessageBoxRecord()->count, 1);
    EXPECT_STREQ(PlatGetMessageBoxRecord()->title, "Error Running Program");
    EXPECT_STREQ(PlatGetMessageBoxRecord()->text,
                 "The program had to terminate prematurely. No error logs were generated.");
}

TEST(EngMainMath, RoundingHalvesGoTowardZero)
{
    struct Case
    {
        double in;
        int out;
    } cases[] = {{2.5, 2},
                 {2.6, 3},
                 {-2.5, -2},
                 {-2.6, -3},
                 {-0.5, 0},
                 {0.51, 1},
                 {-1.5, -1},
                 {0.0, 0},
                 {1e12, INT_MAX},
                 {-1e12, INT_MIN},
                 {2147483646.4, 2147483646}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(EngRoundDouble(c.in), c.out) << c.in;
        if (c.in > -1e9 && c.in < 1e9)
        {
            EXPECT_EQ(EngRoundFloat((float)c.in), c.out) << c.in;
        }
    }
    EXPECT_EQ(EngRoundFloat(3e10f), INT_MAX);
    EXPECT_EQ(EngRoundDouble(std::nan("")), 0);
}

TEST(EngMainMath, WindowPositionsToLayoutSpace)
{
    int saved_w = eng_screen_width, saved_h = eng_screen_height;
    eng_screen_width = 800;
    eng_screen_height = 600;
    float lx = 0, ly = 0;
    EXPECT_TRUE(EngMainConvertWindowPosToLayoutPos(400, 300, &lx, &ly));
    EXPECT_FLOAT_EQ(lx, 320);
    EXPECT_FLOAT_EQ(ly, 240);
    EXPECT_TRUE(EngMainConvertWindowPosToLayoutPos(400, 300, nullptr, &ly));
    eng_screen_width = 0;
    lx = -7;
    EXPECT_FALSE(EngMainConvertWindowPosToLayoutPos(400, 300, &lx, &ly));
    EXPECT_FLOAT_EQ(lx, -7);
    eng_screen_width = saved_w;
    eng_screen_height = saved_h;
}

TEST(EngMainThreads, MainThreadTestAndExitFromWorker)
{
    DebugResetForTests();
    EngMainResetForTests();
    EXPECT_TRUE(EngMainIsThisTheMainThread());
    EXPECT_TRUE(LogHas("Main thread var not set"));
    EngMainRecordMainThread();
    bool worker_is_main = true;
    std::thread([&] { worker_is_main = EngMainIsThisTheMainThread(); }).join();
    EXPECT_FALSE(worker_is_main);
    EXPECT_TRUE(EngMainIsThisTheMainThread());

    // Exit from a worker ends that thread only.
    bool after_exit = false;
    std::thread(
        [&]
        {
            EngMainCallExit(3);
            after_exit = true;
        })
        .join();
    EXPECT_FALSE(after_exit);
    EXPECT_TRUE(LogHas("Exiting thread..."));
    EngMainResetForTests();
    DebugResetForTests();
}
