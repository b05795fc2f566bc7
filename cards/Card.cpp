// Cards: numbering, short names, poses, untidiness, world matrix and hit test.
#include "Card.h"

#include <cmath>
#include <cstring>

#include "CardGroup.h"
#include "Cards.h"
#include "EngDebug.h"
#include "EngRandom.h"

namespace
{
const _Vector3d k_zero = {0, 0, 0};
const _Vector3d k_unit_scale = {1, 1, 1};

// An amount of jitter counts only strictly between 0 and 1.
bool JitterUsable(char on, float amount)
{
    // The upper bound keeps 1 - random above zero, so RollGapFactor can invert it. With an amount
    // of 0.2 the factor lies between 0.8 and 1, or between 1 and 1.25 when inverted.
    return on && amount > 0 && amount < 1;
}

// 1 - random in [0, amount), inverted half of the time, so gaps shrink and
// grow evenly; 0 means no factor.
float RollGapFactor(char on, float amount)
{
    if (!JitterUsable(on, amount)) return 0;
    float f = 1.0f - EngMiscRandFloatInRange(0, amount, 0);
    if (EngMiscRandIntNonZero(1)) f = 1.0f / f;
    return f;
}

float RollJitter(char on, float amount)
{
    return JitterUsable(on, amount) ? EngMiscRandFloatInRange(0, amount, 1) : 0;
}

float Dot(float ax, float ay, float bx, float by)
{
    return ax * bx + ay * by;
}
} // namespace

// Each suit takes a block of 14 numbers, of which the first is unused: suit 2 with rank 13 gives 2
// * 14 + 13 = 41. Both aces share slot 1 of their suit, so the number does not tell them apart. A
// bad suit or rank is logged and gives -1.
EngInt16 CardsGetNumberFromSuitAndRank(_CardsSuit suit, _CardsRank rank)
{
    if (suit < 0 || suit > 3 || rank < 1 || rank > 14)
    {
        DebugError(ENG_FN, "Invalid suit/rank [%d/%d]", (int)suit, (int)rank);
        return -1;
    }
    return (EngInt16)(suit * 14 + (rank == CARDS_RANK_ACE_HIGH ? 1 : (int)rank));
}

// The inverse of CardsGetNumberFromSuitAndRank: 41 gives suit 41 / 14 = 2 and rank 41 % 14 = 13.
// An ace comes back as rank 1, even if it went in high. Either output may be null, and neither is
// written on failure.
bool CardsGetSuitAndRankFromNumber(int number, _CardsSuit* suit, _CardsRank* rank)
{
    if (number < 0 || number >= CARDS_NUM_RENDER_NUMS)
    {
        DebugError(ENG_FN, "Invalid render num %d]", number);
        return false;
    }
    // Multiples of 14 are the unused slots. They are in range, so they fail without an error being
    // logged.
    if (number % 14 == 0) return false;
    if (suit) *suit = (_CardsSuit)(number / 14);
    if (rank) *rank = (_CardsRank)(number % 14);
    return true;
}

// Copies the pose and the gap factors only. The destination keeps its own group, scale, jitter and
// random_angle, so its matrix can still differ from the source's.
bool CardsSetCardPosToAnotherCardPos(Card* destination, const Card* source)
{
    if (!destination || !source)
    {
        DebugError(ENG_FN, "Invalid parameters.");
        return false;
    }
    destination->base_position = source->base_position;
    destination->position = source->position;
    destination->base_rotations = source->base_rotations;
    destination->rotations = source->rotations;
    destination->horz_gap_factor = source->horz_gap_factor;
    destination->vert_gap_factor = source->vert_gap_factor;
    destination->UpdateMatrix();
    return true;
}

Card::Card()
{
    Init(nullptr);
}

Card::Card(Cards* engine)
{
    Init(engine);
}

Card::Card(Cards* engine, char face_up, _CardsSuit suit, _CardsRank rank, char second_deck)
{
    // Init has to come first: Setup leaves fields such as group and scale as they are, and
    // SetRandomOffsets reads group.
    Init(engine);
    Setup(engine, face_up, suit, rank, second_deck, 0, 0, 0);
}

void Card::Init(Cards* engine)
{
    matrix.SetIdentity();
    this->engine = engine;
    Clear();
}

// Resets everything but engine, so a cleared card can still reach its settings. The group pointer
// is dropped on the card's side only; the group is not told.
void Card::Clear()
{
    memset(reserved_1, 0, sizeof(reserved_1));
    memset(reserved_3, 0, sizeof(reserved_3));
    strcpy(short_name, "??");
    group = nullptr;
    suit = CARDS_SUIT_NONE;
    rank = CARDS_RANK_NONE;
    render_num = -1;
    second_deck = face_up = both_sides = 0;
    base_position = position = reserved_2 = k_zero;
    base_rotations = rotations = k_zero;
    scaled = 0;
    scale = k_unit_scale;
    horz_gap_factor = vert_gap_factor = horz_jitter = vert_jitter = 0;
    random_angle = extra_gap = reserved_float = 0;
    hidden = selected = back = 0;
    game_value_1 = game_value_2 = 0;
    UpdateMatrix();
}

// Gives the card a new identity and pose but keeps its group, scale, hidden and selected flags and
// game values. The matrix is rebuilt last because it depends on the random_angle rolled just
// before.
bool Card::Setup(Cards* engine, char face_up, _CardsSuit suit, _CardsRank rank, char second_deck, float x, float y,
                 float z)
{
    this->engine = engine;
    this->face_up = face_up ? 1 : 0;
    this->second_deck = second_deck ? 1 : 0;
    this->suit = suit;
    this->rank = rank;
    UpdateRenderNumber();
    base_position = position = {x, y, z};
    back = 0;
    base_rotations = rotations = k_zero;
    horz_gap_factor = vert_gap_factor = horz_jitter = vert_jitter = 0;
    random_angle = extra_gap = reserved_float = 0;
    SetRandomOffsets();
    UpdateMatrix();
    return true;
}

// A negative suit or a rank below 1 leaves that half as it was, so a caller can change one without
// knowing the other.
bool Card::SetSuitAndRank(_CardsSuit suit, _CardsRank rank)
{
    if (suit >= 0) this->suit = suit;
    if (rank > 0) this->rank = rank;
    UpdateRenderNumber();
    return true;
}

void Card::UpdateRenderNumber()
{
    // A card with no rank yet gets -1 here directly, without the error that
    // CardsGetNumberFromSuitAndRank would log.
    render_num = rank < 1 ? (EngInt16)-1 : CardsGetNumberFromSuitAndRank(suit, rank);
}

// Writes into the card's own buffer, so the returned text changes with the next call on this card.
// Suit 1 with rank 10 gives "Ts". Unlike the render number, the name tells a low ace ("a") from a
// high one ("A").
const char* Card::GetShortName()
{
    static const char k_rank_letters[] = "a23456789TJQKA";
    if (rank >= 1 && rank <= 14)
        short_name[0] = k_rank_letters[rank - 1];
    else
        short_name[0] = rank == CARDS_RANK_NONE ? '-' : '?';
    static const char k_suit_letters[] = "hsdc";
    if (suit >= 0 && suit <= 3)
        short_name[1] = k_suit_letters[suit];
    else
        short_name[1] = suit == CARDS_SUIT_NONE ? '-' : '?';
    short_name[2] = 0;
    return short_name;
}

void Card::SetPosition(float x, float y, float z, char keep_offset, char call_adjustment)
{
    // Taken before base_position is overwritten. With base x 10 and position x 12, a move to 30
    // ends at 32 if the offset is kept, and at 30 if not.
    const _Vector3d offset = {position.x - base_position.x, position.y - base_position.y, position.z - base_position.z};
    base_position = {x, y, z};
    position = base_position;
    if (keep_offset)
    {
        position.x += offset.x;
        position.y += offset.y;
        position.z += offset.z;
    }
    // Called before the matrix is rebuilt, so a position changed by the callback is included in
    // it.
    if (call_adjustment) CallAdjustmentCB();
    UpdateMatrix();
}

// A null position or rotation means zero, and a null scale means unscaled. The base values stay
// put, so a later SetPosition with keep_offset carries the distance from the base along.
void Card::SetPositionAndRotations(const _Vector3d* position, const _Vector3d* rotations, const _Vector3d* scale)
{
    this->position = position ? *position : k_zero;
    this->rotations = rotations ? *rotations : k_zero;
    if (scale && (scale->x != 1 || scale->y != 1 || scale->z != 1))
    {
        this->scale = *scale;
        scaled = 1;
    }
    else
    {
        this->scale = k_unit_scale;
        scaled = 0;
    }
    UpdateMatrix();
}

void Card::SetPositionAndRotationsUnscaled(const _Vector3d* position, const _Vector3d* rotations)
{
    this->position = position ? *position : k_zero;
    this->rotations = rotations ? *rotations : k_zero;
    // Only the flag is cleared. The old scale stays stored, but UpdateMatrix ignores it while the
    // flag is 0.
    scaled = 0;
    UpdateMatrix();
}

bool Card::CopyFromOtherCard(const Card* other)
{
    if (!other)
    {
        DebugError(ENG_FN, "No card.");
        return false;
    }
    if (other == this) return true;
    // The assignment would replace these two links, yet the card must stay with its own engine and
    // group.
    Cards* keep_engine = engine;
    CardGroup* keep_group = group;
    *this = *other;
    engine = keep_engine;
    group = keep_group;
    return true;
}

void Card::CallAdjustmentCB()
{
    if (engine && engine->m_card_adjustment_cb) engine->m_card_adjustment_cb(this, engine->m_card_adjustment_user);
}

// Must run after any change to position, rotations, random_angle or scale, since the matrix is not
// derived on demand. It holds the card's own pose only; the group's position and angle are not
// included.
void Card::UpdateMatrix()
{
    // Row vectors: scale, then turn over about Y, then the angle on the table
    // about Z, then X, then move into place.
    EngMatrix turn;
    // Each PreMultiply puts its step ahead of those already there, so the code runs from the last
    // step back to the first. Zero angles are skipped because they would change nothing.
    matrix.SetTranslationFromVector(&position);
    if (rotations.x != 0) matrix.PreMultiply(turn.SetRotationX(rotations.x));
    if (rotations.z != 0 || random_angle != 0) matrix.PreMultiply(turn.SetRotationZ(rotations.z + random_angle));
    if (rotations.y != 0) matrix.PreMultiply(turn.SetRotationY(rotations.y));
    if (scaled) matrix.PreMultiply(turn.SetScaleFromVector(&scale));
}

// Rolls new values but does not rebuild the matrix, so the caller must follow with UpdateMatrix,
// as Setup does. Without an engine the amounts are 0, which leaves all factors and jitters at 0.
void Card::SetRandomOffsets()
{
    // The C library generator, never the seeded deck generator: untidiness
    // must not change a seeded shuffle or deal.
    const char vert_on = engine ? engine->m_vert_jitter_on : 0;
    const float vert_amount = engine ? engine->m_vert_jitter : 0;
    const char horz_on = engine ? engine->m_horz_jitter_on : 0;
    const float horz_amount = engine ? engine->m_horz_jitter : 0;
    vert_gap_factor = RollGapFactor(vert_on, vert_amount);
    horz_gap_factor = RollGapFactor(horz_on, horz_amount);
    horz_jitter = RollJitter(horz_on, horz_amount);
    vert_jitter = RollJitter(vert_on, vert_amount);
    random_angle = 0;
    if (group)
    {
        const float maximum = group->GetMaxRandomAngle(this);
        if (maximum > 0) random_angle = EngMiscRandFloatInRange(0, maximum, 1);
    }
}

// Adds the group's position and angle to the card's own. The card's place within the group is
// added as it stands, not turned by the group's angle.
void Card::GetTableCentreAndAngle(float* x, float* y, float* angle) const
{
    *x = position.x;
    *y = position.y;
    *angle = rotations.z;
    if (group)
    {
        *x += group->position.x;
        *y += group->position.y;
        *angle += group->angle;
    }
}

// Any output may be null. The engine is required because it holds the half width and half height.
bool Card::GetCornerPoints(_Vector2d* a, _Vector2d* b, _Vector2d* c, _Vector2d* d) const
{
    if (!engine)
    {
        DebugError(ENG_FN, "No cards class");
        return false;
    }
    float x, y, angle;
    GetTableCentreAndAngle(&x, &y, &angle);
    const float w = engine->m_half_card_width, h = engine->m_half_card_height;
    _Vector2d pa, pb, pc, pd;
    if (angle == 0)
    {
        pa = {x - w, y + h};
        pb = {x - w, y - h};
        pc = {x + w, y + h};
        pd = {x + w, y - h};
    }
    else
    {
        // r is half the diagonal and g its angle above the width axis. With w = 3, h = 4 and a
        // quarter turn, r is 5 and the corner (3, 4) moves to (-4, 3). In this branch a and b are
        // the ends of one diagonal, c and d of the other.
        const float r = sqrtf(w * w + h * h);
        const float g = w != 0 ? atanf(h / w) : 0;
        const float ux = r * cosf(angle + g), uy = r * sinf(angle + g);
        const float vx = r * cosf(angle - g), vy = r * sinf(angle - g);
        pa = {x + ux, y + uy};
        pc = {x + vx, y + vy};
        pb = {x - ux, y - uy};
        pd = {x - vx, y - vy};
    }
    if (a) *a = pa;
    if (b) *b = pb;
    if (c) *c = pc;
    if (d) *d = pd;
    return true;
}

bool Card::IsPointInside(float x, float y) const
{
    if (!engine)
    {
        DebugError(ENG_FN, "No cards class");
        return false;
    }
    if (rotations.z == 0)
    {
        float cx, cy, angle;
        GetTableCentreAndAngle(&cx, &cy, &angle);
        const float w = engine->m_half_card_width, h = engine->m_half_card_height;
        // The low edges count as inside and the high ones do not, so a point on the line between
        // two cards laid edge to edge hits just one. With cx = 10 and w = 3, x = 7 is inside and x
        // = 13 is not.
        return x >= cx - w && x < cx + w && y >= cy - h && y < cy + h;
    }
    _Vector2d a, e, f;
    GetCornerPoints(&a, nullptr, &e, &f);
    // A and its two neighbours E and F span the card's rectangle.
    const float aex = e.x - a.x, aey = e.y - a.y;
    const float afx = f.x - a.x, afy = f.y - a.y;
    // Along each edge the point must lie at or past A and not beyond the other end. For an edge
    // from 0 to 6 and a point at 2, the products are 2 * 6 = 12 and (2 - 6) * 6 = -24, so it
    // passes.
    return Dot(x - a.x, y - a.y, aex, aey) >= 0 && Dot(x - e.x, y - e.y, aex, aey) <= 0 &&
           Dot(x - a.x, y - a.y, afx, afy) >= 0 && Dot(x - f.x, y - f.y, afx, afy) <= 0;
}
