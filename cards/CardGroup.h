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
