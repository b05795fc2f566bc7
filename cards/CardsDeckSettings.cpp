// A deck's settings file: key, colon, blank and value lines ending in CR LF,
// read over the default records and written back for user decks. Numbers are
// read and written in the C locale's form whatever the user's locale is.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"

// The values are positional and must follow the member order of _McgSettings. The suit colours run
// hearts, diamonds, spades, clubs, unlike the ace shifts, which run hearts, spades, diamonds,
// clubs. Loading starts from this record, and a factor that isn't finite falls back to it.
const _McgSettings g_mcg_default_settings = {
    0.0f,               // fade level
    0,                  // use base colour
    {1.0f, 1.0f, 1.0f}, // base colour
    0.5f,               // court cards width
    0.742f,             // court cards height
    0.0f,               // court cards x
    0.0f,               // court cards y
    0,                  // mirrored
    0,                  // court cards blend
    1,                  // add pips to court cards
    0.1f,               // court pips x
    0.1f,               // court pips y
    1.0f,               // court pips w
    1.0f,               // court pips h
    0,                  // number of ace pictures
    0,                  // ace centre pip
    {0.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 0.3f, 0.2f},    // hearts
    {0.23f, 0.45f, 0.16f}, // diamonds
    {0.1f, 0.13f, 0.13f},  // spades
    {0.2f, 0.24f, 0.43f},  // clubs
    {1, 1},                // reserved
    0,                     // suits keep their colours
    0,                     // suits blend
    1,                     // ranks on
    0.1f,                  // rank x
    0.05f,                 // rank y
    1.0f,                  // rank w
    1.0f,                  // rank h
    0,                     // rank blend
    1,                     // main pips on
    1.0f,                  // main pip w
    1.0f,                  // main pip h
    0.85f,                 // main pips w
    1.0f,                  // main pips h
    0.0f,                  // main pips x
    0.0f,                  // main pips y
    2,                     // side pips on
    0.16f,                 // side pips x
    0.15f,                 // side pips y
    1.0f,                  // side pips w
    1.0f,                  // side pips h
};

// All zero: each element is of type 0, the standard kind, with index 0 chosen. For the courts,
// index 0 means no picture.
const _DgSettings g_dg_default_settings = {};

// ---------------------------------------------------------------------------
// The published byte layouts

namespace
{
// Writes the low byte first by shifting, so the layout doesn't depend on the machine's byte order.
// 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat(EngUInt8* bytes, int offset, float value)
{
    EngUInt32 bits;
    // Copying the bytes gets at the bit pattern without reading a float through an integer
    // pointer, which the language doesn't allow.
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = (EngUInt8)(bits >> (8 * i));
}

void PutInt32(EngUInt8* bytes, int offset, EngInt32 value)
{
    // The shift is done on the unsigned value, so negative numbers keep their bit pattern: -1
    // becomes four bytes of FF.
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = (EngUInt8)((EngUInt32)value >> (8 * i));
}

float GetFloat(const EngUInt8* bytes, int offset)
{
    // Collected in an unsigned value, because shifting a byte of 0x80 or more up by 24 bits would
    // overflow a signed int.
    EngUInt32 bits = 0;
    for (int i = 0; i < 4; i++)
        bits |= (EngUInt32)bytes[offset + i] << (8 * i);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

EngInt32 GetInt32(const EngUInt8* bytes, int offset)
{
    EngUInt32 bits = 0;
    for (int i = 0; i < 4; i++)
        bits |= (EngUInt32)bytes[offset + i] << (8 * i);
    // Restores the sign, so four bytes of FF read back as -1.
    return (EngInt32)bits;
}

// Every field of _McgSettings with its offset in the published record.
enum FieldKind
{
    FIELD_FLOAT,
    FIELD_INT8,
    FIELD_INT32,
};

// Ties a place in the byte record to a place in memory. The two are kept apart, so the compiler's
// padding of _McgSettings doesn't reach the published layout.
struct McgField
{
    int offset;
    FieldKind kind;
    size_t member;
    // Array elements follow one another without gaps in both places, so a colour is one entry with
    // a count of 3.
    int count;
};

// clang-format off
#define MCG_FIELD(offset, kind, member, count) {offset, kind, offsetof(_McgSettings, member), count}
// clang-format on
const McgField k_mcg_fields[] = {
    MCG_FIELD(0, FIELD_FLOAT, fade_level, 1),
    MCG_FIELD(4, FIELD_INT8, use_base_col, 1),
    MCG_FIELD(8, FIELD_FLOAT, base_col, 3),
    MCG_FIELD(20, FIELD_FLOAT, court_cards_width, 1),
    MCG_FIELD(24, FIELD_FLOAT, court_cards_height, 1),
    MCG_FIELD(28, FIELD_FLOAT, court_cards_x, 1),
    MCG_FIELD(32, FIELD_FLOAT, court_cards_y, 1),
    MCG_FIELD(36, FIELD_INT8, court_cards_mirrored, 1),
    MCG_FIELD(37, FIELD_INT8, court_cards_trans, 1),
    MCG_FIELD(38, FIELD_INT8, add_pips_to_court_cards, 1),
    MCG_FIELD(40, FIELD_FLOAT, court_pips_x, 1),
    MCG_FIELD(44, FIELD_FLOAT, court_pips_y, 1),
    MCG_FIELD(48, FIELD_FLOAT, court_pips_w, 1),
    MCG_FIELD(52, FIELD_FLOAT, court_pips_h, 1),
    MCG_FIELD(56, FIELD_INT32, num_aces_pics, 1),
    MCG_FIELD(60, FIELD_INT8, add_aces_center_pip, 1),
    MCG_FIELD(64, FIELD_FLOAT, aces_center_pip_shift, 4),
    MCG_FIELD(80, FIELD_FLOAT, hearts_col, 3),
    MCG_FIELD(92, FIELD_FLOAT, diamonds_col, 3),
    MCG_FIELD(104, FIELD_FLOAT, spades_col, 3),
    MCG_FIELD(116, FIELD_FLOAT, clubs_col, 3),
    MCG_FIELD(128, FIELD_INT8, reserved, 2),
    MCG_FIELD(130, FIELD_INT8, suits_no_colours, 1),
    MCG_FIELD(131, FIELD_INT8, suits_trans, 1),
    MCG_FIELD(132, FIELD_INT32, ranks_on, 1),
    MCG_FIELD(136, FIELD_FLOAT, rank_x, 1),
    MCG_FIELD(140, FIELD_FLOAT, rank_y, 1),
    MCG_FIELD(144, FIELD_FLOAT, rank_w, 1),
    MCG_FIELD(148, FIELD_FLOAT, rank_h, 1),
    MCG_FIELD(152, FIELD_INT8, rank_trans, 1),
    MCG_FIELD(156, FIELD_INT32, main_pips_on, 1),
    MCG_FIELD(160, FIELD_FLOAT, main_pip_w, 1),
    MCG_FIELD(164, FIELD_FLOAT, main_pip_h, 1),
    MCG_FIELD(168, FIELD_FLOAT, main_pips_w, 1),
    MCG_FIELD(172, FIELD_FLOAT, main_pips_h, 1),
    MCG_FIELD(176, FIELD_FLOAT, main_pips_x, 1),
    MCG_FIELD(180, FIELD_FLOAT, main_pips_y, 1),
    MCG_FIELD(184, FIELD_INT32, side_pips_on, 1),
    MCG_FIELD(188, FIELD_FLOAT, side_pips_x, 1),
    MCG_FIELD(192, FIELD_FLOAT, side_pips_y, 1),
    MCG_FIELD(196, FIELD_FLOAT, side_pips_w, 1),
    MCG_FIELD(200, FIELD_FLOAT, side_pips_h, 1),
};
#undef MCG_FIELD

// The step between array elements, both in memory and in the byte record.
int FieldSize(FieldKind kind)
{
    return kind == FIELD_INT8 ? 1 : 4;
}
} // namespace

// Walks k_mcg_fields, so a field added to the record must be added to the table too or it is lost
// in both directions.
void DecksMcgSettingsToBytes(const _McgSettings* settings, EngUInt8 bytes[DECKS_MCG_SETTINGS_BYTES])
{
    // The layout has gaps, such as bytes 5 to 7 after the flag at 4. Clearing first gives them a
    // fixed value, so equal settings give equal bytes.
    memset(bytes, 0, DECKS_MCG_SETTINGS_BYTES);
    const char* base = (const char*)settings;
    for (const McgField& field : k_mcg_fields)
        for (int i = 0; i < field.count; i++)
        {
            // The same step moves through both sides: the third ace shift, i = 2, goes to byte 64
            // + 2 * 4 = 72.
            const char* member = base + field.member + i * FieldSize(field.kind);
            int offset = field.offset + i * FieldSize(field.kind);
            if (field.kind == FIELD_FLOAT)
            {
                float value;
                memcpy(&value, member, 4);
                PutFloat(bytes, offset, value);
            }
            else if (field.kind == FIELD_INT32)
            {
                EngInt32 value;
                memcpy(&value, member, 4);
                PutInt32(bytes, offset, value);
            }
            else
                bytes[offset] = (EngUInt8)*member;
        }
}

// The reverse of DecksMcgSettingsToBytes over the same table. Values are taken as they stand; the
// holding to ranges is done when a settings file is loaded.
void DecksMcgSettingsFromBytes(const EngUInt8 bytes[DECKS_MCG_SETTINGS_BYTES], _McgSettings* settings)
{
    *settings = g_mcg_default_settings;
    char* base = (char*)settings;
    for (const McgField& field : k_mcg_fields)
        for (int i = 0; i < field.count; i++)
        {
            char* member = base + field.member + i * FieldSize(field.kind);
            int offset = field.offset + i * FieldSize(field.kind);
            if (field.kind == FIELD_FLOAT)
            {
                float value = GetFloat(bytes, offset);
                memcpy(member, &value, 4);
            }
            else if (field.kind == FIELD_INT32)
            {
                EngInt32 value = GetInt32(bytes, offset);
                memcpy(member, &value, 4);
            }
            else
                *member = (char)bytes[offset];
        }
}

void DecksDgSettingsToBytes(const _DgSettings* settings, EngUInt8 bytes[DECKS_DG_SETTINGS_BYTES])
{
    memset(bytes, 0, DECKS_DG_SETTINGS_BYTES);
    // The order here is the layout, four bytes each: default_aces is at index 11 and so at byte
    // 44. The types run kings, queens, jacks. DecksDgSettingsFromBytes must list the same order.
    const EngInt32 values[15] = {settings->base_type,     settings->suits_type,     settings->ranks_type,
                                 settings->aces_type,     settings->kings_type,     settings->queens_type,
                                 settings->jacks_type,    settings->default_shape,  settings->default_base,
                                 settings->default_suits, settings->default_ranks,  settings->default_aces,
                                 settings->default_kings, settings->default_queens, settings->default_jacks};
    for (int i = 0; i < 15; i++)
        PutInt32(bytes, 4 * i, values[i]);
    // Follows the fifteen integers, 15 * 4 = 60, and takes a single byte.
    bytes[60] = (EngUInt8)settings->aces_have_center_pip;
}

void DecksDgSettingsFromBytes(const EngUInt8 bytes[DECKS_DG_SETTINGS_BYTES], _DgSettings* settings)
{
    // Pointers in the order used by DecksDgSettingsToBytes. Changing one list without the other
    // would swap fields on a round trip.
    EngInt32* values[15] = {&settings->base_type,     &settings->suits_type,     &settings->ranks_type,
                            &settings->aces_type,     &settings->kings_type,     &settings->queens_type,
                            &settings->jacks_type,    &settings->default_shape,  &settings->default_base,
                            &settings->default_suits, &settings->default_ranks,  &settings->default_aces,
                            &settings->default_kings, &settings->default_queens, &settings->default_jacks};
    for (int i = 0; i < 15; i++)
        *values[i] = GetInt32(bytes, 4 * i);
    settings->aces_have_center_pip = (EngInt8)bytes[60];
}

// ---------------------------------------------------------------------------
// The keys of the file

namespace
{
// The kind decides how a value is parsed and written, and also how many bytes are copied to or
// from the field, so it must agree with the member's real type.
enum KeyKind
{
    KEY_FLOAT,
    KEY_FLAG,   // "%d", one signed byte
    KEY_INT,    // "%d"
    KEY_COLOUR, // three floats
    KEY_NAME,   // an index into an element list, written as the name
};

struct SettingsKey
{
    const char* key;
    KeyKind kind;
    // Selects the record that member is an offset into. With the wrong flag, the value would land
    // in an unrelated field.
    bool dg;       // a field of _DgSettings, else of _McgSettings
    size_t member; // offset of the field in its record
    int type;      // the element list of a name key
};

// clang-format off
#define MCG_KEY(key, kind, member) {key, kind, false, offsetof(_McgSettings, member), -1}
// The last argument names the element list for a KEY_NAME entry and is -1 for the other kinds.
#define DG_KEY(key, kind, member, type) {key, kind, true, offsetof(_DgSettings, member), type}
// clang-format on
// In the order lines are matched: a key that contains another comes first.
const SettingsKey k_keys[] = {
    MCG_KEY("MCG_FADE_LEVEL", KEY_FLOAT, fade_level),
    MCG_KEY("MCG_USE_BASE_COL", KEY_FLAG, use_base_col),
    MCG_KEY("MCG_BASE_COL", KEY_COLOUR, base_col),
    MCG_KEY("MCG_COURT_CARDS_WIDTH", KEY_FLOAT, court_cards_width),
    MCG_KEY("MCG_COURT_CARDS_HEIGHT", KEY_FLOAT, court_cards_height),
    MCG_KEY("MCG_COURT_CARDS_X", KEY_FLOAT, court_cards_x),
    MCG_KEY("MCG_COURT_CARDS_Y", KEY_FLOAT, court_cards_y),
    MCG_KEY("MCG_COURT_CARDS_MIRRORED", KEY_FLAG, court_cards_mirrored),
    MCG_KEY("MCG_COURT_CARDS_TRANS", KEY_FLAG, court_cards_trans),
    MCG_KEY("MCG_ADD_PIPS_TO_COURT_CARDS", KEY_FLAG, add_pips_to_court_cards),
    MCG_KEY("MCG_COURT_PIPS_X", KEY_FLOAT, court_pips_x),
    MCG_KEY("MCG_COURT_PIPS_Y", KEY_FLOAT, court_pips_y),
    MCG_KEY("MCG_COURT_PIPS_W", KEY_FLOAT, court_pips_w),
    MCG_KEY("MCG_COURT_PIPS_H", KEY_FLOAT, court_pips_h),
    MCG_KEY("MCG_NUM_ACES_PICS", KEY_INT, num_aces_pics),
    MCG_KEY("MCG_ADD_ACES_CENTER_PIP", KEY_FLAG, add_aces_center_pip),
    MCG_KEY("MCG_HEARTS_COL", KEY_COLOUR, hearts_col),
    MCG_KEY("MCG_SPADES_COL", KEY_COLOUR, spades_col),
    MCG_KEY("MCG_DIAMONDS_COL", KEY_COLOUR, diamonds_col),
    MCG_KEY("MCG_CLUBS_COL", KEY_COLOUR, clubs_col),
    MCG_KEY("MCG_SUITS_TRANS", KEY_FLAG, suits_trans),
    MCG_KEY("MCG_SUITS_NO_COLOURS", KEY_FLAG, suits_no_colours),
    MCG_KEY("MCG_RANKS_ON", KEY_INT, ranks_on),
    MCG_KEY("MCG_RANK_X", KEY_FLOAT, rank_x),
    MCG_KEY("MCG_RANK_Y", KEY_FLOAT, rank_y),
    MCG_KEY("MCG_RANK_W", KEY_FLOAT, rank_w),
    MCG_KEY("MCG_RANK_H", KEY_FLOAT, rank_h),
    MCG_KEY("MCG_RANK_TRANS", KEY_FLAG, rank_trans),
    MCG_KEY("MCG_MAIN_PIPS_ON", KEY_INT, main_pips_on),
    MCG_KEY("MCG_MAIN_PIP_W", KEY_FLOAT, main_pip_w),
    MCG_KEY("MCG_MAIN_PIP_H", KEY_FLOAT, main_pip_h),
    MCG_KEY("MCG_MAIN_PIPS_W", KEY_FLOAT, main_pips_w),
    MCG_KEY("MCG_MAIN_PIPS_H", KEY_FLOAT, main_pips_h),
    MCG_KEY("MCG_MAIN_PIPS_X", KEY_FLOAT, main_pips_x),
    MCG_KEY("MCG_MAIN_PIPS_Y", KEY_FLOAT, main_pips_y),
    MCG_KEY("MCG_SIDE_PIPS_ON", KEY_INT, side_pips_on),
    MCG_KEY("MCG_SIDE_PIPS_X", KEY_FLOAT, side_pips_x),
    MCG_KEY("MCG_SIDE_PIPS_Y", KEY_FLOAT, side_pips_y),
    MCG_KEY("MCG_SIDE_PIPS_W", KEY_FLOAT, side_pips_w),
    MCG_KEY("MCG_SIDE_PIPS_H", KEY_FLOAT, side_pips_h),
    DG_KEY("DG_BASE_TYPE", KEY_INT, base_type, -1),
    DG_KEY("DG_SUITS_TYPE", KEY_INT, suits_type, -1),
    DG_KEY("DG_RANKS_TYPE", KEY_INT, ranks_type, -1),
    DG_KEY("DG_ACES_TYPE", KEY_INT, aces_type, -1),
    DG_KEY("DG_KINGS_TYPE", KEY_INT, kings_type, -1),
    DG_KEY("DG_QUEENS_TYPE", KEY_INT, queens_type, -1),
    DG_KEY("DG_JACKS_TYPE", KEY_INT, jacks_type, -1),
    DG_KEY("DG_DEFAULT_SHAPE_STR", KEY_NAME, default_shape, DECKS_ELEMENT_SHAPES),
    DG_KEY("DG_DEFAULT_BASE_STR", KEY_NAME, default_base, DECKS_ELEMENT_BASES),
    DG_KEY("DG_DEFAULT_SUITS_STR", KEY_NAME, default_suits, DECKS_ELEMENT_SUITS),
    DG_KEY("DG_DEFAULT_RANKS_STR", KEY_NAME, default_ranks, DECKS_ELEMENT_RANKS),
    DG_KEY("DG_DEFAULT_ACES_STR", KEY_NAME, default_aces, DECKS_ELEMENT_ACES),
    DG_KEY("DG_DEFAULT_JACKS_STR", KEY_NAME, default_jacks, DECKS_ELEMENT_COURTS),
    DG_KEY("DG_DEFAULT_QUEENS_STR", KEY_NAME, default_queens, DECKS_ELEMENT_COURTS),
    DG_KEY("DG_DEFAULT_KINGS_STR", KEY_NAME, default_kings, DECKS_ELEMENT_COURTS),
    DG_KEY("DG_ACES_HAVE_CENTER_PIP", KEY_FLAG, aces_have_center_pip, -1),
};
#undef MCG_KEY
#undef DG_KEY
// Taken from the table itself, so a new key is matched without changing a count.
const int k_num_keys = (int)(sizeof(k_keys) / sizeof(k_keys[0]));

// The written order differs from the matching order in one place.
const char* const k_write_order[] = {
    "MCG_FADE_LEVEL",
    "MCG_USE_BASE_COL",
    "MCG_BASE_COL",
    "MCG_COURT_CARDS_MIRRORED",
    "MCG_COURT_CARDS_WIDTH",
    "MCG_COURT_CARDS_HEIGHT",
    "MCG_COURT_CARDS_X",
    "MCG_COURT_CARDS_Y",
    "MCG_COURT_CARDS_TRANS",
    "MCG_ADD_PIPS_TO_COURT_CARDS",
    "MCG_COURT_PIPS_X",
    "MCG_COURT_PIPS_Y",
    "MCG_COURT_PIPS_W",
    "MCG_COURT_PIPS_H",
    "MCG_NUM_ACES_PICS",
    "MCG_ADD_ACES_CENTER_PIP",
    "MCG_HEARTS_COL",
    "MCG_SPADES_COL",
    "MCG_DIAMONDS_COL",
    "MCG_CLUBS_COL",
    "MCG_SUITS_TRANS",
    "MCG_SUITS_NO_COLOURS",
    "MCG_RANKS_ON",
    "MCG_RANK_X",
    "MCG_RANK_Y",
    "MCG_RANK_W",
    "MCG_RANK_H",
    "MCG_RANK_TRANS",
    "MCG_MAIN_PIPS_ON",
    "MCG_MAIN_PIP_W",
    "MCG_MAIN_PIP_H",
    "MCG_MAIN_PIPS_W",
    "MCG_MAIN_PIPS_H",
    "MCG_MAIN_PIPS_X",
    "MCG_MAIN_PIPS_Y",
    "MCG_SIDE_PIPS_ON",
    "MCG_SIDE_PIPS_X",
    "MCG_SIDE_PIPS_Y",
    "MCG_SIDE_PIPS_W",
    "MCG_SIDE_PIPS_H",
    "DG_BASE_TYPE",
    "DG_SUITS_TYPE",
    "DG_RANKS_TYPE",
    "DG_ACES_TYPE",
    "DG_KINGS_TYPE",
    "DG_QUEENS_TYPE",
    "DG_JACKS_TYPE",
    "DG_DEFAULT_SHAPE_STR",
    "DG_DEFAULT_BASE_STR",
    "DG_DEFAULT_SUITS_STR",
    "DG_DEFAULT_RANKS_STR",
    "DG_DEFAULT_ACES_STR",
    "DG_DEFAULT_JACKS_STR",
    "DG_DEFAULT_QUEENS_STR",
    "DG_DEFAULT_KINGS_STR",
    "DG_ACES_HAVE_CENTER_PIP",
};

// Compares the whole key, unlike the loader, which looks for a key anywhere in a line. Returns
// null for a name that has no entry.
const SettingsKey* FindKey(const char* key)
{
    for (const SettingsKey& entry : k_keys)
        if (strcmp(entry.key, key) == 0) return &entry;
    return nullptr;
}

const char* SkipBlanks(const char* text)
{
    // The terminating zero is not a blank, so the walk stops at the end of the text at the latest.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        text++;
    return text;
}

// A float as "%f" reads it, in the C locale; the end of it in end.
bool ParseFloat(const char* text, float* value, const char** end)
{
    // std::from_chars doesn't skip leading blanks, and a value normally has one after the colon.
    text = SkipBlanks(text);
    // std::from_chars doesn't accept a plus sign, so it is stepped over. With "+-1" it is left in
    // place, so that the text is refused instead of being read as -1.
    if (*text == '+' && text[1] != '-') text++;
    const char* stop = text + strlen(text);
    // Ignores the user's locale, so the decimal separator is a point. It reads "0.5" and "5e-1"
    // alike, and also "inf" and "nan", which HoldSettingsToRanges later replaces in the factor
    // fields.
    auto result = std::from_chars(text, stop, *value, std::chars_format::general);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return false;
    // A number beyond a float's range, such as 1e99, is refused and not rounded to a limit, so the
    // field keeps its former value.
    if (result.ec == std::errc::result_out_of_range) return false;
    *end = result.ptr;
    return true;
}

// Reads a decimal integer and ignores what follows it, so "12 x" gives 12. On failure value is
// left untouched.
bool ParseInt(const char* text, EngInt32* value)
{
    text = SkipBlanks(text);
    char* end;
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would make a
    // good number look bad.
    errno = 0;
    long parsed = strtol(text, &end, 10);
    // end equals text when there were no digits. The comparison with the 32-bit limits matters
    // where long is wider than 32 bits; elsewhere ERANGE catches the overflow.
    if (end == text || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = (EngInt32)parsed;
    return true;
}

// "<key>:" at the start of the line, then the value; false leaves the field.
bool ParseValue(const SettingsKey& key, const char* line, char* field)
{
    size_t key_length = strlen(key.key);
    // The loader finds the key anywhere in the line; here it must open the line and be followed
    // directly by the colon. "MCG_RANK_X : 1" is therefore refused.
    if (strncmp(line, key.key, key_length) != 0 || line[key_length] != ':') return false;
    const char* text = line + key_length + 1;
    switch (key.kind)
    {
    case KEY_FLOAT:
    {
        float value;
        const char* end;
        if (!ParseFloat(text, &value, &end)) return false;
        memcpy(field, &value, 4);
        return true;
    }
    case KEY_COLOUR:
    {
        float values[3];
        // Each call moves text past the number it read, so the next starts there. All three must
        // parse before anything is copied, so a line with only two numbers leaves the old colour
        // whole.
        for (float& value : values)
            if (!ParseFloat(text, &value, &text)) return false;
        memcpy(field, values, sizeof(values));
        return true;
    }
    case KEY_INT:
    case KEY_FLAG:
    {
        EngInt32 value;
        if (!ParseInt(text, &value)) return false;
        // Only the low byte is kept, as a signed value: 255 is stored as -1.
        if (key.kind == KEY_FLAG)
            *field = (char)(EngInt8)value;
        else
            memcpy(field, &value, 4);
        return true;
    }
    // Names need the element lists, so the loader resolves them itself and doesn't come here for
    // them.
    case KEY_NAME:
        return false;
    }
    return false;
}

// A float in the C locale with five decimals.
void FormatFloat(float value, char* out, int size)
{
    // std::to_chars writes no terminating zero, so one byte is held back for it. 0.742f comes out
    // as "0.74200".
    auto result = std::to_chars(out, out + size - 1, (double)value, std::chars_format::fixed, 5);
    // Reached when the text doesn't fit: 1e38 needs 39 digits, the point and five decimals, too
    // many for a 40-byte buffer.
    if (result.ec != std::errc())
    {
        EngSafeStrcpy(out, "0.00000", size);
        return;
    }
    *result.ptr = 0;
}

// The factors that become pixel sizes and places: finite, 0 to 4.
struct FactorField
{
    // Used only in the note about a changed value; the member offset finds the field.
    const char* key;
    size_t member;
};
// clang-format off
#define FACTOR(key, member) {key, offsetof(_McgSettings, member)}
// clang-format on
const FactorField k_factor_fields[] = {
    FACTOR("MCG_COURT_CARDS_WIDTH", court_cards_width),
    FACTOR("MCG_COURT_CARDS_HEIGHT", court_cards_height),
    FACTOR("MCG_COURT_CARDS_X", court_cards_x),
    FACTOR("MCG_COURT_CARDS_Y", court_cards_y),
    FACTOR("MCG_COURT_PIPS_X", court_pips_x),
    FACTOR("MCG_COURT_PIPS_Y", court_pips_y),
    FACTOR("MCG_COURT_PIPS_W", court_pips_w),
    FACTOR("MCG_COURT_PIPS_H", court_pips_h),
    FACTOR("MCG_RANK_X", rank_x),
    FACTOR("MCG_RANK_Y", rank_y),
    FACTOR("MCG_RANK_W", rank_w),
    FACTOR("MCG_RANK_H", rank_h),
    FACTOR("MCG_MAIN_PIP_W", main_pip_w),
    FACTOR("MCG_MAIN_PIP_H", main_pip_h),
    FACTOR("MCG_MAIN_PIPS_W", main_pips_w),
    FACTOR("MCG_MAIN_PIPS_H", main_pips_h),
    FACTOR("MCG_MAIN_PIPS_X", main_pips_x),
    FACTOR("MCG_MAIN_PIPS_Y", main_pips_y),
    FACTOR("MCG_SIDE_PIPS_X", side_pips_x),
    FACTOR("MCG_SIDE_PIPS_Y", side_pips_y),
    FACTOR("MCG_SIDE_PIPS_W", side_pips_w),
    FACTOR("MCG_SIDE_PIPS_H", side_pips_h),
};
#undef FACTOR

// Stores the held value and notes the change, or does nothing when the value was already in range,
// so a good file loads without notes.
void HoldInt(const char* caller, const char* key, EngInt32* value, EngInt32 held)
{
    if (*value == held) return;
    // The note comes before the store, as it reports the old value.
    DebugNoteWithCaller(caller, "%s %d out of range, using %d", key, *value, held);
    *value = held;
}

// Values read from a file are held to what the generator can draw.
void HoldSettingsToRanges(const char* caller, _McgSettings* settings)
{
    // The picture count can only be 0, 1 or 4: a negative count becomes 0, and 2, 3 or 9 become 4.
    EngInt32 aces = settings->num_aces_pics;
    HoldInt(caller, "MCG_NUM_ACES_PICS", &settings->num_aces_pics, aces <= 0 ? 0 : aces == 1 ? 1 : 4);
    // Held to 0 to 2, so -1 becomes 0 and 5 becomes 2.
    EngInt32 ranks = settings->ranks_on;
    HoldInt(caller, "MCG_RANKS_ON", &settings->ranks_on, ranks < 0 ? 0 : ranks > 2 ? 2 : ranks);
    EngInt32 side = settings->side_pips_on;
    HoldInt(caller, "MCG_SIDE_PIPS_ON", &settings->side_pips_on, side < 0 ? 0 : side > 3 ? 3 : side);
    // One member offset serves both records, the settings and the defaults.
    char* base = (char*)settings;
    const char* defaults = (const char*)&g_mcg_default_settings;
    for (const FactorField& factor : k_factor_fields)
    {
        float value;
        memcpy(&value, base + factor.member, 4);
        float held = value;
        // Tested first because a NaN compares false with both limits and would pass through them.
        // An infinity also takes the default here and not the limit of 4.
        if (!std::isfinite(value))
            memcpy(&held, defaults + factor.member, 4);
        else if (value < 0.0f)
            held = 0.0f;
        else if (value > 4.0f)
            held = 4.0f;
        // A NaN never equals anything, so its replacement always goes on to the note and the
        // store.
        if (held == value) continue;
        char from[32], to[32];
        snprintf(from, sizeof(from), "%s", std::isfinite(value) ? "" : "not finite");
        // An empty text means the value was finite and still has to be formatted. A width of -0.5
        // is noted as -0.50000, using 0.00000.
        if (!from[0]) FormatFloat(value, from, sizeof(from));
        FormatFloat(held, to, sizeof(to));
        DebugNoteWithCaller(caller, "%s %s out of range, using %s", factor.key, from, to);
        memcpy(base + factor.member, &held, 4);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Reading and writing

// The folder that holds deck's settings file.
bool Cards::DecksSettingsFolderOf(int deck, const char* caller, char* folder, int size)
{
    // The deck number is used as an index without a check, so callers test its range first.
    // Standard decks share one settings folder, while a user deck has its own.
    if (m_catalogue.deck_roots[deck] == DECKS_ROOT_STANDARD)
    {
        EngSafeStrcpy(folder, m_catalogue.settings_folder, size);
        return true;
    }
    const char* path = DecksGetUserDecksDirectory(m_catalogue.deck_names[deck], 0, (char)m_catalogue.deck_roots[deck]);
    // An empty path means that no folder was found for the user deck. The error is logged under
    // the caller's name.
    if (!path[0])
    {
        DebugError(caller, "Settings path does not exist <%s>", m_catalogue.deck_names[deck]);
        return false;
    }
    EngSafeStrcpy(folder, path, size);
    return true;
}

// Fills m_mcg_settings and m_dg_settings for the deck. Keys that are missing or can't be read keep
// their defaults, and such lines don't make the load fail.
bool Cards::DecksLoadDeckSettings(int deck)
{
    // Reset before any check, so a failed load leaves the defaults and not the settings of the
    // deck loaded before.
    m_mcg_settings = g_mcg_default_settings;
    m_dg_settings = g_dg_default_settings;
    if (!m_catalogue.paths_set_up)
    {
        DebugError(ENG_FN, "Decks paths not setup");
        return false;
    }
    if (deck < 0 || deck >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        return false;
    }
    char folder[DECKS_PATH_SIZE];
    if (!DecksSettingsFolderOf(deck, ENG_FN, folder, sizeof(folder))) return false;
    if (!EngFileDirectoryExists(folder))
    {
        DebugError(ENG_FN, "Settings path does not exist <%s>", folder);
        return false;
    }
    char path[DECKS_PATH_SIZE + 48];
    // Standard decks are told apart by file name in their shared folder; in a user deck's own
    // folder the name is fixed.
    if (m_catalogue.deck_roots[deck] == DECKS_ROOT_STANDARD)
        snprintf(path, sizeof(path), "%s\\%s.dat", folder, m_catalogue.deck_names[deck]);
    else
        snprintf(path, sizeof(path), "%s\\Settings.dat", folder);
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "Settings file does not exist <%s>", path);
        return false;
    }
    EngFile file;
    if (!file.OpenForReading(path, 0, 0))
    {
        DebugError(ENG_FN, "Could not open file <%s>", path);
        return false;
    }
    // Lines are read into copies, so the members never hold values that haven't yet been held to
    // their ranges.
    _McgSettings mcg = m_mcg_settings;
    _DgSettings dg = m_dg_settings;
    char line[127];
    while (file.ReadLine(line, sizeof(line)))
    {
        // Strips the line end, so CR LF and a bare LF read the same and a name value carries no
        // stray CR.
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = 0;
        // The first key found in the line takes it, which is why the order of k_keys matters.
        // Blank lines contain no key and pass through. If a key is repeated, the last line with a
        // good value wins.
        for (int k = 0; k < k_num_keys; k++)
        {
            const SettingsKey& key = k_keys[k];
            if (!strstr(line, key.key)) continue;
            char* field = (key.dg ? (char*)&dg : (char*)&mcg) + key.member;
            if (key.kind == KEY_NAME)
            {
                EngInt32 index;
                // When the lookup fails, the field keeps its default index.
                if (CardsDecksGetTypeIndexFromLine(key.type, key.key, line, &index)) memcpy(field, &index, 4);
            }
            else
                ParseValue(key, line, field);
            // Leaves the key loop even when the value was refused, so a line is never tried
            // against a second key.
            break;
        }
    }
    file.Close();
    // Has to run on the copy before it is stored in the members, since the generator's settings
    // are taken from there.
    HoldSettingsToRanges(ENG_FN, &mcg);
    m_mcg_settings = mcg;
    m_dg_settings = dg;
    return true;
}

// Writes whatever settings the members hold now; deck only selects the folder. The wanted settings
// must therefore be loaded or edited before the call.
bool Cards::DecksSaveDeckSettings(int deck)
{
    if (!m_catalogue.paths_set_up)
    {
        DebugError(ENG_FN, "Decks paths not setup");
        return false;
    }
    if (deck < 0 || deck >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        return false;
    }
    // Standard decks are read-only here, so just user decks get past this point.
    if (m_catalogue.deck_roots[deck] == DECKS_ROOT_STANDARD)
    {
        DebugError(ENG_FN, "Cannot change standard deck (%d)", deck);
        return false;
    }
    char folder[DECKS_PATH_SIZE];
    if (!DecksSettingsFolderOf(deck, ENG_FN, folder, sizeof(folder))) return false;
    // The folder must already exist; saving doesn't create it.
    if (!EngFileDirectoryExists(folder))
    {
        DebugError(ENG_FN, "Settings path does not exist <%s>", folder);
        return false;
    }
    char path[DECKS_PATH_SIZE + 16];
    snprintf(path, sizeof(path), "%s\\Settings.dat", folder);
    EngFile file;
    if (!file.CreateForReplacing(path, 0))
    {
        DebugError(ENG_FN, "Could not create file <%s>", path);
        return false;
    }
    // Goes by name and not by table position, so the file's order can differ from the order needed
    // for matching.
    for (const char* name : k_write_order)
    {
        const SettingsKey* key = FindKey(name);
        // A name without an entry in k_keys is left out of the file, so the two lists must be kept
        // in step.
        if (!key) continue;
        const char* field = (key->dg ? (const char*)&m_dg_settings : (const char*)&m_mcg_settings) + key->member;
        char value[128];
        switch (key->kind)
        {
        case KEY_FLOAT:
        {
            float number;
            memcpy(&number, field, 4);
            FormatFloat(number, value, sizeof(value));
            break;
        }
        case KEY_COLOUR:
        {
            float numbers[3];
            memcpy(numbers, field, sizeof(numbers));
            // Each part holds at most 39 characters, so three of them and two spaces make 119 at
            // most and fit in value.
            char parts[3][40];
            for (int i = 0; i < 3; i++)
                FormatFloat(numbers[i], parts[i], sizeof(parts[i]));
            snprintf(value, sizeof(value), "%s %s %s", parts[0], parts[1], parts[2]);
            break;
        }
        case KEY_FLAG:
            // Printed as a signed number, so a flag of -1 is written as "-1" and reads back
            // unchanged.
            snprintf(value, sizeof(value), "%d", (int)(EngInt8)*field);
            break;
        case KEY_INT:
        {
            EngInt32 number;
            memcpy(&number, field, 4);
            snprintf(value, sizeof(value), "%d", number);
            break;
        }
        case KEY_NAME:
        {
            EngInt32 index;
            memcpy(&index, field, 4);
            // The name is stored because an index would point to another element if the list's
            // order changed.
            EngSafeStrcpy(value, CardsDecksGetTypeName(key->type, index), sizeof(value));
            break;
        }
        }
        // Gives lines such as "MCG_RANK_X: 0.10000". The colon must touch the key, or ParseValue
        // would refuse the line on the next load.
        file.Printf("%s: %s\r\n", key->key, value);
    }
    // The results of the single writes are not looked at; success is reported only if this last
    // step succeeds.
    if (!file.FinishReplacing())
    {
        DebugError(ENG_FN, "Could not write file <%s>", path);
        return false;
    }
    return true;
}
