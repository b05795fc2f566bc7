// One pass of the constant-rate main loop without its wait: messages, tick,
// render and present, on the null back-end with the program frame's hooks.
#include <benchmark/benchmark.h>

#include "BenchProgram.h"

static void BM_LoopPassWithoutWait(benchmark::State& state)
{
    EngProgram* program = BenchCreateProgram();
    if (!program)
    {
        state.SkipWithError("no device");
        return;
    }
    // A rate this high puts the deadline at the pass's own start: no waiting.
    program->SetTargetFrameRate(1e9f);
    for (auto _ : state)
    {
        program->DoConstantFrameRateTick();
        PlatNullRenderGetRecord()->calls.clear();
    }
    BenchDeleteProgram(program);
}
BENCHMARK(BM_LoopPassWithoutWait);
