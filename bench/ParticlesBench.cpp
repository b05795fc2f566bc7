// A 1,000-particle system moved and drawn once a frame on the null back-end.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchProgram.h"
#include "EngParticles.h"

// Simulated time moves a fixed 1/60 per iteration, whatever the iteration really took, so the
// particles' path does not depend on the machine's speed.
static void BM_ParticlesUpdateAndRender(benchmark::State& state)
{
    EngProgram* program = BenchCreateProgram();
    if (!program)
    {
        state.SkipWithError("no device");
        return;
    }
    _EngParticleSystemParms parms;
    // Must precede the assignments below: every field they leave out stays zero.
    memset(&parms, 0, sizeof(parms));
    parms.mode = 2;
    parms.initial_count = 1000;
    parms.use_colour = 1;
    parms.blend_kind = 4;
    parms.life_min = parms.life_max = 10000.0f; // all live through the run
    parms.speed = 1.0f;
    parms.start_colour[0] = 1.0f;
    parms.end_colour[2] = 1.0f;
    parms.start_opacity = 1.0f;
    parms.start_size = 0.1f;
    parms.end_size = 0.2f;
    parms.spread_kind = 1;
    parms.spread_divisor = 1.0f;
    parms.spread_max = 1.0f;
    parms.cone_angle = 45.0f;
    parms.velocity_scale = {1, 1, 1, 1, 1, 1};
    parms.orbit = {0, 0, 0, 0, 0.1f, 0.2f};
    parms.quad_spin = {0, 0, 0, 0, 1.0f, 2.0f};
    EngParticles particles;
    particles.Create(1000, &parms, 0);
    float time = 0.01f;
    // Made before the loop, so this first update, the one passing 1, stays out of the timing.
    particles.Update(time, 1);
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    for (auto _ : state)
    {
        // Update() gets the running total, not the step: 0.01, then about 0.027, then 0.043.
        time += 1.0f / 60.0f;
        particles.Update(time, 0);
        particles.Render();
        // Emptied each iteration so records cannot pile up over the run; the clearing itself is
        // timed.
        record->calls.clear();
        record->drawn.clear();
        record->drawn_formats.clear();
        record->drawn_textures.clear();
    }
    // Read before Destroy(); a count under 1000 would mean the later frames handled fewer
    // particles.
    state.counters["alive"] = (double)particles.GetNumAlive();
    particles.Destroy(1);
    BenchDeleteProgram(program);
}
BENCHMARK(BM_ParticlesUpdateAndRender)->Unit(benchmark::kMicrosecond);
