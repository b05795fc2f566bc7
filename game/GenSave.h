#pragma once
// The stored forms of the game record: the single-player saved game (the
// record's header and game vars, then each card group in the 32-bit form its
// fields have always had, pointers written as 0) and the compact record a
// network match carries (the groups in their portable compact form).
#include <cstddef>

#include "CardGroup.h"
#include "EngTypes.h"
#include "GenClass.h"

class Cards;

#define GEN_SAVED_GAME_SIZE 415372
// One group in the saved game: a 232-byte group part, then its 156 cards of 232 bytes.
#define GEN_SAVED_GROUP_PART_SIZE 232
#define GEN_SAVED_CARD_SIZE 232
#define GEN_SAVED_GROUP_SIZE (GEN_SAVED_GROUP_PART_SIZE + CARDGROUP_MAX_CARDS * GEN_SAVED_CARD_SIZE)
// The header bytes both stored forms share: header, game vars, groups-ready byte and three reserved.
#define GEN_SHARED_HEADER_SIZE 14596

// Offsets of the fields of a group part in the saved game.
enum _GenSavedGroupOffset
{
    GEN_SAVED_GROUP_ENGINE = 0,
    GEN_SAVED_GROUP_NAME = 4,
    GEN_SAVED_GROUP_RESERVED_BYTE = 20,
    GEN_SAVED_GROUP_MATRIX = 24,
    GEN_SAVED_GROUP_SIGNATURE = 88,
    GEN_SAVED_GROUP_SET_UP = 90,
    GEN_SAVED_GROUP_MAX_CARDS = 92,
    GEN_SAVED_GROUP_NUM_CARDS = 96,
    GEN_SAVED_GROUP_POSITION = 100,
    GEN_SAVED_GROUP_STACK_HEIGHT = 112,
    GEN_SAVED_GROUP_ALIGNMENT = 116,
    GEN_SAVED_GROUP_ANGLE = 120,
    GEN_SAVED_GROUP_FAN_SPACING = 124,
    GEN_SAVED_GROUP_FAN_RADIUS = 128,
    GEN_SAVED_GROUP_FAN_MAX_ANGLE = 132,
    GEN_SAVED_GROUP_RESERVED_FLOAT = 136,
    GEN_SAVED_GROUP_FACE_UP_GAP = 140,
    GEN_SAVED_GROUP_FACE_DOWN_GAP = 144,
    GEN_SAVED_GROUP_CARDS_TO_ALIGN = 148,
    GEN_SAVED_GROUP_SHOW_EMPTY_MARKER = 152,
    GEN_SAVED_GROUP_MARKER_COLOUR = 153,
    GEN_SAVED_GROUP_GAME_VALUES = 156,
    GEN_SAVED_GROUP_FLIP_SIDE = 168,
    GEN_SAVED_GROUP_DEFAULT_FACE_UP_FRACTION = 172,
    GEN_SAVED_GROUP_DEFAULT_FACE_DOWN_FRACTION = 176,
    GEN_SAVED_GROUP_HORZ_LIMIT_ACTIVE = 180,
    GEN_SAVED_GROUP_HORZ_LIMIT = 184,
    GEN_SAVED_GROUP_VERT_LIMIT_ACTIVE = 188,
    GEN_SAVED_GROUP_VERT_LIMIT = 192,
    GEN_SAVED_GROUP_VERT_LIMIT_IS_COORD = 196,
    GEN_SAVED_GROUP_VERT_COORD = 200,
    GEN_SAVED_GROUP_VERT_LENGTH = 204,
    GEN_SAVED_GROUP_HORZ_LIMIT_IS_COORD = 208,
    GEN_SAVED_GROUP_HORZ_COORD = 212,
    GEN_SAVED_GROUP_HORZ_LENGTH = 216,
    GEN_SAVED_GROUP_MARKER_MODEL = 220,
    GEN_SAVED_GROUP_MARKER_TEXTURE = 224,
};

// Offsets of the fields of a card in the saved game.
enum _GenSavedCardOffset
{
    GEN_SAVED_CARD_ENGINE = 0,
    GEN_SAVED_CARD_RESERVED_1 = 4,
    GEN_SAVED_CARD_SHORT_NAME = 16,
    GEN_SAVED_CARD_GROUP = 20,
    GEN_SAVED_CARD_SUIT = 24,
    GEN_SAVED_CARD_RANK = 28,
    GEN_SAVED_CARD_SECOND_DECK = 32,
    GEN_SAVED_CARD_FACE_UP = 33,
    GEN_SAVED_CARD_BOTH_SIDES = 34,
    GEN_SAVED_CARD_BASE_POSITION = 36,
    GEN_SAVED_CARD_POSITION = 48,
    GEN_SAVED_CARD_RESERVED_2 = 60,
    GEN_SAVED_CARD_BASE_ROTATIONS = 72,
    GEN_SAVED_CARD_ROTATIONS = 84,
    GEN_SAVED_CARD_RESERVED_3 = 96,
    GEN_SAVED_CARD_SCALED = 108,
    GEN_SAVED_CARD_SCALE = 112,
    GEN_SAVED_CARD_HORZ_GAP_FACTOR = 124,
    GEN_SAVED_CARD_VERT_GAP_FACTOR = 128,
    GEN_SAVED_CARD_HORZ_JITTER = 132,
    GEN_SAVED_CARD_VERT_JITTER = 136,
    GEN_SAVED_CARD_RANDOM_ANGLE = 140,
    GEN_SAVED_CARD_EXTRA_GAP = 144,
    GEN_SAVED_CARD_RESERVED_FLOAT = 148,
    GEN_SAVED_CARD_RENDER_NUM = 152,
    GEN_SAVED_CARD_HIDDEN = 154,
    GEN_SAVED_CARD_SELECTED = 155,
    GEN_SAVED_CARD_BACK = 156,
    GEN_SAVED_CARD_GAME_VALUE_1 = 160,
    GEN_SAVED_CARD_GAME_VALUE_2 = 164,
    GEN_SAVED_CARD_MATRIX = 168,
};

static_assert(GEN_SAVED_GROUP_SIZE == 36424, "saved group size");
static_assert(sizeof(_GenHeader) + GEN_NUM_GROUPS * GEN_SAVED_GROUP_SIZE == GEN_SAVED_GAME_SIZE, "saved game size");
static_assert(GEN_SAVED_CARD_MATRIX + 64 == GEN_SAVED_CARD_SIZE, "saved card size");

// The compact game record: the shared header bytes, zeros, then the groups.
struct _GenCompact
{
    EngUInt8 Header[sizeof(_GenHeader)];
    _CardGroupCompact Groups[GEN_NUM_GROUPS];
};
static_assert(sizeof(_GenCompact) == 256312, "compact game record size");
static_assert(offsetof(_GenCompact, Groups) == 14708 &&
                  offsetof(_GenCompact, Groups) + GEN_GROUP_H_HAND * sizeof(_CardGroupCompact) == 124528 &&
                  offsetof(_GenCompact, Groups) + GEN_GROUP_RUN_PILE * sizeof(_CardGroupCompact) == 190420 &&
                  offsetof(_GenCompact, Groups) + GEN_GROUP_H_DISCARD * sizeof(_CardGroupCompact) == 212384,
              "compact game record groups");

// The saved game's bytes (GEN_SAVED_GAME_SIZE of them) from a record, and a
// record from them; reading sets the groups' links to the given card engine
// and checks nothing.
void GenWriteSavedGame(const _Gen* gen, EngUInt8* bytes);
void GenReadSavedGame(const EngUInt8* bytes, _Gen* gen, Cards* cards);
// Whether every bounded field of a record read from a file (type 1 only) or
// from a peer is in range and every float finite; logs the first that is
// not. On success the render numbers of all card slots are recomputed from
// their suits and ranks.
bool GenCheckLoadedGen(_Gen* gen, char from_peer);
