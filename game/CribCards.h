#pragma once
// The game's hooks on the card engine: the four-colour deck test, the group
// set-up, the card adjustment and the selected-card highlight, and the
// card-related stages of loading a player's graphics.
#include "EngTexture.h"

class GameRegistry;
class Card;
class CardGroup;

class CribCards
{
  public:
    explicit CribCards(GameRegistry* game);
    ~CribCards();
    CribCards(const CribCards&) = delete;
    CribCards& operator=(const CribCards&) = delete;

    GameRegistry* GetGame() const { return m_game; }
    EngTexture* GetHighlightTexture() { return &m_highlight; }

    // One of the stages of loading the card graphics; false on failure.
    bool CreateGraphicsPart(int part);
    void DestroyGraphics();

  private:
    GameRegistry* m_game;
    EngTexture m_highlight;
};

bool CribCardsIsFourColorDeckNeeded(void* user);
void CribCardsSetupCardGroupModelsAndTextures(CardGroup* group, void* user);
void CribCardsRenderSelectedCardExtraCB(Card* card, void* user);
