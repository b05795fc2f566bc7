/*
 * Converts the multi-byte fields of a compact card group record between the host's layout and the
 * form sent over the network, in place. The group routine walks its own header fields and then its
 * card slots, handing each card to the card routine; both end in the short, long and float
 * converters. Integers only have their bytes reordered, while floats become big-endian counts of
 * thousandths, so a round trip can lose precision. Nothing records which form a buffer is in, so
 * each conversion must be applied exactly once per direction.
 */
#include "MpSystemNetworkOrder.h"

#include <initializer_list>

#include "Card.h"
#include "CardGroup.h"
#include "EngBytes.h"

void MpSystemNetworkOrderShort(void* value, bool toNetwork)
{
    if (!value) return;
    EngUInt8* b = (EngUInt8*)value;
    // The value is read in full before the write, because source and destination are the same two
    // bytes.
    const EngUInt16 v = toNetwork ? EngBytesGetUInt16(b, 0) : EngBytesGetUInt16BE(b, 0);
    if (toNetwork)
        EngBytesPutUInt16BE(b, 0, v);
    else
        EngBytesPutUInt16(b, 0, v);
}

void MpSystemNetworkOrderLong(void* value, bool toNetwork)
{
    if (!value) return;
    EngUInt8* b = (EngUInt8*)value;
    const EngUInt32 v = toNetwork ? EngBytesGetUInt32(b, 0) : EngBytesGetUInt32BE(b, 0);
    if (toNetwork)
        EngBytesPutUInt32BE(b, 0, v);
    else
        EngBytesPutUInt32(b, 0, v);
}

void MpSystemNetworkOrderFloat(void* value, bool toNetwork)
{
    if (!value) return;
    EngUInt8* b = (EngUInt8*)value;
    if (toNetwork)
    {
        // Scaling in double keeps the range tests below exact, since a float cannot represent
        // 2147483647. For example, 1.2345 becomes 1234 on the wire and comes back as about 1.234.
        const double scaled = (double)EngBytesGetFloat(b, 0) * 1000.0;
        // Truncated toward zero; what a 32-bit integer cannot hold is held to
        // its ends (and NaN to 0) rather than left to the machine.
        EngInt32 thousandths = 0;
        if (scaled >= 2147483647.0)
            thousandths = 2147483647;
        else if (scaled <= -2147483648.0)
            thousandths = (EngInt32)-2147483647 - 1;
        else if (scaled == scaled)
            thousandths = (EngInt32)scaled;
        EngBytesPutInt32BE(b, 0, thousandths);
    }
    else
        EngBytesPutFloat(b, 0, (float)EngBytesGetInt32BE(b, 0) / 1000.0f);
}

void MpSystemNetworkOrderVector(void* value, bool toNetwork)
{
    if (!value) return;
    for (int i = 0; i < 3; i++)
        MpSystemNetworkOrderFloat((EngUInt8*)value + 4 * i, toNetwork);
}

void MpSystemNetworkOrderFloat4(void* value, bool toNetwork)
{
    if (!value) return;
    for (int i = 0; i < 4; i++)
        MpSystemNetworkOrderFloat((EngUInt8*)value + 4 * i, toNetwork);
}

void MpSystemNetworkOrderCompactCard(void* card, bool toNetwork)
{
    if (!card) return;
    EngUInt8* b = (EngUInt8*)card;
    for (int at : {CARD_COMPACT_BASE_POSITION, CARD_COMPACT_POSITION, CARD_COMPACT_RESERVED_2,
                   CARD_COMPACT_BASE_ROTATIONS, CARD_COMPACT_ROTATIONS, CARD_COMPACT_SCALE})
        MpSystemNetworkOrderVector(b + at, toNetwork);
    MpSystemNetworkOrderFloat(b + CARD_COMPACT_HORZ_GAP_FACTOR, toNetwork);
    MpSystemNetworkOrderFloat(b + CARD_COMPACT_VERT_GAP_FACTOR, toNetwork);
    MpSystemNetworkOrderShort(b + CARD_COMPACT_RENDER_NUM, toNetwork);
    // Game values go through the integer converter, so they survive exactly, unlike the scaled
    // floats above.
    MpSystemNetworkOrderLong(b + CARD_COMPACT_GAME_VALUE_1, toNetwork);
    MpSystemNetworkOrderLong(b + CARD_COMPACT_GAME_VALUE_2, toNetwork);
}

void MpSystemNetworkOrderCompactCardGroup(void* group, bool toNetwork)
{
    if (!group) return;
    EngUInt8* h = (EngUInt8*)group;
    for (int at : {CARDGROUP_COMPACT_VERT_COORD, CARDGROUP_COMPACT_VERT_LENGTH, CARDGROUP_COMPACT_HORZ_COORD,
                   CARDGROUP_COMPACT_HORZ_LENGTH, CARDGROUP_COMPACT_STACK_HEIGHT, CARDGROUP_COMPACT_ANGLE,
                   CARDGROUP_COMPACT_FAN_SPACING, CARDGROUP_COMPACT_FAN_RADIUS, CARDGROUP_COMPACT_FAN_MAX_ANGLE,
                   CARDGROUP_COMPACT_RESERVED_FLOAT, CARDGROUP_COMPACT_FACE_UP_GAP, CARDGROUP_COMPACT_FACE_DOWN_GAP,
                   CARDGROUP_COMPACT_HORZ_LIMIT, CARDGROUP_COMPACT_VERT_LIMIT})
        MpSystemNetworkOrderFloat(h + at, toNetwork);
    // The maximum card count (42) travels in the sender's byte order, as the
    // other side's readers expect.
    MpSystemNetworkOrderShort(h + CARDGROUP_COMPACT_NUM_CARDS, toNetwork);
    MpSystemNetworkOrderShort(h + CARDGROUP_COMPACT_CARDS_TO_ALIGN, toNetwork);
    MpSystemNetworkOrderShort(h + CARDGROUP_COMPACT_MARKER_MODEL, toNetwork);
    MpSystemNetworkOrderVector(h + CARDGROUP_COMPACT_POSITION, toNetwork);
    // The casts match the int type of the two sums, as a braced list of mixed types has no single
    // element type to deduce.
    for (int at : {(int)CARDGROUP_COMPACT_ALIGNMENT, (int)CARDGROUP_COMPACT_GAME_VALUES,
                   CARDGROUP_COMPACT_GAME_VALUES + 4, CARDGROUP_COMPACT_GAME_VALUES + 8})
        MpSystemNetworkOrderLong(h + at, toNetwork);
    // All 156 slots are converted whatever the card count says; that count has already been
    // reordered above and could not serve as a loop bound here.
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        MpSystemNetworkOrderCompactCard(h + CARDGROUP_COMPACT_HEADER_SIZE + CARD_COMPACT_SIZE * i, toNetwork);
}
