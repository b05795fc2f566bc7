// Readers of outside input against the size of what they read: each should
// take about ten times as long for ten times the input (the reported
// complexity is the fit over the sizes run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "EngDebug.h"
#include "EngJson.h"
#include "EngLanguages.h"
#include "TextFile.h"

namespace
{
std::string ScratchFolder()
{
    char pattern[] = "/tmp/crib_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

void RemoveFolder(const std::string& folder)
{
    std::string command = "rm -rf '" + folder + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder.c_str());
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

// One object of n members, as a hostile server could send it.
void BM_JsonObjectOfManyKeys(benchmark::State& state)
{
    std::string text = "{";
    for (int64_t i = 0; i < state.range(0); i++)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    text += "}";
    for (auto _ : state)
    {
        json::Object document;
        if (!EngJsonReadObjectFromString(&document, text.c_str()))
        {
            state.SkipWithError("document refused");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonObjectOfManyKeys)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Start-up of a translation of n tokens beside an English file of n tokens:
// both are read and the translation is checked against English.
void BM_TranslationCheck(benchmark::State& state)
{
    DebugResetForTests();
    std::string folder = ScratchFolder();
    DebugSetLogFilename((folder + "/Log.txt").c_str(), 1);
    std::string english = "Language=English\nFlagCountryCode=GB\n", french = "Language=Fr\nFlagCountryCode=FR\n";
    for (int64_t i = 0; i < state.range(0); i++)
    {
        english += "Token" + std::to_string(i) + "=English text " + std::to_string(i) + "\n";
        french += "Token" + std::to_string(i) + "=Texte " + std::to_string(i) + "\n";
    }
    if (!WriteText(folder + "/English.txt", english) || !WriteText(folder + "/French.txt", french))
        state.SkipWithError("could not write the language files");
    for (auto _ : state)
    {
        if (!EngLanguagesInit(folder.c_str(), "French", 0) || !EngLanguagesInitFinished())
        {
            state.SkipWithError("languages refused");
            break;
        }
        EngLanguagesReleaseAll();
    }
    state.SetComplexityN(state.range(0));
    DebugResetForTests();
    RemoveFolder(folder);
}
BENCHMARK(BM_TranslationCheck)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One line of n bytes read through the text file layer.
void BM_TextFileLongLine(benchmark::State& state)
{
    std::string folder = ScratchFolder();
    std::string path = folder + "/Line.txt";
    if (!WriteText(path, std::string((size_t)state.range(0), 'x') + "\n"))
        state.SkipWithError("could not write the file");
    char* line = nullptr;
    for (auto _ : state)
    {
        TextFile file;
        if (file.Open(path.c_str(), TEXTFILE_MODE_READ, TEXTFILE_ENCODING_DETECT, 0) != TEXTFILE_OK ||
            file.ReadLine(nullptr, &line) != TEXTFILE_OK)
        {
            state.SkipWithError("line refused");
            break;
        }
        GrowableBufferFree(line);
        line = nullptr;
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
    RemoveFolder(folder);
}
BENCHMARK(BM_TextFileLongLine)->Arg(1 << 20)->Arg(10 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
} // namespace
