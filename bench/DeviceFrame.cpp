// One frame's device work (scene, clear, present) on the null back-end, with
// the full window and device life cycle of the program frame around it.
#include <benchmark/benchmark.h>

#include "BenchProgram.h"

static void BM_ClearAndPresent(benchmark::State& state)
{
    EngProgram* program = BenchCreateProgram();
    if (!program)
    {
        state.SkipWithError("no device");
        return;
    }
    EngWindow* window = program->GetWindow();
    for (auto _ : state)
    {
        window->ClearFrame(0.2f, 0.4f, 0.3f);
        window->Present();
        PlatNullRenderGetRecord()->calls.clear();
    }
    BenchDeleteProgram(program);
}
BENCHMARK(BM_ClearAndPresent);
