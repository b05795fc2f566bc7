#pragma once
// One playing card as the card engine keeps it: identity, how it is shown,
// where it lies within its group and the world matrix built from that. Cards
// are plain values, copied whole between group slots and animation records.
#include "EngMath.h"
#include "EngTypes.h"

class Cards;
class CardGroup;

enum _CardsSuit : EngInt32
{
    CARDS_SUIT_NONE = -1,
    CARDS_SUIT_HEARTS = 0,
    CARDS_SUIT_SPADES = 1,
    CARDS_SUIT_DIAMONDS = 2,
    CARDS_SUIT_CLUBS = 3,
};

enum _CardsRank : EngInt32
{
    CARDS_RANK_NONE = -1,
    CARDS_RANK_ACE = 1,
    CARDS_RANK_TEN = 10,
    CARDS_RANK_JACK = 11,
    CARDS_RANK_QUEEN = 12,
    CARDS_RANK_KING = 13,
    CARDS_RANK_ACE_HIGH = 14,
};

// Face slots: suit x 14 + rank (ace high counted as 1); multiples of 14 hold no card.
#define CARDS_NUM_RENDER_NUMS 56

// A card in the portable form of a group: 140 little-endian bytes without
// pointers or matrix, padding zero. Offsets of its fields:
#define CARD_COMPACT_SIZE 140
enum _CardCompactOffset
{
    CARD_COMPACT_SUIT = 0,
    CARD_COMPACT_RANK = 1,
    CARD_COMPACT_SECOND_DECK = 2,
    CARD_COMPACT_FACE_UP = 3,
    CARD_COMPACT_BOTH_SIDES = 4,
    CARD_COMPACT_BASE_POSITION = 8,
    CARD_COMPACT_POSITION = 20,
    CARD_COMPACT_RESERVED_2 = 32,
    CARD_COMPACT_BASE_ROTATIONS = 44,
    CARD_COMPACT_ROTATIONS = 56,
    CARD_COMPACT_RESERVED_3 = 68,
    CARD_COMPACT_SCALED = 80,
    CARD_COMPACT_SCALE = 84,
    CARD_COMPACT_HORZ_GAP_FACTOR = 96,
    CARD_COMPACT_VERT_GAP_FACTOR = 100,
    CARD_COMPACT_HORZ_JITTER = 104,
    CARD_COMPACT_VERT_JITTER = 108,
    CARD_COMPACT_RANDOM_ANGLE = 112,
    CARD_COMPACT_EXTRA_GAP = 116,
    CARD_COMPACT_RESERVED_FLOAT = 120,
    CARD_COMPACT_RENDER_NUM = 124,
    CARD_COMPACT_HIDDEN = 126,
    CARD_COMPACT_SELECTED = 127,
    CARD_COMPACT_BACK = 128,
    CARD_COMPACT_GAME_VALUE_1 = 132,
    CARD_COMPACT_GAME_VALUE_2 = 136,
};
struct _CardCompact
{
    EngUInt8 Bytes[CARD_COMPACT_SIZE];
};
static_assert(sizeof(_CardCompact) == CARD_COMPACT_SIZE, "compact card size");

class Card
{
  public:
    Card();
    explicit Card(Cards* engine);
    Card(Cards* engine, char face_up, _CardsSuit suit, _CardsRank rank, char second_deck);

    void Init(Cards* engine);
    void Clear();
    bool Setup(Cards* engine, char face_up, _CardsSuit suit, _CardsRank rank, char second_deck, float x, float y,
               float z);
    bool SetSuitAndRank(_CardsSuit suit, _CardsRank rank);
    bool ChangeSuitAndRank(_CardsSuit suit, _CardsRank rank) { return SetSuitAndRank(suit, rank); }
    bool IsSuitAndRank(_CardsSuit suit, _CardsRank rank) const { return this->suit == suit && this->rank == rank; }
    const char* GetShortName();
    void SetPosition(float x, float y, float z, char keep_offset, char call_adjustment);
    void SetPositionAndRotations(const _Vector3d* position, const _Vector3d* rotations, const _Vector3d* scale);
    void SetPositionAndRotationsUnscaled(const _Vector3d* position, const _Vector3d* rotations);
    bool CopyFromOtherCard(const Card* other);
    void CallAdjustmentCB();
    void UpdateRenderNumber();
    void UpdateMatrix();
    void SetRandomOffsets();
    // Corners in table coordinates; each output may be null.
    bool GetCornerPoints(_Vector2d* a, _Vector2d* b, _Vector2d* c, _Vector2d* d) const;
    bool IsPointInside(float x, float y) const;
    // The portable form: writing zeroes the record first; reading keeps the
    // slot's suit or rank where the record's is negative (or the rank below 1),
    // takes the stored render number as it stands and keeps engine and group.
    bool FillCompactCard(_CardCompact* compact) const;
    bool SetupFromCompactCard(const _CardCompact* compact);

    // Fields in record order.
    Cards* engine;
    EngUInt32 reserved_1[3];
    char short_name[3];
    CardGroup* group;
    _CardsSuit suit;
    _CardsRank rank;
    EngUInt8 second_deck;
    EngUInt8 face_up;
    EngUInt8 both_sides;
    _Vector3d base_position;
    _Vector3d position;
    _Vector3d reserved_2;
    _Vector3d base_rotations;
    _Vector3d rotations;
    EngUInt32 reserved_3[3];
    EngUInt8 scaled;
    _Vector3d scale;
    float horz_gap_factor;
    float vert_gap_factor;
    float horz_jitter;
    float vert_jitter;
    float random_angle;
    float extra_gap;
    float reserved_float;
    EngInt16 render_num;
    EngUInt8 hidden;
    EngUInt8 selected;
    EngUInt8 back;
    EngInt32 game_value_1;
    EngInt32 game_value_2;
    EngMatrix matrix;

  private:
    // Centre and angle in table coordinates: the card's own plus its group's.
    void GetTableCentreAndAngle(float* x, float* y, float* angle) const;
};

EngInt16 CardsGetNumberFromSuitAndRank(_CardsSuit suit, _CardsRank rank);
bool CardsGetSuitAndRankFromNumber(int number, _CardsSuit* suit, _CardsRank* rank);
bool CardsSetCardPosToAnotherCardPos(Card* destination, const Card* source);
