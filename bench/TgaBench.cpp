// Images in memory: composing a card-sized layer with alpha blending, and a
// large picture written to a TGA file and read back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "EngTga.h"

namespace
{
// A layer with every alpha from clear to opaque, so that each blend branch runs.
void MakeLayer(EngTga& tga, int side)
{
    tga.Create(side, side, 32);
    EngUInt32 seed = 7;
    for (int i = 0; i < side * side; i++)
    {
        seed = seed * 1103515245u + 12345u;
        tga.m_data[i] = ((EngUInt32)(i % 256) << 24) | (seed >> 8 & 0x00FFFFFFu);
    }
}

void BM_FillFromOtherTgaBlend512(benchmark::State& state)
{
    EngTga source, target;
    MakeLayer(source, 512);
    target.CreateWithColour(512, 512, 32, 0.2f, 0.5f, 0.3f, 1.0f);
    for (auto _ : state)
    {
        if (!target.FillFromOtherTga(0, 0, -1, -1, &source, 0, 0, -1, -1, 0, 0, ETAT_BLEND, 0, 1.0f, 0))
        {
            state.SkipWithError("compose failed");
            break;
        }
        benchmark::DoNotOptimize(target.m_data);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * 512 * 512);
}
BENCHMARK(BM_FillFromOtherTgaBlend512)->Unit(benchmark::kMillisecond);

void BM_TgaSaveAndLoad1024(benchmark::State& state)
{
    EngTga image;
    MakeLayer(image, 1024);
    const std::string path = "bench_tga_1024.tga";
    for (auto _ : state)
    {
        EngTga back;
        if (!image.SaveToFile(path.c_str()) || !back.LoadFromFile(path.c_str(), 1))
        {
            state.SkipWithError("save or load failed");
            break;
        }
        benchmark::DoNotOptimize(back.m_data);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed((int64_t)state.iterations() * 2 * 1024 * 1024 * 4);
}
BENCHMARK(BM_TgaSaveAndLoad1024)->Unit(benchmark::kMillisecond);
} // namespace
