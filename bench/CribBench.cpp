// The rules engine's two costly jobs: the hand counter over every deal of a
// hand and starter, and the computer's discard choice over its fifteen keeps.
#include <benchmark/benchmark.h>

#include "Crib.h"
#include "EngRandom.h"

namespace
{
void MakeDeck(_CribCard* deck)
{
    for (int i = 0; i < 52; i++)
    {
        deck[i].Suit = (EngInt8)(i / 13);
        deck[i].Rank = (EngInt8)(i % 13 + 1);
        CribSetValue(&deck[i]);
    }
}

// Every four-card hand with every starter from the other 48 cards (12,994,800
// deals), each counted as a hand and as a crib.
void BM_CountEveryDeal(benchmark::State& state)
{
    _CribCard deck[52];
    MakeDeck(deck);
    long deals = 0;
    for (auto _ : state)
    {
        long total = 0;
        deals = 0;
        _CribCard hand[4];
        for (int a = 0; a < 52; a++)
        {
            hand[0] = deck[a];
            for (int b = a + 1; b < 52; b++)
            {
                hand[1] = deck[b];
                for (int c = b + 1; c < 52; c++)
                {
                    hand[2] = deck[c];
                    for (int d = c + 1; d < 52; d++)
                    {
                        hand[3] = deck[d];
                        for (int s = 0; s < 52; s++)
                        {
                            if (s == a || s == b || s == c || s == d) continue;
                            total += CribCountHand(hand, deck[s], 0) + CribCountHand(hand, deck[s], 1);
                            deals++;
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["deals"] = (double)deals;
}
BENCHMARK(BM_CountEveryDeal)->Unit(benchmark::kMillisecond);

// The table is not needed by the discard choice; it only satisfies the constructor.
class NoTable : public CribTable
{
  public:
    int GroupNumCards(_CribGroup) override { return 0; }
    bool GroupGetCard(_CribGroup, int, EngInt8*, EngInt8*, EngInt8*) override { return false; }
    void ScoreAddToQueue(_CribScoreType, int, char, int) override {}
    char PlayCheckPlay(char) override { return 0; }
    char PlayCheckScoreOn(char) override { return 0; }
    int GetBoardScore(char) override { return 0; }
    int GetWinningScore() override { return 121; }
};

// One discard decision on a random six-card hand with a random starter.
void BM_ChooseDiscards(benchmark::State& state)
{
    char stand_in = 0;
    NoTable table;
    static _CribVars vars;
    Crib crib(reinterpret_cast<GameRegistry*>(&stand_in), reinterpret_cast<Cribbage*>(&stand_in), &table, &vars);
    _CribCard deck[52];
    MakeDeck(deck);
    EngRandomSeed(1234);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 7; i++) // a partial shuffle: the first seven cards are a random deal
        {
            int j = i + (int)(EngRandomNext() % (EngUInt32)(52 - i));
            _CribCard t = deck[i];
            deck[i] = deck[j];
            deck[j] = t;
        }
        for (int i = 0; i < 6; i++)
            vars.ComputerHand[i] = deck[i];
        vars.ComputerHandCount = 6;
        vars.Starter = deck[6];
        vars.Dealer = (EngInt8)(EngRandomNext() & 1);
        state.ResumeTiming();
        crib.ChooseDiscards();
        benchmark::DoNotOptimize(vars.ComputerDiscards);
    }
}
BENCHMARK(BM_ChooseDiscards)->Unit(benchmark::kMicrosecond);
} // namespace
