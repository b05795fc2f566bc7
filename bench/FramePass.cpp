// One pass of the constant-rate main loop without its wait: messages, tick,
// render and present, on the null back-end with the program frame's hooks.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatRender.h"

static void BM_LoopPassWithoutWait(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("CRIBBAGE_HEADLESS", "1", 0);
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    EngProgram* program = new EngProgram();
    _EngCreateWindowParms parms = {};
    parms.x = parms.y = -1;
    parms.width = 1024;
    parms.height = 768;
    parms.bit_depth = 32;
    parms.windowed = 1;
    if (program->CreateMainWindowAndDevice("Bench", "Bench", &parms) != 1)
    {
        state.SkipWithError("no device");
        delete program;
        return;
    }
    // A rate this high puts the deadline at the pass's own start: no waiting.
    program->SetTargetFrameRate(1e9f);
    for (auto _ : state)
    {
        program->DoConstantFrameRateTick();
        PlatNullRenderGetRecord()->calls.clear();
    }
    delete program;
    EngMainResetForTests();
}
BENCHMARK(BM_LoopPassWithoutWait);
