#pragma once
// A named place on the table holding up to 156 cards in order (deck, hand,
// crib, play pile, column) and laying them out. Positions and rotations of the
// cards are relative to the group; the group's own position and angle place it.
#include "Card.h"
#include "EngMath.h"
#include "EngTypes.h"

class Cards;
class EngTexture;

#define CARDGROUP_MAX_CARDS 156
#define CARDGROUP_NAME_SIZE 16

// The portable, pointer-free form of a group with all its slots, as saved and
// sent to a network peer: a 124-byte little-endian header, then the 156 slots
// as compact cards; padding zero. Offsets of the header fields:
#define CARDGROUP_COMPACT_HEADER_SIZE 124
#define CARDGROUP_COMPACT_SIZE (CARDGROUP_COMPACT_HEADER_SIZE + CARDGROUP_MAX_CARDS * CARD_COMPACT_SIZE)
enum _CardGroupCompactOffset
{
    CARDGROUP_COMPACT_NAME = 0,
    CARDGROUP_COMPACT_SET_UP = 16,
    CARDGROUP_COMPACT_VERT_LIMIT_IS_COORD = 17,
    CARDGROUP_COMPACT_VERT_COORD = 20,
    CARDGROUP_COMPACT_VERT_LENGTH = 24,
    CARDGROUP_COMPACT_HORZ_LIMIT_IS_COORD = 28,
    CARDGROUP_COMPACT_HORZ_COORD = 32,
    CARDGROUP_COMPACT_HORZ_LENGTH = 36,
    CARDGROUP_COMPACT_NUM_CARDS = 40,
    CARDGROUP_COMPACT_MAX_CARDS = 42,
    CARDGROUP_COMPACT_POSITION = 44,
    CARDGROUP_COMPACT_STACK_HEIGHT = 56,
    CARDGROUP_COMPACT_ALIGNMENT = 60,
    CARDGROUP_COMPACT_ANGLE = 64,
    CARDGROUP_COMPACT_FAN_SPACING = 68,
    CARDGROUP_COMPACT_FAN_RADIUS = 72,
    CARDGROUP_COMPACT_FAN_MAX_ANGLE = 76,
    CARDGROUP_COMPACT_RESERVED_FLOAT = 80,
    CARDGROUP_COMPACT_FACE_UP_GAP = 84,
    CARDGROUP_COMPACT_FACE_DOWN_GAP = 88,
    CARDGROUP_COMPACT_CARDS_TO_ALIGN = 92,
    CARDGROUP_COMPACT_SHOW_EMPTY_MARKER = 94,
    CARDGROUP_COMPACT_MARKER_COLOUR = 95,
    CARDGROUP_COMPACT_GAME_VALUES = 96,
    CARDGROUP_COMPACT_MARKER_MODEL = 108,
    CARDGROUP_COMPACT_FLIP_SIDE = 110,
    CARDGROUP_COMPACT_HORZ_LIMIT_ACTIVE = 111,
    CARDGROUP_COMPACT_HORZ_LIMIT = 112,
    CARDGROUP_COMPACT_VERT_LIMIT_ACTIVE = 116,
    CARDGROUP_COMPACT_VERT_LIMIT = 120,
};
struct _CardGroupCompact
{
    EngUInt8 Header[CARDGROUP_COMPACT_HEADER_SIZE];
    _CardCompact Cards[CARDGROUP_MAX_CARDS];
};
static_assert(sizeof(_CardGroupCompact) == 21964, "compact group size");

// The count and max cards of a compact record, as stored (16-bit, signed).
int CardGroupCompactNumCards(const _CardGroupCompact* compact);
int CardGroupCompactMaxCards(const _CardGroupCompact* compact);
// Whether the record's counts agree and its first count cards are real cards
// (suit 0-3, rank 1-14); logs what is wrong. Changes nothing.
bool CardGroup_IsCompactCardGroupOK(const _CardGroupCompact* compact);

enum _CardsGroupAlignType : EngInt32
{
    CARDS_ALIGN_NONE = 0,
    CARDS_ALIGN_PILE = 1,
    CARDS_ALIGN_VERT_FROM_TOP = 2,
    CARDS_ALIGN_HORZ_FROM_LEFT = 3,
    CARDS_ALIGN_HORZ_FROM_RIGHT = 4,
    CARDS_ALIGN_HORZ_CENTRED = 5,
    CARDS_ALIGN_FAN = 6,
    CARDS_ALIGN_FAN_MIRRORED = 7,
    CARDS_ALIGN_HORZ_SPREAD_FAN = 10,
};

class CardGroup
{
  public:
    CardGroup(Cards* engine = nullptr, const char* name = nullptr);
    ~CardGroup();

    void Init(Cards* engine, const char* name);
    void Reset(Cards* engine, char keep_game_values);
    void ResetGroup() { Reset(engine, 0); }
    void Clear();
    void FixCardPointers(Cards* engine);
    bool Setup(Cards* engine, const char* name, int max_cards, int count, char face_up, char set_position, float x,
               float y, float z, char set_alignment, _CardsGroupAlignType alignment, int cards_to_align,
               float face_up_gap_fraction, float face_up_gap, float face_down_gap_fraction, float face_down_gap,
               char fill_deck, int game_value_1, int game_value_2);
    bool FillAFullDeckOrDecks(int count, char face_up, float x, float y, float z);

    void SetPosition(float x, float y, float z);
    void SetPositionAndAngle(const _Vector3d* position, float angle);
    void UpdateMatrix();
    void UpdateStackHeight();
    bool UpdateAlignment(int cards_to_align, float face_up_gap_fraction, float face_up_gap,
                         float face_down_gap_fraction, float face_down_gap);
    bool RealignCards(int cards_to_align, char use_gaps, float face_up_gap_fraction, float face_up_gap,
                      float face_down_gap_fraction, float face_down_gap);
    void UpdateLayout(char realign);
    void RealignAll(Cards* engine);
    void SnapCardsToPositions(int n);

    bool AddCard(const Card* card, char keep_position, char keep_rotations, char realign);
    bool AddCard(char face_up, _CardsSuit suit, _CardsRank rank, char second_deck, char realign);
    bool RemoveCardFromEnd();
    bool RemoveCard(int index, char realign);
    bool RemoveAllCards();
    void Shuffle(char seeded, EngUInt32 seed, char keep_state);

    Card* GetCardAt(int i);
    Card* GetCard(int i, char quiet);
    Card* GetLastCard();
    int GetCardAtPoint(float x, float y);
    void Render();
    float GetMaxRandomAngle(const Card* card) const;

    // The portable form. Writing never fails once the record exists; reading
    // refuses counts outside 0-156, takes records that fail the check after a
    // log (the caller decides whether to trust them) and runs no layout.
    bool FillCompactCardGroup(_CardGroupCompact* compact, char warn) const;
    bool SetupFromCompactCardGroup(Cards* engine, const _CardGroupCompact* compact, char warn,
                                   char reset_when_not_set_up);

    // Fields in record order. The game sets the fan, limit, marker and flip-side
    // fields directly.
    Cards* engine;
    char name[CARDGROUP_NAME_SIZE];
    EngUInt8 reserved_byte;
    EngMatrix matrix;
    EngUInt8 signature[2];
    EngUInt8 set_up;
    EngInt32 max_cards;
    EngInt32 num_cards;
    _Vector3d position;
    float stack_height;
    _CardsGroupAlignType alignment;
    float angle;
    float fan_spacing;
    float fan_radius;
    float fan_max_angle; // degrees
    float reserved_float;
    float face_up_gap;
    float face_down_gap;
    EngInt32 cards_to_align;
    EngUInt8 show_empty_marker;
    EngInt8 marker_colour;
    EngInt32 game_values[3];
    EngUInt8 flip_side;
    float default_face_up_gap_fraction;
    float default_face_down_gap_fraction;
    EngUInt8 horz_limit_active;
    float horz_limit;
    EngUInt8 vert_limit_active;
    float vert_limit;
    EngUInt8 vert_limit_is_coord;
    float vert_coord;
    float vert_length;
    EngUInt8 horz_limit_is_coord;
    float horz_coord;
    float horz_length;
    EngInt32 marker_model;
    EngTexture* marker_texture;
    Card cards[CARDGROUP_MAX_CARDS];

  private:
    bool SetGaps(float face_up_gap_fraction, float face_up_gap, float face_down_gap_fraction, float face_down_gap);
    float GapFor(const Card& card, char vertical) const;
    bool SetupVertFromTopAlignment();
    bool SetupHorzFromLeftAlignment(char to_the_left);
    bool SetupCentredAlignment();
    bool SetupFanAlignment(char mirrored);
    bool SetupHorzSpreadFanAlignment();
    void FitVertFromTop();
    void FitHorzFromLeft();
    void FitHorzFromRight();
    void ScaleSlotCoordinate(char use_y, float factor);
};
