// The program's own frames on the OpenGL back-end (SDL's offscreen driver;
// on a machine without a GPU driver that is Mesa's llvmpipe, whose thread
// count LP_NUM_THREADS sets) in a 1280 x 800 window: the dealt table as the
// game builds it (board set and table, peg board and pegs, both hands, the
// crib, the deck with the starter, the status bar, the Menu button and the
// clock) and the main menu. A frame is counted from its clear to the GPU
// having finished it, and presented.
//
// On a busy machine the clock says little; the instructions of the timed
// frames alone do not depend on it:
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no bench_TableFrame
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "CardGroup.h"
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
#include "PlatMemory.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Resolution.h"
#include "UserInfo.h"

namespace
{
const int frame_w = 1280, frame_h = 800;

// The whole program in a home of its own, up to its main menu.
struct Session
{
    std::string home;
    Program* program = nullptr;
    Game* game = nullptr;
    bool dealt = false;

    bool Start()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("CRIBBAGE_HEADLESS", "1", 0);
        setenv("USER", "Anna", 1);
        char pattern[] = "/tmp/tableframe_XXXXXX";
        if (!mkdtemp(pattern)) return false;
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        PlatMemorySetupAllocator();
        EngMainResetForTests();
        DebugResetForTests();
        ResolutionResetForTests();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        program = new Program();
        if (program->Init(nullptr, (char*)"") != 1) return false;
        _EngCreateWindowParms parms{};
        parms.x = parms.y = -1;
        parms.width = frame_w;
        parms.height = frame_h;
        parms.bit_depth = 32;
        parms.windowed = 0;
        parms.refresh_rate = 60;
        if (program->CreateMainWindowAndDevice("Brindlewood Cribbage", "Cribbage Class", &parms) != 1) return false;
        game = program->GetGame();
        if (!game) return false;
        Frames(2);
        if (game->GetMWin()->GetCurrentScreen() != GAME_MAIN_SCREEN_ID) return false;
        // The first-run question answered, so the menu shows alone.
        game->GetUserOptions()->ExperienceAsked = 1;
        if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
        Frames(40);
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

    // Ticks as the main loop runs them, the clock a sixtieth of a second on
    // each; every fourth one drawn, as drawing is not what moves the game on.
    void Frames(int n, bool draw = true)
    {
        for (int i = 0; i < n; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            // Busy, so that the table's rest does not sleep between ticks.
            game->MarkActivity();
            program->TickCB();
            if (draw && i % 4 == 3) program->RenderCB();
        }
    }

    // A new game played up to the first card of the play: the player cuts
    // with the Enter key and lays away the first two cards of the hand.
    bool DealTable()
    {
        if (dealt) return true;
        game->GetScreens()->GetMainCC()->StartNewGame(1234);
        Cribbage* cribbage = game->GetCribbage();
        _GameVars* vars = cribbage->GetGameVars();
        Cards* cards = game->GetCards();
        for (int i = 0; i < 20000; i++)
        {
            Frames(1, false);
            if (cards->AnimIsAnyOn()) continue;
            if (vars->GameState == GS_PLAY) break;
            if (vars->GameState == GS_CUT_FOR_DEALER || vars->GameState == GS_CUT_DECK ||
                vars->GameState == GS_CUT_STARTER)
                cribbage->KeyPressed(13);
            if (vars->GameState == GS_DISCARD && vars->DiscardStep == 3 && vars->HandInput[0] &&
                !vars->DiscardPending && vars->DiscardsDone[0] == 0)
            {
                CardGroup* hand = cribbage->GetGenClass()->GetGroup(GEN_GROUP_H_HAND);
                if (hand->num_cards == 6)
                {
                    if (!hand->cards[0].selected) cribbage->PlayDiscardToggleCard(0);
                    if (!hand->cards[1].selected) cribbage->PlayDiscardToggleCard(1);
                    cribbage->PlayDiscardButtonCB();
                }
            }
        }
        // Whatever was still fading in settles.
        Frames(240);
        dealt = vars->GameState == GS_PLAY;
        return dealt;
    }

    void TimedFrame()
    {
        program->RenderCB();
        EngWindow* window = program->GetWindow();
        window->RenderTextureCursor_PC();
        window->SyncWithGPU(1, 0);
        window->Present();
    }

    // With CRIBBAGE_SCREENSHOT_DIR set, one more frame is saved there as
    // PNG: a change made for speed must leave it as it was, pixel for pixel.
    void Save(const char* name)
    {
        const char* dir = getenv("CRIBBAGE_SCREENSHOT_DIR");
        if (!dir) return;
        program->RenderCB();
        std::vector<unsigned char> upside_down((size_t)frame_w * frame_h * 4), pixels(upside_down.size());
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, frame_w, frame_h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        for (int row = 0; row < frame_h; row++)
            memcpy(&pixels[(size_t)row * frame_w * 4], &upside_down[(size_t)(frame_h - 1 - row) * frame_w * 4],
                   (size_t)frame_w * 4);
        lodepng_encode32_file((std::string(dir) + "/" + name + ".png").c_str(), pixels.data(), frame_w, frame_h);
    }

    void Report(benchmark::State& state)
    {
        state.counters["width"] = eng_main_device ? (double)eng_screen_width : 0.0;
        state.counters["height"] = eng_main_device ? (double)eng_screen_height : 0.0;
    }
};
} // namespace

// One program for both cases, made on first use and closed at exit: the
// benchmark library calls each case several times, and a start costs seconds.
static Session* TheSession()
{
    static Session session;
    static const bool started = session.Start();
    return started ? &session : nullptr;
}

// Comes first: the table case leaves the menu behind.
static void BM_MainMenu(benchmark::State& state)
{
    Session* session = TheSession();
    if (!session || session->dealt)
    {
        state.SkipWithError("the program did not reach its main menu");
        return;
    }
    for (auto _ : state)
    {
        // The menu's picture moves on between frames, as it does on screen.
        state.PauseTiming();
        session->Frames(1, false);
        state.ResumeTiming();
        CALLGRIND_START_INSTRUMENTATION;
        session->TimedFrame();
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    session->Report(state);
    session->Save("bench_main_menu");
}
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

static void BM_DealtTable(benchmark::State& state)
{
    Session* session = TheSession();
    if (!session || !session->DealTable())
    {
        state.SkipWithError("the program did not reach its dealt table");
        return;
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state)
        session->TimedFrame();
    CALLGRIND_STOP_INSTRUMENTATION;
    session->Report(state);
    session->Save("bench_dealt_table");
}
BENCHMARK(BM_DealtTable)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
