// The single-player saved game and the compact game record: writing and
// reading them, the check of everything read before the live game takes it,
// and the saved game's file (named after the player, replaced whole, set
// aside when it is found bad).
#include "GenSave.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Cards.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"

// The header and game vars are a packed record whose every offset is fixed
// by the checks in GenClass.h; on a little-endian machine its bytes are the
// stored bytes, so they are copied whole. The groups hold pointers and have
// a different layout in memory, and are written field by field.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the game record's header is stored as it lies in memory");

namespace
{
const char* const k_saved_games_folder = "SavedGames";

// Stores x, y and z as three floats, four bytes apart, so a vector takes twelve bytes from the
// offset. GetVector reads the same order; a change to one must be made in the other or saved
// positions load with their axes mixed.
void PutVector(EngUInt8* bytes, int offset, const _Vector3d& v)
{
    EngBytesPutFloat(bytes, offset, v.x);
    EngBytesPutFloat(bytes, offset + 4, v.y);
    EngBytesPutFloat(bytes, offset + 8, v.z);
}

_Vector3d GetVector(const EngUInt8* bytes, int offset)
{
    return {EngBytesGetFloat(bytes, offset), EngBytesGetFloat(bytes, offset + 4), EngBytesGetFloat(bytes, offset + 8)};
}

// The sixteen floats go out in the order of the m array, 64 bytes in all, and GetMatrix takes them
// back in that same order.
void PutMatrix(EngUInt8* bytes, int offset, const EngMatrix& m)
{
    for (int i = 0; i < 16; i++)
        EngBytesPutFloat(bytes, offset + 4 * i, m.m[i]);
}

void GetMatrix(const EngUInt8* bytes, int offset, EngMatrix* m)
{
    for (int i = 0; i < 16; i++)
        m->m[i] = EngBytesGetFloat(bytes, offset + 4 * i);
}

// Writes one card slot at the fixed offsets of the saved layout instead of copying the struct,
// whose layout in memory differs. ReadCard is the mirror of this function, so a field added here
// needs its line there too.
void WriteCard(const Card& c, EngUInt8* b)
{
    // Clearing the slot first gives the bytes that no field below covers a fixed value, so the
    // same card gives the same bytes each time.
    memset(b, 0, GEN_SAVED_CARD_SIZE);
    for (int i = 0; i < 3; i++)
        EngBytesPutUInt32(b, GEN_SAVED_CARD_RESERVED_1 + 4 * i, c.reserved_1[i]);
    memcpy(b + GEN_SAVED_CARD_SHORT_NAME, c.short_name, sizeof(c.short_name));
    EngBytesPutInt32(b, GEN_SAVED_CARD_SUIT, c.suit);
    EngBytesPutInt32(b, GEN_SAVED_CARD_RANK, c.rank);
    b[GEN_SAVED_CARD_SECOND_DECK] = c.second_deck;
    b[GEN_SAVED_CARD_FACE_UP] = c.face_up;
    b[GEN_SAVED_CARD_BOTH_SIDES] = c.both_sides;
    PutVector(b, GEN_SAVED_CARD_BASE_POSITION, c.base_position);
    PutVector(b, GEN_SAVED_CARD_POSITION, c.position);
    PutVector(b, GEN_SAVED_CARD_RESERVED_2, c.reserved_2);
    PutVector(b, GEN_SAVED_CARD_BASE_ROTATIONS, c.base_rotations);
    PutVector(b, GEN_SAVED_CARD_ROTATIONS, c.rotations);
    for (int i = 0; i < 3; i++)
        EngBytesPutUInt32(b, GEN_SAVED_CARD_RESERVED_3 + 4 * i, c.reserved_3[i]);
    b[GEN_SAVED_CARD_SCALED] = c.scaled;
    PutVector(b, GEN_SAVED_CARD_SCALE, c.scale);
    EngBytesPutFloat(b, GEN_SAVED_CARD_HORZ_GAP_FACTOR, c.horz_gap_factor);
    EngBytesPutFloat(b, GEN_SAVED_CARD_VERT_GAP_FACTOR, c.vert_gap_factor);
    EngBytesPutFloat(b, GEN_SAVED_CARD_HORZ_JITTER, c.horz_jitter);
    EngBytesPutFloat(b, GEN_SAVED_CARD_VERT_JITTER, c.vert_jitter);
    EngBytesPutFloat(b, GEN_SAVED_CARD_RANDOM_ANGLE, c.random_angle);
    EngBytesPutFloat(b, GEN_SAVED_CARD_EXTRA_GAP, c.extra_gap);
    EngBytesPutFloat(b, GEN_SAVED_CARD_RESERVED_FLOAT, c.reserved_float);
    EngBytesPutInt16(b, GEN_SAVED_CARD_RENDER_NUM, c.render_num);
    b[GEN_SAVED_CARD_HIDDEN] = c.hidden;
    b[GEN_SAVED_CARD_SELECTED] = c.selected;
    b[GEN_SAVED_CARD_BACK] = c.back;
    EngBytesPutInt32(b, GEN_SAVED_CARD_GAME_VALUE_1, c.game_value_1);
    EngBytesPutInt32(b, GEN_SAVED_CARD_GAME_VALUE_2, c.game_value_2);
    PutMatrix(b, GEN_SAVED_CARD_MATRIX, c.matrix);
}

// Takes the stored values as they are, without judging them. Suits, ranks and floats are tested
// later by CheckCard, and the render number read here is replaced by GenCheckLoadedGen once the
// record has passed.
void ReadCard(const EngUInt8* b, Card* c)
{
    for (int i = 0; i < 3; i++)
        c->reserved_1[i] = EngBytesGetUInt32(b, GEN_SAVED_CARD_RESERVED_1 + 4 * i);
    memcpy(c->short_name, b + GEN_SAVED_CARD_SHORT_NAME, sizeof(c->short_name));
    // CheckCard does not look at the short name, so the terminator is forced here; without it a
    // damaged file could leave a text that runs on past its field.
    c->short_name[sizeof(c->short_name) - 1] = 0;
    c->suit = (_CardsSuit)EngBytesGetInt32(b, GEN_SAVED_CARD_SUIT);
    c->rank = (_CardsRank)EngBytesGetInt32(b, GEN_SAVED_CARD_RANK);
    c->second_deck = b[GEN_SAVED_CARD_SECOND_DECK];
    c->face_up = b[GEN_SAVED_CARD_FACE_UP];
    c->both_sides = b[GEN_SAVED_CARD_BOTH_SIDES];
    c->base_position = GetVector(b, GEN_SAVED_CARD_BASE_POSITION);
    c->position = GetVector(b, GEN_SAVED_CARD_POSITION);
    c->reserved_2 = GetVector(b, GEN_SAVED_CARD_RESERVED_2);
    c->base_rotations = GetVector(b, GEN_SAVED_CARD_BASE_ROTATIONS);
    c->rotations = GetVector(b, GEN_SAVED_CARD_ROTATIONS);
    for (int i = 0; i < 3; i++)
        c->reserved_3[i] = EngBytesGetUInt32(b, GEN_SAVED_CARD_RESERVED_3 + 4 * i);
    c->scaled = b[GEN_SAVED_CARD_SCALED];
    c->scale = GetVector(b, GEN_SAVED_CARD_SCALE);
    c->horz_gap_factor = EngBytesGetFloat(b, GEN_SAVED_CARD_HORZ_GAP_FACTOR);
    c->vert_gap_factor = EngBytesGetFloat(b, GEN_SAVED_CARD_VERT_GAP_FACTOR);
    c->horz_jitter = EngBytesGetFloat(b, GEN_SAVED_CARD_HORZ_JITTER);
    c->vert_jitter = EngBytesGetFloat(b, GEN_SAVED_CARD_VERT_JITTER);
    c->random_angle = EngBytesGetFloat(b, GEN_SAVED_CARD_RANDOM_ANGLE);
    c->extra_gap = EngBytesGetFloat(b, GEN_SAVED_CARD_EXTRA_GAP);
    c->reserved_float = EngBytesGetFloat(b, GEN_SAVED_CARD_RESERVED_FLOAT);
    c->render_num = EngBytesGetInt16(b, GEN_SAVED_CARD_RENDER_NUM);
    c->hidden = b[GEN_SAVED_CARD_HIDDEN];
    c->selected = b[GEN_SAVED_CARD_SELECTED];
    c->back = b[GEN_SAVED_CARD_BACK];
    c->game_value_1 = EngBytesGetInt32(b, GEN_SAVED_CARD_GAME_VALUE_1);
    c->game_value_2 = EngBytesGetInt32(b, GEN_SAVED_CARD_GAME_VALUE_2);
    GetMatrix(b, GEN_SAVED_CARD_MATRIX, &c->matrix);
}

// A saved group is a fixed part followed by CARDGROUP_MAX_CARDS card slots, with card i at
// GEN_SAVED_GROUP_PART_SIZE + i * GEN_SAVED_CARD_SIZE. Slots beyond num_cards are written as well,
// which keeps each group the same size and lets the whole file be recognised by its length.
void WriteGroup(const CardGroup& g, EngUInt8* b)
{
    memset(b, 0, GEN_SAVED_GROUP_PART_SIZE);
    memcpy(b + GEN_SAVED_GROUP_NAME, g.name, CARDGROUP_NAME_SIZE);
    b[GEN_SAVED_GROUP_RESERVED_BYTE] = g.reserved_byte;
    PutMatrix(b, GEN_SAVED_GROUP_MATRIX, g.matrix);
    b[GEN_SAVED_GROUP_SIGNATURE] = g.signature[0];
    b[GEN_SAVED_GROUP_SIGNATURE + 1] = g.signature[1];
    b[GEN_SAVED_GROUP_SET_UP] = g.set_up;
    EngBytesPutInt32(b, GEN_SAVED_GROUP_MAX_CARDS, g.max_cards);
    EngBytesPutInt32(b, GEN_SAVED_GROUP_NUM_CARDS, g.num_cards);
    PutVector(b, GEN_SAVED_GROUP_POSITION, g.position);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_STACK_HEIGHT, g.stack_height);
    EngBytesPutInt32(b, GEN_SAVED_GROUP_ALIGNMENT, g.alignment);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_ANGLE, g.angle);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_FAN_SPACING, g.fan_spacing);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_FAN_RADIUS, g.fan_radius);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_FAN_MAX_ANGLE, g.fan_max_angle);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_RESERVED_FLOAT, g.reserved_float);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_FACE_UP_GAP, g.face_up_gap);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_FACE_DOWN_GAP, g.face_down_gap);
    EngBytesPutInt32(b, GEN_SAVED_GROUP_CARDS_TO_ALIGN, g.cards_to_align);
    b[GEN_SAVED_GROUP_SHOW_EMPTY_MARKER] = g.show_empty_marker;
    // The colour is signed but is stored as a plain byte: -1 goes out as 255, and the cast to
    // EngInt8 in ReadGroup turns it back into -1.
    b[GEN_SAVED_GROUP_MARKER_COLOUR] = (EngUInt8)g.marker_colour;
    for (int i = 0; i < 3; i++)
        EngBytesPutInt32(b, GEN_SAVED_GROUP_GAME_VALUES + 4 * i, g.game_values[i]);
    b[GEN_SAVED_GROUP_FLIP_SIDE] = g.flip_side;
    EngBytesPutFloat(b, GEN_SAVED_GROUP_DEFAULT_FACE_UP_FRACTION, g.default_face_up_gap_fraction);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_DEFAULT_FACE_DOWN_FRACTION, g.default_face_down_gap_fraction);
    b[GEN_SAVED_GROUP_HORZ_LIMIT_ACTIVE] = g.horz_limit_active;
    EngBytesPutFloat(b, GEN_SAVED_GROUP_HORZ_LIMIT, g.horz_limit);
    b[GEN_SAVED_GROUP_VERT_LIMIT_ACTIVE] = g.vert_limit_active;
    EngBytesPutFloat(b, GEN_SAVED_GROUP_VERT_LIMIT, g.vert_limit);
    b[GEN_SAVED_GROUP_VERT_LIMIT_IS_COORD] = g.vert_limit_is_coord;
    EngBytesPutFloat(b, GEN_SAVED_GROUP_VERT_COORD, g.vert_coord);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_VERT_LENGTH, g.vert_length);
    b[GEN_SAVED_GROUP_HORZ_LIMIT_IS_COORD] = g.horz_limit_is_coord;
    EngBytesPutFloat(b, GEN_SAVED_GROUP_HORZ_COORD, g.horz_coord);
    EngBytesPutFloat(b, GEN_SAVED_GROUP_HORZ_LENGTH, g.horz_length);
    // The model number has its place in the layout, but ReadGroup does not take it back from the
    // file.
    EngBytesPutInt32(b, GEN_SAVED_GROUP_MARKER_MODEL, g.marker_model);
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        WriteCard(g.cards[i], b + GEN_SAVED_GROUP_PART_SIZE + i * GEN_SAVED_CARD_SIZE);
}

// Fills a group from its saved bytes without checking the values; CheckGroup does that afterwards.
// The links cannot come from a file, so the last step sets them up for the group's new place in
// memory.
void ReadGroup(const EngUInt8* b, CardGroup* g, Cards* cards)
{
    memcpy(g->name, b + GEN_SAVED_GROUP_NAME, CARDGROUP_NAME_SIZE);
    g->name[CARDGROUP_NAME_SIZE - 1] = 0;
    g->reserved_byte = b[GEN_SAVED_GROUP_RESERVED_BYTE];
    GetMatrix(b, GEN_SAVED_GROUP_MATRIX, &g->matrix);
    g->signature[0] = b[GEN_SAVED_GROUP_SIGNATURE];
    g->signature[1] = b[GEN_SAVED_GROUP_SIGNATURE + 1];
    g->set_up = b[GEN_SAVED_GROUP_SET_UP];
    g->max_cards = EngBytesGetInt32(b, GEN_SAVED_GROUP_MAX_CARDS);
    g->num_cards = EngBytesGetInt32(b, GEN_SAVED_GROUP_NUM_CARDS);
    g->position = GetVector(b, GEN_SAVED_GROUP_POSITION);
    g->stack_height = EngBytesGetFloat(b, GEN_SAVED_GROUP_STACK_HEIGHT);
    g->alignment = (_CardsGroupAlignType)EngBytesGetInt32(b, GEN_SAVED_GROUP_ALIGNMENT);
    g->angle = EngBytesGetFloat(b, GEN_SAVED_GROUP_ANGLE);
    g->fan_spacing = EngBytesGetFloat(b, GEN_SAVED_GROUP_FAN_SPACING);
    g->fan_radius = EngBytesGetFloat(b, GEN_SAVED_GROUP_FAN_RADIUS);
    g->fan_max_angle = EngBytesGetFloat(b, GEN_SAVED_GROUP_FAN_MAX_ANGLE);
    g->reserved_float = EngBytesGetFloat(b, GEN_SAVED_GROUP_RESERVED_FLOAT);
    g->face_up_gap = EngBytesGetFloat(b, GEN_SAVED_GROUP_FACE_UP_GAP);
    g->face_down_gap = EngBytesGetFloat(b, GEN_SAVED_GROUP_FACE_DOWN_GAP);
    g->cards_to_align = EngBytesGetInt32(b, GEN_SAVED_GROUP_CARDS_TO_ALIGN);
    g->show_empty_marker = b[GEN_SAVED_GROUP_SHOW_EMPTY_MARKER];
    g->marker_colour = (EngInt8)b[GEN_SAVED_GROUP_MARKER_COLOUR];
    for (int i = 0; i < 3; i++)
        g->game_values[i] = EngBytesGetInt32(b, GEN_SAVED_GROUP_GAME_VALUES + 4 * i);
    g->flip_side = b[GEN_SAVED_GROUP_FLIP_SIDE];
    g->default_face_up_gap_fraction = EngBytesGetFloat(b, GEN_SAVED_GROUP_DEFAULT_FACE_UP_FRACTION);
    g->default_face_down_gap_fraction = EngBytesGetFloat(b, GEN_SAVED_GROUP_DEFAULT_FACE_DOWN_FRACTION);
    g->horz_limit_active = b[GEN_SAVED_GROUP_HORZ_LIMIT_ACTIVE];
    g->horz_limit = EngBytesGetFloat(b, GEN_SAVED_GROUP_HORZ_LIMIT);
    g->vert_limit_active = b[GEN_SAVED_GROUP_VERT_LIMIT_ACTIVE];
    g->vert_limit = EngBytesGetFloat(b, GEN_SAVED_GROUP_VERT_LIMIT);
    g->vert_limit_is_coord = b[GEN_SAVED_GROUP_VERT_LIMIT_IS_COORD];
    g->vert_coord = EngBytesGetFloat(b, GEN_SAVED_GROUP_VERT_COORD);
    g->vert_length = EngBytesGetFloat(b, GEN_SAVED_GROUP_VERT_LENGTH);
    g->horz_limit_is_coord = b[GEN_SAVED_GROUP_HORZ_LIMIT_IS_COORD];
    g->horz_coord = EngBytesGetFloat(b, GEN_SAVED_GROUP_HORZ_COORD);
    g->horz_length = EngBytesGetFloat(b, GEN_SAVED_GROUP_HORZ_LENGTH);
    // Runs over the fixed number of slots, not over the num_cards just read, so a wrong count in
    // the file cannot lead this loop outside the buffer or the card array.
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        ReadCard(b + GEN_SAVED_GROUP_PART_SIZE + i * GEN_SAVED_CARD_SIZE, &g->cards[i]);
    // The links, the marker's model and its texture belong to this program.
    g->FixCardPointers(cards);
}

// The checks of a loaded record: each names the field it refuses.
struct GenCheck
{
    // Null as long as everything has passed. The first refusal sets it and later checks leave it
    // alone, so the error names the first bad field found and not a consequence of it.
    const char* failed = nullptr;
    // Goes with the failed name, and its meaning depends on the check: the refused number for a
    // range, the position in the list for floats and rules cards, the field's size for a text.
    int value = 0;

    // Both ends are allowed. With a dealer of 2 and the range 0 to 1, failed becomes "dealer" and
    // value 2, which GenCheckLoadedGen reports as "Bad dealer [2]". It only notes the failure and
    // returns, so callers that go on to use the number must still guard themselves.
    void Range(const char* name, int v, int low, int high)
    {
        if (failed || (v >= low && v <= high)) return;
        failed = name;
        value = v;
    }
    // Refuses NaN and infinities, which would spread through any position or angle calculated from
    // them. The value kept is the index of the bad float, so 2 for a vector means its z.
    void Finite(const char* name, const float* values, int n)
    {
        for (int i = 0; i < n && !failed; i++)
            if (!std::isfinite(values[i]))
            {
                failed = name;
                value = i;
            }
    }
    void Vector(const char* name, const _Vector3d& v)
    {
        const float values[3] = {v.x, v.y, v.z};
        Finite(name, values, 3);
    }
    // Looks for the terminator inside the field only. A text without one would send ordinary
    // string functions on into the fields behind it.
    void Text(const char* name, const char* text, size_t size)
    {
        if (!failed && !memchr(text, 0, size))
        {
            failed = name;
            value = (int)size;
        }
    }
};

// Suit and rank are tested only when the slot holds a card, as an empty slot may have neither. The
// floats are tested in both cases, so leftovers in an empty slot can still refuse the record.
void CheckCard(GenCheck* c, const Card& card, bool is_card)
{
    if (is_card)
    {
        // The game plays with aces low only.
        c->Range("card suit", card.suit, CARDS_SUIT_HEARTS, CARDS_SUIT_CLUBS);
        c->Range("card rank", card.rank, CARDS_RANK_ACE, CARDS_RANK_KING);
    }
    c->Vector("card base position", card.base_position);
    c->Vector("card position", card.position);
    c->Vector("card reserved floats", card.reserved_2);
    c->Vector("card base rotations", card.base_rotations);
    c->Vector("card rotations", card.rotations);
    c->Vector("card scale", card.scale);
    const float floats[] = {card.horz_gap_factor, card.vert_gap_factor, card.horz_jitter,   card.vert_jitter,
                            card.random_angle,    card.extra_gap,       card.reserved_float};
    c->Finite("card float", floats, (int)(sizeof(floats) / sizeof(floats[0])));
    c->Finite("card matrix", card.matrix.m, 16);
}

void CheckGroup(GenCheck* c, const CardGroup& g)
{
    // Only a set-up group holds cards: every operation on the others is
    // refused, and a game that cannot move its cards never ends its deal.
    c->Range("group set-up flag", g.set_up, 0, 1);
    // A group that is not set up may only have a count of 0. Its max_cards still has to pass the
    // general limit that follows.
    if (g.set_up != 1) c->Range("group count", g.num_cards, 0, 0);
    c->Range("group max cards", g.max_cards, 0, CARDGROUP_MAX_CARDS);
    // The upper end has itself just been tested, and the order matters: with max_cards 6 and
    // num_cards 7 the record is refused as "group count [7]", while a max_cards that is out of
    // range has already been noted before it serves as a limit here.
    c->Range("group count", g.num_cards, 0, g.max_cards);
    c->Vector("group position", g.position);
    const float floats[] = {g.stack_height,
                            g.angle,
                            g.fan_spacing,
                            g.fan_radius,
                            g.fan_max_angle,
                            g.reserved_float,
                            g.face_up_gap,
                            g.face_down_gap,
                            g.default_face_up_gap_fraction,
                            g.default_face_down_gap_fraction,
                            g.horz_limit,
                            g.vert_limit,
                            g.vert_coord,
                            g.vert_length,
                            g.horz_coord,
                            g.horz_length};
    c->Finite("group float", floats, (int)(sizeof(floats) / sizeof(floats[0])));
    c->Finite("group matrix", g.matrix.m, 16);
    // Covers the empty slots as well; only the first num_cards slots must hold a real suit and
    // rank.
    for (int i = 0; i < CARDGROUP_MAX_CARDS && !c->failed; i++)
        CheckCard(c, g.cards[i], i < g.num_cards);
}

// The callers pass the full array size and not the number of lines in use, so unused lines must
// also have a valid card count and terminated texts.
void CheckCountLines(GenCheck* c, const _CountLine* lines, int n)
{
    for (int i = 0; i < n && !c->failed; i++)
    {
        c->Range("count line cards", lines[i].NumCards, 0, COUNT_LINE_MAX_CARDS);
        // The second bound is needed because a NumCards that is too large was only noted by the
        // line above and did not end this pass. Without it the loop would read beyond CardNums.
        for (int k = 0; k < lines[i].NumCards && k < COUNT_LINE_MAX_CARDS; k++)
            c->Range("count line card", lines[i].CardNums[k], 0, COUNT_NUM_CARDS - 1);
        c->Text("count line name", lines[i].NameText, sizeof(lines[i].NameText));
        c->Text("count line cards text", lines[i].CardsText, sizeof(lines[i].CardsText));
    }
}

// One card of the rules state: a card of the deck, or an empty slot (no
// suit, or never filled).
bool IsRulesCard(const _CribCard& card)
{
    // The value must agree with the rank: ranks above 10 count 10 and the others count themselves,
    // so rank 12 needs Value 10 and rank 7 needs Value 7. A card whose three fields contradict
    // each other is no card.
    return card.Suit >= CARDS_SUIT_HEARTS && card.Suit <= CARDS_SUIT_CLUBS && card.Rank >= CARDS_RANK_ACE &&
           card.Rank <= CARDS_RANK_KING && card.Value == (card.Rank > 10 ? 10 : card.Rank);
}
bool IsRulesSlot(const _CribCard& card)
{
    // A slot marked as having no suit may keep an old rank and value as long as they lie in the
    // normal ranges. A slot that was never filled is all zeros, which the return below accepts
    // besides a real card.
    if (card.Suit == CRIB_SUIT_NONE)
        return card.Rank >= 0 && card.Rank <= CARDS_RANK_KING && card.Value >= 0 && card.Value <= 10;
    return IsRulesCard(card) || (card.Suit == 0 && card.Rank == 0 && card.Value == 0);
}

// The first `used` cards of a list are cards; the rest may be empty.
void CheckRulesCards(GenCheck* c, const char* name, const _CribCard* cards, int size, int used)
{
    // With size 6 and used 4, slots 0 to 3 must be real cards, while 4 and 5 may be cards or
    // empty. A used of 0 lets each slot be either. On refusal the value is the index of the slot.
    for (int i = 0; i < size && !c->failed; i++)
        if (!(i < used ? IsRulesCard(cards[i]) : IsRulesSlot(cards[i])))
        {
            c->failed = name;
            c->value = i;
        }
}

// The counts are tested before the card lists because they say how much of each list must be
// filled with real cards.
void CheckRulesState(GenCheck* c, const _CribVars& r)
{
    c->Range("rules deck count", r.DeckCount, 0, CRIB_DECK_SIZE);
    c->Range("rules player hand count", r.PlayerHandCount, 0, CRIB_HAND_SIZE);
    c->Range("rules computer hand count", r.ComputerHandCount, 0, CRIB_HAND_SIZE);
    c->Range("rules crib count", r.CribCount, 0, CRIB_CRIB_SIZE);
    c->Range("rules player played count", r.PlayerPlayedCount, 0, CRIB_PLAYED_SIZE);
    c->Range("rules computer played count", r.ComputerPlayedCount, 0, CRIB_PLAYED_SIZE);
    c->Range("rules sequence length", r.SequenceLength, 0, CRIB_SEQUENCE_SIZE);
    c->Range("rules found runs", r.FoundRunCount, 0, CRIB_MAX_FOUND_RUNS);
    c->Range("dealer", r.Dealer, 0, 1);
    c->Range("leader", r.Leader, 0, 1);
    // In cribbage the count during the play never passes 31, and 31 itself can be reached.
    c->Range("running count", r.RunningCount, 0, 31);
    if (c->failed) return;
    CheckRulesCards(c, "rules deck card", r.Deck, CRIB_DECK_SIZE, r.DeckCount);
    CheckRulesCards(c, "rules player hand card", r.PlayerHand, CRIB_HAND_SIZE, r.PlayerHandCount);
    CheckRulesCards(c, "rules computer hand card", r.ComputerHand, CRIB_HAND_SIZE, r.ComputerHandCount);
    CheckRulesCards(c, "rules crib card", r.Crib, CRIB_CRIB_SIZE, r.CribCount);
    CheckRulesCards(c, "rules player played card", r.PlayerPlayed, CRIB_PLAYED_SIZE, r.PlayerPlayedCount);
    CheckRulesCards(c, "rules computer played card", r.ComputerPlayed, CRIB_PLAYED_SIZE, r.ComputerPlayedCount);
    CheckRulesCards(c, "rules sequence card", r.Sequence, CRIB_SEQUENCE_SIZE, r.SequenceLength);
    // No count is passed for the kept cards, so 0 is given as the used part and each slot may be a
    // card or empty.
    for (int k = 0; k < CRIB_NUM_KEPT; k++)
        CheckRulesCards(c, "rules kept card", r.Kept[k], CRIB_KEPT_SIZE, 0);
    // Single cards are gathered into one list so that the same test serves them. The reported
    // index follows this order: 0 is the starter, 1 and 2 the last cards played, 3 and 4 the
    // computer's discards, 5 its chosen card.
    const _CribCard singles[] = {
        r.Starter,           r.PlayerLastCard, r.ComputerLastCard, r.ComputerDiscards[0], r.ComputerDiscards[1],
        r.ComputerChosenCard};
    CheckRulesCards(c, "rules card", singles, (int)(sizeof(singles) / sizeof(singles[0])), 0);
}

// Tests the plain values of the game: steps and states first, then the counts, the rules state,
// the texts and the floats. The limits repeat what the game may hold, so a new state or step needs
// its limit raised here, or games saved in it will be refused on loading.
void CheckVars(GenCheck* c, const _GameVars& v, int winning_score)
{
    c->Range("game state", v.GameState, GS_NONE, GS_NEXT_DEAL);
    c->Range("cut for dealer step", v.CutForDealerStep, 0, 14);
    c->Range("deck cut step", v.CutDeckStep, 0, 3);
    c->Range("starter cut step", v.CutStarterStep, 0, 6);
    // -1 is a normal value here, as it marks that no deal is running.
    c->Range("deal counter", v.DealCounter, -1, 12);
    c->Range("discard step", v.DiscardStep, 0, 5);
    // 5 once the second card has landed, until the play begins.
    c->Range("computer discard step", v.CompDiscardStep, 0, 5);
    c->Range("play step", v.PlayStep, 0, 10);
    c->Range("next play step", v.NextPlayStep, 0, 10);
    c->Range("scores pending", v.ScoresPending, 0, 2);
    c->Range("score display step", v.ScoreDisplayStep, 0, 3);
    c->Range("score player", v.ScorePlayer, 0, 1);
    c->Range("score counted for", v.ScoreCountedFor, 0, 1);
    c->Range("counting side", v.CountingSide, -1, 1);
    for (int side = 0; side < GEN_NUM_SIDES; side++)
    {
        // The winning score itself is allowed: 121 passes in a long game and 122 does not; in a
        // short game 61 is the last that passes.
        c->Range("score", v.Scores[side], 0, winning_score);
        c->Range("previous score", v.PrevScores[side], 0, winning_score);
    }
    c->Range("count state", v.CountState, CS_INIT, CS_NUM_STATES - 1);
    c->Range("count return state", v.CountReturnState, CS_INIT, CS_NUM_STATES - 1);
    c->Range("claimed lines", v.NumCountLines, 0, COUNT_MAX_LINES);
    c->Range("full lines", v.NumFullLines, 0, COUNT_MAX_LINES);
    c->Range("missed lines", v.NumMissedLines, 0, COUNT_MAX_LINES);
    c->Range("score queue length", v.ScoreQueueLength, 0, GEN_SCORE_QUEUE_SIZE);
    c->Range("scene buttons", v.SceneButtonCount, 0, SCENE_BUTTON_MAX);
    c->Range("deal index", v.DealIndex, 0, GEN_NUM_DEAL_RECORDS);
    // Only the queued entries are examined. The second condition holds the loop inside the array
    // when the length was refused above, since a refusal does not leave this function.
    for (int i = 0; i < v.ScoreQueueLength && i < GEN_SCORE_QUEUE_SIZE; i++)
    {
        c->Range("queued score player", v.ScoreQueue[i].Player, 0, 1);
        c->Range("queued score counted for", v.ScoreQueue[i].CountedFor, 0, 1);
    }
    // The rules state's counts index its card lists.
    CheckRulesState(c, v.Crib);
    // The count's cards have the same three fields as the rules cards, so they are converted and
    // put to the same test. They may be empty; the value reported is the suit of the bad card.
    for (const _CountCard& card : v.CountCards)
    {
        const _CribCard as_rules = {card.Suit, card.Rank, card.Value};
        if (!c->failed && !IsRulesSlot(as_rules))
        {
            c->failed = "count card";
            c->value = card.Suit;
        }
    }
    c->Text("status text", v.StatusText, sizeof(v.StatusText));
    c->Text("score text", v.ScoreText, sizeof(v.ScoreText));
    CheckCountLines(c, v.CountLines, COUNT_MAX_LINES);
    CheckCountLines(c, v.FullLines, COUNT_MAX_LINES);
    CheckCountLines(c, v.MissedLines, COUNT_MAX_LINES);
    // The three rows of six lie one after the other in memory, so they are tested as one run of 18
    // floats.
    c->Finite("card scales", &v.CardScales[0][0], 3 * GEN_HAND_SLOTS);
    const float floats[] = {v.CountListAlpha, v.PegProgress, v.PegSpeed, v.ScoreTextAlpha, v.TurnIndicator};
    c->Finite("game float", floats, (int)(sizeof(floats) / sizeof(floats[0])));
    c->Finite("score text box", v.ScoreTextBox, 4);
    // All the slots are tested, including those beyond SceneButtonCount. The six floats are copied
    // out first because the picture number lies between them in the record; index 4 is the label
    // offset and 5 the alpha.
    for (const _SceneButton& b : v.SceneButtons)
    {
        const float button[] = {b.x, b.y, b.width, b.height, b.label_offset, b.alpha};
        c->Finite("scene button", button, 6);
        c->Text("scene button label", b.label, sizeof(b.label));
    }
}
} // namespace

// Builds the stored form in a buffer that the caller must supply with room for the header and all
// eleven groups. The header comes first, and group g starts at sizeof(_GenHeader) + g *
// GEN_SAVED_GROUP_SIZE.
void GenWriteSavedGame(const _Gen* gen, EngUInt8* bytes)
{
    memcpy(bytes, static_cast<const _GenHeader*>(gen), GEN_SHARED_HEADER_SIZE);
    // The end of the header is reserved and is stored as zeros. The shared part runs to offset
    // 14596, three bytes past GroupsReady at 14592, so 112 of the 14708 header bytes are cleared
    // here.
    memset(bytes + GEN_SHARED_HEADER_SIZE, 0, sizeof(_GenHeader) - GEN_SHARED_HEADER_SIZE);
    // The three bytes after the groups-ready byte are reserved too.
    memset(bytes + offsetof(_GenHeader, GroupsReady) + 1, 0,
           GEN_SHARED_HEADER_SIZE - offsetof(_GenHeader, GroupsReady) - 1);
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        WriteGroup(gen->Groups[g], bytes + sizeof(_GenHeader) + g * GEN_SAVED_GROUP_SIZE);
}

// The reverse of GenWriteSavedGame. The buffer must be complete, as no length is passed, and the
// result must go through GenCheckLoadedGen before the game uses it.
void GenReadSavedGame(const EngUInt8* bytes, _Gen* gen, Cards* cards)
{
    memcpy(static_cast<_GenHeader*>(gen), bytes, sizeof(_GenHeader));
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        ReadGroup(bytes + sizeof(_GenHeader) + g * GEN_SAVED_GROUP_SIZE, &gen->Groups[g], cards);
}

// Decides whether a loaded record may be used, from a file or from a network peer. It stops at the
// first bad field, logs it and returns false. A record that passes is also changed: the picture
// number of each card slot is worked out anew.
bool GenCheckLoadedGen(_Gen* gen, char from_peer)
{
    if (!gen) return false;
    GenCheck c;
    if (from_peer)
        c.Range("game type", gen->GameType, GAME_TYPE_SINGLE, GAME_TYPE_CHALLENGE);
    else
        c.Range("game type", gen->GameType, GAME_TYPE_SINGLE, GAME_TYPE_SINGLE);
    // A finished game is never saved, and no score passes the winning one.
    if (!from_peer) c.Range("game over", gen->GameOver, 0, 0);
    // Anything but 0 in LongGame counts as the long game, so the scores are then measured against
    // 121.
    CheckVars(&c, gen->Vars, gen->LongGame ? 121 : 61);
    for (int g = 0; g < GEN_NUM_GROUPS && !c.failed; g++)
        CheckGroup(&c, gen->Groups[g]);
    if (c.failed)
    {
        DebugError(ENG_FN, "Crib> Bad %s [%d] in the game record", c.failed, c.value);
        return false;
    }
    // Faces follow the cards; a slot that holds no card shows none.
    for (CardGroup& group : gen->Groups)
        for (Card& card : group.cards)
        {
            // Slots beyond a group's count have not had their suit and rank tested, so the range
            // is asked again here before the two are turned into a card number. The high ace is
            // accepted too, though a counted card with that rank has been refused by now.
            const bool real = card.suit >= CARDS_SUIT_HEARTS && card.suit <= CARDS_SUIT_CLUBS &&
                              card.rank >= CARDS_RANK_ACE && card.rank <= CARDS_RANK_ACE_HIGH;
            card.render_num = real ? CardsGetNumberFromSuitAndRank(card.suit, card.rank) : (EngInt16)-1;
        }
    return true;
}

// ---------------------------------------------------------------------------
// GenClass: the saved game's file and the compact record

const char* GenClass::MakeSavedGameFilename(int slot)
{
    // Emptied before anything can fail, so that a refused request does not leave the path of an
    // earlier player behind. The result points into this member and lasts only until the next path
    // is made.
    m_saved_game_path[0] = 0;
    // Without the program's folder there is nowhere to keep a game.
    if (!PrefFolderIsSetUp())
    {
        DebugNoteWithCaller(ENG_FN, "No preference folder");
        return nullptr;
    }
    const _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    // A null m_game gives a null info, and the test then ends before m_game is used.
    if (!info || !m_game->IsUserLoaded())
    {
        DebugNoteWithCaller(ENG_FN, "User not loaded");
        return nullptr;
    }
    // The stored name may fill its field without a terminator, hence the extra byte that is set to
    // 0 after the copy.
    char name[USER_NAME_SIZE + 1];
    memcpy(name, info->Name, USER_NAME_SIZE);
    name[USER_NAME_SIZE] = 0;
    return MakeSavedGameFilenameFor(name, slot);
}

const char* GenClass::MakeSavedGameFilenameFor(const char* name, int slot)
{
    m_saved_game_path[0] = 0;
    if (!name || !name[0] || !PrefFolderIsSetUp()) return nullptr;
    // The player's name becomes one file name inside the folder, nothing more.
    char safe[USER_NAME_SIZE + 1];
    if (EngFileMakeSafeFileName(name, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Invalid player name <%s>", name);
        return nullptr;
    }
    char folder[512];
    EngSafeStrcpy(folder, PrefFolderGetSubFolder(k_saved_games_folder, 1), sizeof(folder));
    int n;
    // Slot 0 is the player's ordinary game and has no number: a player Ann gets Ann.dat, and slot
    // 2 would be Ann_2.dat.
    if (slot == 0)
        n = snprintf(m_saved_game_path, sizeof(m_saved_game_path), "%s%s%s.dat", folder, "\\", safe);
    else
        n = snprintf(m_saved_game_path, sizeof(m_saved_game_path), "%s%s%s_%d.dat", folder, "\\", safe, slot);
    // snprintf returns the length the full text would have had, so 512 or more means it was cut to
    // fit. A cut path could name a different file and is therefore dropped.
    if (n < 0 || n >= (int)sizeof(m_saved_game_path))
    {
        DebugError(ENG_FN, "Saved game name too long");
        m_saved_game_path[0] = 0;
        return nullptr;
    }
    return m_saved_game_path;
}

bool GenClass::SaveGame(char, int slot)
{
    // Network and challenge games are never kept here.
    if (m_gen.GameType != GAME_TYPE_SINGLE || m_gen.ChallengeFlag) return false;
    // A decided game cannot be resumed, so any earlier save of it is removed. This counts as
    // success although nothing is written.
    if (m_gen.GameOver)
    {
        DeleteSavedGame(slot);
        return true;
    }
    // No card is in flight in a saved game; the last moves may end the game.
    StopAnims();
    if (m_gen.GameOver)
    {
        DeleteSavedGame(slot);
        return true;
    }
    const char* path = MakeSavedGameFilename(slot);
    if (!path) return false;
    // The version is the first float of the record; IsSavedGameOk compares the first four bytes of
    // the file with it.
    m_gen.Version = GEN_VERSION;
    std::vector<EngUInt8> bytes(GEN_SAVED_GAME_SIZE);
    GenWriteSavedGame(&m_gen, bytes.data());
    EngFile file;
    // The new file takes the old one's place only through FinishReplacing, whose result decides
    // whether the save succeeded.
    if (!file.CreateForReplacing(path, 0)) return false;
    file.Write(bytes.data(), GEN_SAVED_GAME_SIZE);
    if (!file.FinishReplacing())
    {
        DebugError(ENG_FN, "Could not save game <%s>", path);
        return false;
    }
    DebugNoteWithCaller(ENG_FN, "Crib> Game saved");
    return true;
}

void GenClass::SetAsideSavedGame(const char* path, const char* why)
{
    // Kept for a look rather than lost; copies set aside earlier keep their names.
    if (EngFileMoveAside(path, ".bad", m_set_aside_path, sizeof(m_set_aside_path)))
        DebugError(ENG_FN, "Crib> Saved game <%s> %s: set aside as <%s>", path, why, m_set_aside_path);
    else
        DebugError(ENG_FN, "Crib> Saved game <%s> %s: could not be set aside", path, why);
}

bool GenClass::IsSavedGameOk(int slot)
{
    // Cleared on each look, so GetSetAsideSavedGame speaks only of the latest one.
    m_set_aside_path[0] = 0;
    const char* name = MakeSavedGameFilename(slot);
    if (!name || !EngFileExists(name, 0)) return false;
    // name points into m_saved_game_path, which is rewritten whenever a path is made, so a copy is
    // kept for the steps below.
    const std::string path = name;
    EngFile file;
    if (!file.OpenForReading(path.c_str(), 0, 0)) return false;
    const EngUInt32 size = file.GetSize();
    EngUInt8 version[4];
    const bool read = file.Read(version, sizeof(version), 0);
    // Closed before the tests because a failed one renames the file, and Windows normally refuses
    // to rename a file that is open.
    file.Close();
    if (size != GEN_SAVED_GAME_SIZE)
    {
        SetAsideSavedGame(path.c_str(), "has the wrong size");
        return false;
    }
    // An exact comparison of floats works here, since SaveGame stores the same constant and its
    // bits come back unchanged.
    if (!read || EngBytesGetFloat(version, 0) != GEN_VERSION)
    {
        SetAsideSavedGame(path.c_str(), "has the wrong version");
        return false;
    }
    return true;
}

bool GenClass::ReadSavedGame(int slot)
{
    if (!IsSavedGameOk(slot)) return false;
    // Relies on IsSavedGameOk having just left the path of this slot in the member.
    const std::string path = m_saved_game_path;
    std::vector<EngUInt8> bytes(GEN_SAVED_GAME_SIZE);
    EngFile file;
    if (!file.OpenForReading(path.c_str(), 0, 1))
    {
        DebugError(ENG_FN, "Could not load saved game <%s>", path.c_str());
        return false;
    }
    // The file has been opened a second time since its size was tested, so the size is asked again
    // before the full read.
    if (file.GetSize() != GEN_SAVED_GAME_SIZE)
    {
        DebugError(ENG_FN, "Invalid size in saved game file <%s>", path.c_str());
        return false;
    }
    if (!file.Read(bytes.data(), GEN_SAVED_GAME_SIZE, 1))
    {
        DebugError(ENG_FN, "Could not load saved game <%s>", path.c_str());
        return false;
    }
    file.Close();
    // Everything goes into the scratch record, so a damaged file costs only what was in there.
    // SetupFromCompactGen uses the same scratch record, so neither result outlasts a call of the
    // other.
    GenReadSavedGame(bytes.data(), &m_scratch, m_cards);
    if (!GenCheckLoadedGen(&m_scratch, 0))
    {
        SetAsideSavedGame(path.c_str(), "is damaged");
        return false;
    }
    return true;
}

// The live game is touched only after the saved one has passed its checks. Running animations are
// cancelled before the cards under them are replaced, and GameLoaded comes last so that it finds
// the new record in place.
bool GenClass::DoResumeGame(int slot)
{
    if (!ReadSavedGame(slot)) return false;
    if (m_cards) m_cards->AnimCancelAll();
    CopyGen(&m_scratch, &m_gen);
    if (m_cribbage) m_cribbage->GameLoaded();
    DebugNoteWithCaller(ENG_FN, "Crib> Game loaded");
    return true;
}

bool GenClass::ResumeSavedGame(char, int slot)
{
    return DoResumeGame(slot);
}

void GenClass::DeleteSavedGame(int slot)
{
    const char* path = MakeSavedGameFilename(slot);
    if (path && EngFileExists(path, 0)) EngFileDelete(path, 1);
}

void GenClass::DeleteDefaultSavedGame()
{
    DeleteSavedGame(0);
}

void GenClass::DeletePlayersSavedGame(const char* name)
{
    // Uses the name directly, because MakeSavedGameFilename would refuse when no user is loaded.
    const char* path = MakeSavedGameFilenameFor(name, 0);
    if (path && EngFileExists(path, 0)) EngFileDelete(path, 1);
}

void GenClass::CopyGen(const _Gen* from, _Gen* to)
{
    // Copying a record onto itself has nothing to do, and memcpy does not allow its two areas to
    // overlap.
    if (from == to) return;
    memcpy(static_cast<_GenHeader*>(to), static_cast<const _GenHeader*>(from), sizeof(_GenHeader));
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
    {
        to->Groups[g] = from->Groups[g];
        // Groups hold pointers, and after the assignment these could still lead into the source
        // record. They are set up again for the copy, so that the two records do not depend on
        // each other.
        to->Groups[g].FixCardPointers(m_cards);
    }
}

// Makes the short form of a game for a network match: the shared start of the header and each
// group in its compact form. With a null source or target nothing is done.
void GenClass::FillCompactGen(const _Gen* source, _GenCompact* target)
{
    if (!source || !target) return;
    memset(target, 0, sizeof(*target));
    memcpy(target->Header, static_cast<const _GenHeader*>(source), GEN_SHARED_HEADER_SIZE);
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        source->Groups[g].FillCompactCardGroup(&target->Groups[g], 0);
}

bool GenClass::SetupFromCompactGen(const _GenCompact* source, _Gen* target)
{
    if (!source || !target) return false;
    // A peer's groups are refused unless their counts and cards are sound.
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
    {
        const _CardGroupCompact* group = &source->Groups[g];
        // A group that is not set up has no counts or cards to judge here, so it passes on to the
        // build step.
        if (group->Header[CARDGROUP_COMPACT_SET_UP] != 1) continue;
        if (!CardGroup_IsCompactCardGroupOK(group) || CardGroupCompactMaxCards(group) > CARDGROUP_MAX_CARDS)
        {
            DebugError(ENG_FN, "Crib> Bad card group %d in the compact game record", g);
            return false;
        }
    }
    // Built in the scratch record and checked there; the target changes only when all is well.
    _Gen* build = &m_scratch;
    // The peer sends only the shared part of the header, so the rest must first be reset or it
    // would keep values from whatever the scratch record held before.
    ResetGenStruct(build);
    memcpy(static_cast<_GenHeader*>(build), source->Header, GEN_SHARED_HEADER_SIZE);
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        if (!build->Groups[g].SetupFromCompactCardGroup(m_cards, &source->Groups[g], 0, 1)) return false;
    // The 1 marks a peer's record: game types other than single player are accepted, and a game
    // that is already over is not refused.
    if (!GenCheckLoadedGen(build, 1)) return false;
    // The caller may ask for the scratch record itself, which is then already filled. In that case
    // a failure above can leave it partly built, while any other target stays as it was.
    if (build != target) CopyGen(build, target);
    return true;
}
