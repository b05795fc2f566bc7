/*
 * Describes the deck editor's panels as data and gives them their common controller code. Each
 * panel has rows, which place and dress its buttons, and the k_controls table ties the buttons to
 * settings; the two meet in the panel and member numbers, so a change to one may need the other. A
 * controller asks DeckGenPanelDef for its definition, and the first such request builds the
 * definitions of all panels, which then stay in place for the rest of the run. Button events are
 * not handled here but go through Forward to the deck editor.
 */
#include "DeckGenPanels.h"

#include <cstddef>
#include <vector>

#include "CardsDecks.h"
#include "DeckGenScreen.h"
#include "EngDebug.h"

namespace
{
// Rows of the pips panel are centred at scale 1, 1; the other panels' at 1, 1.1.
_ScreenRow Row(int member, const char* id, _MWinButtonType kind, const char* texbut, const char* caption, float x,
               float y, float w, float h, int align = 1, float scale_y = 1.1f)
{
    // The list fills _ScreenRow by position, so it must follow that type's field order. Values
    // without an argument are the same for all panels; a row that needs another one changes the
    // returned copy, as the Shape choice and the lock boxes do.
    return {member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, scale_y, align, 0, 0, 0, 0, 0, 0};
}

// The labels use the second style, the lists, choices and sliders the first. The colour boxes
// differ by panel: the base colour has the first, the four suit colours the second.
const char* const k_default = "MWIN_TEXBUT_DEFAULT";
const char* const k_none = "MWIN_TEXBUT_NONE";
// Short names keep each row of the tables below on one or two lines.
const _MWinButtonType PUSH = MWIN_BUTTON_PUSH;
const _MWinButtonType CHOICE = MWIN_BUTTON_CHOICE;
const _MWinButtonType SLIDER = MWIN_BUTTON_HORZ_SCROLLBAR;
const _MWinButtonType COLOUR = MWIN_BUTTON_COLOUR;
const _MWinButtonType PANEL = MWIN_BUTTON_PANEL;
const _MWinButtonType CHECKBOX = MWIN_BUTTON_CHECKBOX;
// Values for the align argument of Row, which centres when it is left out.
const int LEFT = 0, CENTRE = 1, RIGHT = 2;

// The two columns of sliders stand at x 132 and 326, each 190 wide, so they end at 322 and 516.
// The choices above them run from 132 over 384 units, also to 516, which keeps both edges in line.
// Main pips take the rows from y 80 to 147, side pips those from 182 to 227.
std::vector<_ScreenRow> PipsRows()
{
    // Fixes what the rows of this panel share: height 20, default style, centred text and a
    // vertical scale of 1 instead of 1.1.
    auto pips = [](int member, const char* id, _MWinButtonType kind, const char* caption, float x, float y, float w)
    { return Row(member, id, kind, k_default, caption, x, y, w, 20, CENTRE, 1.0f); };
    return {pips(DGPIPS_MAIN_PIPS_TYPE, "MainPipsType", CHOICE, "", 132, 80, 384),
            pips(DGPIPS_MAIN_PIP_W, "MainPipW", SLIDER, "Main Pip Width", 132, 103, 190),
            pips(DGPIPS_MAIN_PIP_H, "MainPipH", SLIDER, "Main Pip Height", 132, 125, 190),
            pips(DGPIPS_MAIN_PIPS_W, "MainPipsW", SLIDER, "Main Pips Width", 326, 103, 190),
            pips(DGPIPS_MAIN_PIPS_H, "MainPipsH", SLIDER, "Main Pips Height", 326, 125, 190),
            pips(DGPIPS_MAIN_PIPS_X, "MainPipsX", SLIDER, "Main Pips X Pos", 132, 147, 190),
            pips(DGPIPS_MAIN_PIPS_Y, "MainPipsY", SLIDER, "Main Pips Y Pos", 326, 147, 190),
            pips(DGPIPS_SIDE_PIPS_TYPE, "SidePipsType", CHOICE, "", 132, 182, 384),
            pips(DGPIPS_SIDE_PIPS_X, "SidePipsX", SLIDER, "Side Pips X", 132, 205, 190),
            pips(DGPIPS_SIDE_PIPS_Y, "SidePipsY", SLIDER, "Side Pips Y", 132, 227, 190),
            pips(DGPIPS_SIDE_PIPS_W, "SidePipsW", SLIDER, "Side Pips Width", 326, 205, 190),
            pips(DGPIPS_SIDE_PIPS_H, "SidePipsH", SLIDER, "Side Pips Height", 326, 227, 190)};
}

std::vector<_ScreenRow> ShapesRows()
{
    // This choice starts hidden and has no entry in k_controls, because the shape is picked from
    // the built-in list alone. The row still counts as a member of the panel.
    _ScreenRow shape = Row(DGSHAPES_SHAPE, "Shape", CHOICE, k_default, "", 132, 80, 384, 19);
    shape.hidden = 1;
    return {Row(DGSHAPES_SHAPE_TEXT, "ShapeText", PUSH, k_none, "Shape", 15, 80, 114, 19, RIGHT), shape,
            Row(DGSHAPES_SYS_SHAPE, "SysShape", PANEL, k_default, "Default Shapes", 524, 80, 109, 355, LEFT)};
}

// The list of built-in bases stands at the right, from x 524 to 633, the same place the other
// panels with such a list use. The label and the control of a setting are separate members, so
// hiding a setting takes both.
std::vector<_ScreenRow> BaseRows()
{
    return {Row(DGBASE_SYS_BASE, "SysBase", PANEL, k_default, "Default Bases", 524, 80, 109, 355, LEFT),
            Row(DGBASE_BASE_TEXT, "BaseText", PUSH, k_none, "Base", 14.87f, 79.8f, 114, 19, RIGHT),
            Row(DGBASE_BASE, "Base", CHOICE, k_default, "", 131.87f, 79.8f, 384, 19),
            Row(DGBASE_BASE_COL_TEXT, "BaseColText", PUSH, k_none, "Base Colour", 131.87f, 113, 262.19f, 14),
            Row(DGBASE_BASE_COL, "BaseCol", COLOUR, k_default, "", 131.87f, 130, 262.19f, 45.64f),
            Row(DGBASE_USE_BASE_COL_TEXT, "UseBaseColText", PUSH, k_none, "Enable", 409.39f, 126.67f, 98.76f, 19),
            Row(DGBASE_USE_BASE_COL, "UseBaseCol", CHOICE, k_default, "Unset", 409.39f, 151.33f, 98.76f, 19)};
}

// Hearts and Spades stand in the left column, Diamonds and Clubs in the right one with a lock box
// beside each. The last two matter for four-colour decks, as the note at the bottom tells the
// player.
std::vector<_ScreenRow> SuitsRows()
{
    // The lock boxes stand at x 468, just right of the colour boxes that end near 456. They start
    // hidden, are scaled 0.9 by 0.95 instead of 1 by 1.1, and have no entry in k_controls, so that
    // table ties no setting to them.
    auto lock = [](int member, const char* id, float y)
    {
        _ScreenRow row = Row(member, id, CHECKBOX, k_default, "Lock", 468, y, 51, 19, LEFT, 0.95f);
        row.scale_x = 0.9f;
        row.hidden = 1;
        return row;
    };
    return {
        Row(DGSUITS_SYS_SUITS, "SysSuits", PANEL, k_default, "Default Suits", 524, 80, 109, 355, LEFT),
        Row(DGSUITS_SUITS_TEXT, "SuitsText", PUSH, k_none, "Suits", 68.32f, 79.93f, 60.75f, 19, RIGHT),
        Row(DGSUITS_SUITS, "Suits", CHOICE, k_default, "", 132.07f, 79.93f, 384, 19),
        Row(DGSUITS_SUIT_COLS_TEXT, "SuitColsText", PUSH, k_none, "Keep Colours", 134, 107, 73.51f, 19, RIGHT),
        Row(DGSUITS_SUIT_COLS, "SuitCols", CHOICE, k_default, "", 204.74f, 107, 84.24f, 19),
        Row(DGSUITS_SUIT_TRANS_TEXT, "SuitTransText", PUSH, k_none, "Transparent Part:", 302, 107, 114.51f, 19, RIGHT),
        Row(DGSUITS_SUIT_TRANS, "SuitTrans", CHOICE, k_default, "", 417.76f, 107, 99.24f, 19),
        Row(DGSUITS_HEARTS_COL_TEXT, "HeartsColText", PUSH, k_none, "Hearts Colour", 136, 136, 155, 15),
        Row(DGSUITS_HEARTS_COL, "HeartsCol", COLOUR, k_none, "", 136, 151, 155, 43),
        Row(DGSUITS_DIAMONDS_COL_TEXT, "DiamondsColText", PUSH, k_none, "Diamonds Colour", 300, 136, 155, 15),
        Row(DGSUITS_DIAMONDS_COL, "DiamondsCol", COLOUR, k_none, "", 301, 151, 155, 43),
        Row(DGSUITS_SPADES_COL_TEXT, "SpadesColText", PUSH, k_none, "Spades Colour", 136, 201.27f, 155, 15),
        Row(DGSUITS_SPADES_COL, "SpadesCol", COLOUR, k_none, "", 136, 216.27f, 155, 43.46f),
        Row(DGSUITS_CLUBS_COL_TEXT, "ClubsColText", PUSH, k_none, "Clubs Colour", 301.78f, 201.27f, 155, 15),
        Row(DGSUITS_CLUBS_COL, "ClubsCol", COLOUR, k_none, "", 301.78f, 216.27f, 155, 43.46f),
        lock(DGSUITS_DIAMONDS_LOCK, "DiamondsLock", 156),
        lock(DGSUITS_CLUBS_LOCK, "ClubsLock", 216.27f),
        Row(DGSUITS_FOUR_COL_NOTE, "FourColNote", PUSH, k_none,
            "The Diamonds and Clubs colours are for when four colour decks are being used.", 135.99f, 265.53f, 381.42f,
            17)};
}

// The four sliders start at y 139 and follow about 23.33 apart down to 209; the transparency
// choice and its label come below them at 236. The order of the rows here differs from the order
// on the screen, since each row carries its own position.
std::vector<_ScreenRow> RanksRows()
{
    return {
        Row(DGRANKS_SYS_RANKS, "SysRanks", PANEL, k_default, "Default Ranks", 524, 80, 109, 355, LEFT),
        Row(DGRANKS_RANKS_TEXT, "RanksText", PUSH, k_none, "Ranks", 15.41f, 80.07f, 114, 19, RIGHT),
        Row(DGRANKS_RANKS, "Ranks", CHOICE, k_default, "", 132.41f, 80.07f, 384, 19),
        Row(DGRANKS_RANKS_ON, "RanksOn", CHOICE, k_default, "Rank X Pos", 132, 111, 384, 20),
        Row(DGRANKS_RANK_TRANS, "RankTrans", CHOICE, k_default, "", 417.76f, 236, 99.24f, 20),
        Row(DGRANKS_RANK_TRANS_TEXT, "RankTransText", PUSH, k_none, "Transparent Part:", 302, 236, 114.51f, 20, RIGHT),
        Row(DGRANKS_RANK_X, "RankX", SLIDER, k_default, "Rank X Pos", 132, 139, 384, 20),
        Row(DGRANKS_RANK_Y, "RankY", SLIDER, k_default, "Rank Y Pos", 132, 162.33f, 384, 20),
        Row(DGRANKS_RANK_W, "RankW", SLIDER, k_default, "Rank Width", 132, 185.67f, 384, 20),
        Row(DGRANKS_RANK_H, "RankH", SLIDER, k_default, "Rank Height", 132, 209, 384, 20)};
}

// The Center Pip label is the one label that has its own entry in k_controls. It binds no setting
// there but carries the same reaction as the choice beside it, so the two have to be kept alike.
std::vector<_ScreenRow> AcesRows()
{
    return {Row(DGACES_ACES_TEXT, "AcesText", PUSH, k_none, "Aces", 15, 80, 114, 19, RIGHT),
            Row(DGACES_ACES, "Aces", CHOICE, k_default, "", 132, 80, 384, 19),
            Row(DGACES_SYS_ACES, "SysAces", PANEL, k_default, "Default Aces", 524, 80, 109, 355, LEFT),
            Row(DGACES_CENTER_PIP_TEXT, "AcesCenterPipText", PUSH, k_none, "Center Pip", 126, 114, 73, 19),
            Row(DGACES_CENTER_PIP, "AcesCenterPip", CHOICE, k_default, "", 203, 114, 110, 19)};
}

// Kings, queens and jacks each have their own list, label and choice, but the three sets lie on
// exactly the same places, so one set at a time can be shown usefully. The size, position, mirror
// and pip controls exist once, because k_controls binds them to settings that the three ranks
// share.
std::vector<_ScreenRow> CourtsRows()
{
    return {Row(DGCOURTS_SYS_JACKS, "SysJacks", PANEL, k_default, "Default Jacks", 524, 80, 109, 355, LEFT),
            Row(DGCOURTS_SYS_QUEENS, "SysQueens", PANEL, k_default, "Default Queens", 524, 80, 109, 355, LEFT),
            Row(DGCOURTS_SYS_KINGS, "SysKings", PANEL, k_default, "Default Kings", 524, 80, 109, 355, LEFT),
            Row(DGCOURTS_KINGS_TEXT, "KingsText", PUSH, k_none, "Kings", 15.2f, 76.87f, 114, 19, RIGHT),
            Row(DGCOURTS_QUEENS_TEXT, "QueensText", PUSH, k_none, "Queens", 15.2f, 76.87f, 114, 19, RIGHT),
            Row(DGCOURTS_JACKS_TEXT, "JacksText", PUSH, k_none, "Jacks", 15.2f, 76.87f, 114, 19, RIGHT),
            Row(DGCOURTS_KINGS, "Kings", CHOICE, k_default, "", 132.2f, 79.87f, 384, 19),
            Row(DGCOURTS_QUEENS, "Queens", CHOICE, k_default, "", 132.2f, 79.87f, 384, 19),
            Row(DGCOURTS_JACKS, "Jacks", CHOICE, k_default, "", 132.2f, 79.87f, 384, 19),
            Row(DGCOURTS_WIDTH, "CourtWidth", SLIDER, k_default, "Pictures Width", 133, 114, 182, 20),
            Row(DGCOURTS_HEIGHT, "CourtHeight", SLIDER, k_default, "Pictures Height", 133, 137, 182, 20),
            Row(DGCOURTS_X, "CourtX", SLIDER, k_default, "Pictures X Pos", 133, 160.33f, 182, 20),
            Row(DGCOURTS_Y, "CourtY", SLIDER, k_default, "Pictures Y Pos", 133, 183.67f, 182, 20),
            Row(DGCOURTS_MIRROR, "CourtMirror", CHOICE, k_default, "", 133, 207, 182, 20),
            Row(DGCOURTS_PIPS, "CourtPips", CHOICE, k_default, "", 329, 114, 182, 43),
            Row(DGCOURTS_PIPS_X, "CourtPipsX", SLIDER, k_default, "Pips X Pos", 329, 160.33f, 182, 20),
            Row(DGCOURTS_PIPS_Y, "CourtPipsY", SLIDER, k_default, "Pips Y Pos", 329, 183.67f, 182, 20),
            Row(DGCOURTS_PIPS_W, "CourtPipsW", SLIDER, k_default, "Pips Width", 329, 207, 182, 20),
            Row(DGCOURTS_PIPS_H, "CourtPipsH", SLIDER, k_default, "Pips Height", 329, 230.33f, 182, 20)};
}

// The parts point at each other: normal holds the address of the rows' storage and def the address
// of normal. Once wired, an object must not be copied or moved and its rows must not grow, or def
// would lead to another object's table or to freed memory.
struct PanelLayout
{
    std::vector<_ScreenRow> rows;
    _ScreenTable normal;
    _ScreenDef def;
};

// Builds the panels in two steps: first the rows of each panel, then the tables that point at
// them. The order matters, because filling a vector after its address was taken would leave the
// table with an old pointer.
struct PanelLayouts
{
    PanelLayout panels[DECKGEN_NUM_PANELS];
    PanelLayouts()
    {
        // The names are matched to panels by position, so they have to stay in the order of the
        // panel constants. The rows below are stored by constant and do not depend on that order.
        static const char* const names[DECKGEN_NUM_PANELS] = {"DeckGenPips",  "DeckGenShapes", "DeckGenBase",
                                                              "DeckGenSuits", "DeckGenRanks",  "DeckGenAces",
                                                              "DeckGenCourts"};
        panels[DECKGEN_PANEL_PIPS].rows = PipsRows();
        panels[DECKGEN_PANEL_SHAPES].rows = ShapesRows();
        panels[DECKGEN_PANEL_BASE].rows = BaseRows();
        panels[DECKGEN_PANEL_SUITS].rows = SuitsRows();
        panels[DECKGEN_PANEL_RANKS].rows = RanksRows();
        panels[DECKGEN_PANEL_ACES].rows = AcesRows();
        panels[DECKGEN_PANEL_COURTS].rows = CourtsRows();
        // A panel that got no rows above would still get a definition here, with a member count of
        // 0.
        for (int p = 0; p < DECKGEN_NUM_PANELS; p++)
        {
            // A reference, not a copy: the addresses taken below must be those of the stored
            // panel.
            PanelLayout& layout = panels[p];
            // The positions in the rows are meant for an area of 640 by 480; the built-in lists,
            // for example, end at x 633 and y 435.
            layout.normal = {0, 0, 640, 480, layout.rows.data(), (int)layout.rows.size()};
            // Of the five places for tables the first is filled and the others stay null. The
            // member count is the number of rows, so it follows by itself when a row is added, 12
            // for the pips panel for instance.
            layout.def = {names[p],
                          "MainWin",
                          0,
                          k_none,
                          k_none,
                          k_none,
                          {&layout.normal, nullptr, nullptr, nullptr, nullptr},
                          (int)layout.rows.size()};
        }
    }
};

// The object is made on the first call, so it is ready even for a controller built while other
// global objects are still being set up. It is handed out by reference and stays at one address,
// which the pointers inside it and the definitions given to controllers rely on.
const PanelLayouts& Layouts()
{
    static const PanelLayouts layouts;
    return layouts;
}

// Each macro fills two fields of an entry: which settings record is meant, 0 or 1, and the byte
// offset of the field in it. An offset keeps no type, so the compiler cannot tell when an entry's
// bind kind does not fit its field; whoever adds an entry has to check that. The entry without a
// binding writes its two zeros by hand.
#define MCG(field) 0, offsetof(_McgSettings, field)
#define DG(field) 1, offsetof(_DgSettings, field)

// clang-format off
const DeckGenControl k_controls[] = {
    // Pips layout.
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIPS_TYPE, DECKGEN_BIND_CHOICE_INT, MCG(main_pips_on), "DeckGen_MainPipsList", 2,
     0, 0, 0, 0, 0, DECKGEN_REACT_LAYOUT},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIP_W, DECKGEN_BIND_SLIDER, MCG(main_pip_w), nullptr, 0, 0.1f, 2, 0.1f, 0.0025f, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIP_H, DECKGEN_BIND_SLIDER, MCG(main_pip_h), nullptr, 0, 0.1f, 2, 0.1f, 0.0025f, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIPS_W, DECKGEN_BIND_SLIDER, MCG(main_pips_w), nullptr, 0, 0.2f, 1.5f, 0.1f,
     0.0025f, 0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIPS_H, DECKGEN_BIND_SLIDER, MCG(main_pips_h), nullptr, 0, 0.2f, 1.5f, 0.1f,
     0.0025f, 0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIPS_X, DECKGEN_BIND_SLIDER, MCG(main_pips_x), nullptr, 0, -1, 1, 0.1f, 0.0025f, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIPS_Y, DECKGEN_BIND_SLIDER, MCG(main_pips_y), nullptr, 0, -1, 1, 0.1f, 0.0025f, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_TYPE, DECKGEN_BIND_CHOICE_INT, MCG(side_pips_on), "DeckGen_SidePipsList", 4,
     0, 0, 0, 0, 0, DECKGEN_REACT_LAYOUT},
    {DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_X, DECKGEN_BIND_SLIDER, MCG(side_pips_x), nullptr, 0, 0, 1.2f, 0.1f, 0.0025f,
     0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_Y, DECKGEN_BIND_SLIDER, MCG(side_pips_y), nullptr, 0, -0.2f, 1, 0.1f, 0.0025f,
     0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_W, DECKGEN_BIND_SLIDER, MCG(side_pips_w), nullptr, 0, 0.2f, 5, 0.1f, 0.0025f,
     0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_H, DECKGEN_BIND_SLIDER, MCG(side_pips_h), nullptr, 0, 0.2f, 5, 0.1f, 0.0025f,
     0, DECKGEN_REACT_SETTING},
    // Card shape: always a built-in one.
    {DECKGEN_PANEL_SHAPES, DGSHAPES_SYS_SHAPE, DECKGEN_BIND_BUILT_IN, DG(default_shape), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_SHAPES, DECKGEN_REACT_BUILT_IN},
    // Base.
    {DECKGEN_PANEL_BASE, DGBASE_SYS_BASE, DECKGEN_BIND_BUILT_IN, DG(default_base), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_BASES, DECKGEN_REACT_BUILT_IN},
    {DECKGEN_PANEL_BASE, DGBASE_BASE, DECKGEN_BIND_CHOICE_INT, DG(base_type), "DeckGen_BaseList", 2, 0, 0, 0, 0, 0,
     DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_BASE, DGBASE_BASE_COL, DECKGEN_BIND_COLOUR, MCG(base_col), nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_BASE_COL},
    {DECKGEN_PANEL_BASE, DGBASE_USE_BASE_COL, DECKGEN_BIND_CHOICE_CHAR, MCG(use_base_col), "Common_NoYesList", 2, 0, 0,
     0, 0, 0, DECKGEN_REACT_USE_BASE_COL},
    // Suits.
    {DECKGEN_PANEL_SUITS, DGSUITS_SYS_SUITS, DECKGEN_BIND_BUILT_IN, DG(default_suits), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_SUITS, DECKGEN_REACT_BUILT_IN},
    {DECKGEN_PANEL_SUITS, DGSUITS_SUITS, DECKGEN_BIND_CHOICE_INT, DG(suits_type), "DeckGen_SuitsList", 2, 0, 0, 0, 0, 0,
     DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_SUITS, DGSUITS_SUIT_COLS, DECKGEN_BIND_CHOICE_CHAR, MCG(suits_no_colours), "Common_NoYesList", 2, 0,
     0, 0, 0, 0, DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_SUITS, DGSUITS_SUIT_TRANS, DECKGEN_BIND_CHOICE_CHAR, MCG(suits_trans), "DeckGen_WhiteBlackList", 2,
     0, 0, 0, 0, 0, DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_SUITS, DGSUITS_HEARTS_COL, DECKGEN_BIND_COLOUR, MCG(hearts_col), nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_SUITS, DGSUITS_DIAMONDS_COL, DECKGEN_BIND_COLOUR, MCG(diamonds_col), nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_SUITS, DGSUITS_SPADES_COL, DECKGEN_BIND_COLOUR, MCG(spades_col), nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_SUITS, DGSUITS_CLUBS_COL, DECKGEN_BIND_COLOUR, MCG(clubs_col), nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    // Ranks.
    {DECKGEN_PANEL_RANKS, DGRANKS_SYS_RANKS, DECKGEN_BIND_BUILT_IN, DG(default_ranks), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_RANKS, DECKGEN_REACT_BUILT_IN},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANKS, DECKGEN_BIND_CHOICE_INT, DG(ranks_type), "DeckGen_RanksList", 2, 0, 0, 0, 0, 0,
     DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANKS_ON, DECKGEN_BIND_CHOICE_INT, MCG(ranks_on), "DeckGen_RanksOnList", 3, 0, 0, 0, 0,
     0, DECKGEN_REACT_LAYOUT},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANK_TRANS, DECKGEN_BIND_CHOICE_CHAR, MCG(rank_trans), "DeckGen_WhiteBlackList", 2, 0,
     0, 0, 0, 0, DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANK_X, DECKGEN_BIND_SLIDER, MCG(rank_x), nullptr, 0, 0, 1, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANK_Y, DECKGEN_BIND_SLIDER, MCG(rank_y), nullptr, 0, 0, 1, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANK_W, DECKGEN_BIND_SLIDER, MCG(rank_w), nullptr, 0, 0.3f, 4, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_RANKS, DGRANKS_RANK_H, DECKGEN_BIND_SLIDER, MCG(rank_h), nullptr, 0, 0.3f, 4, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    // Aces.
    {DECKGEN_PANEL_ACES, DGACES_ACES, DECKGEN_BIND_CHOICE_INT, DG(aces_type), "DeckGen_AcesList", 3, 0, 0, 0, 0, 0,
     DECKGEN_REACT_TYPE},
    {DECKGEN_PANEL_ACES, DGACES_SYS_ACES, DECKGEN_BIND_BUILT_IN, DG(default_aces), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_ACES, DECKGEN_REACT_BUILT_IN},
    {DECKGEN_PANEL_ACES, DGACES_CENTER_PIP, DECKGEN_BIND_CHOICE_CHAR, DG(aces_have_center_pip), "Common_NoYesList", 2, 0,
     0, 0, 0, 0, DECKGEN_REACT_BUILT_IN},
    {DECKGEN_PANEL_ACES, DGACES_CENTER_PIP_TEXT, DECKGEN_BIND_NONE, 0, 0, nullptr, 0, 0, 0, 0, 0, 0,
     DECKGEN_REACT_BUILT_IN},
    // Courts.
    {DECKGEN_PANEL_COURTS, DGCOURTS_KINGS, DECKGEN_BIND_CHOICE_INT, DG(kings_type), "DeckGen_CourtList", 2, 0, 0, 0, 0,
     0, DECKGEN_REACT_COURT_TYPE},
    {DECKGEN_PANEL_COURTS, DGCOURTS_QUEENS, DECKGEN_BIND_CHOICE_INT, DG(queens_type), "DeckGen_CourtList", 2, 0, 0, 0, 0,
     0, DECKGEN_REACT_COURT_TYPE},
    {DECKGEN_PANEL_COURTS, DGCOURTS_JACKS, DECKGEN_BIND_CHOICE_INT, DG(jacks_type), "DeckGen_CourtList", 2, 0, 0, 0, 0,
     0, DECKGEN_REACT_COURT_TYPE},
    {DECKGEN_PANEL_COURTS, DGCOURTS_SYS_KINGS, DECKGEN_BIND_BUILT_IN, DG(default_kings), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_COURTS, DECKGEN_REACT_COURT_BUILT_IN},
    {DECKGEN_PANEL_COURTS, DGCOURTS_SYS_QUEENS, DECKGEN_BIND_BUILT_IN, DG(default_queens), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_COURTS, DECKGEN_REACT_COURT_BUILT_IN},
    {DECKGEN_PANEL_COURTS, DGCOURTS_SYS_JACKS, DECKGEN_BIND_BUILT_IN, DG(default_jacks), nullptr, 0, 0, 0, 0, 0,
     DECKS_ELEMENT_COURTS, DECKGEN_REACT_COURT_BUILT_IN},
    {DECKGEN_PANEL_COURTS, DGCOURTS_WIDTH, DECKGEN_BIND_SLIDER, MCG(court_cards_width), nullptr, 0, 0.2f, 1.05f, 0, 0,
     0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_HEIGHT, DECKGEN_BIND_SLIDER, MCG(court_cards_height), nullptr, 0, 0.2f, 1.05f, 0, 0,
     0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_X, DECKGEN_BIND_SLIDER, MCG(court_cards_x), nullptr, 0, -1, 1, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_Y, DECKGEN_BIND_SLIDER, MCG(court_cards_y), nullptr, 0, -1, 1, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_MIRROR, DECKGEN_BIND_CHOICE_CHAR, MCG(court_cards_mirrored), "DeckGen_MirroredList",
     2, 0, 0, 0, 0, 0, DECKGEN_REACT_REGENERATE},
    {DECKGEN_PANEL_COURTS, DGCOURTS_PIPS, DECKGEN_BIND_CHOICE_CHAR, MCG(add_pips_to_court_cards),
     "DeckGen_CourtPipsList", 4, 0, 0, 0, 0, 0, DECKGEN_REACT_REGENERATE},
    {DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_X, DECKGEN_BIND_SLIDER, MCG(court_pips_x), nullptr, 0, -0.5f, 1.5f, 0.1f,
     0.01f, 0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_Y, DECKGEN_BIND_SLIDER, MCG(court_pips_y), nullptr, 0, -0.5f, 1.5f, 0.1f,
     0.01f, 0, DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_W, DECKGEN_BIND_SLIDER, MCG(court_pips_w), nullptr, 0, 0.1f, 2.5f, 0, 0, 0,
     DECKGEN_REACT_SETTING},
    {DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_H, DECKGEN_BIND_SLIDER, MCG(court_pips_h), nullptr, 0, 0.1f, 2.5f, 0, 0, 0,
     DECKGEN_REACT_SETTING},
};
// clang-format on
} // namespace

// Numbers outside the panels give null, which callers have to expect. The pointer stays good until
// the program ends, so it can be kept.
const _ScreenDef* DeckGenPanelDef(int panel)
{
    return panel >= 0 && panel < DECKGEN_NUM_PANELS ? &Layouts().panels[panel].def : nullptr;
}

// Goes through the definition, so it takes the same range check and an unknown panel has 0
// members.
int DeckGenPanelNumMembers(int panel)
{
    const _ScreenDef* def = DeckGenPanelDef(panel);
    return def ? def->num_members : 0;
}

// Works out how many built-in types a list shows and how high it is. Five types give 5 rows and a
// height of 95; 25 types give 18 rows but a height of 475, as the height follows all types and not
// just those shown. The base panel differs: its height is 342 for any number. Either result may be
// left out by passing null.
void DeckGenBuiltInListSize(int panel, int types, int* shown, float* height)
{
    // Eighteen rows of 19 make 342, which fits the 355 high list panels; a nineteenth would need
    // 361.
    const int most = 18;
    const float row = 19.0f;
    // A negative number counts as an empty list, so neither result can go below 0.
    if (types < 0) types = 0;
    if (shown) *shown = types < most ? types : most;
    if (height) *height = row * (float)(panel == DECKGEN_PANEL_BASE ? most : types);
}

// Gives the table for all panels at once. The entries carry their panel number, and a caller that
// wants one panel has to pick them out by it.
const DeckGenControl* DeckGenPanelControls(int* count)
{
    // Taken from the array itself, so a new entry needs no change here.
    if (count) *count = (int)(sizeof(k_controls) / sizeof(k_controls[0]));
    return k_controls;
}

// A panel number out of range reaches the base as a null definition. The collection, window and
// button pointers are passed as places, not as values, since the base is constructed before this
// class's own members.
DeckGenPanelController::DeckGenPanelController(int panel, MWinScreens* screens)
    : ScreenLayoutController(DeckGenPanelDef(panel), &m_collection_p, &m_window_p, m_buttons_p)
{
    // The registry is optional here: with null the call is left out and the controller is made all
    // the same.
    if (screens) SetScreensVar(screens);
}

// The caller's name is passed in for the error report, so that the message names the place that
// made the panel without an editor and not this shared constructor.
DeckGenPanelCC::DeckGenPanelCC(DeckGenCC* deck_gen, const char* caller) : m_deck_gen(deck_gen)
{
    DebugAssertPlainName(deck_gen != nullptr, caller, "%s", "No deck editor");
}

// The panel decides nothing itself: the editor gets the button and the event as they came, and its
// answer is returned unchanged. Without an editor the answer is 0.
char DeckGenPanelCC::Forward(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    return m_deck_gen ? m_deck_gen->ButtonsCallback(button, info) : 0;
}
