#pragma once
// The card-face generator's state: the eleven element slots it composes faces
// from, the texture size, the working settings and the tinted sheets, and the
// atlas of rank indices and suit symbols.
#include "CardsDecks.h"
#include "EngTexture.h"
#include "EngTga.h"
#include "EngTypes.h"

#define CARDS_NUM_ELEMENT_SLOTS 11
#define CARDS_ELEMENT_PATH_SIZE 512

enum _CardsElementSlot
{
    CARDS_ELEMENT_SHAPE = 0,
    CARDS_ELEMENT_BASE = 1,
    CARDS_ELEMENT_SUITS = 2,
    CARDS_ELEMENT_RANKS = 3,
    CARDS_ELEMENT_ACES = 4,
    CARDS_ELEMENT_KINGS = 5,
    CARDS_ELEMENT_QUEENS = 6,
    CARDS_ELEMENT_JACKS = 7,
    CARDS_ELEMENT_BACK = 8,
    CARDS_ELEMENT_OVERLAY = 9,
    CARDS_ELEMENT_SIDE = 10,
};

// The kind of file a slot's picture came from.
enum _CardsElementKind : EngInt8
{
    CARDS_ELEMENT_KIND_TEXTURE = 0, // JPEG, BMP or GIF
    CARDS_ELEMENT_KIND_TGA = 1,
    CARDS_ELEMENT_KIND_PNG = 2,
};

struct _CardsElementPart
{
    char path[CARDS_ELEMENT_PATH_SIZE]; // without extension; empty: no element
    EngTga tga;
    EngInt32 part_width; // one cell of the picture
    EngInt32 part_height;
    bool loaded;
    EngInt8 kind;
};

// One placed pip: fractions of the card from the left and the top.
struct _CardsPipPlace
{
    float x;
    float y;
    EngInt32 turned;
};

struct _CardsPipTable
{
    EngInt32 count;
    _CardsPipPlace places[10];
};

// Centre pips of the ranks (0 and 11 to 13 empty), then the corner pips,
// rank indices and court pips, each an upright and a turned entry.
extern const _CardsPipTable g_cards_pip_tables[14];
extern const _CardsPipTable g_cards_corner_pips;
extern const _CardsPipTable g_cards_rank_indices;
extern const _CardsPipTable g_cards_court_pips;

struct _CardsGenerator
{
    bool initialised;
    EngInt32 texture_size;
    bool size_set;
    EngUInt8 halving; // 0 full size, 1 half, 2 a quarter
    EngInt32 blur_passes;
    bool force_regenerate;
    _McgSettings settings; // the working copy the generator reads
    EngInt32 suit_cells[4][2];
    EngInt32 rank_cells[13][2];
    EngTga tinted_suits[4];
    EngTga tinted_ranks[4];
    bool atlas_on;
    EngInt32 atlas_size;
    EngTexture atlas_texture;
    float atlas_tint[4];                          // red -1: no tint
    char found_path[CARDS_ELEMENT_PATH_SIZE + 8]; // GenerateGetElementFilename's answer
};

// The card's two-letter file name ("ah" .. "kc"; "ba" back, "ds" side) with ".tga".
bool CardsGenerateCardFilename(int suit, int rank, char* out, int size);
// Blurs an image in place: each pass a 3 x 3 weighted mean (1, 0.5 at the
// sides, 0.25 at the corners). Square power-of-two images of 64 to 2048 only.
bool CardsGenerateApplyBlurToData(int passes, EngTga* tga);
// Recolours in place: black becomes the colour, white stays, alpha stays.
void CardsGenerateTintTga(EngTga* tga, const float colour[3]);
