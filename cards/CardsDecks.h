#pragma once
// The deck catalogue and a deck's settings records.
//
// The catalogue knows the standard deck settings and element pictures shipped
// with the program, the user decks made with the deck designer (two roots:
// the documents folder and the maker's per-user common folder) and the folder
// where generated faces are cached. The element lists are one table for the
// whole program; the settings records (_McgSettings, _DgSettings) keep their
// published byte layout through the explicit readers and writers below.
#include "EngTypes.h"

class MWinButton;

#define DECKS_MAX_DECKS 50
#define DECKS_NAME_SIZE 32
#define DECKS_PATH_SIZE 412
#define DECKS_MAX_ELEMENTS 50
#define DECKS_NUM_ELEMENT_TYPES 6
#define DECKS_NUM_MOBILE_DECKS 6
#define DECKS_ROOT_STANDARD 255

// The element categories, in the order of their lists.
enum _DecksElementType
{
    DECKS_ELEMENT_SHAPES = 0,
    DECKS_ELEMENT_BASES = 1,
    DECKS_ELEMENT_SUITS = 2,
    DECKS_ELEMENT_RANKS = 3,
    DECKS_ELEMENT_ACES = 4,
    DECKS_ELEMENT_COURTS = 5,
};

// How a deck's faces are composed. 204 bytes as published; see
// DecksMcgSettingsToBytes for the byte layout.
struct _McgSettings
{
    float fade_level;
    EngInt8 use_base_col;
    float base_col[3];
    float court_cards_width;
    float court_cards_height;
    float court_cards_x;
    float court_cards_y;
    EngInt8 court_cards_mirrored;
    EngInt8 court_cards_trans;
    EngInt8 add_pips_to_court_cards;
    float court_pips_x;
    float court_pips_y;
    float court_pips_w;
    float court_pips_h;
    EngInt32 num_aces_pics;
    EngInt8 add_aces_center_pip;
    float aces_center_pip_shift[4]; // hearts, spades, diamonds, clubs; no key
    float hearts_col[3];
    float diamonds_col[3];
    float spades_col[3];
    float clubs_col[3];
    EngInt8 reserved[2]; // no key
    EngInt8 suits_no_colours;
    EngInt8 suits_trans;
    EngInt32 ranks_on;
    float rank_x;
    float rank_y;
    float rank_w;
    float rank_h;
    EngInt8 rank_trans;
    EngInt32 main_pips_on;
    float main_pip_w;
    float main_pip_h;
    float main_pips_w;
    float main_pips_h;
    float main_pips_x;
    float main_pips_y;
    EngInt32 side_pips_on;
    float side_pips_x;
    float side_pips_y;
    float side_pips_w;
    float side_pips_h;
};

// Which element pictures a deck uses: a type of 0 takes the standard element
// of the matching index, any other type the deck's own picture. 64 bytes as
// published.
struct _DgSettings
{
    EngInt32 base_type;
    EngInt32 suits_type;
    EngInt32 ranks_type;
    EngInt32 aces_type;
    EngInt32 kings_type;
    EngInt32 queens_type;
    EngInt32 jacks_type;
    EngInt32 default_shape;
    EngInt32 default_base;
    EngInt32 default_suits;
    EngInt32 default_ranks;
    EngInt32 default_aces;
    EngInt32 default_kings;
    EngInt32 default_queens;
    EngInt32 default_jacks;
    EngInt8 aces_have_center_pip;
};

#define DECKS_MCG_SETTINGS_BYTES 204
#define DECKS_DG_SETTINGS_BYTES 64

extern const _McgSettings g_mcg_default_settings;
extern const _DgSettings g_dg_default_settings;

// The records as their published little-endian bytes, padding zero; and back.
void DecksMcgSettingsToBytes(const _McgSettings* settings, EngUInt8 bytes[DECKS_MCG_SETTINGS_BYTES]);
void DecksMcgSettingsFromBytes(const EngUInt8 bytes[DECKS_MCG_SETTINGS_BYTES], _McgSettings* settings);
void DecksDgSettingsToBytes(const _DgSettings* settings, EngUInt8 bytes[DECKS_DG_SETTINGS_BYTES]);
void DecksDgSettingsFromBytes(const EngUInt8 bytes[DECKS_DG_SETTINGS_BYTES], _DgSettings* settings);

// One entry of the handheld and tablet deck lists.
struct _DecksMobileDeck
{
    char name[12];
    char display[32];
};

struct _DecksMobileList
{
    EngInt32 count;
    _DecksMobileDeck decks[DECKS_NUM_MOBILE_DECKS];
};

class Cards;
// May veto a deck or a court choice by name; none is installed by the program.
// A typed deck name made into a folder name: blanks trimmed, 1 to 31
// characters, no separators, "..", control or reserved characters. False
// when it cannot be one.
bool DeckFolderName(const char* name, char* out, int size);
// Whether a name met anywhere else (a folder found, a settings file, a
// peer) is one such folder name as it stands.
bool DecksIsSafeDeckName(const char* name);

typedef bool (*DecksFilterCB)(Cards* owner, const char* name);

// The catalogue's part of the card engine.
struct _CardsDeckCatalogue
{
    bool four_colours;
    EngInt32 current_deck; // whose cache folder is set; -1 none
    bool paths_set_up;
    char settings_folder[DECKS_PATH_SIZE];
    char elements_folder[DECKS_PATH_SIZE];
    char generated_folder[DECKS_PATH_SIZE]; // ends in "/2Cols" or "/4Cols"
    EngInt32 num_standard_decks;
    EngInt32 num_decks;
    char deck_names[DECKS_MAX_DECKS][DECKS_NAME_SIZE];
    EngUInt8 deck_roots[DECKS_MAX_DECKS]; // DECKS_ROOT_STANDARD, or the user decks root 0 or 1
    _DecksMobileList handheld;
    _DecksMobileList tablet;
    DecksFilterCB deck_filter;
    DecksFilterCB court_filter;
    EngInt32 scanning_type;         // the category the element filter is listing
    char user_dir[DECKS_PATH_SIZE]; // DecksGetUserDecksDirectory's answer
};

// The element lists.
int CardsDecksGetNumTypes(int type);
int CardsDecksGetNumShapesTypes();
int CardsDecksGetNumBasesTypes();
int CardsDecksGetNumSuitsTypes();
int CardsDecksGetNumRanksTypes();
int CardsDecksGetNumAcesTypes();
int CardsDecksGetNumCourtsTypes();
const char* CardsDecksGetTypeName(int type, int index);
const char* CardsDecksGetShapesTypeName(int index);
const char* CardsDecksGetBasesTypeName(int index);
const char* CardsDecksGetSuitsTypeName(int index);
const char* CardsDecksGetRanksTypeName(int index);
const char* CardsDecksGetAcesTypeName(int index);
const char* CardsDecksGetCourtsTypeName(int index);
// A settings line "<key>: <name>": the index of the name in the category's list.
bool CardsDecksGetTypeIndexFromLine(int type, const char* key, const char* line, EngInt32* index);
// Empties the six lists.
void CardsDecksClearTypes();

// List callbacks for the toolkit; the user data is the card engine.
const char* CardsDecksGetDeckNameDesktop(int n, MWinButton* button, void* cards);
const char* CardsDecksGetDeckNameHandheld(int n, MWinButton* button, void* cards);
const char* CardsDecksGetDeckNameTablet(int n, MWinButton* button, void* cards);
