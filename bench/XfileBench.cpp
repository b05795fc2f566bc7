// Loading the fixture box (the .x text, two PNG textures, conversion and the
// material sort) on the null back-end.
#include <benchmark/benchmark.h>

#include <lodepng.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchProgram.h"
#include "EngXfile.h"

namespace
{
// Copies in blocks of up to 4096 bytes, so a 10,000 byte file takes writes of 4096, 4096 and 1808.
// A short write ends the loop and makes the result false.
bool CopyFile(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[4096];
    size_t n;
    while (ok && (n = fread(buffer, 1, sizeof(buffer), in)) > 0)
        ok = fwrite(buffer, 1, n, out) == n;
    fclose(in);
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands before
    // ok in the condition so that the file is closed even after a failed write.
    if (out) ok = fclose(out) == 0 && ok;
    return ok;
}

// The picture is 2 by 2 pixels, 16 bytes. lodepng wants each pixel as R, G, B, A, so 0xFFFF0000 is
// written as FF 00 00 FF, opaque red.
bool WriteSolidPng(const std::string& path, unsigned argb)
{
    unsigned char rgba[16];
    for (int i = 0; i < 4; i++)
    {
        rgba[i * 4] = (unsigned char)(argb >> 16);
        rgba[i * 4 + 1] = (unsigned char)(argb >> 8);
        rgba[i * 4 + 2] = (unsigned char)argb;
        rgba[i * 4 + 3] = (unsigned char)(argb >> 24);
    }
    return lodepng_encode32_file(path.c_str(), rgba, 2, 2) == 0;
}
} // namespace

static void BM_XfileLoadBox(benchmark::State& state)
{
    EngProgram* program = BenchCreateProgram();
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/bench_xfile_XXXXXX";
    if (!program || !mkdtemp(folder))
    {
        state.SkipWithError("no device or folder");
        return;
    }
    const std::string dir = folder;
    if (!CopyFile(std::string(CRIBBAGE_SOURCE_DIR) + "/tests/fixtures/box.x", dir + "/box.x") ||
        !WriteSolidPng(dir + "/box_a.png", 0xFFFF0000u) || !WriteSolidPng(dir + "/box_b.png", 0xFF0000FFu))
    {
        state.SkipWithError("fixture not laid out");
        return;
    }
    EngXfile model;
    for (auto _ : state)
    {
        if (!model.LoadFromFile(folder, "box.x", 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr))
        {
            state.SkipWithError("load failed");
            break;
        }
        // Emptied each time round, so recorded calls do not pile up from one iteration to the
        // next.
        PlatNullRenderGetRecord()->calls.clear();
    }
    model.Destroy();
    for (const char* name : {"/box.x", "/box_a.png", "/box_b.png"})
        remove((dir + name).c_str());
    // rmdir removes only an empty folder, so the files go first.
    rmdir(folder);
    BenchDeleteProgram(program);
}
BENCHMARK(BM_XfileLoadBox)->Unit(benchmark::kMicrosecond);
