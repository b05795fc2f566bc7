#pragma once
// Two sources of randomness. EngRandom is the MT19937 generator exactly as
// published, one process-wide instance, reproducible from a seed: it decides
// shuffles and deals. The EngMiscRand functions use the C library's rand()
// (seeded once by the program frame) for values that need not be reproducible.
#include "EngTypes.h"

#define ENG_RANDOM_STATE_WORDS 624

class EngRandom
{
  public:
    // Zero-filled, then seeded from entropy.
    EngRandom();
    void Seed(EngUInt32 seed);
    // 0 when the system's random source filled the state, 1 when the clock fallback was used.
    int SeedFromEntropy();
    EngUInt32 Next();

  private:
    EngUInt32 state[ENG_RANDOM_STATE_WORDS];
    int index; // ENG_RANDOM_STATE_WORDS: regenerate before the next output
    EngUInt32 extra;
};

extern EngRandom eng_random;

void EngRandomSeed(EngUInt32 seed);
int EngRandomSeedFromEntropy();
EngUInt32 EngRandomNext();

float EngMiscRandFloat(float maximum, char random_sign);
double EngMiscRandDouble(double maximum, char random_sign);
bool EngMiscRandIntNonZero(int n);
float EngMiscRandFloatInRange(float min, float max, char random_sign);
double EngMiscRandDoubleInRange(double min, double max, char random_sign);

// Test support: the entropy source can be made to fail, to reach the clock fallback.
void EngRandomSetEntropyFailsForTests(bool fails);
// Test support: "entropy" from a function, so that games that draw fresh
// randomness can be played again exactly; null restores the system's source.
void EngRandomSetEntropySourceForTests(EngUInt32 (*source)());
