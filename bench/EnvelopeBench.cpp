// The web envelope (Blowfish, deflate, URL-safe Base64) of a saved network
// match, the largest record the game sends, in both directions.
#include <benchmark/benchmark.h>

#include <vector>

#include "EngMemory.h"
#include "EngZlib.h"

namespace
{
const EngUInt32 k_record_size = 264144;
const char k_key[] = "HQT_WLD_58";

// Small numbers in every other byte and zeros between them, as a record of
// cards, scores and counters looks.
std::vector<unsigned char> MakeRecord()
{
    std::vector<unsigned char> record(k_record_size, 0);
    EngUInt32 seed = 42;
    for (EngUInt32 i = 0; i < k_record_size; i += 2)
    {
        seed = seed * 1103515245u + 12345u;
        record[i] = (unsigned char)((seed >> 16) % 64);
    }
    return record;
}

void BM_EnvelopeEncode(benchmark::State& state)
{
    std::vector<unsigned char> record = MakeRecord();
    for (auto _ : state)
    {
        char* text = EngZlibEncryptCompressAndEncodeToBase64Data(k_key, record.data(), k_record_size, 0, 0, nullptr);
        if (!text)
        {
            state.SkipWithError("envelope failed");
            break;
        }
        benchmark::DoNotOptimize(text);
        EngFree(text, 0, nullptr);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * k_record_size);
}
BENCHMARK(BM_EnvelopeEncode)->Unit(benchmark::kMillisecond);

void BM_EnvelopeDecode(benchmark::State& state)
{
    std::vector<unsigned char> record = MakeRecord();
    char* text = EngZlibEncryptCompressAndEncodeToBase64Data(k_key, record.data(), k_record_size, 0, 0, nullptr);
    if (!text)
    {
        state.SkipWithError("envelope failed");
        return;
    }
    for (auto _ : state)
    {
        EngUInt32 length = 0;
        void* back = EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, text, &length);
        if (!back || length != k_record_size)
        {
            state.SkipWithError("decoding failed");
            EngFree(back, 0, nullptr);
            break;
        }
        benchmark::DoNotOptimize(back);
        EngFree(back, 0, nullptr);
    }
    EngFree(text, 0, nullptr);
    state.SetBytesProcessed((int64_t)state.iterations() * k_record_size);
}
BENCHMARK(BM_EnvelopeDecode)->Unit(benchmark::kMillisecond);
} // namespace
