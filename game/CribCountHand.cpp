#include <cstdint>

#include "Crib.h"
#include "EngDebug.h"

// Both tallies below keep sixteen 4-bit counters in one 64-bit word: no count
// of five cards reaches 16, so no counter spills into its neighbour.
int CribCountHand(const _CribCard* hand, _CribCard starter, char crib)
{
    if (hand == nullptr)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    const _CribCard five[5] = {hand[0], hand[1], hand[2], hand[3], starter};

    // sums: counter s is the number of subsets adding up to s; adding a card of
    // value v adds every subset shifted by v, and sums above 15 fall off the top.
    // ranks: counter r is the number of cards of rank r (1-13; any other rank
    // takes part in nothing).
    uint64_t sums = 1;
    uint64_t ranks = 0;
    unsigned present = 0; // bit r set for every rank held
    unsigned rank[5];
    for (int i = 0; i < 5; i++)
    {
        unsigned r = (five[i].Rank >= 1 && five[i].Rank <= 13) ? (unsigned)five[i].Rank : 0u;
        unsigned value = r > 10 ? 10u : r;
        sums += sums << (4 * value) & -(uint64_t)(value != 0);
        ranks += (uint64_t)1 << (4 * r);
        present |= 1u << r;
        rank[i] = r;
    }
    present &= ~1u;
    int points = 2 * (int)(sums >> 60);

    // Pairs: every two cards of one rank are a pair of 2.
    int pairs = 0;
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++)
            pairs += rank[i] == rank[j] && rank[i] != 0;
    points += 2 * pairs;

    // Runs: five cards hold at most one stretch of three or more ranks; it
    // scores its length once per way of taking one card of each rank.
    if (present & (present >> 1) & (present >> 2))
    {
        unsigned bits = present;
        for (;;)
        {
            int low = __builtin_ctz(bits);
            int length = __builtin_ctz(~(bits >> low));
            if (length >= 3)
            {
                int ways = 1;
                for (int r = low; r < low + length; r++)
                    ways *= (int)((ranks >> (4 * r)) & 15u);
                points += length * ways;
                break;
            }
            bits &= ~(((1u << length) - 1) << low);
        }
    }

    // Flushes: the starter only joins a flush of the four hand cards; the crib
    // counts only the five-card flush.
    const EngInt8 suit = hand[0].Suit;
    if (hand[1].Suit == suit && hand[2].Suit == suit && hand[3].Suit == suit)
    {
        if (starter.Suit == suit)
            points += 5;
        else if (!crib)
            points += 4;
    }

    // Nobs: the jack of the starter's suit in the hand.
    for (int i = 0; i < 4; i++)
        if (hand[i].Rank == 11 && hand[i].Suit == starter.Suit) points++;
    return points;
}
