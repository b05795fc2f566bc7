/*
 * Fills the MWin toolkit with the program's look from constant tables: texture buttons cut from
 * one sheet, font styles, and size values for five screen layouts. Three entry points do this
 * independently, each working on the MWin it is given and returning 1 or 0. The texture one adds
 * the sheet, then walks the named and the standard table, with AddNamed and AddStandard turning
 * one row into a series of toolkit calls. The font one adds styles to a single font, and the
 * settings one overwrites chosen words in a copy of the settings and hands it back. No state is
 * kept here, so a change of look is a change to a row.
 */
#include "CribbageMWinSkin.h"

#include "EngDebug.h"
#include "MWin.h"
#include "MWinFonts.h"
#include "MWinTextures.h"

namespace
{
// A state's picture on the sheet: left, top, right, bottom as fractions of
// the sheet; a right edge left of the left one mirrors it.
struct SkinRect
{
    // Zero means the state has no picture of its own: StateTexture then supplies an empty texture
    // name, though the four edges are still passed along.
    char on;
    // Nothing here sorts or clamps the edges, so their order carries meaning. ArrowR's normal
    // state runs from 0.124 to 0.002, nearly the same area as ArrowL's read backwards, and
    // TitleInv likewise has a top of 0.311 and a bottom of 0.251.
    float l, t, r, b;
};

// A state's colour multiplier.
struct SkinColour
{
    // Zero means no colour call is made for the state, so whatever colour the toolkit holds for it
    // stays. That differs from a multiplier of all ones, which is sent, as StdLeftArrow does for
    // its highlighted state.
    char on;
    float r, g, b, a;
};

// One texture button, in the form shared by both tables. The rows are filled by position, so
// reordering members or inserting one in the middle shifts the values in the rows, possibly
// without a compile error.
struct SkinTexBut
{
    // AddNamed never reads this; AddStandard uses it to clear, fill and colour the slot.
    int slot;              // the toolkit's standard slot, -1 for a named button
    const char* name;      // the button's ID
    // May be null, in which case AddStandard reports the button's ID instead. In k_standard the
    // rows that set a colour carry a name here, since only the colour message prints it.
    const char* slot_name; // the standard slot's constant, for the colour message
    // The position is the state number. The same index picks the entry in colours and is cast to
    // _MWinTextureState, so this order must match that enumeration.
    SkinRect states[4];    // normal, highlighted, pressed, disabled
    int horz_style;
    float horz_slice, horz_border;
    int vert_style;
    float vert_slice, vert_border;
    // Handed to SetTexButDrawExtra in this order. The call is made even when all three are zero,
    // so a row of zeros is an explicit setting and not a way to skip it.
    float extra[3];
    SkinColour colours[4];
};

// clang-format off
#define R(l, t, r, b) {1, l, t, r, b}
// A state without a picture. The rectangle spans the whole sheet, but with on at 0 it is paired
// with an empty name instead of the sheet's ID.
#define NO {0, 0, 0, 1, 1}
// An explicit multiplier, alpha included: C(1, 1, 1, 0.303f) on HorzLine leaves the colour as it
// is and scales only the alpha.
#define C(r, g, b, a) {1, r, g, b, a}
// The same factor for red, green and blue with alpha left at 1: G(0.874f) becomes {1, 0.874f,
// 0.874f, 0.874f, 1}, where the first 1 is the on flag.
#define G(v) {1, v, v, v, 1}
// The zeros do not mean transparent black: with on at 0 the colour loops skip the entry before
// reading them.
#define NC {0, 0, 0, 0, 0}
// clang-format on

// clang-format off
const SkinTexBut k_named[] = {
    {-1, "ArrowL", nullptr,
     {R(0.007f, 0.635f, 0.124f, 0.875f), R(0.127f, 0.627f, 0.249f, 0.874f), R(0.251f, 0.628f, 0.374f, 0.875f),
      R(0.376f, 0.627f, 0.498f, 0.874f)},
     0, 0, 0, 0, 0, 0, {0, 0, 0}, {NC, NC, NC, NC}},
    {-1, "ArrowR", nullptr,
     {R(0.124f, 0.629f, 0.002f, 0.875f), R(0.25f, 0.628f, 0.127f, 0.874f), R(0.374f, 0.628f, 0.251f, 0.876f),
      R(0.499f, 0.627f, 0.377f, 0.873f)},
     1, 0, 0, 0, 0, 0, {0, 0, 0}, {NC, NC, NC, NC}},
    {-1, "Back1", nullptr, {R(0.003f, 0.003f, 0.247f, 0.247f), NO, NO, NO}, 2, 0.09f, 7, 2, 0.09f, 7, {8, 4, 4},
     {NC, NC, NC, NC}},
    {-1, "Back1NoHead", nullptr, {R(0.003f, 0.057f, 0.247f, 0.247f), NO, NO, NO}, 2, 0.09f, 7, 2, 0.09f, 5,
     {8, 0, 0}, {NC, NC, NC, NC}},
    {-1, "Back2", nullptr, {R(0.256f, 0.001f, 0.495f, 0.249f), NO, NO, NO}, 2, 0.18f, 12, 2, 0.18f, 12, {4, 2, 2},
     {NC, NC, NC, NC}},
    {-1, "Back3", nullptr, {R(0.0f, 0.002f, 0.249f, 0.248f), NO, NO, NO}, 2, 0.073f, 6.3f, 2, 0.068f, 4.1f,
     {4, 2, 2}, {C(0.597f, 0.597f, 0.597f, 1), NC, NC, NC}},
    {-1, "Back4", nullptr, {R(0.649f, 0.774f, 0.726f, 0.851f), NO, NO, NO}, 2, 0.4f, 14, 2, 0.3f, 12, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "Black", nullptr, {R(0.649f, 0.774f, 0.726f, 0.851f), NO, NO, NO}, 2, 0.08f, 3, 2, 0.09f, 3, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "Black2", nullptr, {R(0.661f, 0.784f, 0.711f, 0.841f), NO, NO, NO}, 1, 0, 0, 1, 0, 0, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "Box", nullptr, {R(0.004f, 0.004f, 0.245f, 0.245f), NO, NO, NO}, 2, 0.061f, 3.2f, 2, 0.065f, 3, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "Close", nullptr,
     {R(0.002f, 0.376f, 0.061f, 0.435f), R(0.002f, 0.376f, 0.061f, 0.435f), R(0.002f, 0.376f, 0.061f, 0.435f),
      R(0.002f, 0.376f, 0.061f, 0.435f)},
     1, 0.18f, 13, 1, 0.2f, 6, {0, 0, 0}, {NC, NC, NC, NC}},
    {-1, "Heading", nullptr, {R(0.001f, 0.315f, 0.249f, 0.369f), NO, NO, NO}, 2, 0.04f, 3, 1, 0.18f, 3, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "HorzLine", nullptr, {R(0.784f, 0.775f, 0.843f, 0.851f), NO, NO, NO}, 1, 0.43f, 19, 2, 0.03f, 1,
     {0, 0, 0}, {C(1, 1, 1, 0.303f), NC, NC, NC}},
    {-1, "Main", nullptr,
     {R(0.752f, 0.005f, 0.998f, 0.058f), R(0.752f, 0.068f, 0.998f, 0.12f), R(0.752f, 0.13f, 0.998f, 0.183f),
      R(0.752f, 0.192f, 0.998f, 0.246f)},
     2, 0.11f, 6, 2, 0.28f, 4, {6, 1.75f, 1.75f}, {G(0.874f), NC, G(0.81f), C(0.6f, 0.6f, 0.6f, 0.55f)}},
    {-1, "Panel", nullptr,
     {R(0.501f, 0.375f, 0.749f, 0.436f), R(0.502f, 0.313f, 0.749f, 0.374f), R(0.501f, 0.44f, 0.749f, 0.499f),
      R(0.501f, 0.375f, 0.749f, 0.436f)},
     2, 0.04f, 4, 2, 0.07f, 2, {2, 1.8f, 1.8f}, {NC, NC, NC, G(0.475f)}},
    {-1, "Start", nullptr, {R(0.879f, 0.752f, 0.997f, 0.87f), NO, NO, NO}, 2, 0.12f, 3, 0, 0, 0, {0, 0, 0},
     {NC, NC, NC, NC}},
    {-1, "Title", nullptr, {R(0.001f, 0.254f, 0.249f, 0.31f), NO, NO, NO}, 2, 0.18f, 12, 2, 0.25f, 5, {4, 2, 2},
     {NC, NC, NC, NC}},
    {-1, "TitleBack", nullptr, {R(0.033f, 0.022f, 0.47f, 0.447f), NO, NO, NO}, 2, 0.13f, 7, 2, 0.11f, 4,
     {0, 0, 0}, {NC, NC, NC, NC}},
    {-1, "TitleInv", nullptr, {R(0.02f, 0.311f, 0.23f, 0.251f), NO, NO, NO}, 0, 0.04f, 3, 0, 0, 0,
     {0.001f, 0, 0}, {NC, NC, NC, NC}},
};
// clang-format on

// clang-format off
#define SAME4(l, t, r, b) {R(l, t, r, b), R(l, t, r, b), R(l, t, r, b), R(l, t, r, b)}
// clang-format on

// clang-format off
const SkinTexBut k_standard[] = {
    {0, "StdWinBack", nullptr, {R(0.001f, 0.001f, 0.249f, 0.249f), NO, NO, NO}, 2, 0.1f, 6, 2, 0.14f, 6,
     {4, 2, 2}, {NC, NC, NC, NC}},
    {1, "StdWinTitle", nullptr, {R(0.001f, 0.318f, 0.249f, 0.369f), NO, NO, NO}, 2, 0.04f, 5, 2, 0.1f, 3,
     {4, 0, 0}, {NC, NC, NC, NC}},
    {2, "StdButtonHide", "MWIN_STD_TEX_BUTTON_HIDE", SAME4(0.001f, 0.438f, 0.249f, 0.498f), 2, 0.09f, 6, 0, 0, 0,
     {0, 0, 0}, {G(0.865f), NC, C(0.974f, 0.962f, 1, 1), G(0.452f)}},
    {3, "StdButtonBack", nullptr, {R(0.001f, 0.001f, 0.249f, 0.249f), NO, NO, NO}, 2, 0.09f, 7, 2, 0.09f, 7,
     {0, 0, 0}, {NC, NC, NC, NC}},
    {5, "StdLeftArrow", "MWIN_STD_TEX_LEFT_ARROW", SAME4(0.003f, 0.255f, 0.12f, 0.37f), 1, 0, 0, 0, 0, 0,
     {0, 0, 0}, {G(0.829f), C(1, 1, 1, 1), G(0.846f), G(0.558f)}},
    {6, "StdRightArrow", "MWIN_STD_TEX_RIGHT_ARROW", SAME4(0.131f, 0.255f, 0.246f, 0.37f), 1, 0, 0, 0, 0, 0,
     {0, 0, 0}, {G(0.883f), C(1, 1, 1, 1), G(0.892f), G(0.533f)}},
    {7, "StdUpArrow", nullptr, {R(0.751f, 0.876f, 0.874f, 0.999f), NO, NO, NO}, 0, 0, 0, 0, 0, 0, {0, 0, 0},
     {NC, NC, NC, NC}},
    {8, "StdDownArrow", nullptr, {R(0.876f, 0.876f, 0.999f, 0.999f), NO, NO, NO}, 0, 0, 0, 0, 0, 0, {0, 0, 0},
     {NC, NC, NC, NC}},
    {9, "StdScrollButton", "MWIN_STD_TEX_SCROLL_BUTTON", SAME4(0.506f, 0.504f, 0.619f, 0.563f), 0, 0, 0, 0, 0, 0,
     {0, 0.5f, 0.5f}, {G(0.933f), NC, G(0.907f), G(0.716f)}},
    {10, "StdScrollBack", "MWIN_STD_TEX_SCROLL_BACK",
     {R(0.501f, 0.128f, 0.749f, 0.184f), NO, NO, R(0.501f, 0.128f, 0.749f, 0.184f)}, 2, 0.08f, 6, 0, 0, 0,
     {2.5f, 0.75f, 0.75f}, {NC, NC, NC, G(0.443f)}},
    {11, "StdVScrollButton", nullptr, {R(0.628f, 0.508f, 0.682f, 0.616f), NO, NO, NO}, 0, 0, 0, 2, 0.15f, 4,
     {0, 0, 0}, {NC, NC, NC, NC}},
    {12, "StdVScrollBack", nullptr, {R(0.688f, 0.507f, 0.746f, 0.747f), NO, NO, NO}, 0, 0, 0, 2, 0.14f, 13,
     {2, 0.65f, 0.65f}, {NC, NC, NC, NC}},
    {13, "StdListOpenMain", nullptr, {R(0.001f, 0.025f, 0.249f, 0.226f), NO, NO, NO}, 2, 0.08f, 4, 0, 0, 0,
     {4, 0, 0}, {NC, NC, NC, NC}},
    {14, "StdListOpenTop", nullptr, {R(0.001f, 0.001f, 0.249f, 0.024f), NO, NO, NO}, 2, 0.08f, 4, 0, 0, 0,
     {4, 0, 0}, {NC, NC, NC, NC}},
    {15, "StdListOpenBot", nullptr, {R(0.001f, 0.22f, 0.249f, 0.248f), NO, NO, NO}, 2, 0.08f, 4, 0, 0, 0,
     {4, 0, 0}, {NC, NC, NC, NC}},
    {16, "StdListOpenSel", nullptr, {R(0.501f, 0.445f, 0.749f, 0.494f), NO, NO, NO}, 2, 0.08f, 4, 0, 0, 0,
     {0, 0, 0}, {NC, NC, NC, NC}},
    {17, "StdCheckButton", nullptr, {R(0.561f, 0.563f, 0.625f, 0.624f), NO, NO, NO}, 0, 0, 0, 0, 0, 0, {0, 0, 0},
     {NC, NC, NC, NC}},
    {18, "StdUnCheckButton", nullptr, {R(0.499f, 0.563f, 0.562f, 0.624f), NO, NO, NO}, 0, 0, 0, 0, 0, 0,
     {0, 0, 0}, {NC, NC, NC, NC}},
    {19, "StdTabPanelHeading", "MWIN_STD_TEX_TABPANEL_HEADING", SAME4(0.015f, 0.267f, 0.234f, 0.296f), 2, 0.18f,
     12, 0, 0, 0, {4, 0, 0}, {NC, NC, NC, G(0.69f)}},
    {20, "StdTabPanelVertDiv", "MWIN_STD_TEX_TABPANEL_VERT_DIV", {R(0.691f, 0.508f, 0.743f, 0.745f), NO, NO, NO},
     0, 0, 0, 1, 0.21f, 4, {0, 0, 0}, {C(1, 1, 1, 0.339f), NC, NC, NC}},
    {21, "StdTabPanelRowBack1", "MWIN_STD_TEX_TABPANEL_ROW_BACK_1", {R(0.501f, 0.32f, 0.749f, 0.369f), NO, NO, NO},
     2, 0.18f, 12, 0, 0, 0, {4, 0, 0}, {G(0.545f), NC, NC, NC}},
    {22, "StdTabPanelRowBack2", "MWIN_STD_TEX_TABPANEL_ROW_BACK_2",
     {R(0.501f, 0.258f, 0.749f, 0.305f), NO, NO, NO}, 2, 0.18f, 12, 0, 0, 0, {4, 0, 0}, {G(0.727f), NC, NC, NC}},
    {23, "StdTabPanelRowSel", "MWIN_STD_TEX_TABPANEL_ROW_SEL", {R(0.501f, 0.317f, 0.749f, 0.37f), NO, NO, NO}, 2,
     0.18f, 12, 0, 0, 0, {4, 0, 0}, {C(1, 1, 1, 1), NC, NC, NC}},
    {24, "StdTabPanelRowEmpty", "MWIN_STD_TEX_TABPANEL_ROW_EMPTY", {R(0.02f, 0.027f, 0.212f, 0.089f), NO, NO, NO},
     2, 0.18f, 12, 0, 0, 0, {4, 0, 0}, {G(0.379f), NC, NC, NC}},
    {25, "StdBackHeading", nullptr, {R(0.001f, 0.313f, 0.249f, 0.369f), NO, NO, NO}, 2, 0.04f, 3, 2, 0.18f, 3,
     {4.025f, 0, 0}, {NC, NC, NC, NC}},
    {26, "StdBackMain", nullptr, {R(0.0f, 0.057f, 0.249f, 0.246f), NO, NO, NO}, 2, 0.18f, 12, 2, 0.24f, 11,
     {4.011f, 0, 0}, {NC, NC, NC, NC}},
    {27, "StdPushButton", "MWIN_STD_TEX_PUSH_BUTTON",
     {R(0.752f, 0.005f, 0.998f, 0.058f), R(0.752f, 0.068f, 0.998f, 0.12f), R(0.752f, 0.13f, 0.998f, 0.183f),
      R(0.752f, 0.192f, 0.998f, 0.246f)},
     2, 0.122f, 7.5f, 2, 0.335f, 4.8f, {6, 1.75f, 1.75f}, {G(0.874f), NC, G(0.81f), C(0.6f, 0.6f, 0.6f, 0.55f)}},
    {28, "StdTextEdit", "MWIN_STD_TEX_TEXT_EDIT",
     {R(0.503f, 0.25f, 0.746f, 0.311f), R(0.503f, 0.25f, 0.746f, 0.311f), R(0.503f, 0.312f, 0.746f, 0.374f),
      R(0.503f, 0.25f, 0.746f, 0.311f)},
     2, 0.04f, 5, 2, 0.14f, 5, {0, 2, 2}, {G(0.837f), C(1, 1, 1, 1), NC, G(0.625f)}},
    {29, "StdChoice", "MWIN_STD_TEX_CHOICE",
     {R(0.503f, 0.377f, 0.746f, 0.436f), R(0.503f, 0.377f, 0.746f, 0.436f), R(0.503f, 0.439f, 0.746f, 0.498f),
      R(0.503f, 0.377f, 0.746f, 0.436f)},
     2, 0.08f, 8, 0, 0, 0, {2, 1.05f, 1.05f}, {NC, G(0.925f), NC, G(0.543f)}},
    {30, "StdPanel", "MWIN_STD_TEX_PANEL",
     {R(0.503f, 0.379f, 0.746f, 0.433f), R(0.503f, 0.442f, 0.746f, 0.496f), R(0.503f, 0.442f, 0.746f, 0.496f),
      R(0.503f, 0.379f, 0.746f, 0.433f)},
     2, 0.09f, 6, 1, 0.18f, 3, {2, 1.8f, 1.8f}, {NC, NC, NC, G(0.475f)}},
    {31, "StdBlack", nullptr, {R(0.649f, 0.774f, 0.726f, 0.851f), NO, NO, NO}, 2, 0.08f, 3, 2, 0.08f, 3,
     {3.2f, 2, 2}, {NC, NC, NC, NC}},
    {32, "StdWhite", nullptr, {R(0.774f, 0.774f, 0.851f, 0.851f), NO, NO, NO}, 2, 0.08f, 3, 2, 0.08f, 3,
     {3.2f, 2, 2}, {NC, NC, NC, NC}},
};
// clang-format on

#undef SAME4
#undef NC
#undef G
#undef C
#undef NO
#undef R

// One font style, its members in the order in which AddFontStyleToFont takes them after the font
// number.
struct SkinFontStyle
{
    // Spaces and digits are part of the name: "Heading2" and "Heading 2 Yellow" are separate
    // styles with equal factors and different colours.
    const char* name;
    float factor_1, factor_2;
    float r, g, b, a;
};

// Rows are added from top to bottom. Inserting one in the middle moves those after it, which would
// matter to code that finds a style by number instead of by name; a new row at the end leaves the
// existing order alone.
const SkinFontStyle k_font_styles[] = {
    {"Buttons", 1, 1, 1, 1, 1, 0.7f},
    {"Title", 1, 1.3f, 0, 0, 0, 0.8f},
    {"Small", 0.9f, 0.95f, 1, 1, 1, 0.7f},
    {"Small2", 0.85f, 0.9f, 0.5f, 0.6f, 0.6f, 0.8f},
    {"Heading1", 1.6f, 1.74f, 1, 1, 1, 0.8f},
    {"Heading2", 1.3f, 1.42f, 1, 1, 1, 0.75f},
    {"Thin", 0.75f, 0.9f, 1, 1, 1, 0.7f},
    {"Text1", 1, 2, 0.7f, 0.7f, 0.7f, 1},
    {"Low", 0.7f, 0.6f, 1, 1, 1, 0.7f},
    {"Small3", 0.5f, 1.2f, 0, 0, 0, 0.7f},
    {"SmallWhite", 0.5f, 1, 1, 1, 1, 1},
    {"WhiteMed", 1, 1, 1, 1, 1, 1},
    {"GetFile", 0.6f, 0.9f, 0, 0, 0, 1},
    {"Heading", 1.7f, 1.5f, 0, 0, 0, 0.8f},
    {"Thin2", 0.8f, 1, 1, 1, 1, 0.7f},
    {"Yellow", 1, 1, 0.99f, 0.93f, 0.21f, 0.7f},
    {"Heading 2 Yellow", 1.3f, 1.42f, 0.99f, 0.93f, 0.21f, 0.75f},
    {"ButtonsXL", 1.5f, 1.5f, 1, 1, 1, 0.7f},
};

// Fields of the base layout records, numbered from 1 in the record's order,
// with their values for the desktop, phone portrait, phone landscape, tablet
// portrait and tablet landscape.
struct SkinLayoutField
{
    // Counted from 1, while WordPtr is given an index counted from 0, so 8 here reaches word 7. It
    // must refer to a float, because the value is written through the word's f member.
    int field;
    // Indexed by layout number, so the values must stay in the toolkit's layout order. Giving
    // fewer values than MWIN_NUM_LAYOUTS would still compile and leave the rest at 0.
    float v[MWIN_NUM_LAYOUTS];
};

// Field numbers that are not listed, such as 12 to 15 and 21, keep the toolkit's own values,
// whereas a listed zero, as in field 19, is written. If a number were listed twice, the later row
// would win.
const SkinLayoutField k_layout_fields[] = {
    {8, {60, 60, 60, 60, 60}},
    {9, {20, 45, 50, 30, 35}},
    {10, {3, 3, 3, 3, 3}},
    {11, {3, 6, 6, 3, 3}},
    {16, {0, 2.5f, 1.7f, 1.6f, 1.4f}},
    {17, {0, 1.2f, 1.8f, 0.8f, 1.2f}},
    {18, {4.5f, 10, 5, 7, 5}},
    {19, {0, 0, 0, 0, 0}},
    {20, {7.1f, 8, 6, 6.6f, 6}},
    {22, {12, 30, 30, 25, 20}},
    {23, {12, 30, 30, 20, 20}},
    {24, {3, 3, 3, 3, 3}},
    {25, {14, 27.1f, 35, 20, 25}},
    {26, {27.1f, 75, 45.1f, 44.3f, 45.1f}},
    {27, {12.3f, 40, 40, 28.9f, 20}},
    {28, {24.8f, 30.1f, 40.9f, 40.1f, 30.2f}},
    {29, {13.7f, 42.1f, 42.2f, 30.1f, 22}},
    {30, {17, 30.2f, 49.8f, 20.7f, 30.1f}},
    {31, {3, 3, 3, 3, 3}},
    {32, {3, 3, 3, 3, 3}},
    {33, {12, 23.2f, 16.7f, 20.6f, 16}},
    {34, {15.6f, 25.5f, 32.1f, 16.1f, 32.5f}},
    {35, {3, 5.8f, 3, 5, 3}},
    {36, {12, 25, 18.3f, 14.1f, 12}},
    {37, {12, 15.9f, 20.2f, 12, 12}},
    {38, {3, 10.9f, 8.1f, 9.1f, 8.9f}},
    {39, {3, 9.3f, 6.1f, 9, 5.9f}},
};

// The four states' texture and rectangle as the toolkit's add call takes them.
const char* StateTexture(const SkinTexBut& row, int state)
{
    // Back1 has a picture only for its normal state, so state 0 yields the sheet's ID and states 1
    // to 3 yield an empty name. The state is not range checked and must be 0 to 3.
    return row.states[state].on ? CRIBBAGE_SKIN_TEXTURE_ID : "";
}

// Turns one k_named row into toolkit calls, with the row's name as the key throughout. A failed
// call is logged and remembered in ok but does not end the function, so one bad row can log
// several messages, and the result is true only if every call succeeded.
bool AddNamed(MWinTextures* textures, const SkinTexBut& row)
{
    const SkinRect* s = row.states;
    bool ok = true;
    // The button is added first because the style, extra and colour calls below refer to it by
    // name.
    if (!textures->AddTextureButton(row.name, StateTexture(row, 0), s[0].l, s[0].t, s[0].r, s[0].b,
                                    StateTexture(row, 1), s[1].l, s[1].t, s[1].r, s[1].b, StateTexture(row, 2), s[2].l,
                                    s[2].t, s[2].r, s[2].b, StateTexture(row, 3), s[3].l, s[3].t, s[3].r, s[3].b))
    {
        DebugError(ENG_FN, "Could not load texbut <%s>", row.name);
        ok = false;
    }
    if (!textures->SetTexButDrawStyle(row.name, row.horz_style, row.horz_slice, row.horz_border, row.vert_style,
                                      row.vert_slice, row.vert_border))
    {
        DebugError(ENG_FN, "Could not set texbut draw style <%s>", row.name);
        ok = false;
    }
    if (!textures->SetTexButDrawExtra(row.name, row.extra[0], row.extra[1], row.extra[2]))
    {
        DebugError(ENG_FN, "Could not set texbut draw extra <%s>", row.name);
        ok = false;
    }
    // For Main only states 0, 2 and 3 reach the toolkit; its highlighted state is marked NC and is
    // skipped.
    for (int state = 0; state < 4; state++)
    {
        const SkinColour& c = row.colours[state];
        if (!c.on) continue;
        if (!textures->SetTextureButtonStateColour(row.name, (_MWinTextureState)state, c.r, c.g, c.b, c.a))
        {
            DebugError(ENG_FN, "Could not set colour <%s>", row.name);
            ok = false;
        }
    }
    return ok;
}

// Works like AddNamed, except that the button also fills a numbered toolkit slot. Removing and
// colouring go by the slot, while the two draw calls go by the name registered with it, so slot
// and name must both be unique within the table.
bool AddStandard(MWinTextures* textures, const SkinTexBut& row)
{
    const SkinRect* s = row.states;
    bool ok = true;
    // The toolkit's own look of the slot goes first, so this one replaces it.
    textures->RemoveStandardTextureButton(row.slot);
    if (!textures->AddStandardTextureButton(row.slot, row.name, StateTexture(row, 0), s[0].l, s[0].t, s[0].r, s[0].b,
                                            StateTexture(row, 1), s[1].l, s[1].t, s[1].r, s[1].b, StateTexture(row, 2),
                                            s[2].l, s[2].t, s[2].r, s[2].b, StateTexture(row, 3), s[3].l, s[3].t,
                                            s[3].r, s[3].b))
    {
        DebugError(ENG_FN, "Could not load standard texbut <%s>", row.name);
        ok = false;
    }
    if (!textures->SetTexButDrawStyle(row.name, row.horz_style, row.horz_slice, row.horz_border, row.vert_style,
                                      row.vert_slice, row.vert_border))
    {
        DebugError(ENG_FN, "Could not set standard texbut draw style <%s>", row.name);
        ok = false;
    }
    if (!textures->SetTexButDrawExtra(row.name, row.extra[0], row.extra[1], row.extra[2]))
    {
        DebugError(ENG_FN, "Could not set texbut draw extra <%s>", row.name);
        ok = false;
    }
    for (int state = 0; state < 4; state++)
    {
        const SkinColour& c = row.colours[state];
        if (!c.on) continue;
        if (!textures->SetStandardTextureButtonStateColour(row.slot, (_MWinTextureState)state, c.r, c.g, c.b, c.a))
        {
            // Rows without a slot_name fall back to the ID, so a null pointer never reaches the
            // format string.
            DebugError(ENG_FN, "Could not set standard texbut colour <%s>", row.slot_name ? row.slot_name : row.name);
            ok = false;
        }
    }
    return ok;
}
} // namespace

// Only a missing toolkit or texture store ends this early, before anything has been registered.
// After that point a result of 0 can mean a partly applied skin, since the steps that succeeded
// are not undone.
char CribbageMWinSetupTexturesAndTexButs(MWin* mwin)
{
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return 0;
    }
    MWinTextures* textures = mwin->GetTextures();
    if (!textures)
    {
        DebugError(ENG_FN, "No mwin textures");
        return 0;
    }
    bool ok = true;
    // The sheet goes in before the buttons because their rows refer to it by this ID.
    if (!textures->AddTexture(CRIBBAGE_SKIN_TEXTURE_ID, CRIBBAGE_SKIN_TEXTURE_FILE, 1, 2))
    {
        DebugError(ENG_FN, "Could not load texture <%s>", CRIBBAGE_SKIN_TEXTURE_FILE);
        ok = false;
    }
    // The add call stands outside any test of ok. Folding the two into ok && AddNamed(...) would
    // skip all the remaining rows after the first failure.
    for (const SkinTexBut& row : k_named)
        if (!AddNamed(textures, row)) ok = false;
    // Slot 4 has no row, so nothing here removes or replaces what the toolkit holds there.
    for (const SkinTexBut& row : k_standard)
        if (!AddStandard(textures, row)) ok = false;
    return ok ? 1 : 0;
}

// A style that fails is not logged here and shows only in the result; the loop goes on, and the
// styles that were added stay in the font.
char CribbageMWinAddFirstUserFontsStylesToFont(MWin* mwin, int font_number)
{
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwinp");
        return 0;
    }
    MWinFonts* fonts = mwin->GetFonts();
    if (!fonts)
    {
        DebugError(ENG_FN, "No mwin fonts");
        return 0;
    }
    // Only negative numbers are caught here. A number that is too high goes on to
    // AddFontStyleToFont, and its failure would have to show in that call's result.
    if (font_number < 0)
    {
        DebugError(ENG_FN, "Bad font num %d:", font_number);
        return 0;
    }
    bool ok = true;
    // Zero and above count as success, so the result has to be compared with 0 and not used as a
    // truth value.
    for (const SkinFontStyle& s : k_font_styles)
        if (fonts->AddFontStyleToFont(font_number, s.name, s.factor_1, s.factor_2, s.r, s.g, s.b, s.a) < 0) ok = false;
    return ok ? 1 : 0;
}

char CribbageMWinSetupLayoutSettings(MWin* mwin)
{
    if (!mwin) return 0;
    _MWinSettings settings;
    // Filled from the toolkit first because SetSettings takes the complete structure: members that
    // are not changed below must go back with their present values instead of uninitialised ones.
    mwin->GetSettings(&settings);
    // Writes by word position, not by member name. For layout 1 and field 26, word 25 of
    // layouts[1] becomes 75. A member inserted into the layout record would silently shift these
    // positions, so the table has to be renumbered along with it.
    for (int layout = 0; layout < MWIN_NUM_LAYOUTS; layout++)
        for (const SkinLayoutField& field : k_layout_fields)
            settings.layouts[layout].WordPtr(field.field - 1)->f = field.v[layout];
    // Every control draws its text shrunk to fit; segmented buttons draw an
    // unselected segment plainly, hovered or not.
    settings.shrink_to_fit = 1;
    settings.choice_highlight = 0;
    // Up to here only the local copy has changed; without this call none of it would reach the
    // toolkit.
    mwin->SetSettings(&settings);
    return 1;
}
