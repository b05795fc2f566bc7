#pragma once
// The game's card loader: card sizes for the table layout and, with the card
// drawing, the loading of the current deck's pictures.
#include "EngTypes.h"

class Cards;
class CardsRegistry;

typedef char (*LoadCardsFourColourCB)(void* user);

// The texture qualities the display settings choose (0 Low, 1 Medium, 2 High;
// cards also 3 High Blurred), read through a source the program installs once
// its settings are known. Without a source both are Medium.
typedef int (*LoadCardsTextureQualityCB)(char board);
void LoadCardsSetTextureQualitySource(LoadCardsTextureQualityCB source);
int LoadCardsGetCardTextureQuality();
int LoadCardsGetBoardTextureQuality();

#define LOAD_CARDS_PATH_SIZE 1024

class LoadCards
{
  public:
    explicit LoadCards(CardsRegistry* game);
    ~LoadCards();
    LoadCards(const LoadCards&) = delete;
    LoadCards& operator=(const LoadCards&) = delete;

    // A positive base width or height replaces the stored one; the sizes follow
    // for the layout and go to the card engine.
    void SetupDimensions(float base_width, float base_height, int layout);
    float GetCardWidth() const { return m_card_width; }
    float GetCardHeight() const { return m_card_height; }
    float GetCardThickness() const { return m_card_thickness; }
    float GetHalfCardWidth() const { return m_half_card_width; }
    float GetHalfCardHeight() const { return m_half_card_height; }

    // Folders, deck lists, the engine's file callbacks and texture defaults.
    void Setup(LoadCardsFourColourCB four_colour_cb, void* user, int layout);
    bool IsFourColorDeckNeeded();
    bool SetGenerateTextureQuality(EngInt8 print);
    // -1 error, 0 nothing generated, 1 generated (reporting only: needed).
    EngInt8 GenerateDeckIfNeeded(char report_only, EngInt8 print, char check_colours);
    bool CreateGraphics();
    bool LoadCardFaces(int n);
    bool LoadCardFace(EngUInt8 quality, int suit, int rank);
    bool LoadCardBack();
    bool LoadCardShadow();
    void DestroyGraphics();
    // What the texture-file callback answers for a kind; null for none.
    const char* GetTextureFilename(int texture_kind, char* shrink, char custom);
    EngUInt8 GetCardFaceQuality() const { return m_card_face_quality; }

  private:
    void SetupDeckPaths();

    CardsRegistry* m_game;
    Cards* m_cards;
    LoadCardsFourColourCB m_four_colour_cb;
    void* m_four_colour_user;
    char m_path[LOAD_CARDS_PATH_SIZE];
    float m_card_width;
    float m_card_height;
    float m_card_thickness;
    float m_base_width;
    float m_base_height;
    float m_base_average;
    float m_half_card_width;
    float m_half_card_height;
    EngUInt8 m_card_face_quality;
};

// The callbacks the loader gives the card engine.
const char* LoadCardsGetPathCB(int path_kind);
const char* LoadCardsGetModelFileCB(int model_kind);
const char* LoadCardsGetMcTextureFilenameCB(CardsRegistry* game, Cards* engine, int texture_kind, char* shrink,
                                            char custom, void* user);
