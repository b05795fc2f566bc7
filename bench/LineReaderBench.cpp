// Reading a long text line by line and field by field, as the query answers
// and the table texts are read. The time per text grows with its length only
// (ten times the lines, about ten times the time).
#include <benchmark/benchmark.h>

#include <string>

#include "EngMisc.h"

namespace
{
std::string MakeText(int lines, char separator)
{
    std::string text;
    for (int i = 0; i < lines; i++)
    {
        text += "player" + std::to_string(i) + " 121 wins";
        text += separator;
    }
    return text;
}

void BM_GetLineFromData(benchmark::State& state)
{
    std::string text = MakeText((int)state.range(0), '\n');
    char line[256];
    for (auto _ : state)
    {
        _EngMiscGetLineFromDataInfo info = {text.c_str(), 0};
        int count = 0;
        while (EngMiscGetLineFromData(&info, line, sizeof(line)) != 0)
            count++;
        benchmark::DoNotOptimize(count);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetLineFromData)->RangeMultiplier(10)->Range(800, 80000)->Complexity(benchmark::oN);

void BM_GetFieldFromData(benchmark::State& state)
{
    std::string text = MakeText((int)state.range(0), '|');
    char field[256];
    for (auto _ : state)
    {
        _EngMiscGetFieldFromDataInfo info = {text.c_str(), '|', 0};
        int count = 0;
        while (EngMiscGetFieldFromData(&info, field, sizeof(field)) != 0)
            count++;
        benchmark::DoNotOptimize(count);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetFieldFromData)->RangeMultiplier(10)->Range(800, 80000)->Complexity(benchmark::oN);
} // namespace
