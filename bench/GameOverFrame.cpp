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
//
// With CRIBBAGE_SCREENSHOT_DIR set, the game-over table is saved there twice
// as PNG, one frame drawn over the table's kept picture and the same frame
// drawn whole, and the program ends with a failure when they differ.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Effects.h"
#include "EngRenderAccess.h"
#include "EngWindow.h"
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

    // One frame as the main loop draws it at rest, read back before its
    // present: false when it repeated the picture on screen.
    bool RestFrame(std::vector<unsigned char>* pixels)
    {
        PlatRenderBackend* backend = EngRenderGetBackend();
        if (!backend) return false;
        backend->BeginRestFrame();
        program->RenderCB();
        if (backend->EndRestFrame()) return false;
        pixels->resize((size_t)width * height * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
        program->GetWindow()->Present();
        return true;
    }

    static bool SavePng(const std::vector<unsigned char>& upside_down, int w, int h, const char* name)
    {
        std::vector<unsigned char> rows(upside_down.size());
        for (int row = 0; row < h; row++)
            memcpy(&rows[(size_t)row * w * 4], &upside_down[(size_t)(h - 1 - row) * w * 4], (size_t)w * 4);
        const char* dir = getenv("CRIBBAGE_SCREENSHOT_DIR");
        return lodepng_encode32_file((std::string(dir) + "/" + name + ".png").c_str(), rows.data(), w, h) == 0;
    }

    // The sparkles moved on a step, drawn over the kept table; then the same
    // frame, the kept picture forgotten, drawn whole. True when they match.
    bool StillMatchesWhole()
    {
        std::vector<unsigned char> still, whole;
        bool drawn = false;
        for (int i = 0; i < 60 && !drawn; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            program->TickCB();
            drawn = RestFrame(&still);
        }
        EngRenderGetBackend()->ForgetShownFrame();
        if (!drawn || !RestFrame(&whole)) return false;
        SavePng(still, width, height, "bench_game_over_still");
        SavePng(whole, width, height, "bench_game_over_whole");
        size_t differing = 0;
        for (size_t i = 0; i < still.size(); i += 4)
            differing += memcmp(&still[i], &whole[i], 3) != 0;
        fprintf(stderr, "game-over frame over the kept table: %zu of %zu pixels differ from the whole frame\n",
                differing, still.size() / 4);
        return differing == 0;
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
    bool same = true;
    if (getenv("CRIBBAGE_SCREENSHOT_DIR") && g_started && g_session.GameOver()) same = g_session.StillMatchesWhole();
    g_session.Close();
    return g_started && same ? 0 : 1;
}
