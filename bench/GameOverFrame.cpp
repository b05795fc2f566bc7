// One second of the game-over table with the win's gold sparkles, as the main
// loop runs it on the OpenGL back-end (SDL's offscreen driver; on a machine
// without a GPU driver that is Mesa's llvmpipe) in a 1280 x 800 window: sixty
// ticks a sixtieth of a second apart, each followed by the program's own
// render, which leaves out a frame that repeats the one on screen. The
// process CPU time of one iteration is the share of a core the screen takes
// at sixty frames a second; the table's idle sleep is not counted.
//   busy:1 - the player has just moved the mouse; busy:0 - left alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CardGroup.h"
#include "Cards.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Effects.h"
#include "Game.h"
#include "GenClass.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatMemory.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "ProgramStart.h"
#include "Program.h"
#include "Resolution.h"
#include "UserInfo.h"

namespace
{
struct Session
{
    std::string home;
    Program* program = nullptr;
    Game* game = nullptr;
    bool over = false;

    bool Start()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("CRIBBAGE_HEADLESS", "1", 0);
        setenv("USER", "Anna", 1);
        char pattern[] = "/tmp/gameoverframe_XXXXXX";
        if (!mkdtemp(pattern)) return false;
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        PlatMemorySetupAllocator();
        EngMainResetForTests();
        DebugResetForTests();
        ResolutionResetForTests();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        // The start screens find a last player to load, as the tests' program does.
        FreshPrefFolder();
        SetUpDisplaySettings();
        program = new Program();
        if (program->Init(nullptr, (char*)"") != 1) return false;
        _EngCreateWindowParms parms{};
        parms.x = parms.y = -1;
        parms.width = 1280;
        parms.height = 800;
        parms.bit_depth = 32;
        parms.windowed = 0;
        parms.refresh_rate = 60;
        if (program->CreateMainWindowAndDevice("Brindlewood Cribbage", "Cribbage Class", &parms) != 1) return false;
        game = program->GetGame();
        if (!game) return false;
        // The start screens load the laid-down player and give way to the menu.
        for (int i = 0; i < 1200 && game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID; i++)
        {
            Ticks(1);
            program->RenderCB();
        }
        if (game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID)
        {
            // What kept it from its menu.
            for (int i = 0; i < DebugGetNumMessages(); i++)
                if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR) fprintf(stderr, "%s\n", DebugGetMessage(i));
            return false;
        }
        game->GetUserOptions()->ExperienceAsked = 1;
        if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
        Ticks(40);
        return true;
    }

    ~Session()
    {
        if (program) program->Shutdown();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        if (!home.empty()) (void)!system(("rm -rf '" + home + "'").c_str());
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            game->MarkActivity();
            program->TickCB();
        }
    }

    // A dealt table whose game is over with the player's win: the effect the
    // game starts then, on the table it is drawn over.
    bool GameOver()
    {
        if (over) return true;
        game->GetScreens()->GetMainCC()->StartNewGame(1234);
        Cribbage* cribbage = game->GetCribbage();
        _GameVars* vars = cribbage->GetGameVars();
        for (int i = 0; i < 20000 && vars->GameState != GS_DISCARD; i++)
        {
            Ticks(1);
            if (vars->GameState == GS_CUT_FOR_DEALER || vars->GameState == GS_CUT_DECK ||
                vars->GameState == GS_CUT_STARTER)
                cribbage->KeyPressed(13);
        }
        Ticks(240);
        Effects* effects = cribbage->GetEffects();
        if (!effects) return false;
        effects->Start(1);
        over = effects->GetWinEffect()->IsRunning();
        return over;
    }

    // One second as the main loop runs it; busy marks input on every tick.
    void Second(bool busy)
    {
        for (int i = 0; i < 60; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            if (busy) program->InputArrived(0);
            program->TickCB();
            program->Render();
        }
    }
};

Session* TheSession()
{
    static Session session;
    static const bool started = session.Start();
    return started ? &session : nullptr;
}
} // namespace

static void BM_GameOverSecond(benchmark::State& state)
{
    Session* session = TheSession();
    if (!session)
    {
        state.SkipWithError("the program did not reach its main menu");
        return;
    }
    if (!session->GameOver())
    {
        state.SkipWithError("the program did not reach a game-over table");
        return;
    }
    const bool busy = state.range(0) != 0;
    // Settle into the case: a rest begins a while after the last input.
    session->Second(busy);
    session->Second(busy);
    for (auto _ : state)
        session->Second(busy);
}
BENCHMARK(BM_GameOverSecond)->ArgName("busy")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(5.0)
    ->UseRealTime()->MeasureProcessCPUTime();
