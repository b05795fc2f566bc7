/*
 * Keeps the live game record and its card groups, and fits them to the screen: it clears the
 * record for a new game, places and realigns the groups, sets up the lights, draws the cards and
 * runs animations to their end. A new game goes through ResetGame before the cribbage object deals
 * with the set-up, while a changed layout goes through UpdateLayout, which moves the groups first
 * and then realigns their cards. The card engine calls back into SetCardAdjustment, which gives
 * cards their untidy look, so this object registers itself there and withdraws when destroyed.
 * Nothing is drawn until SetCardGroupsReady has been called.
 */
#include "GenClass.h"

#include <chrono>
#include <cstring>

#include "Cameras.h"
#include "Cards.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLights.h"
#include "EngMain.h"
#include "EngRandom.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "UserInfoRecords.h"

namespace
{
// Pi / 180: the untidiness is given in degrees, while card rotations are in radians.
const float degrees_to_radians = 0.017453292f;
const double stop_anims_limit = 5.0; // seconds of real time
const float stop_anims_frame = 0.1f; // the frame time the animations are run with

// The light-direction presets: (x, y) of the point light.
const float light_positions[9][2] = {{0, 25},    {0, 0},   {0, -20}, {-20, 25}, {-20, 0},
                                     {-20, -20}, {20, 25}, {20, 0},  {20, -20}};

// The groups realigned when the screen changes, and those whose cards get untidiness.
const _GenGroup realigned_groups[] = {
    GEN_GROUP_H_HAND,     GEN_GROUP_C_HAND,   GEN_GROUP_CRIB,        GEN_GROUP_H_DISCARD, GEN_GROUP_C_DISCARD,
    GEN_GROUP_CUT_DEALER, GEN_GROUP_CUT_DECK, GEN_GROUP_CUT_STARTER, GEN_GROUP_DECK,      GEN_GROUP_RUN_PILE};
const _GenGroup adjusted_groups[] = {GEN_GROUP_H_DISCARD, GEN_GROUP_C_DISCARD, GEN_GROUP_H_HAND,
                                     GEN_GROUP_C_HAND,    GEN_GROUP_CRIB,      GEN_GROUP_RUN_PILE};
// Drawing order: the local player's hand last, over everything else.
const _GenGroup render_order[] = {GEN_GROUP_C_HAND,    GEN_GROUP_C_DISCARD,   GEN_GROUP_CRIB, GEN_GROUP_CUT_DEALER,
                                  GEN_GROUP_CUT_DECK,  GEN_GROUP_CUT_STARTER, GEN_GROUP_DECK, GEN_GROUP_RUN_PILE,
                                  GEN_GROUP_H_DISCARD, GEN_GROUP_H_HAND};
} // namespace

// Levels 1 to 3 are for cards in general and 11 to 13 the wider ranges for played ones. Anything
// else, 0 and 10 included, gives no offset at all. Each output pointer may be null.
void CardAdjustOffsetRange(int level, float* x, float* y, float* degrees)
{
    float rx = 0, ry = 0, ra = 0;
    switch (level)
    {
    case 1:
        rx = 0.1f, ry = 0.2f, ra = 1.0f;
        break;
    case 2:
        rx = 0.2f, ry = 0.4f, ra = 2.0f;
        break;
    case 3:
        rx = 0.3f, ry = 0.6f, ra = 3.0f;
        break;
    case 11:
        rx = 0.4f, ry = 0.7f, ra = 4.0f;
        break;
    case 12:
        rx = 0.8f, ry = 1.4f, ra = 8.0f;
        break;
    case 13:
        rx = 1.2f, ry = 2.1f, ra = 12.0f;
        break;
    default:
        break;
    }
    if (x) *x = rx;
    if (y) *y = ry;
    if (degrees) *degrees = ra;
}

// A plain function for the card engine to call; user is the GenClass that the constructor
// registered with it.
void GenClassSetCardAdjustment(Card* card, void* user)
{
    if (user) static_cast<GenClass*>(user)->SetCardAdjustment(card);
}

GenClass::GenClass(GameRegistry* game, Cribbage* cribbage)
    : m_game(game), m_cards(nullptr), m_cribbage(cribbage), m_mouse{0, 0}, m_stopping_anims(0),
      m_vars(nullptr), m_fractions{0, 0, 0, 0}, m_saved_game_path{}, m_set_aside_path{}, m_table_mouse{0, 0},
      m_mouse_word(0), m_reset_word(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (game) m_cards = game->GetCards(1);
    DebugAssert(m_cards != nullptr, ENG_FN, "No cards");
    DebugAssert(cribbage != nullptr, ENG_FN, "No cribbage");
    // Points into m_gen itself, so it stays valid when the record is cleared, and for as long as
    // this object lives.
    m_vars = &m_gen.Vars;
    // The groups are initialised before the resets below, which already work on them.
    GenConstructCardGroups(&m_gen);
    GenConstructCardGroups(&m_scratch);
    ResetGenStruct(&m_gen);
    ResetGenStruct(&m_scratch);
    if (m_cards) m_cards->SetCardAdjustmentCB(GenClassSetCardAdjustment, this);
}

GenClass::~GenClass()
{
    // The game deletes its card engine before the game; ask it whether it still has one.
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    // The callback is withdrawn only while it is still this object's, so that one registered since
    // by another owner survives. m_cards is not used here, as the engine it points to may be gone.
    if (cards && cards->m_card_adjustment_user == this) cards->SetCardAdjustmentCB(nullptr, nullptr);
    GenDestroyCardGroups(&m_gen);
    GenDestroyCardGroups(&m_scratch);
}

void GenClass::GenConstructCardGroups(_Gen* gen)
{
    for (CardGroup& group : gen->Groups)
        group.Init(nullptr, nullptr);
}

void GenClass::GenDestroyCardGroups(_Gen* gen)
{
    for (CardGroup& group : gen->Groups)
        group.Clear();
}

void GenClass::ResetGenStruct(_Gen* gen)
{
    if (!gen)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // Only the plain header is wiped with memset. The groups are objects that look after their own
    // cards, so each is emptied through its Reset.
    memset(static_cast<_GenHeader*>(gen), 0, sizeof(_GenHeader));
    for (CardGroup& group : gen->Groups)
        group.Reset(nullptr, 0);
}

// Clears the live record but carries the game type, the three rule settings and the computer's
// level over. A new header field that should outlast a reset has to be saved and put back in the
// same way.
void GenClass::ClearGen()
{
    _Gen* gen = &m_gen;
    const EngInt32 type = gen->GameType;
    const EngInt8 long_game = gen->LongGame, dtr = gen->Dtr, muggins = gen->Muggins, level = gen->CompLevel;
    memset(static_cast<_GenHeader*>(gen), 0, sizeof(_GenHeader));
    gen->GameType = type;
    gen->LongGame = long_game;
    gen->Dtr = dtr;
    gen->Muggins = muggins;
    gen->CompLevel = level;
    for (CardGroup& group : gen->Groups)
        group.Reset(m_cards, 0);
}

// Animations are cancelled before the groups are emptied, so that none is still moving a card of
// the old game. The second ClearGen leaves the record empty whatever the screen set-up in between
// did to it.
void GenClass::ResetGame()
{
    if (m_cards) m_cards->AnimCancelAll();
    ClearGen();
    const float width = eng_screen_width > 0 ? (float)eng_screen_width : 640.0f;
    const float height = eng_screen_height > 0 ? (float)eng_screen_height : 480.0f;
    SetScreenSize(width, height);
    m_reset_word = 0;
    ClearGen();
}

bool GenClass::NewGame()
{
    return NewGameWithSeed(0);
}

// The game type, rules and level set before the call hold for the new game, since ResetGame keeps
// them. Without a cribbage object the result is false, but the old game has been cleared all the
// same.
bool GenClass::NewGameWithSeed(EngUInt32 seed)
{
    ResetGame();
    return m_cribbage ? m_cribbage->SetupNewGame(seed) : false;
}

// The card dimensions and the fractions are renewed before the groups are realigned, and the
// camera is set last.
void GenClass::SetScreenSize(float width, float height)
{
    LoadCards* load_cards = m_game ? m_game->GetLoadCards(1) : nullptr;
    if (load_cards) load_cards->SetupDimensions(0, 0, 0);
    UpdateScreenFractions(width, height);
    RealignCardGroups();
    Cameras* cameras = m_game ? m_game->GetCameras(1) : nullptr;
    if (cameras) cameras->SetCamera(-1);
}

void GenClass::UpdateScreenFractions(float width, float height)
{
    // For 640 x 480 these come to 128, about 165.5, 40 and 24.
    m_fractions[0] = width / 5.0f;
    m_fractions[1] = height / 2.9f;
    m_fractions[2] = height / 12.0f;
    m_fractions[3] = height / 20.0f;
}

void GenClass::RealignCardGroups()
{
    if (!m_cards) return;
    for (_GenGroup g : realigned_groups)
    {
        CardGroup* group = GetGroup(g);
        // A group that has not been set up yet is passed over.
        if (group->set_up) group->RealignAll(m_cards);
    }
}

// Moves the groups to the layout's places in x and y and keeps each one's z. SetScreenSize
// realigns while the groups are still at their old places, so the caller has to realign again
// afterwards, as UpdateLayout does.
void GenClass::UpdateCardGroupPositions()
{
    const float width = eng_screen_width > 0 ? (float)eng_screen_width : 640.0f;
    const float height = eng_screen_height > 0 ? (float)eng_screen_height : 480.0f;
    SetScreenSize(width, height);
    const _GameLayoutValues* l = m_game ? m_game->GetLayoutValues() : nullptr;
    // Without layout values the new screen size still counts, but no group is moved.
    if (!l) return;
    CardGroup* hands[2] = {GetGroup(GEN_GROUP_H_HAND), GetGroup(GEN_GROUP_C_HAND)};
    for (int side = 0; side < 2; side++)
        hands[side]->SetPosition(l->Hand[side].x, l->Hand[side].y, hands[side]->position.z);
    const EngInt8 dealer = m_vars->Crib.Dealer;
    // The layout has a deck and a crib place for each of two dealers, indexed by this value. With
    // any other value both groups stay where they are, and the arrays are not read out of range.
    if (dealer == 0 || dealer == 1)
    {
        CardGroup* deck = GetGroup(GEN_GROUP_DECK);
        deck->SetPosition(l->Deck[dealer].x, l->Deck[dealer].y, deck->position.z);
        CardGroup* crib = GetGroup(GEN_GROUP_CRIB);
        crib->SetPosition(l->Crib[dealer].x, l->Crib[dealer].y, crib->position.z);
    }
    CardGroup* run = GetGroup(GEN_GROUP_RUN_PILE);
    run->SetPosition(l->Run.x, l->Run.y, run->position.z);
    // Relies on the cut groups having consecutive values in _GenGroup. They take only the run
    // pile's y; their x is kept.
    for (int g = GEN_GROUP_CUT_DEALER; g <= GEN_GROUP_CUT_STARTER; g++)
    {
        CardGroup* cut = GetGroup((_GenGroup)g);
        cut->SetPosition(cut->position.x, l->Run.y, cut->position.z);
    }
}

void GenClass::UpdateLayout()
{
    UpdateCardGroupPositions();
    RealignCardGroups();
}

void GenClass::SetCardGroupsReady()
{
    // This flag is what RenderCardGroups waits for.
    m_gen.GroupsReady = 1;
    SetupLights();
}

// Applies the player's light options: a point light at a preset place when System is set, else a
// directional light from a fixed direction. Without a device, a game or options the lights stay as
// they were.
void GenClass::SetupLights()
{
    if (!eng_main_device || !m_game) return;
    _UserOptions* options = m_game->GetUserOptions(1);
    if (!options) return;
    const _LightOptions& light = options->LightOptions;
    const float g = light.AmbientLevel;
    EngLightsSetAmbientColour(g, g, g);
    const float* colour = light.CustomColour;
    if (light.System)
    {
        // Keeps the index inside the nine presets: 4 picks (-20, 0), while 9 or more falls back to
        // the first, (0, 25).
        const int preset = light.PosSet < 9 ? light.PosSet : 0;
        EngLightsSetPointLightSystem();
        EngLightsSetPointLightAttributes(0, colour[0], colour[1], colour[2], 0, 0, 0, 0, 0, 0,
                                         light_positions[preset][0], light_positions[preset][1], light.Height, 1.0f,
                                         0.0f, 0.0f, 400.0f);
    }
    else
    {
        EngLightsSetDirectionalLightSystem();
        EngLightsSetDirectionalLightColour(colour[0], colour[1], colour[2]);
        EngLightsSetDirectionalLightDirection(100.0f, -100.0f, 150.0f);
    }
}

void GenClass::RenderCardGroups()
{
    if (!m_gen.GroupsReady || !m_cards) return;
    for (_GenGroup g : render_order)
        m_cards->RenderCardGroup(GetGroup(g));
    // Animations are drawn after all the groups, so even the local player's hand comes before
    // them.
    for (int slot = 0; slot < CARDS_NUM_ANIMS; slot++)
        m_cards->AnimDoRender(slot);
}

// Draws new random offsets for the cards in these groups, so each call changes how they lie.
void GenClass::UpdateCardAdjustments()
{
    if (!m_cards) return;
    for (_GenGroup g : adjusted_groups)
    {
        CardGroup* group = GetGroup(g);
        for (Card& card : group->cards)
        {
            SetCardAdjustment(&card);
            // SetCardAdjustment changes only the position and rotation; the matrix has to be
            // rebuilt to match.
            card.UpdateMatrix();
        }
    }
}

// Offsets are added to the base position and rotation, not to the current ones, so repeated calls
// never add up and a card cannot drift away.
void GenClass::SetCardAdjustment(Card* card)
{
    if (!card || !m_game) return;
    _UserOptions* options = m_game->GetUserOptions(1);
    int level = 0;
    if (options)
        level = card->game_value_1 == 1 || card->game_value_1 == 2 ? options->PlayAlign + 10 : options->HandAlign;
    float rx = 0, ry = 0, ra = 0;
    CardAdjustOffsetRange(level, &rx, &ry, &ra);
    card->position.x = card->base_position.x + (rx > 0 ? EngMiscRandFloat(rx, 1) : 0.0f);
    card->position.y = card->base_position.y + (ry > 0 ? EngMiscRandFloat(ry, 1) : 0.0f);
    card->rotations.z = card->base_rotations.z + (ra > 0 ? EngMiscRandFloat(ra, 1) * degrees_to_radians : 0.0f);
}

// The screen point is cut to whole pixels and then projected onto the table plane, z = 0. When
// there is no device or the projection fails, the last table position is kept.
void GenClass::SetMousePosition(float x, float y)
{
    m_mouse[0] = (EngInt32)x;
    m_mouse[1] = (EngInt32)y;
    m_mouse_word = 0;
    if (eng_main_device && eng_main_device->IsCreated())
    {
        float wx = 0, wy = 0;
        if (eng_main_device->GetWorldXYAtZFromScreenPoint(m_mouse[0], m_mouse[1], 0.0f, &wx, &wy))
        {
            m_table_mouse[0] = wx;
            m_table_mouse[1] = wy;
        }
    }
}

void GenClass::GetTableMousePosition(float* x, float* y) const
{
    if (x) *x = m_table_mouse[0];
    if (y) *y = m_table_mouse[1];
}

// Runs the animations through to their end, unlike the cancelling in ResetGame. At 0.1 seconds a
// tick, one of 2 seconds needs about 20 passes, done in a single call.
void GenClass::StopAnims()
{
    if (!m_cards) return;
    m_stopping_anims = 1;
    const float saved_frame = eng_frame_time;
    // The global frame time is replaced for the loop only. The loop's one early way out is a
    // break, so the old value is put back in every case.
    eng_frame_time = stop_anims_frame;
    const auto start = std::chrono::steady_clock::now();
    while (m_cards->AnimIsAnyOn())
    {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // Measured in real time, since the frame time is artificial here; an animation that never
        // ends cannot hang the program.
        if (spent.count() > stop_anims_limit) break;
        m_cards->DoAnimTickAll();
    }
    eng_frame_time = saved_frame;
    m_stopping_anims = 0;
    // After the time limit some animations may still be on. This is only logged, so a caller that
    // must know has to ask AnimIsAnyOn itself.
    if (m_cards->AnimIsAnyOn()) DebugError(ENG_FN, "Could not stop animations");
}
