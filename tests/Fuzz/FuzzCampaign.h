#pragma once
// A seeded mutation loop for the readers of outside input. Each campaign
// starts from a few sound inputs, mutates them the way hostile or damaged
// files differ from sound ones (flipped bits, boundary values in size fields,
// bytes cut, repeated or spliced in) and hands every mutant to the reader
// under test, where the sanitizers catch what goes wrong. Inputs that the
// reader accepts join the pool, so later mutants build on them.
//
// The seed is fixed, so a finding repeats. CRIBBAGE_FUZZ_SCALE multiplies the
// number of inputs for a longer campaign by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

typedef std::vector<unsigned char> FuzzBytes;

class FuzzMutator
{
  public:
    explicit FuzzMutator(uint64_t seed) : state(seed ? seed : 1) {}

    uint32_t Next()
    {
        // xorshift64*: small, fast and the same everywhere.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (uint32_t)((state * 2685821657736338717ull) >> 32);
    }
    size_t Below(size_t n) { return n ? Next() % n : 0; }

    void Mutate(FuzzBytes& data, const std::vector<FuzzBytes>& pool, size_t max_size)
    {
        int steps = 1 + (int)Below(4);
        for (int i = 0; i < steps; i++)
            MutateOnce(data, pool);
        if (data.size() > max_size) data.resize(max_size);
    }

  private:
    void MutateOnce(FuzzBytes& data, const std::vector<FuzzBytes>& pool)
    {
        static const unsigned char k_interesting[] = {0,   1,   0x7F, 0x80, 0xFF, 0xFE, 0xC3, 0xEF, '\n', '\r',
                                                      '{', '}', '[',  ']',  '"',  '\\', ':',  ',',  '#',  '=',
                                                      '-', '0', '9',  'u',  0xD8, 0xD9, 0xDA, 0xC0, 0xC4, 0x20};
        static const uint32_t k_interesting_words[] = {0,          1,           0x7F,        0x80,   0xFF,
                                                       0x100,      0x7FFF,      0x8000,      0xFFFF, 0x10000,
                                                       0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 8192,   8193};
        size_t size = data.size();
        switch (Below(size ? 9 : 2))
        {
        case 0: // insert bytes
        {
            size_t count = 1 + Below(8);
            size_t at = Below(size + 1);
            for (size_t i = 0; i < count; i++)
                data.insert(data.begin() + (long)at,
                            Below(2) ? k_interesting[Below(sizeof(k_interesting))] : (unsigned char)Next());
            break;
        }
        case 1: // splice the start of another input onto a tail of this one
        {
            const FuzzBytes& other = pool[Below(pool.size())];
            size_t keep = Below(size + 1);
            FuzzBytes spliced(other.begin(), other.begin() + (long)Below(other.size() + 1));
            spliced.insert(spliced.end(), data.begin() + (long)keep, data.end());
            data.swap(spliced);
            break;
        }
        case 2: // flip one bit
            data[Below(size)] ^= (unsigned char)(1u << Below(8));
            break;
        case 3: // a random byte
            data[Below(size)] = (unsigned char)Next();
            break;
        case 4: // a boundary byte
            data[Below(size)] = k_interesting[Below(sizeof(k_interesting))];
            break;
        case 5: // a boundary value in a 16- or 32-bit field, either byte order
        {
            uint32_t value = k_interesting_words[Below(sizeof(k_interesting_words) / sizeof(uint32_t))];
            size_t width = Below(2) ? 4 : 2;
            if (size < width) break;
            size_t at = Below(size - width + 1);
            bool big = Below(2);
            for (size_t i = 0; i < width; i++)
                data[at + i] = (unsigned char)(value >> (8 * (big ? width - 1 - i : i)));
            break;
        }
        case 6: // cut a range out
        {
            size_t at = Below(size);
            size_t count = 1 + Below(size - at < 64 ? size - at : 64);
            data.erase(data.begin() + (long)at, data.begin() + (long)(at + count));
            break;
        }
        case 7: // repeat a range
        {
            size_t at = Below(size);
            size_t count = 1 + Below(size - at < 64 ? size - at : 64);
            FuzzBytes chunk(data.begin() + (long)at, data.begin() + (long)(at + count));
            size_t times = 1 + Below(Below(2) ? 4 : 64);
            for (size_t i = 0; i < times; i++)
                data.insert(data.begin() + (long)at, chunk.begin(), chunk.end());
            break;
        }
        default: // cut the end off
            data.resize(Below(size));
            break;
        }
    }

    uint64_t state;
};

// Runs `inputs` mutants (times CRIBBAGE_FUZZ_SCALE) through the reader; the
// reader answers whether it accepted the input.
inline void RunFuzzCampaign(const char* name, std::vector<FuzzBytes> seeds, size_t inputs, size_t max_size,
                            const std::function<bool(const FuzzBytes&)>& reader)
{
    ASSERT_FALSE(seeds.empty());
    if (const char* scale = getenv("CRIBBAGE_FUZZ_SCALE")) inputs *= (size_t)strtoul(scale, nullptr, 10);
    uint64_t seed = 1469598103934665603ull;
    for (const char* c = name; *c; c++)
        seed = (seed ^ (unsigned char)*c) * 1099511628211ull;
    FuzzMutator mutator(seed);
    // Every seed goes through as it is first.
    for (const FuzzBytes& input : seeds)
        reader(input);
    std::vector<FuzzBytes> pool = seeds;
    const size_t k_pool_limit = 256;
    size_t accepted = 0;
    for (size_t i = 0; i < inputs; i++)
    {
        FuzzBytes input = pool[mutator.Below(pool.size())];
        mutator.Mutate(input, pool, max_size);
        if (!reader(input)) continue;
        accepted++;
        if (pool.size() < k_pool_limit)
            pool.push_back(input);
        else
            pool[seeds.size() + mutator.Below(k_pool_limit - seeds.size())] = input;
    }
    // A campaign where nothing but the seeds passes tests only the first check.
    EXPECT_GT(accepted, 0u) << name;
    ::testing::Test::RecordProperty("accepted", (int)accepted);
}

inline FuzzBytes FuzzText(const std::string& text)
{
    return FuzzBytes(text.begin(), text.end());
}
