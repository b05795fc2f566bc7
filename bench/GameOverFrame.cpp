// One second of the game-over table with the win's gold sparkles, as the main
// loop runs it on the OpenGL back-end (SDL's offscreen driver; on a machine
// without a GPU driver that is Mesa's llvmpipe) in a 1280 x 800 window: sixty
// ticks a sixtieth of a second apart, each followed by the program's own
// render, which leaves out a frame that repeats the one on screen. The
// process CPU time of one iteration is the share of a core the screen takes
// at sixty frames a second; the table's idle sleep is not counted.
//   busy:1 - the player has just moved the mouse; busy:0 - left alone.
// BM_DealtTableSecond is the same second of the dealt table before the game
// is over, left alone: only its game time and clock turn over.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Effects.h"
#include "OpenGLProgramSession.h"

namespace
{
struct Session : OpenGLProgramSession
{
    bool over = false;

    // A dealt table whose game is over with the player's win: the effect the
    // game starts then, on the table it is drawn over.
    bool GameOver()
    {
        if (over) return true;
        if (!DealTable()) return false;
        Effects* effects = game->GetCribbage()->GetEffects();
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

Session g_session;
bool g_tried = false, g_started = false;

Session* TheSession()
{
    if (!g_tried)
    {
        g_tried = true;
        g_started = g_session.Start(1280, 800);
        if (!g_started) fprintf(stderr, "%s\n", g_session.failure.c_str());
    }
    return g_started ? &g_session : nullptr;
}
} // namespace

// Comes first: the game-over case leaves the effect running.
static void BM_DealtTableSecond(benchmark::State& state)
{
    Session* session = TheSession();
    if (!session)
    {
        state.SkipWithError("the program did not reach its main menu");
        return;
    }
    if (session->over || !session->DealTable())
    {
        state.SkipWithError("the program did not reach a dealt table");
        return;
    }
    session->Second(false);
    session->Second(false);
    for (auto _ : state)
        session->Second(false);
}
BENCHMARK(BM_DealtTableSecond)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime()->MeasureProcessCPUTime();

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
BENCHMARK(BM_GameOverSecond)
    ->ArgName("busy")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The program is closed here, before the exit handlers of the graphics driver run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.Close();
    return g_started ? 0 : 1;
}
