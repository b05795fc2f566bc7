// The program's own frames on the OpenGL back-end (SDL's offscreen driver;
// on a machine without a GPU driver that is Mesa's llvmpipe, whose thread
// count LP_NUM_THREADS sets; the program asks it for none, drawing on its own
// thread, unless that is set) in a 1280 x 800 window: the dealt table as the
// game builds it (board set and table, peg board and pegs, both hands, the
// crib, the deck with the starter, the status bar, the Menu button and the
// clock) and the main menu. A frame is counted from its clear to the GPU
// having finished it, and presented.
//
// On a busy machine the clock says little; the instructions of the timed
// frames alone do not depend on it:
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no bench_TableFrame
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
#include "OpenGLProgramSession.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Resolution.h"
#include "UserInfo.h"

namespace
{
const int frame_w = 1280, frame_h = 800;

// The program on OpenGL with the timed frame and the saved picture.
struct Session : OpenGLProgramSession
{
    void TimedFrame()
    {
        program->RenderCB();
        EngWindow* window = program->GetWindow();
        window->RenderTextureCursor_PC();
        window->SyncWithGPU(1, 0);
        window->Present();
    }

    // The set-up draws frames it never presents (every fourth tick while the
    // menu fades in or the deal settles): the first timed frame would wait
    // for all of them. They are finished here by the program's own present,
    // which under the offscreen driver waits for the GPU to finish (the
    // program's GPU sync is off by default), and one whole frame more is made
    // and shown untimed.
    void Settle()
    {
        program->GetWindow()->Present();
        TimedFrame();
    }

    // With CRIBBAGE_SCREENSHOT_DIR set, one more frame is saved there as
    // PNG: a change made for speed must leave it as it was, pixel for pixel.
    void Save(const char* name)
    {
        if (getenv("CRIBBAGE_SCREENSHOT_DIR")) Shoot(name);
    }

    void Report(benchmark::State& state)
    {
        state.counters["width"] = eng_main_device ? (double)eng_screen_width : 0.0;
        state.counters["height"] = eng_main_device ? (double)eng_screen_height : 0.0;
    }
};

// One program for both cases, made on first use and closed before main
// returns: the benchmark library calls each case several times, and a start
// costs seconds.
Session g_session;
bool g_started = false, g_start_tried = false;
// Why a case measured nothing; the program then ends with a failure.
std::string g_failed;

Session* TheSession()
{
    if (!g_start_tried)
    {
        g_start_tried = true;
        g_started = g_session.Start(frame_w, frame_h);
    }
    return g_started ? &g_session : nullptr;
}

void Skip(benchmark::State& state, const std::string& why)
{
    if (g_failed.empty()) g_failed = why;
    state.SkipWithError(why.c_str());
}
} // namespace

// Comes first: the table case leaves the menu behind.
static void BM_MainMenu(benchmark::State& state)
{
    Session* session = TheSession();
    if (!session)
    {
        Skip(state, "the program did not reach its main menu: " + g_session.failure);
        return;
    }
    if (session->dealt)
    {
        Skip(state, "the menu case ran after the table case");
        return;
    }
    session->Settle();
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
    if (!session)
    {
        Skip(state, "the program did not reach its main menu: " + g_session.failure);
        return;
    }
    if (!session->DealTable())
    {
        Skip(state, "the program did not reach its dealt table");
        return;
    }
    session->Settle();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state)
        session->TimedFrame();
    CALLGRIND_STOP_INSTRUMENTATION;
    session->Report(state);
    session->Save("bench_dealt_table");
}
BENCHMARK(BM_DealtTable)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.Close();
    if (!g_failed.empty())
    {
        fprintf(stderr, "bench_TableFrame measured nothing: %s\n", g_failed.c_str());
        return 1;
    }
    return 0;
}
