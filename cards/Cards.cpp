// The card engine object: construction, defaults and small accessors.
#include "Cards.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"

// Puts the card engine into its default state, which the game then adjusts through the setters.
// Construction stores the game pointer, runs Init for the general defaults, then resets the deck
// catalogue and generator. Init also clears callbacks and sizes, so anything the game has set must
// be set again after a later Init call.
Cards::Cards(CardsRegistry* game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    m_game = game;
    Init();
    ResetCatalogueAndGenerator();
}

// The game is held by plain pointer and is not deleted here; members held by value run their own
// destructors.
Cards::~Cards() {}

void Cards::Init()
{
    m_card_width = m_card_height = m_card_thickness = 1.0f;
    m_half_card_width = m_half_card_height = m_half_card_thickness = 0.5f;
    m_pile_side_x = m_pile_side_y = m_pile_side_third = 1.0f;
    m_use_models = 0;
    m_ace_high = 0;
    m_texture_options[0] = 0;
    m_texture_options[1] = 1;
    m_setup_card_group_cb = nullptr;
    m_setup_card_group_user = nullptr;
    m_card_adjustment_cb = nullptr;
    m_card_adjustment_user = nullptr;
    m_viewport = nullptr;
    m_vert_limit_on = m_horz_limit_on = 0;
    m_vert_limit = m_horz_limit = 0;
    m_vert_jitter_on = m_horz_jitter_on = 0;
    m_vert_jitter = m_horz_jitter = 0;
    m_max_angle_pile_on = m_max_angle_spread_on = m_max_angle_spread_fan_on = 0;
    m_max_angle_pile = m_max_angle_spread = m_max_angle_spread_fan = 0;
    AnimInit();
    DecksInit();
    GenerateResetState();
    ResetCardTextureLoading();
    m_face_override = 0;
    m_selected_card_cb = nullptr;
    m_selected_card_user = nullptr;
}

void Cards::ResetCatalogueAndGenerator()
{
    GenerateResetState();
    DecksInit();
    m_face_override = 0;
}

// Resets settings only and unloads no picture. Path, model and texture callbacks are dropped too,
// so they have to be registered after this call.
void Cards::ResetCardTextureLoading()
{
    for (float& dim : m_model_dims)
        dim = 1.0f;
    m_path_cb = nullptr;
    m_model_file_cb = nullptr;
    m_texture_file_cb = nullptr;
    m_texture_file_user = nullptr;
    // The extension buffer holds 5 bytes: four characters and the terminator, with no room for a
    // longer extension.
    EngSafeStrcpy(m_texture_ext, ".bmp", sizeof(m_texture_ext));
    m_faces_from_sheet = 0;
    m_texture_path[0] = 0;
    m_letters[0] = 0;
}

void Cards::SetSetupCardGroupCB(CardsSetupCardGroupCB callback, void* user)
{
    m_setup_card_group_cb = callback;
    m_setup_card_group_user = user;
}

void Cards::SetCardAdjustmentCB(CardsCardAdjustmentCB callback, void* user)
{
    m_card_adjustment_cb = callback;
    m_card_adjustment_user = user;
}

void Cards::SetCardDimensions(float width, float height, float thickness, float pile_x, float pile_y, float pile_third)
{
    // Zero or negative leaves the stored size alone: from the defaults, width 2 and height 0 give
    // 2 by 1.
    if (width > 0) m_card_width = width;
    if (height > 0) m_card_height = height;
    if (thickness > 0) m_card_thickness = thickness;
    if (pile_x > 0) m_pile_side_x = pile_x;
    if (pile_y > 0) m_pile_side_y = pile_y;
    if (pile_third > 0) m_pile_side_third = pile_third;
    // Halves come from the stored sizes, not the arguments, so they also stay right for skipped
    // values.
    m_half_card_width = m_card_width * 0.5f;
    m_half_card_height = m_card_height * 0.5f;
    m_half_card_thickness = m_card_thickness * 0.5f;
    // Only the corners change: the loaded pictures keep their settings.
    for (EngTexture& texture : m_face_textures)
        SetupTextureForCardDrawing(&texture, 0, 1);
    SetupTextureForCardDrawing(&m_letters_texture, 0, 1);
    SetupTextureForCardDrawing(&m_back_texture, 1, 1);
    SetupTextureForCardDrawing(&m_shadow_texture, 1, 1);
}

bool DecksUseShortCardBackList()
{
    return false;
}
