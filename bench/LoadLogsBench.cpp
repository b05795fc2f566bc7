// The log viewer reading a full log: 20,001 lines of about 100 characters
// (2 MB), of which it keeps the last 20,000 behind the truncation line.
// Goal: within 50 ms in the release build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "EngDebug.h"
#include "LogScreen.h"

namespace
{
void BM_LoadLogs(benchmark::State& state)
{
    char folder[] = "/tmp/cribbage-loadlogs-XXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = std::string(folder) + "/LogFile.txt";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        state.SkipWithError("no log file");
        return;
    }
    long bytes = 0;
    for (int i = 0; i < 20001; i++)
        bytes += fprintf(
            file, "[12:34:56.789] ( Cribbage::PlayRunTick )    Player %d played the %d of clubs | count %05d\r\n",
            i % 2, i % 13 + 1, i);
    fclose(file);
    DebugSetLogFilename(path.c_str(), 0);
    LogCC viewer(nullptr);
    for (auto _ : state)
    {
        viewer.LoadLogs();
        benchmark::DoNotOptimize(viewer.GetNumLines());
    }
    if (viewer.GetNumLines() != 20001) state.SkipWithError("the log was not read whole");
    state.counters["bytes"] = (double)bytes;
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_LoadLogs)->Unit(benchmark::kMillisecond);
} // namespace
