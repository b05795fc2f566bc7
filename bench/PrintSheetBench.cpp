// Printing a deck: one sheet of fronts composed from nine print-size faces
// (1024 x 1024, read from their files and scaled into their cells on an A4
// page at 300 dpi) and written as a JPEG at quality 100. Goal: at most 0.5 s
// a sheet in a release build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "EngTga.h"
#include "PrintScreen.h"

namespace
{
// A face as the generator leaves it: a light card with clear rounded corners,
// an index, pips and a picture-like block of changing colour.
void MakeFace(EngTga& face, int seed)
{
    const int side = 1024, radius = 60;
    face.CreateWithColour(side, side, 32, 0.98f, 0.97f, 0.94f, 1.0f);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
        {
            EngUInt32& p = face.m_data[y * side + x];
            const int cx = x < radius ? radius - x : x >= side - radius ? x - (side - radius - 1) : 0;
            const int cy = y < radius ? radius - y : y >= side - radius ? y - (side - radius - 1) : 0;
            if (cx * cx + cy * cy > radius * radius)
                p = 0x00FFFFFFu;
            else if (x > 250 && x < 775 && y > 200 && y < 825)
                p = 0xFF000000u | (EngUInt32)((x * 3 + seed * 40) & 0xFF) << 16 | (EngUInt32)((y * 2) & 0xFF) << 8 |
                    (EngUInt32)(((x ^ y) + seed) & 0xFF);
            else if ((x - 120) * (x - 120) + (y - 160) * (y - 160) < 45 * 45)
                p = 0xFFE03C28u;
        }
}

void BM_PrintFrontSheetA4(benchmark::State& state)
{
    const std::string folder = "bench_print_faces";
    mkdir(folder.c_str(), 0700);
    for (int cell = 0; cell < PRINT_CELLS_PER_SHEET; cell++)
    {
        EngTga face;
        MakeFace(face, cell);
        if (!face.SaveToFile((folder + "/" + PrintGetFrontCardName(1, cell) + ".tga").c_str()))
        {
            state.SkipWithError("faces not written");
            return;
        }
    }
    _PrintPage geometry;
    PrintGetPage(0, &geometry);
    EngTga page;
    page.CreateWithColour(geometry.width, geometry.height, 32, 1, 1, 1, 1);
    const std::string sheet = "bench_print_sheet.jpg";
    for (auto _ : state)
    {
        if (!PrintComposeFrontSheet(&page, &geometry, folder.c_str(), 1) || !PrintWriteSheet(&page, sheet.c_str()))
        {
            state.SkipWithError("sheet not made");
            break;
        }
        benchmark::DoNotOptimize(page.m_data);
    }
    std::remove(sheet.c_str());
    for (int cell = 0; cell < PRINT_CELLS_PER_SHEET; cell++)
        std::remove((folder + "/" + PrintGetFrontCardName(1, cell) + ".tga").c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_PrintFrontSheetA4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
