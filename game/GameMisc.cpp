#include "GameMisc.h"

#include "Game.h"
#include "Sets.h"

#include "EngDevice.h"

namespace
{
const float menu_button_width = 60.0f;
const float menu_button_height = 20.0f;
} // namespace

GameMisc::GameMisc(Game* game) : m_game(game), m_menu_button_shown(1), m_menu_button{0.0f, 0.0f, 0.0f, 0.0f}
{
    SetupMenuButtonAreas();
}

GameMisc::~GameMisc() {}

bool GameMisc::Tick(char)
{
    return false;
}

void GameMisc::SetupMenuButtonAreas()
{
    m_menu_button[0] = 0.0f;
    m_menu_button[1] = 0.0f;
    m_menu_button[2] = menu_button_width;
    m_menu_button[3] = menu_button_height;
}

void GameMisc::ShowMenuButton(char)
{
    m_menu_button_shown = 1;
    if (m_game) m_game->MarkActivity();
}

void GameMisc::HideMenuButton()
{
    m_menu_button_shown = 0;
    if (m_game) m_game->MarkActivity();
}

bool GameMisc::IsInMenuButton(float x, float y) const
{
    return x >= m_menu_button[0] && x < m_menu_button[0] + m_menu_button[2] && y >= m_menu_button[1] &&
           y < m_menu_button[1] + m_menu_button[3];
}

void GameMisc::MouseMove(float, float) {}

void GameMisc::Render() {}

void GameMisc::RenderBoard()
{
    // The table sits a little up the screen so the peg board and hands fit around it.
    const float table_offset = 5.0f;
    Sets* sets = m_game ? m_game->GetSets(1) : nullptr;
    if (!sets || !eng_main_device) return;
    eng_main_device->SetWorldMatrixToPosition(0.0f, table_offset, 0.0f);
    sets->BoardRender();
}
