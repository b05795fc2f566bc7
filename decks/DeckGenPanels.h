#pragma once
// The deck editor's seven element panels: pips layout, card shape, base,
// suits, ranks, aces and the courts. No panel is a screen of its own: the
// deck editor adds every panel's controls to its own window, shows those of
// the current element, binds them to the loaded deck's settings and handles
// their events; a panel that gets an event passes it to the editor.
#include <cstddef>

#include "ScreenLayouts.h"

class DeckGenCC;

enum DeckGenPanel
{
    DECKGEN_PANEL_PIPS,
    DECKGEN_PANEL_SHAPES,
    DECKGEN_PANEL_BASE,
    DECKGEN_PANEL_SUITS,
    DECKGEN_PANEL_RANKS,
    DECKGEN_PANEL_ACES,
    DECKGEN_PANEL_COURTS,
    DECKGEN_NUM_PANELS
};

enum DeckGenPipsMember
{
    DGPIPS_MAIN_PIPS_TYPE,
    DGPIPS_MAIN_PIP_W,
    DGPIPS_MAIN_PIP_H,
    DGPIPS_MAIN_PIPS_W,
    DGPIPS_MAIN_PIPS_H,
    DGPIPS_MAIN_PIPS_X,
    DGPIPS_MAIN_PIPS_Y,
    DGPIPS_SIDE_PIPS_TYPE,
    DGPIPS_SIDE_PIPS_X,
    DGPIPS_SIDE_PIPS_Y,
    DGPIPS_SIDE_PIPS_W,
    DGPIPS_SIDE_PIPS_H,
    DGPIPS_NUM_MEMBERS
};

enum DeckGenShapesMember
{
    DGSHAPES_SHAPE_TEXT,
    DGSHAPES_SHAPE,
    DGSHAPES_SYS_SHAPE,
    DGSHAPES_NUM_MEMBERS
};

enum DeckGenBaseMember
{
    DGBASE_SYS_BASE,
    DGBASE_BASE_TEXT,
    DGBASE_BASE,
    DGBASE_BASE_COL_TEXT,
    DGBASE_BASE_COL,
    DGBASE_USE_BASE_COL_TEXT,
    DGBASE_USE_BASE_COL,
    DGBASE_NUM_MEMBERS
};

enum DeckGenSuitsMember
{
    DGSUITS_SYS_SUITS,
    DGSUITS_SUITS_TEXT,
    DGSUITS_SUITS,
    DGSUITS_SUIT_COLS_TEXT,
    DGSUITS_SUIT_COLS,
    DGSUITS_SUIT_TRANS_TEXT,
    DGSUITS_SUIT_TRANS,
    DGSUITS_HEARTS_COL_TEXT,
    DGSUITS_HEARTS_COL,
    DGSUITS_DIAMONDS_COL_TEXT,
    DGSUITS_DIAMONDS_COL,
    DGSUITS_SPADES_COL_TEXT,
    DGSUITS_SPADES_COL,
    DGSUITS_CLUBS_COL_TEXT,
    DGSUITS_CLUBS_COL,
    DGSUITS_DIAMONDS_LOCK,
    DGSUITS_CLUBS_LOCK,
    DGSUITS_FOUR_COL_NOTE,
    DGSUITS_NUM_MEMBERS
};

enum DeckGenRanksMember
{
    DGRANKS_SYS_RANKS,
    DGRANKS_RANKS_TEXT,
    DGRANKS_RANKS,
    DGRANKS_RANKS_ON,
    DGRANKS_RANK_TRANS,
    DGRANKS_RANK_TRANS_TEXT,
    DGRANKS_RANK_X,
    DGRANKS_RANK_Y,
    DGRANKS_RANK_W,
    DGRANKS_RANK_H,
    DGRANKS_NUM_MEMBERS
};

enum DeckGenAcesMember
{
    DGACES_ACES_TEXT,
    DGACES_ACES,
    DGACES_SYS_ACES,
    DGACES_CENTER_PIP_TEXT,
    DGACES_CENTER_PIP,
    DGACES_NUM_MEMBERS
};

enum DeckGenCourtsMember
{
    DGCOURTS_SYS_JACKS,
    DGCOURTS_SYS_QUEENS,
    DGCOURTS_SYS_KINGS,
    DGCOURTS_KINGS_TEXT,
    DGCOURTS_QUEENS_TEXT,
    DGCOURTS_JACKS_TEXT,
    DGCOURTS_KINGS,
    DGCOURTS_QUEENS,
    DGCOURTS_JACKS,
    DGCOURTS_WIDTH,
    DGCOURTS_HEIGHT,
    DGCOURTS_X,
    DGCOURTS_Y,
    DGCOURTS_MIRROR,
    DGCOURTS_PIPS,
    DGCOURTS_PIPS_X,
    DGCOURTS_PIPS_Y,
    DGCOURTS_PIPS_W,
    DGCOURTS_PIPS_H,
    DGCOURTS_NUM_MEMBERS
};

#define DECKGEN_PANEL_MAX_MEMBERS DGCOURTS_NUM_MEMBERS

// A panel's layout: its rows, added to a window the caller gives.
const _ScreenDef* DeckGenPanelDef(int panel);
// The number of members of a panel.
int DeckGenPanelNumMembers(int panel);

// The generated part every panel shares: its own button pointers.
class DeckGenPanelController : private ScreenPointers<DECKGEN_PANEL_MAX_MEMBERS>, public ScreenLayoutController
{
  public:
    DeckGenPanelController(int panel, MWinScreens* screens);
};

// The behaviour part: the owning deck editor handles the panel's events.
class DeckGenPanelCC
{
  public:
    DeckGenCC* GetDeckGen() const { return m_deck_gen; }

  protected:
    DeckGenPanelCC(DeckGenCC* deck_gen, const char* caller);
    char Forward(MWinButton* button, _MWinButtonCallbackInfo* info);

    DeckGenCC* m_deck_gen;
};

#define DECKGEN_PANEL_CLASSES(Name, panel)                                                                             \
    class Name##CollectionController : public DeckGenPanelController                                                   \
    {                                                                                                                  \
      public:                                                                                                          \
        explicit Name##CollectionController(MWinScreens* screens) : DeckGenPanelController(panel, screens) {}          \
    };                                                                                                                 \
    class Name##CC : public Name##CollectionController, public DeckGenPanelCC                                          \
    {                                                                                                                  \
      public:                                                                                                          \
        Name##CC(MWinScreens* screens, DeckGenCC* deck_gen)                                                            \
            : Name##CollectionController(screens), DeckGenPanelCC(deck_gen, #Name "CC::" #Name "CC")                   \
        {                                                                                                              \
        }                                                                                                              \
        char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override                               \
        {                                                                                                              \
            return Forward(button, info);                                                                              \
        }                                                                                                              \
    }

DECKGEN_PANEL_CLASSES(DeckGenPips, DECKGEN_PANEL_PIPS);
DECKGEN_PANEL_CLASSES(DeckGenShapes, DECKGEN_PANEL_SHAPES);
DECKGEN_PANEL_CLASSES(DeckGenBase, DECKGEN_PANEL_BASE);
DECKGEN_PANEL_CLASSES(DeckGenSuits, DECKGEN_PANEL_SUITS);
DECKGEN_PANEL_CLASSES(DeckGenRanks, DECKGEN_PANEL_RANKS);
DECKGEN_PANEL_CLASSES(DeckGenAces, DECKGEN_PANEL_ACES);
DECKGEN_PANEL_CLASSES(DeckGenCourts, DECKGEN_PANEL_COURTS);

// What a control of a panel edits and what its change does.
enum DeckGenBinding
{
    DECKGEN_BIND_NONE,
    DECKGEN_BIND_CHOICE_CHAR, // a choice over a one-byte setting
    DECKGEN_BIND_CHOICE_INT,  // a choice over a four-byte setting
    DECKGEN_BIND_SLIDER,      // a scrollbar over a float
    DECKGEN_BIND_COLOUR,      // a colour control over three floats
    DECKGEN_BIND_BUILT_IN,    // a panel listing the built-in elements
};

enum DeckGenReaction
{
    DECKGEN_REACT_NONE,
    DECKGEN_REACT_SETTING,        // regenerate, unless a drag is still going on
    DECKGEN_REACT_LAYOUT,         // regenerate, then show and enable again
    DECKGEN_REACT_TYPE,           // the element's picture changed kind
    DECKGEN_REACT_BUILT_IN,       // another built-in element was chosen
    DECKGEN_REACT_REGENERATE,     // regenerate at once
    DECKGEN_REACT_USE_BASE_COL,   // the base colour switched on or off
    DECKGEN_REACT_BASE_COL,       // regenerate only after a finished change
    DECKGEN_REACT_COURT_TYPE,     // the three courts share one type
    DECKGEN_REACT_COURT_BUILT_IN, // ... and one built-in set
};

struct DeckGenControl
{
    int panel;
    int member;
    DeckGenBinding binding;
    char in_dg;    // the setting is in the element record, else in the layout record
    size_t offset; // of the setting in its record
    const char* token;
    int count;        // the choice's entries
    float min, max;   // a slider's range
    float big, small; // its steps; 0 for the toolkit's defaults
    int category;     // the built-in elements' list
    DeckGenReaction reaction;
};

// Every control with a setting or a reaction; *count receives their number.
const DeckGenControl* DeckGenPanelControls(int* count);

// A built-in list of a panel with the given number of elements: the rows it
// shows at once (at most 18) and its height (19 a row; the bases' list keeps
// the height of 18 rows).
void DeckGenBuiltInListSize(int panel, int types, int* shown, float* height);
