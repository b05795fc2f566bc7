/*
 * A Mersenne Twister (MT19937) generator with one global instance, plus helpers that draw floats,
 * doubles and a weighted yes or no. The instance seeds itself when constructed and hands out
 * 32-bit numbers through Next, which renews the whole state once its words run out. The
 * EngMiscRand helpers draw from the C library's rand() instead, so EngRandomSeed does not make
 * them repeatable.
 */
#include "EngRandom.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "EngDebug.h"
#include "PlatRandom.h"

EngRandom eng_random;

namespace
{
const int k_n = ENG_RANDOM_STATE_WORDS;
const int k_m = 397;
const EngUInt32 k_matrix_a = 0x9908B0DFu;
const EngUInt32 k_upper_mask = 0x80000000u;
const EngUInt32 k_lower_mask = 0x7FFFFFFFu;

bool g_entropy_fails = false;
EngUInt32 (*g_entropy_source)() = nullptr;

// Thomas Wang's 32-bit integer hash.
EngUInt32 WangHash(EngUInt32 key)
{
    key += ~(key << 15);
    key ^= key >> 10;
    key += key << 3;
    key ^= key >> 6;
    key += ~(key << 11);
    key ^= key >> 16;
    return key;
}

bool FillFromSystem(void* buffer, size_t size)
{
    if (g_entropy_fails) return false;
    return PlatRandomBytes(buffer, size);
}
} // namespace

EngRandom::EngRandom() : index(k_n), extra(0)
{
    memset(state, 0, sizeof(state));
    SeedFromEntropy();
}

void EngRandom::Seed(EngUInt32 seed)
{
    state[0] = seed;
    for (int i = 1; i < k_n; i++)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + (EngUInt32)i;
    // Marks the words as used up, so the following Next renews the state before handing one out.
    index = k_n;
    extra = 0;
}

// Returns 0 when seeded by the test source or the system, 1 when it fell back to the clocks. The
// test source wins over the forced failure.
int EngRandom::SeedFromEntropy()
{
    if (g_entropy_source)
    {
        Seed(g_entropy_source());
        return 0;
    }
    if (FillFromSystem(state, sizeof(state)))
    {
        state[0] |= 0x80000000u; // never an all-zero state
        index = k_n;
        extra = 0;
        return 0;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    EngUInt32 seed =
        WangHash((EngUInt32)clock()) ^ WangHash((EngUInt32)(now.tv_usec / 1000)) ^ WangHash((EngUInt32)now.tv_sec);
    Seed(seed);
    return 1;
}

EngUInt32 EngRandom::Next()
{
    if (index >= k_n)
    {
        for (int i = 0; i < k_n; i++)
        {
            // The renewal works in place and in ascending order: later words read neighbours that
            // are already new, so the order shapes the sequence.
            EngUInt32 y = (state[i] & k_upper_mask) | (state[(i + 1) % k_n] & k_lower_mask);
            state[i] = state[(i + k_m) % k_n] ^ (y >> 1) ^ ((y & 1u) ? k_matrix_a : 0u);
        }
        index = 0;
    }
    EngUInt32 y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void EngRandomSeed(EngUInt32 seed)
{
    eng_random.Seed(seed);
}
int EngRandomSeedFromEntropy()
{
    return eng_random.SeedFromEntropy();
}
EngUInt32 EngRandomNext()
{
    return eng_random.Next();
}
void EngRandomSetEntropyFailsForTests(bool fails)
{
    g_entropy_fails = fails;
}
void EngRandomSetEntropySourceForTests(EngUInt32 (*source)())
{
    g_entropy_source = source;
}

// Draws a whole number of steps, so results are spaced: for 200 the step is 1 and they run from 0
// to 199.
float EngMiscRandFloat(float maximum, char random_sign)
{
    float m = fabsf(maximum);
    float step;
    if (m < 0.01f)
        step = 0.000001f;
    else if (m < 0.1f)
        step = 0.00001f;
    else if (m < 1.0f)
        step = 0.0001f;
    else if (m < 10.0f)
        step = 0.001f;
    else if (m < 100.0f)
        step = 0.01f;
    else
        step = 1.0f;
    // The count of steps is kept within rand()'s reach: a huge or not-a-number
    // maximum would not fit an int.
    double steps = (double)m / (double)step;
    // The negated test also catches not-a-number, and it keeps c at 1 or more for the remainder
    // below.
    if (!(steps >= 1.0)) return 0.0f;
    int c = steps >= (double)INT_MAX ? INT_MAX : (int)steps;
    float result = (float)(rand() % c) * step;
    if (result < 0.0f || result >= m) DebugError(ENG_FN, "Function not working properly");
    if (random_sign && rand() % 2 == 0) result = -result;
    return result;
}

double EngMiscRandDouble(double maximum, char random_sign)
{
    return EngMiscRandFloat((float)maximum, random_sign);
}

// True about n times in n + 1: half the time for 1, three quarters for 3.
bool EngMiscRandIntNonZero(int n)
{
    if (n <= 0) return false;
    return (long long)rand() % ((long long)n + 1) > 0;
}

// An empty or reversed range gives min. The sign flips the finished value, so 2 to 5 may give -3.
float EngMiscRandFloatInRange(float min, float max, char random_sign)
{
    float result = max > min ? min + EngMiscRandFloat(max - min, 0) : min;
    if (random_sign && EngMiscRandIntNonZero(1)) result = -result;
    return result;
}

double EngMiscRandDoubleInRange(double min, double max, char random_sign)
{
    double result = max > min ? min + (double)EngMiscRandFloat((float)(max - min), 0) : min;
    if (random_sign && EngMiscRandIntNonZero(1)) result = -result;
    return result;
}
