#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "UserClass.h"
#include "UserScreens.h"
#include "MainConstants.h"
#include "PlatClock.h"
#include "PlatRender.h"
#include "Program.h"
#include "Resolution.h"

// The frame's hooks as they reach the application: each records its slot and
// then does what the program does.
namespace
{
class HookProgram : public Program
{
  public:
    std::vector<int> slots;

    char InitCB(char* command_line) override { return Note(0), Program::InitCB(command_line); }
    char PreCreateWindowCB(_EngCreateWindowParms* parms) override { return Note(1), Program::PreCreateWindowCB(parms); }
    char ReservedCB() override { return Note(2), Program::ReservedCB(); }
    char PreDeviceInitCB() override { return Note(3), Program::PreDeviceInitCB(); }
    char PostDeviceInitCB() override { return Note(4), Program::PostDeviceInitCB(); }
    char PreCreateGraphicsObjectsCB() override { return Note(5), Program::PreCreateGraphicsObjectsCB(); }
    char CreateGraphicsObjectsCB() override { return Note(6), Program::CreateGraphicsObjectsCB(); }
    char PostCreateGraphicsObjectsCB() override { return Note(7), Program::PostCreateGraphicsObjectsCB(); }
    void PreDestroyGraphicsObjectsCB() override { Note(8), Program::PreDestroyGraphicsObjectsCB(); }
    void DestroyGraphicsObjectsCB() override { Note(9), Program::DestroyGraphicsObjectsCB(); }
    void PostDestroyDeviceCB() override { Note(10), Program::PostDestroyDeviceCB(); }
    void DeviceCreatedCB() override { Note(18), Program::DeviceCreatedCB(); }
    void DeviceDestroyingCB() override { Note(19), Program::DeviceDestroyingCB(); }
    void DeviceDestroyedCB() override { Note(20), Program::DeviceDestroyedCB(); }
    void ShutdownCB() override { Note(21), Program::ShutdownCB(); }

  private:
    void Note(int slot) { slots.push_back(slot); }
};

std::vector<std::string> g_steps;
bool g_curl_up_when_game_went = false;
void RecordStep(const char* step)
{
    g_steps.push_back(step);
    if (std::string(step) == "-Textures") g_curl_up_when_game_went = CurlInterface_IsCurlInitialised();
}
} // namespace

TEST(ProgramHooksTest, TheFramesHooksReachTheProgramAndTheGameInOrder)
{
    ResetProgramModules();
    SetUpDisplaySettings();
    GameSetOrderRecorderForTests(RecordStep);
    g_steps.clear();
    {
        HookProgram program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        EXPECT_EQ(program.slots, (std::vector<int>{0, 1, 3, 5, 6, 7, 18, 4}));
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        // The game's own halves ran: graphics made, player screens next.
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_PLAYERS);
        EXPECT_TRUE(game->GetMenuButtonTexture()->IsCreated());
        WaitForStartScreenLoad();
        EXPECT_EQ(program.TickCB(), 1);
        // The start screen loaded the last player on that tick and the menus followed.
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);

        program.slots.clear();
        program.Shutdown();
        EXPECT_EQ(program.slots, (std::vector<int>{19, 8, 9, 10, 20, 21}));
        EXPECT_EQ(program.GetGame(), nullptr);
    }
    GameSetOrderRecorderForTests(nullptr);
    // The game went before the web library was cleaned up.
    ASSERT_FALSE(g_steps.empty());
    EXPECT_EQ(g_steps.back(), "-Textures");
    EXPECT_TRUE(g_curl_up_when_game_went);
    // The library stays for the exit callback's transfer; the program's end
    // cleans it up.
    EXPECT_TRUE(CurlInterface_IsCurlInitialised());
    ProgramEndTransfers();
    EXPECT_FALSE(CurlInterface_IsCurlInitialised());
    ResolutionResetForTests();
    EngMainResetForTests();
    DebugResetForTests();
}

TEST(ProgramHooksTest, WithoutAGameTheHooksDoOnlyTheProgramsPart)
{
    EngMainResetForTests();
    DebugResetForTests();
    {
        Program program;
        EXPECT_EQ(program.PostDeviceInitCB(), 1);
        EXPECT_EQ(program.TickCB(), 0); // no device
        EXPECT_EQ(program.InputEventCB(5, 27, 0), 0);
        program.RenderCB();
        program.ComputerSleepingCB(1);
        program.MinimisedCB(1);
        program.DeviceCreatedCB();
        program.DeviceDestroyingCB();
        program.ShutdownCB();
    }
    EXPECT_EQ(EngLogErrorCount(), 0);
    EngMainResetForTests();
    DebugResetForTests();
}

TEST(ProgramHooksTest, AStartLoadsTheLastPlayerAndShowsTheMainMenu)
{
    ResetProgramModules();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        MWin* mwin = game->GetMWin();
        EXPECT_EQ(mwin->GetCurrentScreen(), USER_SCREEN_USERS);
        WaitForStartScreenLoad();
        EXPECT_EQ(program.TickCB(), 1);
        program.RenderCB();
        EXPECT_TRUE(game->GetUser()->IsLoaded());
        EXPECT_STREQ(game->GetUser()->GetName(), "Anna");
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
        EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        EXPECT_TRUE(mwin->AreScreensOn());
        // The menus drew their own picture; the program's background is made
        // only when asked for, once.
        const int made = PlatNullRenderCountCalls("CreateTexture 1024 1024");
        ASSERT_TRUE(program.GetMenuBackground()->IsCreated());
        EXPECT_EQ(made + 1, PlatNullRenderCountCalls("CreateTexture 1024 1024"));
        EXPECT_EQ(program.GetMenuBackground(), program.GetMenuBackground());
        EXPECT_EQ(made + 1, PlatNullRenderCountCalls("CreateTexture 1024 1024"));
        program.Shutdown();
    }
    unsetenv("USER");
    ResolutionResetForTests();
    EngMainResetForTests();
    DebugResetForTests();
}

// Loading the player draws the progress bar at most every tenth of a second
// and always at its end: with a clock that stands still only the bar before
// the first stage and the one after the last are drawn; with one that moves
// on a fiftieth at every look (a stage a fiftieth long) one stage in five is;
// with one that moves on a second at every look each stage is.
TEST(ProgramHooksTest, TheLoadingBarIsDrawnAtMostEveryTenthOfASecondAndAtItsEnd)
{
    struct Clock
    {
        double now = 1000.0;
        double step = 0.0;
        static double Now(void* self)
        {
            Clock* clock = (Clock*)self;
            clock->now += clock->step;
            return clock->now;
        }
        static void Sleep(void*, int) {}
    };
    struct Case
    {
        double step;
        int frames;
    };
    const Case cases[] = {{0.0, 2}, {0.02, 4}, {1.0, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        {
            Program program;
            ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
            _EngCreateWindowParms parms = WindowedParms(640, 480);
            ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
            WaitForStartScreenLoad();
            Clock clock;
            clock.now = PlatClockNowSeconds();
            clock.step = c.step;
            const PlatClockSource source = {Clock::Now, Clock::Sleep, &clock};
            PlatClockSetSource(&source);
            const int presented = PlatNullRenderGetRecord()->presents;
            EXPECT_EQ(program.TickCB(), 1);
            EXPECT_EQ(c.frames, PlatNullRenderGetRecord()->presents - presented);
            PlatClockSetSource(nullptr);
            EXPECT_EQ(program.GetGame()->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
            program.Shutdown();
        }
        unsetenv("USER");
    }
    ResolutionResetForTests();
    EngMainResetForTests();
    DebugResetForTests();
}
