#pragma once
// The game's card loader: card sizes for the table layout and, with the card
// drawing, the loading of the current deck's pictures.
#include "EngTypes.h"

class Cards;
class Game;

typedef char (*LoadCardsFourColourCB)(void* user);

#define LOAD_CARDS_PATH_SIZE 1024

class LoadCards
{
  public:
    explicit LoadCards(Game* game);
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

  private:
    Game* m_game;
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
};
