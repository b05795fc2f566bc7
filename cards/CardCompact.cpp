// The portable form of cards and groups: fixed little-endian records without
// pointers, matrices or links, read back into live groups.
#include <cstring>

#include "Card.h"
#include "CardGroup.h"
#include "Cards.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngMemory.h"

namespace
{
// A vector takes 12 bytes in the record: x, then y 4 bytes on, then z 8 bytes on. The base
// position at offset 8 therefore ends at byte 19, and the next vector starts at 20.
void PutVector(EngUInt8* bytes, int offset, const _Vector3d& v)
{
    EngBytesPutFloat(bytes, offset, v.x);
    EngBytesPutFloat(bytes, offset + 4, v.y);
    EngBytesPutFloat(bytes, offset + 8, v.z);
}

// Reads back the layout PutVector writes, so a change to the order or spacing in one needs the
// same change in the other.
_Vector3d GetVector(const EngUInt8* bytes, int offset)
{
    return {EngBytesGetFloat(bytes, offset), EngBytesGetFloat(bytes, offset + 4), EngBytesGetFloat(bytes, offset + 8)};
}
} // namespace

// Writes each field at its fixed offset rather than copying the object, so the layout of the class
// can change without changing the record. The engine and group pointers, the short name and the
// matrix stay out. SetupFromCompactCard reads the same offsets. The call fails only on a null
// record.
bool Card::FillCompactCard(_CardCompact* compact) const
{
    if (!compact)
    {
        DebugError(ENG_FN, "No card.");
        return false;
    }
    EngUInt8* b = compact->Bytes;
    // Bytes 5 to 7, 81 to 83 and 129 to 131 belong to no field. Without this they would carry over
    // whatever the buffer held, and two equal cards could give different records.
    memset(b, 0, CARD_COMPACT_SIZE);
    // Suit and rank shrink to one byte each. A blank card's -1 is stored as 255, which the readers
    // turn back into -1 by casting through a signed byte.
    b[CARD_COMPACT_SUIT] = (EngUInt8)suit;
    b[CARD_COMPACT_RANK] = (EngUInt8)rank;
    b[CARD_COMPACT_SECOND_DECK] = second_deck;
    b[CARD_COMPACT_FACE_UP] = face_up;
    b[CARD_COMPACT_BOTH_SIDES] = both_sides;
    PutVector(b, CARD_COMPACT_BASE_POSITION, base_position);
    PutVector(b, CARD_COMPACT_POSITION, position);
    PutVector(b, CARD_COMPACT_RESERVED_2, reserved_2);
    PutVector(b, CARD_COMPACT_BASE_ROTATIONS, base_rotations);
    PutVector(b, CARD_COMPACT_ROTATIONS, rotations);
    for (int i = 0; i < 3; i++)
        EngBytesPutUInt32(b, CARD_COMPACT_RESERVED_3 + 4 * i, reserved_3[i]);
    b[CARD_COMPACT_SCALED] = scaled;
    PutVector(b, CARD_COMPACT_SCALE, scale);
    EngBytesPutFloat(b, CARD_COMPACT_HORZ_GAP_FACTOR, horz_gap_factor);
    EngBytesPutFloat(b, CARD_COMPACT_VERT_GAP_FACTOR, vert_gap_factor);
    EngBytesPutFloat(b, CARD_COMPACT_HORZ_JITTER, horz_jitter);
    EngBytesPutFloat(b, CARD_COMPACT_VERT_JITTER, vert_jitter);
    EngBytesPutFloat(b, CARD_COMPACT_RANDOM_ANGLE, random_angle);
    EngBytesPutFloat(b, CARD_COMPACT_EXTRA_GAP, extra_gap);
    EngBytesPutFloat(b, CARD_COMPACT_RESERVED_FLOAT, reserved_float);
    EngBytesPutInt16(b, CARD_COMPACT_RENDER_NUM, render_num);
    b[CARD_COMPACT_HIDDEN] = hidden;
    b[CARD_COMPACT_SELECTED] = selected;
    b[CARD_COMPACT_BACK] = back;
    EngBytesPutInt32(b, CARD_COMPACT_GAME_VALUE_1, game_value_1);
    EngBytesPutInt32(b, CARD_COMPACT_GAME_VALUE_2, game_value_2);
    return true;
}

// Overwrites this card from a record, field by field, then rebuilds what the record does not hold.
// Values are taken without range checks; CardGroup_IsCompactCardGroupOK is the place where suits
// and ranks are judged. On a null record the card is left as it was.
bool Card::SetupFromCompactCard(const _CardCompact* compact)
{
    if (!compact)
    {
        DebugError(ENG_FN, "No card.");
        return false;
    }
    const EngUInt8* b = compact->Bytes;
    // The casts through EngInt8 restore negative values, so a stored 255 arrives as -1 and not as
    // suit 255. This call comes before the other fields are read, so the record has the last word
    // on each field assigned below.
    SetSuitAndRank((_CardsSuit)(EngInt8)b[CARD_COMPACT_SUIT], (_CardsRank)(EngInt8)b[CARD_COMPACT_RANK]);
    second_deck = b[CARD_COMPACT_SECOND_DECK];
    face_up = b[CARD_COMPACT_FACE_UP];
    both_sides = b[CARD_COMPACT_BOTH_SIDES];
    base_position = GetVector(b, CARD_COMPACT_BASE_POSITION);
    position = GetVector(b, CARD_COMPACT_POSITION);
    reserved_2 = GetVector(b, CARD_COMPACT_RESERVED_2);
    base_rotations = GetVector(b, CARD_COMPACT_BASE_ROTATIONS);
    rotations = GetVector(b, CARD_COMPACT_ROTATIONS);
    for (int i = 0; i < 3; i++)
        reserved_3[i] = EngBytesGetUInt32(b, CARD_COMPACT_RESERVED_3 + 4 * i);
    scaled = b[CARD_COMPACT_SCALED];
    scale = GetVector(b, CARD_COMPACT_SCALE);
    horz_gap_factor = EngBytesGetFloat(b, CARD_COMPACT_HORZ_GAP_FACTOR);
    vert_gap_factor = EngBytesGetFloat(b, CARD_COMPACT_VERT_GAP_FACTOR);
    horz_jitter = EngBytesGetFloat(b, CARD_COMPACT_HORZ_JITTER);
    vert_jitter = EngBytesGetFloat(b, CARD_COMPACT_VERT_JITTER);
    random_angle = EngBytesGetFloat(b, CARD_COMPACT_RANDOM_ANGLE);
    extra_gap = EngBytesGetFloat(b, CARD_COMPACT_EXTRA_GAP);
    reserved_float = EngBytesGetFloat(b, CARD_COMPACT_RESERVED_FLOAT);
    // Kept as stored, even where it disagrees with suit and rank: whoever
    // needs them to agree checks the group afterwards.
    render_num = EngBytesGetInt16(b, CARD_COMPACT_RENDER_NUM);
    hidden = b[CARD_COMPACT_HIDDEN];
    selected = b[CARD_COMPACT_SELECTED];
    back = b[CARD_COMPACT_BACK];
    game_value_1 = EngBytesGetInt32(b, CARD_COMPACT_GAME_VALUE_1);
    game_value_2 = EngBytesGetInt32(b, CARD_COMPACT_GAME_VALUE_2);
    // Comes last because the matrix is not in the record and has to be built from the position,
    // rotations and scale just read.
    UpdateMatrix();
    return true;
}

// The count is a signed 16-bit number, so a damaged record can give a negative one: bytes FF FF
// read as -1. Callers have to check the range before using it as an index. A null record counts as
// 0, the same as an empty group.
int CardGroupCompactNumCards(const _CardGroupCompact* compact)
{
    return compact ? EngBytesGetInt16(compact->Header, CARDGROUP_COMPACT_NUM_CARDS) : 0;
}

int CardGroupCompactMaxCards(const _CardGroupCompact* compact)
{
    return compact ? EngBytesGetInt16(compact->Header, CARDGROUP_COMPACT_MAX_CARDS) : 0;
}

// Checks a record without building a group from it: first the two sizes, then suit and rank of the
// counted cards, stopping at the first failure. It does not look at the set-up flag, positions or
// render numbers, and it does not hold the maximum against CARDGROUP_MAX_CARDS. An empty group
// passes.
bool CardGroup_IsCompactCardGroupOK(const _CardGroupCompact* compact)
{
    if (!compact)
    {
        DebugError(ENG_FN, "No card group.");
        return false;
    }
    const int count = CardGroupCompactNumCards(compact);
    const int max_cards = CardGroupCompactMaxCards(compact);
    if (count < 0)
    {
        DebugError(ENG_FN, "Bad num cards %d.", count);
        return false;
    }
    if (max_cards < 0)
    {
        DebugError(ENG_FN, "Bad max cards %d.", max_cards);
        return false;
    }
    // Equal numbers pass, since a full group is valid.
    if (count > max_cards)
    {
        DebugError(ENG_FN, "To many cards %d (%d).", count, max_cards);
        return false;
    }
    // A count above the slots the record holds cannot name its cards.
    const int checked = count < CARDGROUP_MAX_CARDS ? count : CARDGROUP_MAX_CARDS;
    // Slots past the count are not judged, because unused slots may well hold blank cards with
    // suit and rank -1. Among counted cards a blank one is an error. Rank 14, the high ace, passes
    // beside rank 1.
    for (int i = 0; i < checked; i++)
    {
        const int suit = (EngInt8)compact->Cards[i].Bytes[CARD_COMPACT_SUIT];
        const int rank = (EngInt8)compact->Cards[i].Bytes[CARD_COMPACT_RANK];
        if (suit < 0 || suit > 3 || rank < 1 || rank > 14)
        {
            DebugError(ENG_FN, "Bad card %d: [%d %d].", i, suit, rank);
            return false;
        }
    }
    return true;
}

// Writes the group's header fields and then its cards. Fields without an offset here, such as the
// default gap fractions and the marker texture, are not carried. A group that is not set up is
// still written, with its flag as it stands, and the call returns true.
bool CardGroup::FillCompactCardGroup(_CardGroupCompact* compact, char warn) const
{
    if (!compact)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // A flag of 1 is silent, 0 is reported only when the caller asks for warnings, and any other
    // value is reported regardless.
    if (set_up != 1 && (warn || set_up != 0)) DebugError(ENG_FN, "Warning: Not setup [%d]", (int)set_up);
    memset(compact, 0, sizeof(*compact));
    EngUInt8* h = compact->Header;
    // The name field always ends in a zero, as the reader expects.
    memcpy(h + CARDGROUP_COMPACT_NAME, name, strnlen(name, CARDGROUP_NAME_SIZE - 1));
    h[CARDGROUP_COMPACT_SET_UP] = set_up;
    h[CARDGROUP_COMPACT_VERT_LIMIT_IS_COORD] = vert_limit_is_coord;
    EngBytesPutFloat(h, CARDGROUP_COMPACT_VERT_COORD, vert_coord);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_VERT_LENGTH, vert_length);
    h[CARDGROUP_COMPACT_HORZ_LIMIT_IS_COORD] = horz_limit_is_coord;
    EngBytesPutFloat(h, CARDGROUP_COMPACT_HORZ_COORD, horz_coord);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_HORZ_LENGTH, horz_length);
    EngBytesPutInt16(h, CARDGROUP_COMPACT_NUM_CARDS, (EngInt16)num_cards);
    EngBytesPutInt16(h, CARDGROUP_COMPACT_MAX_CARDS, (EngInt16)max_cards);
    PutVector(h, CARDGROUP_COMPACT_POSITION, position);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_STACK_HEIGHT, stack_height);
    EngBytesPutInt32(h, CARDGROUP_COMPACT_ALIGNMENT, alignment);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_ANGLE, angle);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_FAN_SPACING, fan_spacing);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_FAN_RADIUS, fan_radius);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_FAN_MAX_ANGLE, fan_max_angle);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_RESERVED_FLOAT, reserved_float);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_FACE_UP_GAP, face_up_gap);
    EngBytesPutFloat(h, CARDGROUP_COMPACT_FACE_DOWN_GAP, face_down_gap);
    EngBytesPutInt16(h, CARDGROUP_COMPACT_CARDS_TO_ALIGN, (EngInt16)cards_to_align);
    h[CARDGROUP_COMPACT_SHOW_EMPTY_MARKER] = show_empty_marker;
    // Only the low byte is stored and the reader sign-extends it, so colours from -128 to 127 come
    // back unchanged.
    h[CARDGROUP_COMPACT_MARKER_COLOUR] = (EngUInt8)marker_colour;
    for (int i = 0; i < 3; i++)
        EngBytesPutInt32(h, CARDGROUP_COMPACT_GAME_VALUES + 4 * i, game_values[i]);
    EngBytesPutInt16(h, CARDGROUP_COMPACT_MARKER_MODEL, (EngInt16)marker_model);
    h[CARDGROUP_COMPACT_FLIP_SIDE] = flip_side;
    h[CARDGROUP_COMPACT_HORZ_LIMIT_ACTIVE] = horz_limit_active;
    EngBytesPutFloat(h, CARDGROUP_COMPACT_HORZ_LIMIT, horz_limit);
    h[CARDGROUP_COMPACT_VERT_LIMIT_ACTIVE] = vert_limit_active;
    EngBytesPutFloat(h, CARDGROUP_COMPACT_VERT_LIMIT, vert_limit);
    // The record has a fixed size, so unused slots are written too; the reader fills its slots
    // from them in the same way.
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        cards[i].FillCompactCard(&compact->Cards[i]);
    return true;
}

// Turns a record into this live group. The flag and both sizes are checked before the first field
// is assigned, so a refused record leaves the group as it was. No layout runs: card places come
// from the record, squeezed gaps included. The default gap fractions are not in the record and
// keep the values this group had.
bool CardGroup::SetupFromCompactCardGroup(Cards* engine, const _CardGroupCompact* compact, char warn,
                                          char reset_when_not_set_up)
{
    if (!compact) return false;
    const EngUInt8* h = compact->Header;
    const int stored_set_up = h[CARDGROUP_COMPACT_SET_UP];
    if (stored_set_up != 1)
    {
        if (warn || stored_set_up != 0) DebugError(ENG_FN, "(%s) Not setup [%d]", name, stored_set_up);
        if (!reset_when_not_set_up) return false;
        // This reset keeps the name and the low 16 bits of the game values, and the call counts as
        // a success.
        Reset(engine, 1);
        return true;
    }
    const int count = CardGroupCompactNumCards(compact);
    const int max = CardGroupCompactMaxCards(compact);
    // The count later bounds loops over the cards array, so it must fit the slots here. A count
    // equal to CARDGROUP_MAX_CARDS is allowed.
    if (count < 0 || count > CARDGROUP_MAX_CARDS)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards in compact card group", name);
        return false;
    }
    if (max < 0 || max > CARDGROUP_MAX_CARDS)
    {
        DebugError(ENG_FN, "(%s) Invalid max cards in compact card group (%d,%d)", name, max, CARDGROUP_MAX_CARDS);
        return false;
    }
    // The result only leads to a log entry: a record with a bad suit or rank is still loaded.
    if (!CardGroup_IsCompactCardGroupOK(compact)) DebugError(ENG_FN, "(%s) Warning: Card group is not ok.", name);

    // The stored name need not end in a zero. The local copy gets one in its last byte before it
    // is treated as a string.
    char stored_name[CARDGROUP_NAME_SIZE];
    memcpy(stored_name, h + CARDGROUP_COMPACT_NAME, CARDGROUP_NAME_SIZE);
    stored_name[CARDGROUP_NAME_SIZE - 1] = 0;
    EngSafeStrcpy(name, stored_name, sizeof(name));
    set_up = 1;
    vert_limit_is_coord = h[CARDGROUP_COMPACT_VERT_LIMIT_IS_COORD];
    vert_coord = EngBytesGetFloat(h, CARDGROUP_COMPACT_VERT_COORD);
    vert_length = EngBytesGetFloat(h, CARDGROUP_COMPACT_VERT_LENGTH);
    horz_limit_is_coord = h[CARDGROUP_COMPACT_HORZ_LIMIT_IS_COORD];
    horz_coord = EngBytesGetFloat(h, CARDGROUP_COMPACT_HORZ_COORD);
    horz_length = EngBytesGetFloat(h, CARDGROUP_COMPACT_HORZ_LENGTH);
    // Has to be set before FixCardPointers below, which uses it to decide which slots belong to
    // this group.
    num_cards = count;
    max_cards = max;
    position = GetVector(h, CARDGROUP_COMPACT_POSITION);
    stack_height = EngBytesGetFloat(h, CARDGROUP_COMPACT_STACK_HEIGHT);
    alignment = (_CardsGroupAlignType)EngBytesGetInt32(h, CARDGROUP_COMPACT_ALIGNMENT);
    angle = EngBytesGetFloat(h, CARDGROUP_COMPACT_ANGLE);
    fan_spacing = EngBytesGetFloat(h, CARDGROUP_COMPACT_FAN_SPACING);
    fan_radius = EngBytesGetFloat(h, CARDGROUP_COMPACT_FAN_RADIUS);
    fan_max_angle = EngBytesGetFloat(h, CARDGROUP_COMPACT_FAN_MAX_ANGLE);
    reserved_float = EngBytesGetFloat(h, CARDGROUP_COMPACT_RESERVED_FLOAT);
    face_up_gap = EngBytesGetFloat(h, CARDGROUP_COMPACT_FACE_UP_GAP);
    face_down_gap = EngBytesGetFloat(h, CARDGROUP_COMPACT_FACE_DOWN_GAP);
    cards_to_align = EngBytesGetInt16(h, CARDGROUP_COMPACT_CARDS_TO_ALIGN);
    show_empty_marker = h[CARDGROUP_COMPACT_SHOW_EMPTY_MARKER];
    marker_colour = (EngInt8)h[CARDGROUP_COMPACT_MARKER_COLOUR];
    for (int i = 0; i < 3; i++)
        game_values[i] = EngBytesGetInt32(h, CARDGROUP_COMPACT_GAME_VALUES + 4 * i);
    // This value does not last: FixCardPointers sets the model back to -1 further down.
    marker_model = EngBytesGetInt16(h, CARDGROUP_COMPACT_MARKER_MODEL);
    flip_side = h[CARDGROUP_COMPACT_FLIP_SIDE];
    horz_limit_active = h[CARDGROUP_COMPACT_HORZ_LIMIT_ACTIVE];
    horz_limit = EngBytesGetFloat(h, CARDGROUP_COMPACT_HORZ_LIMIT);
    vert_limit_active = h[CARDGROUP_COMPACT_VERT_LIMIT_ACTIVE];
    vert_limit = EngBytesGetFloat(h, CARDGROUP_COMPACT_VERT_LIMIT);
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        cards[i].SetupFromCompactCard(&compact->Cards[i]);
    // The marker's model and texture belong to this program, not the record.
    FixCardPointers(engine);
    // The group's own matrix is not stored either, so it is rebuilt from the position and angle
    // read above.
    UpdateMatrix();
    return true;
}
