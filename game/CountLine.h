#pragma once
// One count line: some of the five count cards (0-3 the hand in hand order,
// 4 the starter), its kind and points, and its display texts. It is saved
// with the game, so the layout is fixed (128 bytes).
#include <cstddef>

#include "EngTypes.h"

#define COUNT_LINE_MAX_CARDS 5
#define COUNT_LINE_TEXT_SIZE 48
#define COUNT_MAX_LINES 30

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
