#pragma once
// One count line: some of the five count cards (0-3 the hand in hand order,
// 4 the starter), its kind and points, and its display texts. It is saved
// with the game, so the layout is fixed (128 bytes).
#include <cstddef>

#include "EngTypes.h"

#define COUNT_LINE_MAX_CARDS 5
#define COUNT_LINE_TEXT_SIZE 48
#define COUNT_MAX_LINES 30
#define COUNT_NUM_CARDS 5 // the four hand cards, then the starter
#define COUNT_STARTER 4

enum _CountLineType : EngInt32
{
    COUNT_LINE_FIFTEEN = 0,
    COUNT_LINE_PAIRS = 1,
    COUNT_LINE_RUN = 2,
    COUNT_LINE_FLUSH = 3,
    COUNT_LINE_NOBS = 4,
    COUNT_LINE_DTR = 5,
};

struct _CountLine
{
    EngInt8 NumCards;
    EngInt8 CardNums[COUNT_LINE_MAX_CARDS];
    EngInt8 Suits[COUNT_LINE_MAX_CARDS];
    EngInt8 Ranks[COUNT_LINE_MAX_CARDS];
    EngInt8 Values[COUNT_LINE_MAX_CARDS];
    EngUInt8 Padding21[3];
    EngInt32 Kind; // _CountLineType
    EngInt8 Points;
    char NameText[COUNT_LINE_TEXT_SIZE];
    char CardsText[COUNT_LINE_TEXT_SIZE];
    EngInt8 Muggins;
    EngUInt8 Padding126[2];
};

static_assert(sizeof(_CountLine) == 128, "count line size");
static_assert(offsetof(_CountLine, Kind) == 24 && offsetof(_CountLine, Points) == 28 &&
                  offsetof(_CountLine, CardsText) == 77 && offsetof(_CountLine, Muggins) == 125,
              "count line fields");

// One of the five count cards, refreshed from the card groups whenever it is
// needed. The game record holds no pointers: the card is referred to by its
// group (plus one, so 0 is no card) in the high half and its place in the
// group in the low half.
#pragma pack(push, 1)
struct _CountCard
{
    EngInt8 Suit;
    EngInt8 Rank;
    EngInt8 Value; // the rank, 10 above 10
    EngInt8 Selected;
    EngUInt32 CardRef;
};
#pragma pack(pop)
static_assert(sizeof(_CountCard) == 8, "count card size");

inline EngUInt32 CountCardRef(int group, int index)
{
    return ((EngUInt32)(group + 1) << 16) | (EngUInt32)(index & 0xffff);
}
