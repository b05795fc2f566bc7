#include "LoadCards.h"

#include "Cards.h"
#include "EngDebug.h"
#include "Game.h"

LoadCards::LoadCards(Game* game)
    : m_game(game), m_cards(nullptr), m_four_colour_cb(nullptr), m_four_colour_user(nullptr), m_path{}, m_card_width(0),
      m_card_height(0), m_card_thickness(0), m_base_width(1.0f), m_base_height(1.0f), m_base_average(1.0f),
      m_half_card_width(0), m_half_card_height(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (game) m_cards = game->GetCards(1);
    DebugAssert(m_cards != nullptr, ENG_FN, "No cards");
}

void LoadCards::SetupDimensions(float base_width, float base_height, int)
{
    if (!m_game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return;
    }
    if (base_width > 0 || base_height > 0)
    {
        if (base_width > 0) m_base_width = base_width;
        if (base_height > 0) m_base_height = base_height;
        m_base_average = (m_base_width + m_base_height) * 0.5f;
    }
    // The desktop's table needs no adjustment for its layout.
    const float adjust_x = 1.0f, adjust_y = 1.0f;
    m_card_width = m_base_width * 5.8f * adjust_x;
    m_card_height = m_base_height * 8.12f * adjust_y;
    m_card_thickness = m_base_average * 0.05f;
    m_half_card_width = m_card_width * 0.5f;
    m_half_card_height = m_card_height * 0.5f;
    if (m_cards)
        m_cards->SetCardDimensions(m_card_width, m_card_height, m_card_thickness, adjust_x * m_base_width,
                                   adjust_y * m_base_height, m_base_average);
}
