// Card groups: set-up and reset, the layouts, adding and removing cards, the
// shuffle and the lookups.
#include "CardGroup.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Cards.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngRandom.h"

namespace
{
const float k_radians_per_degree = 0.017453292f;
const _Vector3d k_zero = {0, 0, 0};

// The low 16 bits, sign-extended: what a group keeps of a game value across a reset.
EngInt32 Low16(EngInt32 value)
{
    // Values from -32768 to 32767 pass unchanged and larger ones wrap: 70000 becomes 4464 and
    // 40000 becomes -25536.
    return (EngInt32)(EngInt16)(EngUInt16)((EngUInt32)value & 0xFFFFu);
}

// Bounds the squeeze from below only: cards keep at least a tenth of their natural spacing, even
// if they then overrun the limit. A limit on the wrong side of the group's start gives a negative
// factor, which also becomes 0.1, so a row is never flipped over. The callers' own conditions keep
// the factor below 1.
float Clamp01(float factor)
{
    return factor < 0.1f ? 0.1f : factor;
}
} // namespace

// Leaves the group reset but not set up. Until Setup or a record sets the flag, adding, removing
// and aligning cards return false.
CardGroup::CardGroup(Cards* engine, const char* name)
{
    matrix.SetIdentity();
    set_up = 0;
    num_cards = 0;
    marker_model = -1;
    marker_texture = nullptr;
    Init(engine, name);
}

CardGroup::~CardGroup()
{
    Clear();
}

void CardGroup::Init(Cards* engine, const char* name)
{
    this->engine = engine;
    signature[0] = 11;
    signature[1] = 22;
    EngSafeStrcpy(this->name, name, sizeof(this->name));
    Reset(engine, 0);
}

// Puts the group's own settings back to their starting values and detaches the slots. The name is
// untouched, and so are the cards' suits, ranks and places, which stay in the slots until
// something overwrites them. Clear adds the removal of the name.
void CardGroup::Reset(Cards* engine, char keep_game_values)
{
    EngInt32 kept[3] = {0, 0, 0};
    // Copied out first because the fields are overwritten below.
    if (keep_game_values)
        for (int i = 0; i < 3; i++)
            kept[i] = Low16(game_values[i]);
    this->engine = engine;
    set_up = 0;
    max_cards = num_cards = 0;
    position = k_zero;
    stack_height = 0;
    alignment = CARDS_ALIGN_NONE;
    angle = 0;
    fan_spacing = fan_radius = fan_max_angle = reserved_float = 0;
    face_up_gap = face_down_gap = 0;
    cards_to_align = 0;
    show_empty_marker = 0;
    marker_colour = 0;
    for (int i = 0; i < 3; i++)
        game_values[i] = kept[i];
    flip_side = 0;
    default_face_up_gap_fraction = default_face_down_gap_fraction = 0;
    horz_limit_active = vert_limit_active = vert_limit_is_coord = horz_limit_is_coord = 0;
    horz_limit = vert_limit = vert_coord = vert_length = horz_coord = horz_length = 0;
    reserved_byte = 0;
    // The spread fan multiplies its card width by this. At zero its step angle would be atanf(0),
    // and the cards would neither turn nor move apart.
    fan_spacing = 1.0f;
    max_cards = CARDGROUP_MAX_CARDS;
    // Runs after num_cards has become 0, so each slot loses its group pointer.
    FixCardPointers(engine);
    UpdateMatrix();
}

void CardGroup::Clear()
{
    Reset(engine, 0);
    name[0] = 0;
}

// Ties the slots to this engine and group after num_cards or the cards have been replaced. Slots
// below num_cards point to this group and the others to null, so the count must be final before
// the call. The marker's model and texture are dropped as well.
void CardGroup::FixCardPointers(Cards* engine)
{
    this->engine = engine;
    marker_model = -1;
    marker_texture = nullptr;
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
    {
        cards[i].engine = engine;
        cards[i].group = i < num_cards ? this : nullptr;
    }
}

// Sizes the group, fills its slots with a deck or blank cards, lays them out and reports to the
// engine's callback. The layout needs the sizes, alignment, engine and set_up flag, so these are
// stored before it. A size that fails its check leaves the old sizes, though the engine and name
// have changed by then. A null name clears the old one.
bool CardGroup::Setup(Cards* engine, const char* name, int max_cards, int count, char face_up, char set_position,
                      float x, float y, float z, char set_alignment, _CardsGroupAlignType alignment, int cards_to_align,
                      float face_up_gap_fraction, float face_up_gap, float face_down_gap_fraction, float face_down_gap,
                      char fill_deck, int game_value_1, int game_value_2)
{
    this->engine = engine;
    if (name)
        EngSafeStrcpy(this->name, name, sizeof(this->name));
    else if (this->name[0])
    {
        DebugError(ENG_FN, "Warning removing old name: %s", this->name);
        this->name[0] = 0;
    }

    // The sizes are checked before they are stored: a group that was set up
    // before must never be left holding more cards than it has slots.
    const int new_max = max_cards > 0 ? max_cards : this->max_cards;
    // Zero is a real count, so only a negative one means keep the present count. For the maximum,
    // zero or less means keep.
    const int new_count = count >= 0 ? count : num_cards;
    if (new_max < 1 || new_max > CARDGROUP_MAX_CARDS)
    {
        DebugError(ENG_FN, "(%s) Invalid max cards num [%d]", this->name, new_max);
        return false;
    }
    if (new_count > new_max)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards [%d]", this->name, new_count);
        return false;
    }
    this->max_cards = new_max;
    num_cards = new_count;
    if (set_alignment) this->alignment = alignment;

    for (Card& card : cards)
        card.engine = engine;
    if (set_position) position = {x, y, z};

    if (fill_deck)
    {
        // Passes the count as given, so filling a deck needs an explicit 52 or 104 and cannot use
        // the keep value.
        if (!FillAFullDeckOrDecks(count, face_up, x, y, z)) return false;
    }
    else
    {
        // Blanks the slots past the count too. With a count of 5 the group then holds five cards
        // of suit and rank none.
        for (Card& card : cards)
            card.Setup(engine, face_up, CARDS_SUIT_NONE, CARDS_RANK_NONE, 0, x, y, z);
    }

    // A negative value means leave the stored one alone, so negative game values cannot be set
    // through Setup.
    if (game_value_1 >= 0) game_values[0] = game_value_1;
    if (game_value_2 >= 0) game_values[1] = game_value_2;
    // Remembered for later layouts: SetGaps falls back on these two when a call such as
    // RealignCards brings no gaps of its own.
    default_face_up_gap_fraction = face_up_gap_fraction;
    default_face_down_gap_fraction = face_down_gap_fraction;
    // Set before the layout, because UpdateAlignment refuses a group that is not set up.
    set_up = 1;

    if (set_alignment &&
        !UpdateAlignment(cards_to_align, face_up_gap_fraction, face_up_gap, face_down_gap_fraction, face_down_gap))
        return false;

    for (int i = 0; i < max_cards && i < CARDGROUP_MAX_CARDS; i++)
    {
        if (set_position)
        {
            // The base is taken before the adjustment callback runs, so it holds the place the
            // layout gave.
            cards[i].base_position = cards[i].position;
            cards[i].base_rotations = cards[i].rotations;
        }
        if (this->alignment != CARDS_ALIGN_PILE) cards[i].CallAdjustmentCB();
    }

    for (int i = 0; i < count && i < CARDGROUP_MAX_CARDS; i++)
        cards[i].group = this;
    // Passes no gaps, so SetGaps uses the default fractions stored above if both are positive, and
    // otherwise keeps the current gaps. The stack height for the new count is worked out here too.
    UpdateLayout(1);
    UpdateMatrix();
    // Called last, when the slots, layout and matrix are complete.
    if (engine && engine->m_setup_card_group_cb) engine->m_setup_card_group_cb(this, engine->m_setup_card_group_user);
    return true;
}

// Writes one or two decks in suit order, ace to king within each suit. A card's slot is 52 x deck
// + 13 x suit + rank - 1, so the queen of spades of the second deck lands in 52 + 13 + 11 = 76. It
// does not check for room; Setup has already compared the count with the slots.
bool CardGroup::FillAFullDeckOrDecks(int count, char face_up, float x, float y, float z)
{
    if (count != 52 && count != 104)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards to fill for deck", name);
        return false;
    }
    const bool ace_high = engine && engine->m_ace_high;
    int filled = 0;
    for (int deck = 0; deck < count / 52; deck++)
        for (int suit = 0; suit < 4; suit++)
            for (int rank = 1; rank <= 13; rank++)
            {
                // With high aces the ace gets rank 14 but still takes the first slot of its suit.
                const _CardsRank r = (rank == 1 && ace_high) ? CARDS_RANK_ACE_HIGH : (_CardsRank)rank;
                // Tested before filled goes up, so slot 52 is the first one marked as second deck.
                cards[filled].Setup(engine, face_up, (_CardsSuit)suit, r, filled >= 52, x, y, z);
                filled++;
            }
    if (filled != count)
    {
        DebugError(ENG_FN, "(%s) Internal Error", name);
        return false;
    }
    return true;
}

void CardGroup::SetPosition(float x, float y, float z)
{
    position = {x, y, z};
    UpdateMatrix();
}

// A null position places the group at the origin rather than keeping the old place.
void CardGroup::SetPositionAndAngle(const _Vector3d* position, float angle)
{
    this->position = position ? *position : k_zero;
    this->angle = angle;
    UpdateMatrix();
}

// Builds the matrix anew from position and angle, so it must run after either changes. With an
// angle of zero it is a plain translation.
void CardGroup::UpdateMatrix()
{
    matrix.SetTranslationFromVector(&position);
    if (angle != 0)
    {
        EngMatrix turn;
        matrix.PreMultiply(turn.SetRotationZ(angle));
    }
}

void CardGroup::UpdateStackHeight()
{
    if (!engine)
    {
        DebugError(ENG_FN, "(%s) No cards class", name);
        return;
    }
    stack_height = (float)num_cards * engine->m_card_thickness;
}

// Sets the two gaps, each from a fraction of the card size or from an absolute length, but not
// both. Fractions refer to the card height in a vertical column and the width in the horizontal
// layouts: 0.25 of a height of 100 gives 25. In piles and the two plain fans there is no measure,
// so a fraction leaves the gap as it was. The caller must have checked that engine is not null.
bool CardGroup::SetGaps(float face_up_gap_fraction, float face_up_gap, float face_down_gap_fraction,
                        float face_down_gap)
{
    float measure = 0;
    if (alignment == CARDS_ALIGN_VERT_FROM_TOP)
        measure = engine->m_card_height;
    else if (alignment == CARDS_ALIGN_HORZ_FROM_LEFT || alignment == CARDS_ALIGN_HORZ_FROM_RIGHT ||
             alignment == CARDS_ALIGN_HORZ_CENTRED || alignment == CARDS_ALIGN_HORZ_SPREAD_FAN)
        measure = engine->m_card_width;
    // Two passes at most: the second runs on the remembered default fractions.
    for (int pass = 0; pass < 2; pass++)
    {
        const float fractions[2] = {face_up_gap_fraction, face_down_gap_fraction};
        const float gaps[2] = {face_up_gap, face_down_gap};
        float* targets[2] = {&this->face_up_gap, &this->face_down_gap};
        // One missing gap restarts both. If only the face-up fraction is given and both defaults
        // are positive, the second pass replaces the face-up gap as well. Without two positive
        // defaults, a missing gap keeps its old value.
        bool restart = false;
        for (int k = 0; k < 2 && !restart; k++)
        {
            if (fractions[k] > 0 && gaps[k] > 0)
            {
                DebugError(ENG_FN, "(%s) Specify only one gap parameter", name);
                return false;
            }
            if (fractions[k] > 0)
            {
                if (measure > 0) *targets[k] = fractions[k] * measure;
            }
            else if (gaps[k] > 0)
                *targets[k] = gaps[k];
            else if (default_face_up_gap_fraction > 0 && default_face_down_gap_fraction > 0)
                restart = true;
        }
        if (!restart) return true;
        face_up_gap_fraction = default_face_up_gap_fraction;
        face_down_gap_fraction = default_face_down_gap_fraction;
        face_up_gap = face_down_gap = 0;
    }
    return true;
}

// Gives the distance from this card to the next one. A factor of zero means none was set, not a
// gap of zero: with a gap of 20, factor 0.5 gives 10 and factor 0 gives 20.
float CardGroup::GapFor(const Card& card, char vertical) const
{
    float gap = card.face_up ? face_up_gap : face_down_gap;
    const float factor = vertical ? card.vert_gap_factor : card.horz_gap_factor;
    if (factor != 0) gap *= factor;
    return gap;
}

// The one way into the layouts: it stores the gaps, which most of them read, and then runs the one
// for the alignment. CARDS_ALIGN_NONE and unknown values return false without moving a card. A
// cards_to_align of zero or less keeps the stored number.
bool CardGroup::UpdateAlignment(int cards_to_align, float face_up_gap_fraction, float face_up_gap,
                                float face_down_gap_fraction, float face_down_gap)
{
    if (!set_up) return false;
    if (!engine)
    {
        DebugError(ENG_FN, "(%s) No cards class", name);
        return false;
    }
    if (cards_to_align > 0) this->cards_to_align = cards_to_align;
    if (!SetGaps(face_up_gap_fraction, face_up_gap, face_down_gap_fraction, face_down_gap)) return false;

    bool laid_out = false;
    switch (alignment)
    {
    case CARDS_ALIGN_PILE:
        // Raises each slot by one card thickness over the one before it, so slot 10 lies ten
        // thicknesses above the first.
        for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        {
            cards[i].position = {0, 0, (float)i * engine->m_card_thickness};
            cards[i].UpdateMatrix();
        }
        laid_out = true;
        break;
    case CARDS_ALIGN_VERT_FROM_TOP:
        laid_out = SetupVertFromTopAlignment();
        break;
    case CARDS_ALIGN_HORZ_FROM_LEFT:
        laid_out = SetupHorzFromLeftAlignment(0);
        break;
    case CARDS_ALIGN_HORZ_FROM_RIGHT:
        laid_out = SetupHorzFromLeftAlignment(1);
        break;
    case CARDS_ALIGN_HORZ_CENTRED:
        laid_out = SetupCentredAlignment();
        break;
    case CARDS_ALIGN_FAN:
        laid_out = SetupFanAlignment(0);
        break;
    case CARDS_ALIGN_FAN_MIRRORED:
        laid_out = SetupFanAlignment(1);
        break;
    case CARDS_ALIGN_HORZ_SPREAD_FAN:
        laid_out = SetupHorzSpreadFanAlignment();
        break;
    default:
        return false;
    }
    if (!laid_out) return false;
    for (Card& card : cards)
        card.UpdateMatrix();
    return true;
}

// Runs down from y = 0, where a card's own gap decides the place of the next one. With gaps of 30
// face up and 10 face down, two face-down cards and one face-up card put the first four slots at
// 0, -10, -20 and -50. Empty slots get places too, and AddCard later takes a new card's place from
// them.
bool CardGroup::SetupVertFromTopAlignment()
{
    float y = 0;
    for (Card& card : cards)
    {
        card.position = {0, y, 0};
        card.UpdateMatrix();
        y -= GapFor(card, 1);
    }
    FitVertFromTop();
    return true;
}

// One routine serves both directions, differing in the sign of the gap and in which limit is
// applied afterwards.
bool CardGroup::SetupHorzFromLeftAlignment(char to_the_left)
{
    float x = 0;
    for (Card& card : cards)
    {
        card.position = {x, 0, 0};
        card.UpdateMatrix();
        x += to_the_left ? -GapFor(card, 0) : GapFor(card, 0);
        if (card.extra_gap != 0) x += card.extra_gap;
    }
    if (to_the_left)
        FitHorzFromRight();
    else
        FitHorzFromLeft();
    return true;
}

// Centres cards_to_align cards on the group's position, whatever number it holds. With width 60,
// gap 20 and 4 cards the row is 120 wide, the first centre is 30 - 60 = -30, and the cards lie at
// -30, -10, 10 and 30. The row is not squeezed to a limit.
bool CardGroup::SetupCentredAlignment()
{
    const int n = cards_to_align;
    if (n < 0)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards for spacing", name);
        return false;
    }
    const float w = engine->m_card_width;
    float total = n > 1 ? w + (float)(n - 1) * face_up_gap : w;
    for (int i = 0; i < num_cards; i++)
        total += cards[i].extra_gap;
    float x0 = w / 2 - total / 2;
    // Face-down cards take the face-up gap too, and no gap factor applies.
    for (int j = 0; j < CARDGROUP_MAX_CARDS; j++)
    {
        // Added before the card is placed, so the extra gap moves this card and those after it. In
        // the rows laid from one side it moves only the later ones.
        if (cards[j].extra_gap != 0) x0 += cards[j].extra_gap;
        cards[j].position = {x0 + (float)j * face_up_gap, 0, 0};
        cards[j].UpdateMatrix();
    }
    return true;
}

// Places cards on an arc whose lean and width grow with the number of cards. For 5 cards the first
// leans by +30 degrees, lies one card width to the left and about 0.2 card heights lower; the
// third stays at the centre and the fifth mirrors the first. Slots past the n-th continue the
// curve. The mirrored form keeps the left to right order but turns the lean and the height over.
bool CardGroup::SetupFanAlignment(char mirrored)
{
    const int n = cards_to_align;
    if (n < 1)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards for spacing", name);
        return false;
    }
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
    {
        Card& card = cards[i];
        // A single card needs its own case, since the formula below divides by n - 1.
        if (n == 1)
        {
            card.position = k_zero;
            card.rotations = k_zero;
        }
        else
        {
            // The first card leans by +6n degrees, the n-th by -6n.
            const float half = (float)n / 2.0f;
            const float a =
                -(((float)i + 0.5f - half) / ((float)(n - 1) / 2.0f)) * 6.0f * (float)n * k_radians_per_degree;
            const float theta = mirrored ? -a : a;
            float x = sinf(theta) * (float)n * 0.4f * engine->m_card_width;
            float y = (cosf(theta) - 1.0f) * (float)n * 0.3f * engine->m_card_height;
            if (!mirrored) x = -x;
            if (mirrored) y = -y;
            card.rotations = {0, 0, theta};
            card.position = {x, y, 0};
        }
        card.UpdateMatrix();
    }
    return true;
}

// Turns the cards about a point fan_radius card heights below the group's position. Here a
// cards_to_align of zero means as many cards as there are slots. The step between neighbours is
// found first, then capped by the maximum angle, then squeezed for the horizontal limit.
bool CardGroup::SetupHorzSpreadFanAlignment()
{
    int n = cards_to_align == 0 ? CARDGROUP_MAX_CARDS : cards_to_align;
    if (n < 0)
    {
        DebugError(ENG_FN, "(%s) Invalid num cards for aligning", name);
        return false;
    }
    const float w = engine->m_card_width, h = engine->m_card_height;
    const float radius = fan_radius * h;
    // The divisor is the distance from the turning point to the top edge of a card, so at spacing
    // 1 neighbours stand about one card width apart there.
    float step = atanf((fan_spacing * w) / (h * 0.5f + radius));
    if (fan_max_angle > 0 && n > 1)
    {
        const float max_angle = fan_max_angle * k_radians_per_degree;
        // Divides by n - 1 because n cards have n - 1 steps between them. With 5 cards, a step of
        // 20 degrees and a maximum of 60, 100 exceeds 60 and the step becomes 15, so the first and
        // last cards lie 60 degrees apart.
        if (max_angle < (float)n * step) step = max_angle / (float)(n - 1);
    }
    float squeeze = 1.0f;
    if (n >= 2)
    {
        char has_limit = 1;
        float limit = 0;
        // The group's own length comes first, then its own coordinate, then the engine-wide limit.
        // The Fit methods choose in the same order.
        if (horz_length != 0)
            limit = position.x + horz_length - w;
        else if (horz_limit_is_coord)
            limit = horz_coord - w;
        else if (engine->m_horz_limit_on)
            limit = engine->m_horz_limit - w;
        else
            has_limit = 0;
        horz_limit_active = has_limit;
        if (has_limit)
        {
            horz_limit = limit;
            const float s = radius * sinf(((float)(n - 1) - 0.5f * (float)(n - 1)) * step);
            if (s > 0 && s > limit) squeeze = limit / s;
        }
        // The vertical limit is only recorded: it does not change the fan.
        has_limit = 1;
        if (vert_length != 0)
            limit = position.y + vert_length - h;
        else if (vert_limit_is_coord)
            limit = vert_coord - h;
        else if (engine->m_vert_limit_on)
            limit = engine->m_vert_limit - h;
        else
            has_limit = 0;
        vert_limit_active = has_limit;
        if (has_limit) vert_limit = limit;
    }
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
    {
        Card& card = cards[i];
        // Measured from the middle card, so the fan is symmetric: 5 cards at a step of 10 degrees
        // stand at -20, -10, 0, 10 and 20. Subtracting the radius from y below puts the middle
        // card at the group's position.
        const float theta = ((float)i - (float)(n - 1) * 0.5f) * step * squeeze;
        card.position.x = radius * sinf(theta);
        card.position.y = radius * cosf(theta) - radius;
        card.rotations = {0, 0, -theta};
        card.both_sides = 0;
        card.UpdateMatrix();
    }
    return true;
}

// Scales about zero, so the first card of a row stays put while the others close up in proportion.
// Empty slots are scaled too, which keeps the place of the next added card in line with the row.
void CardGroup::ScaleSlotCoordinate(char use_y, float factor)
{
    for (Card& card : cards)
    {
        if (use_y)
            card.position.y *= factor;
        else
            card.position.x *= factor;
        card.UpdateMatrix();
    }
}

// Squeezes a column that reaches too far down. The limit is one card height above the end of the
// allowed length. At y 300 with length 200 and card height 100 it is 200; a last card at -160
// would lie at 140, so the factor is -100 / -160 = 0.625 and it moves to -100.
void CardGroup::FitVertFromTop()
{
    vert_limit_active = 0;
    float limit;
    if (vert_length != 0)
        limit = position.y - vert_length + engine->m_card_height;
    else if (vert_limit_is_coord)
        limit = vert_coord + engine->m_card_height;
    else if (engine->m_vert_limit_on)
        limit = engine->m_vert_limit + engine->m_card_height;
    else
        return;
    // Recorded even when nothing needs squeezing, and before the test for fewer than two cards.
    vert_limit = limit;
    vert_limit_active = 1;
    if (num_cards < 2) return;
    const float last_y = cards[num_cards - 1].position.y;
    if (last_y < 0 && position.y + last_y < limit) ScaleSlotCoordinate(1, Clamp01((limit - position.y) / last_y));
}

// The same squeeze to the right, with the limit one card width short of the edge. At x 100 with
// length 400 and width 60 the limit is 440; a last card at 500 would lie at 600, so the factor is
// 340 / 500 = 0.68.
void CardGroup::FitHorzFromLeft()
{
    horz_limit_active = 0;
    float limit;
    if (horz_length != 0)
        limit = position.x + horz_length;
    else if (horz_limit_is_coord)
        limit = horz_coord;
    else if (engine->m_horz_limit_on)
        limit = engine->m_horz_limit;
    else
        return;
    limit -= engine->m_card_width;
    horz_limit = limit;
    horz_limit_active = 1;
    if (num_cards < 2) return;
    const float last_x = cards[num_cards - 1].position.x;
    if (last_x > 0 && position.x + last_x > limit) ScaleSlotCoordinate(0, Clamp01((limit - position.x) / last_x));
}

// Handles rows that grow to the left, where the last card's x is negative. The engine-wide limit
// is negated here, so one setting serves both edges.
void CardGroup::FitHorzFromRight()
{
    if (num_cards < 2) return;
    float limit;
    if (horz_length != 0)
        limit = position.x - horz_length;
    else if (horz_limit_is_coord)
        limit = horz_coord;
    else if (engine->m_horz_limit_on)
        limit = -engine->m_horz_limit;
    else
        return;
    limit -= engine->m_card_width;
    const float last_x = cards[num_cards - 1].position.x;
    if (last_x < 0 && position.x + last_x < limit) ScaleSlotCoordinate(0, Clamp01((limit - position.x) / last_x));
}

// Lays the group out again. An empty group with no number of cards given has nothing to place and
// counts as a success. Without use_gaps the zeros passed on make SetGaps take the defaults or keep
// the present gaps.
bool CardGroup::RealignCards(int cards_to_align, char use_gaps, float face_up_gap_fraction, float face_up_gap,
                             float face_down_gap_fraction, float face_down_gap)
{
    if (!set_up) return false;
    if (cards_to_align < 1 && num_cards == 0) return true;
    if (!use_gaps) return UpdateAlignment(cards_to_align, 0, 0, 0, 0);
    return UpdateAlignment(cards_to_align, face_up_gap_fraction, face_up_gap, face_down_gap_fraction, face_down_gap);
}

// Follows each change in the number of cards. The stack height and matrix are refreshed in any
// case, the card places only on request. The zero passed for cards_to_align keeps the stored
// number, so a centred row stays centred for that number, not for the new count.
void CardGroup::UpdateLayout(char realign)
{
    UpdateStackHeight();
    if (realign) RealignCards(0, 0, 0, 0, 0, 0);
    UpdateMatrix();
}

void CardGroup::RealignAll(Cards* engine)
{
    if (engine) this->engine = engine;
    UpdateLayout(1);
}

// Makes the laid-out places the cards' base places as well, then lets the adjustment callback run,
// except in piles.
void CardGroup::SnapCardsToPositions(int n)
{
    RealignCards(n, 0, 0, 0, 0, 0);
    for (Card& card : cards)
    {
        card.base_position = card.position;
        card.base_rotations = card.rotations;
        if (alignment != CARDS_ALIGN_PILE) card.CallAdjustmentCB();
    }
}

// Copies the card into the first free slot; the original stays where it was, so moving a card also
// takes a removal from its old group. Unless keep_position is set, the card takes the place the
// slot already had from the last layout. With realign the layout then places the cards anew.
bool CardGroup::AddCard(const Card* card, char keep_position, char keep_rotations, char realign)
{
    if (!set_up || !card) return false;
    if (num_cards >= max_cards)
    {
        DebugError(ENG_FN, "(%s) Too many cards in group", name);
        return false;
    }
    Card& slot = cards[num_cards];
    // Saved before the slot is overwritten, because it holds the place the layout prepared for the
    // next card.
    const Card previous = slot;
    slot = *card;
    slot.engine = engine;
    // The card belongs to this group before its untidiness is rolled, so it
    // takes this group's random angle.
    slot.group = this;
    if (!keep_position) CardsSetCardPosToAnotherCardPos(&slot, &previous);
    if (keep_rotations)
    {
        // The whole copy above already brought these values. They are set again so that the card's
        // own values hold whatever the step that takes the slot's place has copied.
        slot.base_rotations = card->base_rotations;
        slot.rotations = card->rotations;
        slot.horz_gap_factor = card->horz_gap_factor;
        slot.vert_gap_factor = card->vert_gap_factor;
        slot.extra_gap = card->extra_gap;
        slot.reserved_float = card->reserved_float;
    }
    else
        slot.SetRandomOffsets();
    slot.UpdateMatrix();
    // Raised only once the slot is complete; the layout and stack height that follow work with the
    // new count.
    num_cards++;
    UpdateLayout(realign);
    return true;
}

bool CardGroup::AddCard(char face_up, _CardsSuit suit, _CardsRank rank, char second_deck, char realign)
{
    const Card card(engine, face_up, suit, rank, second_deck);
    return AddCard(&card, 0, 0, realign);
}

// Takes the last card out by lowering the count. Its suit, rank and place stay in the slot until
// another card is written there.
bool CardGroup::RemoveCardFromEnd()
{
    if (!set_up) return false;
    if (num_cards <= 0)
    {
        DebugError(ENG_FN, "(%s) No cards in group", name);
        return false;
    }
    Card& last = cards[num_cards - 1];
    last.group = nullptr;
    last.both_sides = 0;
    num_cards--;
    UpdateLayout(1);
    return true;
}

bool CardGroup::RemoveCard(int index, char realign)
{
    if (!set_up) return false;
    if (num_cards <= 0)
    {
        DebugError(ENG_FN, "(%s) No cards in group", name);
        return false;
    }
    if (index < 0 || index >= num_cards)
    {
        DebugError(ENG_FN, "(%s) Card num invalid %d [%d]", name, index, num_cards);
        return false;
    }
    // For the last card nothing has to move up. This path lays the group out again whatever
    // realign says.
    if (index == num_cards - 1) return RemoveCardFromEnd();
    // Moves whole cards down one slot, their places included, so without realign each remaining
    // card stays where it was on the table. Removing index 1 from A B C D gives A C D, with a
    // stale copy of D in slot 3. Indices and pointers to later slots then refer to other cards.
    for (int i = index; i < num_cards - 1; i++)
        cards[i] = cards[i + 1];
    Card& leaving = cards[num_cards - 1];
    leaving.group = nullptr;
    leaving.both_sides = 0;
    num_cards--;
    UpdateLayout(realign);
    return true;
}

bool CardGroup::RemoveAllCards()
{
    if (!set_up) return false;
    while (num_cards > 0)
        if (!RemoveCardFromEnd()) return false;
    return true;
}

// Shuffles in place. The same seed and the same starting order give the same result; with
// keep_state the generator runs on from where it was, and both seed arguments are ignored.
void CardGroup::Shuffle(char seeded, EngUInt32 seed, char keep_state)
{
    if (!set_up || num_cards < 2) return;
    if (!keep_state)
    {
        if (seeded)
            EngRandomSeed(seed);
        else
            EngRandomSeedFromEntropy();
    }
    // Only the identity moves: places, rotations and the rest stay with the slots.
    for (int i = num_cards - 1; i >= 1; i--)
    {
        // Picks from 0 to i inclusive, so a card may stay where it is. Leaving out i would make
        // some orders impossible. Three cards have 3 x 2 = 6 paths, one for each order.
        const int j = (int)(EngRandomNext() % (EngUInt32)(i + 1));
        std::swap(cards[i].suit, cards[j].suit);
        std::swap(cards[i].rank, cards[j].rank);
        std::swap(cards[i].face_up, cards[j].face_up);
        // Goes along with suit and rank, or the slot would still show the face of the card it held
        // before.
        std::swap(cards[i].render_num, cards[j].render_num);
    }
}

// Strict lookup: an index outside the cards held gives null without a log entry.
Card* CardGroup::GetCardAt(int i)
{
    return i >= 0 && i < num_cards ? &cards[i] : nullptr;
}

// Gives access to any slot, including ones past the count, so a result that is not null does not
// prove that a card is there. Null comes back only for an index outside the array.
Card* CardGroup::GetCard(int i, char quiet)
{
    if (i < 0 || i >= CARDGROUP_MAX_CARDS)
    {
        DebugError(ENG_FN, "(%s) Bad card num %d", name, i);
        return nullptr;
    }
    if (i >= num_cards && !quiet)
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "CardGroup::GetCard > No card %d (num cards: %d)", i, num_cards);
    return &cards[i];
}

Card* CardGroup::GetLastCard()
{
    return num_cards > 0 ? &cards[num_cards - 1] : nullptr;
}

// Returns the index of the topmost card at a point, or -1. In a pile only the top card is tested,
// so a lower card that sticks out is not found.
int CardGroup::GetCardAtPoint(float x, float y)
{
    if (!set_up || num_cards <= 0) return -1;
    // Later cards are drawn over earlier ones, so the search runs from the top.
    if (alignment == CARDS_ALIGN_PILE) return cards[num_cards - 1].IsPointInside(x, y) ? num_cards - 1 : -1;
    for (int i = num_cards - 1; i >= 0; i--)
        if (cards[i].IsPointInside(x, y)) return i;
    return -1;
}

void CardGroup::Render()
{
    if (!engine)
    {
        DebugError(ENG_FN, "(%s) No cards class", name);
        return;
    }
    engine->RenderCardGroup(this);
}

// Picks the limit for a card's random tilt by how the group is laid out: one for piles and
// columns, one for the spread fan, and one for the rows and plain fans that reach the default
// case. A limit that is switched off gives 0, as does a group without an engine.
float CardGroup::GetMaxRandomAngle(const Card* card) const
{
    (void)card;
    if (!engine) return 0;
    switch ((int)alignment)
    {
    case CARDS_ALIGN_NONE:
    case CARDS_ALIGN_PILE:
    case CARDS_ALIGN_VERT_FROM_TOP:
    case 8:
    case 9:
        return engine->m_max_angle_pile_on ? engine->m_max_angle_pile : 0;
    case CARDS_ALIGN_HORZ_SPREAD_FAN:
        return engine->m_max_angle_spread_fan_on ? engine->m_max_angle_spread_fan : 0;
    default:
        return engine->m_max_angle_spread_on ? engine->m_max_angle_spread : 0;
    }
}
