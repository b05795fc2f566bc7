#pragma once
// The card engine object, owned by the game: card geometry and untidiness
// shared by all cards and groups, the callbacks the game hooks into card
// placing, the drawing hand-off and the texture-loading settings.
#include "Card.h"
#include "CardGroup.h"
#include "EngMath.h"
#include "EngTypes.h"

class Game;

typedef void (*CardsSetupCardGroupCB)(CardGroup* group, void* user);
typedef void (*CardsCardAdjustmentCB)(Card* card, void* user);
typedef void (*CardsSelectedCardCB)(Card* card, void* user);
// Folder of a kind of file, or null.
typedef const char* (*CardsPathCB)(int path_kind);
// File of a kind of model, or null.
typedef const char* (*CardsModelFileCB)(int model_kind);
// Path of a kind of texture, or null; may ask for it to be shrunk to half size.
typedef const char* (*CardsTextureFilenameCB)(Game* game, Cards* engine, int texture_kind, char* shrink,
                                              char custom, void* user);

#define CARDS_TEXTURE_EXT_SIZE 5

class Cards
{
public:
    explicit Cards(Game* game);
    ~Cards();
    Cards(const Cards&) = delete;
    Cards& operator=(const Cards&) = delete;

    void Init();
    void ResetCatalogueAndGenerator();
    void DecksInit();
    void GenerateResetState();
    void ResetCardTextureLoading();

    void SetSetupCardGroupCB(CardsSetupCardGroupCB callback, void* user);
    void SetCardAdjustmentCB(CardsCardAdjustmentCB callback, void* user);
    void SetViewport(_Dimension* viewport) { m_viewport = viewport; }
    float GetCardWidth() const { return m_card_width; }
    float GetCardHeight() const { return m_card_height; }
    // Sizes taken when positive; the halves follow.
    void SetCardDimensions(float width, float height, float thickness, float pile_x, float pile_y,
                           float pile_third);
    Game* GetGame() const { return m_game; }

    // Drawing: the groups and cards are handed to these.
    void RenderCardGroup(CardGroup* group);
    void RenderCard(CardGroup* group, int index, Card* card);
    void SetFaceOverride(EngInt8 value) { m_face_override = value; }
    EngInt8 GetFaceOverride() const { return m_face_override; }

    // Card geometry.
    float m_card_width;
    float m_card_height;
    float m_card_thickness;
    float m_half_card_width;
    float m_half_card_height;
    float m_half_card_thickness;
    float m_pile_side_x;
    float m_pile_side_y;
    float m_pile_side_third;
    char m_use_models;
    char m_ace_high;
    EngUInt8 m_texture_options[2];

    // Callbacks into the game.
    CardsSetupCardGroupCB m_setup_card_group_cb;
    void* m_setup_card_group_user;
    CardsCardAdjustmentCB m_card_adjustment_cb;
    void* m_card_adjustment_user;
    _Dimension* m_viewport;

    // Limits used by groups that have none of their own.
    char m_vert_limit_on;
    float m_vert_limit;
    char m_horz_limit_on;
    float m_horz_limit;

    // Untidiness: jitter amounts count strictly between 0 and 1; angles in radians.
    char m_vert_jitter_on;
    float m_vert_jitter;
    char m_horz_jitter_on;
    float m_horz_jitter;
    char m_max_angle_pile_on;
    float m_max_angle_pile;
    char m_max_angle_spread_on;
    float m_max_angle_spread;
    char m_max_angle_spread_fan_on;
    float m_max_angle_spread_fan;

    // Texture loading.
    float m_model_dims[4]; // x, y, z and the scale w
    CardsPathCB m_path_cb;
    CardsModelFileCB m_model_file_cb;
    CardsTextureFilenameCB m_texture_file_cb;
    void* m_texture_file_user;
    char m_texture_ext[CARDS_TEXTURE_EXT_SIZE];
    char m_faces_from_sheet;

    // Drawing state: 0 as the cards are, 1 every card face up, -1 every card as a back.
    EngInt8 m_face_override;
    CardsSelectedCardCB m_selected_card_cb;
    void* m_selected_card_user;

private:
    Game* m_game;
};

// The switch that would shorten the card-back list: never set.
bool DecksUseShortCardBackList();
