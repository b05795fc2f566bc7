// The card-face generator: composes each deck's 52 faces, its back and its
// deck side from element pictures under the deck's settings, and writes them
// as TGA files into the deck's cache folder; optionally also the atlas of rank
// indices and suit symbols.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "PlatImage.h"

// clang-format off
const _CardsPipTable g_cards_pip_tables[14] = {
    {0, {}},
    {1, {{0.5f, 0.5f, 0}}},
    {2, {{0.5f, 0.29f, 0}, {0.5f, 0.71f, 1}}},
    {3, {{0.5f, 0.2f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.8f, 1}}},
    {4, {{0.28f, 0.2f, 0}, {0.72f, 0.2f, 0}, {0.28f, 0.8f, 1}, {0.72f, 0.8f, 1}}},
    {5, {{0.28f, 0.2f, 0}, {0.72f, 0.2f, 0}, {0.5f, 0.5f, 0}, {0.28f, 0.8f, 1}, {0.72f, 0.8f, 1}}},
    {6, {{0.28f, 0.2f, 0}, {0.72f, 0.2f, 0}, {0.28f, 0.5f, 0}, {0.72f, 0.5f, 0}, {0.28f, 0.8f, 1}, {0.72f, 0.8f, 1}}},
    {7,
     {{0.28f, 0.2f, 0},
      {0.72f, 0.2f, 0},
      {0.5f, 0.35f, 0},
      {0.28f, 0.5f, 0},
      {0.72f, 0.5f, 0},
      {0.28f, 0.8f, 1},
      {0.72f, 0.8f, 1}}},
    {8,
     {{0.28f, 0.2f, 0},
      {0.72f, 0.2f, 0},
      {0.5f, 0.35f, 0},
      {0.28f, 0.5f, 0},
      {0.72f, 0.5f, 0},
      {0.5f, 0.65f, 1},
      {0.28f, 0.8f, 1},
      {0.72f, 0.8f, 1}}},
    {9,
     {{0.28f, 0.18f, 0},
      {0.72f, 0.18f, 0},
      {0.28f, 0.4f, 0},
      {0.72f, 0.4f, 0},
      {0.5f, 0.5f, 0},
      {0.28f, 0.6f, 1},
      {0.72f, 0.6f, 1},
      {0.28f, 0.82f, 1},
      {0.72f, 0.82f, 1}}},
    {10,
     {{0.28f, 0.18f, 0},
      {0.72f, 0.18f, 0},
      {0.5f, 0.29f, 0},
      {0.28f, 0.4f, 0},
      {0.72f, 0.4f, 0},
      {0.28f, 0.6f, 1},
      {0.72f, 0.6f, 1},
      {0.5f, 0.71f, 1},
      {0.28f, 0.82f, 1},
      {0.72f, 0.82f, 1}}},
    {0, {}},
    {0, {}},
    {0, {}},
};
// clang-format on
const _CardsPipTable g_cards_corner_pips = {2, {{0.1f, 0.27f, 0}, {0.9f, 0.73f, 1}}};
const _CardsPipTable g_cards_rank_indices = {2, {{0.1f, 0.12f, 0}, {0.9f, 0.88f, 1}}};
// Ordered like the corner tables: entry 0 is upright near the top, entry 1 its half-turn
// counterpart near the bottom.
const _CardsPipTable g_cards_court_pips = {2, {{0.28f, 0.17f, 0}, {0.72f, 0.83f, 1}}};

namespace
{
// Indexed by rank - 1. Ten is 't', so that a card name has one letter for the rank and one for the
// suit.
const char k_rank_letters[] = "a23456789tjqk";
// Indexed by suit: hearts, spades, diamonds, clubs. The colour table and the suit cells use this
// same order, so a change here must be made in all of them.
const char k_suit_letters[] = "hsdc";
// The same fifteen endings as in k_load_extensions, in another order, so both searches agree on
// whether a picture exists. They can differ on which one: with Base.Png and Base.tga on a
// case-sensitive file system, this order finds the .tga first and the load order the .Png.
const char* const k_check_extensions[15] = {".png", ".tga", ".jpg", ".bmp", ".gif", ".Png", ".Tga", ".Jpg",
                                            ".Bmp", ".Gif", ".PNG", ".TGA", ".JPG", ".BMP", ".GIF"};
// Grouped by format, so that a PNG in any of the three spellings wins over a TGA, and a TGA over
// the rest.
const char* const k_load_extensions[15] = {".png", ".Png", ".PNG", ".tga", ".Tga", ".TGA", ".jpg", ".Jpg",
                                           ".JPG", ".bmp", ".Bmp", ".BMP", ".gif", ".Gif", ".GIF"};
// A user deck's own pictures, slots 0 to 7.
const char* const k_front_names[8] = {"Shape", "Base", "Suits", "Ranks", "Aces", "Kings", "Queens", "Jacks"};
const int k_blur_sides[] = {32, 64, 128, 256, 512, 1024, 2048};

// Float to int, cutting towards zero. Converting a value that does not fit an int is undefined, so
// large values give 0; a NaN fails both comparisons and gives 0 too.
int Trunc(float value)
{
    if (!(value > -2.0e9f && value < 2.0e9f)) return 0;
    return (int)value;
}

// Maps 0..1 to 0..255 and clamps whatever lies outside, so 0.5 gives 127 and 1.2 gives 255.
// CardsGenerateTintTga relies on the clamp: 255 - c must not wrap below zero in unsigned
// arithmetic.
unsigned ColourComponent(float component)
{
    int c = Trunc(component * 255.0f);
    return (unsigned)(c < 0 ? 0 : c > 255 ? 255 : c);
}

// Compares the last four characters, so the extension passed in has to be a dot and three letters.
bool HasExtensionNoCase(const char* path, const char* extension)
{
    size_t length = strlen(path);
    return length >= 4 && strcasecmp(path + length - 4, extension) == 0;
}

// The alpha type of a layer: its blend setting, or the picture's own alpha.
_EngTgaAlphaType LayerAlphaType(EngInt8 trans, EngInt8 kind, _EngTgaAlphaType own_alpha)
{
    // TGA and PNG pictures bring a usable alpha channel, so the trans setting has no effect on
    // them. The caller picks own_alpha: pips and ranks pass ETAT_BLEND_SKIP_CLEAR, court and ace
    // pictures ETAT_BLEND.
    if (kind == CARDS_ELEMENT_KIND_TGA || kind == CARDS_ELEMENT_KIND_PNG) return own_alpha;
    return trans == 0 ? ETAT_DARKNESS : trans == 1 ? ETAT_LIGHTNESS : ETAT_COLOUR;
}
} // namespace

// Rank 0 is the back and -1 the deck side; both ignore the suit. Suit 1 with rank 10 gives
// "ts.tga", suit 3 with rank 13 "kc.tga". Any other combination returns false and leaves out
// untouched.
bool CardsGenerateCardFilename(int suit, int rank, char* out, int size)
{
    // The longest name has six characters, plus the terminator.
    if (!out || size < 7) return false;
    if (rank == 0)
        snprintf(out, (size_t)size, "ba.tga");
    else if (rank == -1)
        snprintf(out, (size_t)size, "ds.tga");
    else if (rank >= 1 && rank <= 13 && suit >= 0 && suit <= 3)
        snprintf(out, (size_t)size, "%c%c.tga", k_rank_letters[rank - 1], k_suit_letters[suit]);
    else
        return false;
    return true;
}

// Recolours dark-on-light artwork: black becomes the colour, white stays white, and greys fall in
// between. Alpha is kept. The artwork's own hue is lost, since the darkest channel alone decides
// the strength.
void CardsGenerateTintTga(EngTga* tga, const float colour[3])
{
    if (!tga || !tga->m_data) return;
    unsigned c[3] = {ColourComponent(colour[0]), ColourComponent(colour[1]), ColourComponent(colour[2])};
    size_t count = (size_t)tga->m_width * (size_t)tga->m_height;
    for (size_t i = 0; i < count; i++)
    {
        EngUInt32 p = tga->m_data[i];
        unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        unsigned low = r < g ? r : g;
        low = low < b ? low : b;
        // k is how much ink the pixel has. With pure red as the colour, a black pixel has k = 255
        // and becomes (255, 0, 0); a grey of 128 has k = 127 and becomes (255, 128, 128).
        unsigned k = 255 - low;
        unsigned nr = 255 - (k * (255 - c[0])) / 255;
        unsigned ng = 255 - (k * (255 - c[1])) / 255;
        unsigned nb = 255 - (k * (255 - c[2])) / 255;
        tga->m_data[i] = (p & 0xFF000000u) | (nr << 16) | (ng << 8) | nb;
    }
}

// Softens all four channels, alpha included, with a 3 x 3 weighted mean, repeated passes times in
// place. It takes square pictures with a power-of-two side from 64 to 2048 and returns false for
// others, leaving them unchanged.
bool CardsGenerateApplyBlurToData(int passes, EngTga* tga)
{
    if (!tga || !tga->m_data)
    {
        DebugError(ENG_FN, "Invalid data");
        return false;
    }
    int side = tga->m_width;
    if (side < 33 || tga->m_height < 33 || side != tga->m_height)
    {
        DebugError(ENG_FN, "Invalid data dimensions");
        return false;
    }
    bool listed = false;
    for (int allowed : k_blur_sides)
        listed = listed || side == allowed;
    if (!listed)
    {
        DebugError(ENG_FN, "Invalid data dimensions (2)");
        return false;
    }
    // Tested after the size checks, so a picture of the wrong size is reported even when no blur
    // is asked for.
    if (passes <= 0) return true;
    static const float k_weights[3][3] = {{0.25f, 0.5f, 0.25f}, {0.5f, 1.0f, 0.5f}, {0.25f, 0.5f, 0.25f}};
    size_t count = (size_t)side * (size_t)side;
    EngUInt32* source = (EngUInt32*)EngMalloc((EngUInt32)(count * 4), "Blur", 0);
    if (!source) return false;
    for (int pass = 0; pass < passes; pass++)
    {
        // Each pass reads from a copy of the previous result. Reading from the picture being
        // written would mix blurred pixels into their neighbours' sums.
        memcpy(source, tga->m_data, count * 4);
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++)
            {
                float sums[4] = {0, 0, 0, 0};
                float total = 0;
                for (int dy = -1; dy <= 1; dy++)
                {
                    int yy = y + dy;
                    // Neighbours outside the picture are left out rather than read as black or
                    // wrapped round.
                    if (yy < 0 || yy >= side) continue;
                    for (int dx = -1; dx <= 1; dx++)
                    {
                        int xx = x + dx;
                        if (xx < 0 || xx >= side) continue;
                        float w = k_weights[dy + 1][dx + 1];
                        EngUInt32 p = source[(size_t)yy * side + xx];
                        for (int c = 0; c < 4; c++)
                            sums[c] += w * (float)((p >> (8 * c)) & 255);
                        total += w;
                    }
                }
                EngUInt32 out = 0;
                for (int c = 0; c < 4; c++)
                {
                    // Dividing by the weights really used keeps the brightness level at the
                    // borders: the total is 4 inside, 3 along an edge and 2.25 in a corner, so it
                    // is never zero.
                    float value = sums[c] / total;
                    unsigned v = value >= 255.0f ? 255u : (unsigned)value;
                    out |= (EngUInt32)v << (8 * c);
                }
                tga->m_data[(size_t)y * side + x] = out;
            }
    }
    EngFree(source, 0, "Blur");
    return true;
}

// ---------------------------------------------------------------------------
// Set-up

void Cards::GenerateResetState()
{
    m_generated_cards_path[0] = 0;
    m_generated_cards_path_set = false;
    m_generated_cards_flag = 0;
    // Frees the loaded pictures and the tinted sheets; the loop below then clears what that call
    // leaves in place, the paths, sizes and kinds.
    GenerateFreeElementParts();
    for (_CardsElementPart& part : m_elements)
    {
        part.path[0] = 0;
        part.part_width = part.part_height = 0;
        part.kind = CARDS_ELEMENT_KIND_TEXTURE;
    }
    m_gen.texture_size = 32;
    // The 32 above is a starting value; this stays false until GenerateSetCardTextureSize accepts
    // a size.
    m_gen.size_set = false;
    m_gen.halving = 0;
    m_gen.blur_passes = 0;
    m_gen.force_regenerate = false;
    m_gen.settings = g_mcg_default_settings;
    memset(m_gen.suit_cells, 0, sizeof(m_gen.suit_cells));
    memset(m_gen.rank_cells, 0, sizeof(m_gen.rank_cells));
    m_gen.atlas_on = false;
    m_gen.atlas_size = 0;
    // A negative first component means that no tint was chosen; SetRanksAndSuitsTextureColour then
    // draws in plain white.
    m_gen.atlas_tint[0] = -1.0f;
    m_gen.atlas_tint[1] = m_gen.atlas_tint[2] = m_gen.atlas_tint[3] = 1.0f;
    m_gen.found_path[0] = 0;
    // GeneratePrepareForGenerating refuses to work until this is set.
    m_gen.initialised = true;
}

// Takes the caller's name so that the error is logged under the method that received the bad slot.
bool Cards::GenerateSlotValid(int slot, const char* caller)
{
    if (slot >= 0 && slot < CARDS_NUM_ELEMENT_SLOTS) return true;
    DebugError(caller, "Invalid element num %d", slot);
    return false;
}

// Returns a pointer into m_elements, or null without logging for a bad slot. The part stays owned
// by the engine, and its part_width and part_height change from whole picture to cell size during
// preparation.
const _CardsElementPart* Cards::GenerateGetElementPart(int slot) const
{
    if (slot < 0 || slot >= CARDS_NUM_ELEMENT_SLOTS) return nullptr;
    return &m_elements[slot];
}

// Sets the side of the square canvas that cards are composed on, not of the saved file: each
// halving divides it by two, so 1024 with halving 2 saves 256 x 256 files. A refused size leaves
// the earlier settings as they were.
bool Cards::GenerateSetCardTextureSize(int size, EngUInt8 halving, int blur_passes)
{
    if (size != 32 && size != 64 && size != 128 && size != 256 && size != 512 && size != 1024)
    {
        DebugError(ENG_FN, "Size not ok (%d)", size);
        return false;
    }
    m_gen.texture_size = size;
    m_gen.size_set = true;
    // Two is the limit because GenerateASingleCard has two reduction steps, half and quarter.
    m_gen.halving = halving > 2 ? 2 : halving;
    m_gen.blur_passes = blur_passes;
    return true;
}

// ---------------------------------------------------------------------------
// Element files

bool Cards::GenerateFindElementFile(int slot, bool loader_order, char* out, int size)
{
    // Slot paths are stored without an extension; this tries the fifteen endings and leaves the
    // first existing file in out. The slot must have been checked by the caller.
    const char* const* extensions = loader_order ? k_load_extensions : k_check_extensions;
    for (int i = 0; i < 15; i++)
    {
        int written = snprintf(out, (size_t)size, "%s%s", m_elements[slot].path, extensions[i]);
        // All endings are four characters long, so if one does not fit, none of the others will.
        if (written <= 0 || written >= size) break;
        if (EngFileExists(out, 0)) return true;
    }
    // On failure out is an empty string, not the last path tried.
    out[0] = 0;
    return false;
}

bool Cards::GenerateCheckElementFileExists(int slot, bool log)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return false;
    // With no ace pictures in the settings the aces file is not needed, so its absence does not
    // count as missing.
    if (slot == CARDS_ELEMENT_ACES && m_gen.settings.num_aces_pics == 0) return true;
    if (!m_elements[slot].path[0])
    {
        if (log) DebugError(ENG_FN, "Element %d - no filename", slot);
        return false;
    }
    char path[CARDS_ELEMENT_PATH_SIZE + 8];
    if (GenerateFindElementFile(slot, false, path, sizeof(path))) return true;
    if (log) DebugError(ENG_FN, "Part %d : file not found <%s>", slot, m_elements[slot].path);
    return false;
}

// The returned string lives in m_gen.found_path, which the next call here or to
// GenerateLoadElementTexture overwrites. Copy it if it has to last longer.
const char* Cards::GenerateGetElementFilename(int slot, bool log)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return nullptr;
    if (!m_elements[slot].path[0])
    {
        if (log) DebugError(ENG_FN, "Element %d - no filename", slot);
        return nullptr;
    }
    if (GenerateFindElementFile(slot, false, m_gen.found_path, sizeof(m_gen.found_path))) return m_gen.found_path;
    if (log) DebugError(ENG_FN, "Part %d : file not found <%s>", slot, m_elements[slot].path);
    return nullptr;
}

// Giving neither folder nor name clears the slot and succeeds. Giving just one, or too long a
// pair, fails and keeps the old path. A well-formed path with no picture behind it fails too, but
// leaves the slot empty.
bool Cards::GenerateSetElementPathAndFilename(int slot, const char* folder, const char* name)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return false;
    bool has_folder = folder && folder[0], has_name = name && name[0];
    if (!has_folder && !has_name)
    {
        m_elements[slot].path[0] = 0;
        return true;
    }
    // 501 characters plus the separator make 502, the same limit that GenerateSetElementFilename
    // puts on a whole path.
    if (!has_folder || !has_name || strlen(folder) + strlen(name) > 501)
    {
        DebugError(ENG_FN, "Invalid path/filename for element %d", slot);
        return false;
    }
    snprintf(m_elements[slot].path, CARDS_ELEMENT_PATH_SIZE, "%s\\%s", folder, name);
    char found[CARDS_ELEMENT_PATH_SIZE + 8];
    if (!GenerateFindElementFile(slot, false, found, sizeof(found)))
    {
        DebugError(ENG_FN, "Element %d does not exist <%s>", slot, m_elements[slot].path);
        m_elements[slot].path[0] = 0;
        return false;
    }
    return true;
}

// The path must come without an extension, since the search appends one: "Base.png" would be
// looked up as "Base.png.png". An invalid argument keeps the old path, while a picture that is not
// found empties the slot.
bool Cards::GenerateSetElementFilename(int slot, const char* path)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return false;
    if (!path || !path[0] || strlen(path) > 502)
    {
        DebugError(ENG_FN, "Invalid filename for element %d", slot);
        return false;
    }
    EngSafeStrcpy(m_elements[slot].path, path, CARDS_ELEMENT_PATH_SIZE);
    char found[CARDS_ELEMENT_PATH_SIZE + 8];
    if (!GenerateFindElementFile(slot, false, found, sizeof(found)))
    {
        DebugError(ENG_FN, "Element %d does not exist <%s>", slot, path);
        m_elements[slot].path[0] = 0;
        return false;
    }
    return true;
}

// Points the eight face slots at the pictures of one folder. Returns 1 when all were found, 0 when
// some are missing, and -1 when the folder cannot be used.
EngInt8 Cards::GenerateSetFrontElementsPath(const char* folder, bool log)
{
    // Cleared before the folder is checked, so a bad folder leaves the slots empty instead of
    // still pointing at the previous deck.
    for (int slot = 0; slot < 8; slot++)
        m_elements[slot].path[0] = 0;
    if (!folder || !folder[0] || strlen(folder) > 502)
    {
        DebugError(ENG_FN, "Invalid Path");
        return -1;
    }
    if (!EngFileDirectoryExists(folder))
    {
        DebugError(ENG_FN, "Directory not found <%s>", folder);
        return -1;
    }
    EngInt8 all = 1;
    for (int slot = 0; slot < 8; slot++)
    {
        snprintf(m_elements[slot].path, CARDS_ELEMENT_PATH_SIZE, "%s\\%s", folder, k_front_names[slot]);
        char found[CARDS_ELEMENT_PATH_SIZE + 8];
        if (!GenerateFindElementFile(slot, false, found, sizeof(found)))
        {
            if (log) DebugNoteWithCaller(ENG_FN, "No %s picture in <%s>", k_front_names[slot], folder);
            // A missing picture gets an empty path, which is what lets GenerateLoadElementPart
            // treat absent court pictures as optional.
            m_elements[slot].path[0] = 0;
            all = 0;
        }
    }
    return all;
}

// Finds a slot's picture in load order and, unless name_only is set, loads it into the caller's
// texture. The result is the shared found_path buffer, or null on failure.
const char* Cards::GenerateLoadElementTexture(int slot, EngTexture* texture, bool name_only)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return nullptr;
    if (!m_elements[slot].path[0] || !GenerateFindElementFile(slot, true, m_gen.found_path, sizeof(m_gen.found_path)))
        return nullptr;
    if (name_only) return m_gen.found_path;
    if (!texture) return nullptr;
    // PNG keeps its alpha; the shape's comes from its brightest channel, any
    // other picture's from its darkness.
    char alpha_type = HasExtensionNoCase(m_gen.found_path, ".png") ? 2 : slot == CARDS_ELEMENT_SHAPE ? 3 : 6;
    // The old texture is gone from here on, even if the load below fails.
    texture->Destroy();
    if (!texture->LoadFromFile(m_gen.found_path, 1, alpha_type))
    {
        DebugError(ENG_FN, "Could not load element texture <%s>", m_gen.found_path);
        return nullptr;
    }
    return m_gen.found_path;
}

// Reads a slot's file into its picture. TGA files are read as they are; other
// files are decoded with the texture loader's decoders and given its alpha
// rules, without needing a device.
bool Cards::GenerateLoadElementTgaData(int slot)
{
    _CardsElementPart& part = m_elements[slot];
    if (!part.path[0])
    {
        // The overlay is optional, so an empty path is not worth an error there; the method still
        // returns false and GenerateLoadElementPart turns that into success.
        if (slot != CARDS_ELEMENT_OVERLAY) DebugError(ENG_FN, "Invalid filename in element %d", slot);
        return false;
    }
    char path[CARDS_ELEMENT_PATH_SIZE + 8];
    if (!GenerateFindElementFile(slot, true, path, sizeof(path)))
    {
        DebugError(ENG_FN, "Could not load element %d <%s>", slot, part.path);
        return false;
    }
    if (HasExtensionNoCase(path, ".tga"))
    {
        if (!part.tga.LoadFromFile(path, 1))
        {
            DebugError(ENG_FN, "Could not load element %d <%s>", slot, path);
            return false;
        }
        part.kind = CARDS_ELEMENT_KIND_TGA;
        // A fade_level of 0 or less means no fading, and values above 1 count as 1. The shape is
        // left out, so the card's outline keeps its alpha.
        float fade = m_gen.settings.fade_level;
        if (slot != CARDS_ELEMENT_SHAPE && fade > 0.0f) part.tga.FadeAlpha(fade > 1.0f ? 1.0f : fade);
        return true;
    }
    // Once loading succeeds the image has to be released with PlatImageFree on every way out,
    // including the failed Create below.
    PlatImage image;
    char reason[128];
    if (!PlatImageLoadFile(path, &image, reason, sizeof(reason)))
    {
        DebugError(ENG_FN, "Could not load element texture <%s>", path);
        DebugNoteWithCaller(ENG_FN, "%s", reason);
        return false;
    }
    if (!part.tga.Create(image.width, image.height, 32))
    {
        DebugError(ENG_FN, "Could not create tga data <%s>", path);
        PlatImageFree(&image);
        return false;
    }
    bool png = HasExtensionNoCase(path, ".png");
    // Kept for LayerAlphaType: a PNG blends by its own alpha, other decoded files by the layer's
    // trans setting.
    part.kind = png ? CARDS_ELEMENT_KIND_PNG : CARDS_ELEMENT_KIND_TEXTURE;
    size_t count = (size_t)image.width * (size_t)image.height;
    for (size_t i = 0; i < count; i++)
    {
        EngUInt32 p = image.pixels[i];
        if (!png)
        {
            unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            unsigned alpha;
            if (slot == CARDS_ELEMENT_SHAPE)
                alpha = EngTexture_GetPixelAlphaFromBrightness(3, (unsigned char)r, (unsigned char)g, (unsigned char)b);
            else // darkness, then inverted: the darkest channel
                alpha = 255u -
                        EngTexture_GetPixelAlphaFromBrightness(6, (unsigned char)r, (unsigned char)g, (unsigned char)b);
            // Replaces the alpha byte and keeps the colour.
            p = (p & 0x00FFFFFFu) | (alpha << 24);
        }
        part.tga.m_data[i] = p;
    }
    PlatImageFree(&image);
    return true;
}

// Returns true with loaded still false when an optional picture is absent: aces that are switched
// off, courts without a path, or an overlay that cannot be read. Code that draws a part must
// therefore test loaded and not rely on this result.
bool Cards::GenerateLoadElementPart(int slot)
{
    if (!GenerateSlotValid(slot, ENG_FN)) return false;
    _CardsElementPart& part = m_elements[slot];
    // The old picture is dropped first, so a failed load cannot leave the previous deck's element
    // in the slot.
    part.tga.Destroy();
    part.loaded = false;
    if (slot == CARDS_ELEMENT_ACES && m_gen.settings.num_aces_pics == 0) return true;
    if ((slot == CARDS_ELEMENT_KINGS || slot == CARDS_ELEMENT_QUEENS || slot == CARDS_ELEMENT_JACKS) && !part.path[0])
        return true;
    if (!GenerateLoadElementTgaData(slot))
    {
        part.tga.Destroy();
        if (slot == CARDS_ELEMENT_OVERLAY) return true;
        DebugError(ENG_FN, "Could not load element <%d> <%s>", slot, part.path);
        return false;
    }
    if (!part.tga.m_data || part.tga.m_width < 1 || part.tga.m_height < 1)
    {
        DebugError(ENG_FN, "Invalid tga data");
        part.tga.Destroy();
        return false;
    }
    // Whole-picture size for now. GeneratePrepareForGenerating later cuts it down to one cell for
    // pictures that are sheets.
    part.part_width = part.tga.m_width;
    part.part_height = part.tga.m_height;
    part.loaded = true;
    return true;
}

// Frees pixels but keeps the paths, so the same deck can be prepared again without setting its
// elements anew.
void Cards::GenerateFreeElementParts()
{
    for (_CardsElementPart& part : m_elements)
    {
        part.tga.Destroy();
        part.loaded = false;
    }
    for (int suit = 0; suit < 4; suit++)
    {
        m_gen.tinted_suits[suit].Destroy();
        m_gen.tinted_ranks[suit].Destroy();
    }
}

// ---------------------------------------------------------------------------
// Preparing

EngInt8 Cards::GeneratePrepareForGenerating()
{
    // Loads all slots, works out the sheet cells, then tints. Returns 1 when all went well, 0 when
    // a needed element was replaced by an empty picture or could not be made, and -1 when nothing
    // can be drawn.
    if (!m_gen.initialised)
    {
        DebugError(ENG_FN, "Error - Call Cards::Init() first");
        return -1;
    }
    EngInt8 result = 1;
    for (int slot = 0; slot < CARDS_NUM_ELEMENT_SLOTS; slot++)
    {
        if (GenerateLoadElementPart(slot)) continue;
        // Cards can be composed without these: GenerateASingleCard skips them when they are not
        // loaded.
        if (slot == CARDS_ELEMENT_KINGS || slot == CARDS_ELEMENT_QUEENS || slot == CARDS_ELEMENT_JACKS ||
            slot == CARDS_ELEMENT_OVERLAY)
            continue;
        DebugError(ENG_FN, "Could not create element part %d - creating empty data", slot);
        result = 0;
        _CardsElementPart& part = m_elements[slot];
        int size = m_gen.texture_size;
        if (!part.tga.CreateWithColour(size, size, 32, 1.0f, 1.0f, 1.0f, 0.0f))
        {
            DebugError(ENG_FN, "Could not create empty tga data (part %d)", slot);
            continue;
        }
        part.kind = CARDS_ELEMENT_KIND_TGA;
        part.part_width = size;
        part.part_height = size;
        part.loaded = true;
    }

    // These sheets hold 2 x 2 cells, one per suit: a 512-pixel sheet has cells of 256.
    for (int slot : {CARDS_ELEMENT_SUITS, CARDS_ELEMENT_KINGS, CARDS_ELEMENT_QUEENS, CARDS_ELEMENT_JACKS})
    {
        m_elements[slot].part_width = m_elements[slot].tga.m_width / 2;
        m_elements[slot].part_height = m_elements[slot].tga.m_height / 2;
    }
    // The ranks sheet is a 4 x 4 grid, so a 512-pixel sheet has cells of 128.
    m_elements[CARDS_ELEMENT_RANKS].part_width = m_elements[CARDS_ELEMENT_RANKS].tga.m_width / 4;
    m_elements[CARDS_ELEMENT_RANKS].part_height = m_elements[CARDS_ELEMENT_RANKS].tga.m_height / 4;
    // With more than one ace picture the aces are a 2 x 2 sheet as well; a single ace picture
    // keeps its full size.
    if (m_gen.settings.num_aces_pics > 1)
    {
        m_elements[CARDS_ELEMENT_ACES].part_width = m_elements[CARDS_ELEMENT_ACES].tga.m_width / 2;
        m_elements[CARDS_ELEMENT_ACES].part_height = m_elements[CARDS_ELEMENT_ACES].tga.m_height / 2;
    }

    int sw = m_elements[CARDS_ELEMENT_SUITS].part_width, sh = m_elements[CARDS_ELEMENT_SUITS].part_height;
    const int suit_places[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; // hearts, spades, diamonds, clubs
    for (int suit = 0; suit < 4; suit++)
    {
        m_gen.suit_cells[suit][0] = suit_places[suit][0] * sw;
        m_gen.suit_cells[suit][1] = suit_places[suit][1] * sh;
    }
    int rw = m_elements[CARDS_ELEMENT_RANKS].part_width, rh = m_elements[CARDS_ELEMENT_RANKS].part_height;
    // The sheet starts with the two and ends with the ace. Ten gives 8 % 4 = 0 and 8 / 4 = 2, the
    // first cell of the third row; the king is column 3 of that row, and the ace opens the fourth.
    for (int rank = 1; rank <= 13; rank++)
    {
        int column, row;
        if (rank == 1)
            column = 0, row = 3;
        else
            column = (rank - 2) % 4, row = (rank - 2) / 4;
        m_gen.rank_cells[rank - 1][0] = column * rw;
        m_gen.rank_cells[rank - 1][1] = row * rh;
    }

    // Has to follow loading, as it copies the suits and ranks sheets. It fails if either is not
    // loaded.
    if (!GenerateSetupSuitAndRankDatas()) return -1;

    const _McgSettings& s = m_gen.settings;
    _CardsElementPart& base = m_elements[CARDS_ELEMENT_BASE];
    // This tint works the other way round from CardsGenerateTintTga: it multiplies, so white
    // becomes the colour and black stays black. A darkest channel of 200 with a component of 0.5
    // gives 100. It changes the loaded base itself, which is correct once per load; preparing
    // again reloads the base first.
    if (s.use_base_col && base.loaded)
    {
        size_t count = (size_t)base.tga.m_width * (size_t)base.tga.m_height;
        for (size_t i = 0; i < count; i++)
        {
            EngUInt32 p = base.tga.m_data[i];
            unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            unsigned m = r < g ? r : g;
            m = m < b ? m : b;
            unsigned c[3];
            for (int k = 0; k < 3; k++)
            {
                int v = Trunc((float)m * s.base_col[k]);
                c[k] = (unsigned)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            base.tga.m_data[i] = (p & 0xFF000000u) | (c[0] << 16) | (c[1] << 8) | c[2];
        }
    }
    return result;
}

// Makes one recoloured copy of the suits sheet and one of the ranks sheet per suit, so that
// drawing a card needs no tinting. The loaded sheets themselves stay unchanged as the source for
// the next suit.
bool Cards::GenerateSetupSuitAndRankDatas()
{
    _CardsElementPart& suits = m_elements[CARDS_ELEMENT_SUITS];
    _CardsElementPart& ranks = m_elements[CARDS_ELEMENT_RANKS];
    if (!suits.loaded || !ranks.loaded)
    {
        DebugError(ENG_FN, "Elements not ok");
        return false;
    }
    const _McgSettings& s = m_gen.settings;
    bool four = m_catalogue.four_colours;
    // In a two-colour deck diamonds take the hearts colour and clubs the spades colour, whatever
    // their own settings say.
    const float* colours[4] = {s.hearts_col, s.spades_col, four ? s.diamonds_col : s.hearts_col,
                               four ? s.clubs_col : s.spades_col};
    for (int suit = 0; suit < 4; suit++)
    {
        EngTga& suit_sheet = m_gen.tinted_suits[suit];
        EngTga& rank_sheet = m_gen.tinted_ranks[suit];
        suit_sheet.Destroy();
        rank_sheet.Destroy();
        if (!suit_sheet.CreateFromOtherTga(&suits.tga, 1) || !rank_sheet.CreateFromOtherTga(&ranks.tga, 1))
        {
            DebugError(ENG_FN, "Elements not ok");
            return false;
        }
        // suits_no_colours spares the symbols, for artwork that has its own colours; the rank
        // indices are tinted all the same.
        if (!s.suits_no_colours) CardsGenerateTintTga(&suit_sheet, colours[suit]);
        CardsGenerateTintTga(&rank_sheet, colours[suit]);
    }
    return true;
}

// ---------------------------------------------------------------------------
// One card

// Draws one layer: the rectangle moved back inside the canvas; a layer that
// ends up with no size is skipped.
bool Cards::GenerateDrawLayer(EngTga* canvas, EngTga* source, int src_x, int src_y, int src_w, int src_h, int x, int y,
                              int w, int h, bool turned, _EngTgaAlphaType mode, float opacity)
{
    // The size is cut before the position is moved: once w fits the canvas, shifting x back cannot
    // leave a part hanging over the other edge.
    if (w > canvas->m_width) w = canvas->m_width;
    if (h > canvas->m_height) h = canvas->m_height;
    // An empty layer counts as drawn, since the callers take false as a failed card.
    if (w <= 0 || h <= 0 || src_w <= 0 || src_h <= 0 || !source->m_data) return true;
    // On a canvas of 256, a layer 20 wide at x = 250 moves to 236; it keeps its size instead of
    // being cropped.
    if (x + w > canvas->m_width) x = canvas->m_width - w;
    if (y + h > canvas->m_height) y = canvas->m_height - h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return canvas->FillFromOtherTga(src_x, src_y, src_w, src_h, source, x, y, w, h, turned, turned, mode, 0, opacity,
                                    0) != 0;
}

// Composes one picture and saves it. Ranks 1 to 13 are faces, 0 the back and -1 the deck side. The
// order of the layers matters, as later ones cover earlier ones: shape, base, court pips, picture,
// centre pips, corner pips, rank indices. Needs a successful GeneratePrepareForGenerating before
// it.
bool Cards::GenerateASingleCard(int suit, int rank)
{
    const _McgSettings& s = m_gen.settings;
    if (rank > 0 && (suit < 0 || suit > 3 || rank > 13))
    {
        DebugError(ENG_FN, "Invalid suit or rank: %d,%d", suit, rank);
        return false;
    }
    if (rank < -1)
    {
        DebugError(ENG_FN, "Invalid rank: %d", rank);
        return false;
    }
    // Written as a negated test so that a NaN size is refused as well.
    if (rank >= 11 && !(s.court_cards_width > 0.0f && s.court_cards_height > 0.0f))
    {
        DebugError(ENG_FN, "Problem with mcg_settings");
        return false;
    }
    const int W = m_gen.texture_size, H = m_gen.texture_size;
    // Margins that the sizes below are scaled from. On a 256 canvas they are 7.68 and 2.56,
    // leaving an inner area of 240.64 x 250.88.
    const float mx = 0.03f * (float)W, my = 0.01f * (float)H;
    const float IW = (float)W - 2.0f * mx, IH = (float)H - 2.0f * my;
    // Opacity of the pips, pictures and indices. A fade_level of 0 means not set and draws them at
    // full strength.
    float u = s.fade_level > 0.0f ? s.fade_level : 1.0f;
    if (!(u <= 1.0f)) u = 1.0f;

    // The depth of the top-left corner's index and pip, which pushes the
    // centre down when only one corner is marked.
    int D = 0;
    if (s.side_pips_on <= 1 && (s.ranks_on == 0 || s.ranks_on == 2) && !(s.side_pips_on == 0 && s.ranks_on == 0))
    {
        int A = 0, B = 0;
        if (s.ranks_on == 2)
        {
            int rh = Trunc(s.rank_h * 36.0f * IH / 256.0f);
            A = Trunc((float)H * (s.rank_y + 0.12f) - (float)(rh / 2)) - rh / 2 + rh;
        }
        if (s.side_pips_on == 1)
        {
            int hs = Trunc((float)Trunc(IH * 36.0f / 256.0f) * s.side_pips_h);
            B = Trunc((float)H * (s.side_pips_y + 0.27f) - (float)(hs / 2));
        }
        // The deeper of the two marks counts. Half of D is later added to the vertical position of
        // the picture and the centre pips.
        D = A > B ? A : B;
    }

    char name[16];
    CardsGenerateCardFilename(suit, rank, name, sizeof(name));
    EngTga canvas;
    bool ok = canvas.CreateWithColour(W, H, 32, 1.0f, 1.0f, 1.0f, 0.0f) != 0;
    _CardsElementPart& shape = m_elements[CARDS_ELEMENT_SHAPE];
    _CardsElementPart& base = m_elements[CARDS_ELEMENT_BASE];
    // The deck side has neither the card's shape nor its base under it.
    if (ok && rank != -1)
    {
        if (shape.loaded)
            ok = canvas.FillFromOtherTga(0, 0, -1, -1, &shape.tga, 0, 0, -1, -1, 0, 0, ETAT_COPY, 1, 1.0f, 0) != 0;
        if (ok && base.loaded)
            ok = canvas.FillFromOtherTga(0, 0, -1, -1, &base.tga, 0, 0, -1, -1, 0, 0, ETAT_COLOUR, 0, 1.0f, 0) != 0;
    }
    if (ok && rank == 0)
    {
        _CardsElementPart& back = m_elements[CARDS_ELEMENT_BACK];
        _CardsElementPart& overlay = m_elements[CARDS_ELEMENT_OVERLAY];
        if (back.loaded)
            ok = canvas.FillFromOtherTga(0, 0, -1, -1, &back.tga, 0, 0, -1, -1, 0, 0, ETAT_COLOUR, 0, 1.0f, 0) != 0;
        // Goes on after the back, so that it lies on top of it.
        if (ok && overlay.loaded)
            ok = canvas.FillFromOtherTga(0, 0, -1, -1, &overlay.tga, 0, 0, -1, -1, 0, 0, ETAT_BLEND, 0, 1.0f, 0) != 0;
    }
    else if (ok && rank == -1)
    {
        _CardsElementPart& side = m_elements[CARDS_ELEMENT_SIDE];
        if (side.loaded)
            ok = canvas.FillFromOtherTga(0, 0, -1, -1, &side.tga, 0, 0, -1, -1, 0, 0, ETAT_COPY, 0, 1.0f, 0) != 0;
    }
    else if (ok)
    {
        _CardsElementPart& suits = m_elements[CARDS_ELEMENT_SUITS];
        _CardsElementPart& ranks = m_elements[CARDS_ELEMENT_RANKS];
        EngTga* suit_sheet = &m_gen.tinted_suits[suit];
        const int spw = suits.part_width, sph = suits.part_height;
        // Worked out by GeneratePrepareForGenerating; the tinted sheets have the layout of the
        // original, so the same cell serves for them.
        const int scx = m_gen.suit_cells[suit][0], scy = m_gen.suit_cells[suit][1];
        const _EngTgaAlphaType pip_alpha = LayerAlphaType(s.suits_trans, suits.kind, ETAT_BLEND_SKIP_CLEAR);
        const bool court = rank >= 11;

        // Court pips.
        if (court && (s.add_pips_to_court_cards == 1 || s.add_pips_to_court_cards == 2) && suits.loaded)
        {
            // Drawn before the court picture, which may therefore cover part of them. With a
            // setting of 1 on a 256 canvas a pip is 45 x 41 pixels.
            int pw = Trunc(s.court_pips_w * IW * 48.0f / 256.0f);
            int ph = Trunc(s.court_pips_h * IH * 42.0f / 256.0f);
            int entries = s.side_pips_on == 1 ? 1 : 2;
            for (int e = 0; e < entries && ok; e++)
            {
                const _CardsPipPlace& place = g_cards_court_pips.places[e];
                // The offset is reversed for the turned pip, so the pair stays symmetrical about
                // the centre: an x offset of 0.1 moves the places from 0.28 and 0.72 to 0.33 and
                // 0.67.
                float sign = place.turned ? -1.0f : 1.0f;
                float x = place.x + sign * s.court_pips_x / 2.0f, y = place.y + sign * s.court_pips_y / 2.0f;
                // Turns the pip's centre into its left edge. The half margin added at the end
                // keeps the middle in the middle: at x = 0.5 on a 256 canvas, 248.32 * 0.5 + 3.84
                // = 128, less half the pip.
                int dx = Trunc(((float)W - mx) * x - (float)(pw / 2) + mx / 2.0f);
                int dy = Trunc(((float)H - my) * y - (float)(ph / 2) + my / 2.0f);
                ok = GenerateDrawLayer(&canvas, suit_sheet, scx, scy, spw, sph, dx, dy, pw, ph, place.turned != 0,
                                       pip_alpha, u);
            }
        }

        // Court or ace picture.
        int picture_slot = rank == 11   ? CARDS_ELEMENT_JACKS
                           : rank == 12 ? CARDS_ELEMENT_QUEENS
                           : rank == 13 ? CARDS_ELEMENT_KINGS
                           : rank == 1  ? CARDS_ELEMENT_ACES
                                        : -1;
        if (ok && picture_slot >= 0 && m_elements[picture_slot].loaded)
        {
            _CardsElementPart& picture = m_elements[picture_slot];
            // Both sizes are taken from the inner height, so equal settings give a square picture.
            // A value of 0.5 on a 256 canvas gives 125 pixels.
            int cw = EngRoundFloat(s.court_cards_width * IH), ch = EngRoundFloat(s.court_cards_height * IH);
            if (cw > W) cw = W;
            if (ch > H) ch = H;
            int src_x = 0, src_y = 0;
            int src_w = picture.part_width, src_h = picture.part_height;
            bool draw = true, mirrored = s.court_cards_mirrored != 0;
            if (rank == 1)
            {
                mirrored = false;
                if (s.num_aces_pics == 0)
                    draw = false;
                else if (s.num_aces_pics == 1)
                {
                    // A single ace picture belongs to the ace of spades and is used whole, with a
                    // fixed height of 147 pixels on a 256 canvas instead of court_cards_height.
                    draw = suit == CARDS_SUIT_SPADES;
                    src_x = src_y = 0;
                    src_w = picture.tga.m_width;
                    src_h = picture.tga.m_height;
                    ch = Trunc(IH * 150.0f / 256.0f);
                }
            }
            // The cell of the suit in a 2 x 2 sheet.
            if (rank != 1 || s.num_aces_pics > 1)
            {
                // Same arrangement as the suit cells: hearts and spades on top, clubs and diamonds
                // below.
                const int places[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                src_x = places[suit][0] * picture.part_width;
                src_y = places[suit][1] * picture.part_height;
            }
            _EngTgaAlphaType alpha = LayerAlphaType(s.court_cards_trans, picture.kind, ETAT_BLEND);
            if (draw)
            {
                // An offset of 1 means half the canvas: on 256 pixels, 0.25 moves a picture 125
                // wide from 65 to 97. It is then held inside the card.
                int x = (W - cw) / 2 + EngRoundFloat(s.court_cards_x * (float)W * 0.5f);
                if (x + cw > W) x = W - cw;
                if (x < 0) x = 0;
                int cy = EngRoundFloat(s.court_cards_y * (float)H * 0.5f);
                if (mirrored)
                {
                    int y = H / 2 + D / 2 - ch / 2 + cy;
                    if (y + ch > H) y = H - ch;
                    if (y < 0) y = 0;
                    // The cell holds half a figure. It is drawn upright in the top half and turned
                    // in the bottom half; both use ch / 2, so they meet without a gap when ch is
                    // odd.
                    ok = GenerateDrawLayer(&canvas, &picture.tga, src_x, src_y, src_w, src_h, x, y, cw, ch / 2, false,
                                           alpha, u) &&
                         GenerateDrawLayer(&canvas, &picture.tga, src_x, src_y, src_w, src_h, x, y + ch / 2, cw, ch / 2,
                                           true, alpha, u);
                }
                else
                {
                    int y = (H - ch) / 2 + D / 2;
                    if (y + ch > H) y = H - ch;
                    // Clamped once before the user's offset is added and once after, so cy counts
                    // from a position on the card, not from one that D had pushed over the edge.
                    if (y < 0) y = 0;
                    y += cy;
                    if (y + ch > H) y = H - ch;
                    if (y < 0) y = 0;
                    ok = GenerateDrawLayer(&canvas, &picture.tga, src_x, src_y, src_w, src_h, x, y, cw, ch, false,
                                           alpha, u);
                }
            }
        }

        // Centre pips.
        if (ok && s.main_pips_on != 0 && suits.loaded && rank <= 10)
        {
            // The tables cover ranks up to ten; rank <= 10 above keeps court cards out.
            const _CardsPipTable& table = g_cards_pip_tables[rank];
            // The standard pip, 52 x 43 on a 256 canvas, before main_pip_w and main_pip_h scale
            // it.
            int PW = Trunc(IW * 56.0f / 256.0f), PH = Trunc(IH * 44.0f / 256.0f);
            int pw = Trunc(s.main_pip_w * (float)PW), ph = Trunc(s.main_pip_h * (float)PH);
            int shift = 0;
            bool skip = false;
            if (rank == 1)
            {
                // The ace of spades has a pip two and a half times the normal size, 130 for 52,
                // and the other aces one and a half times, 78. Setting add_aces_center_pip to 2
                // gives spades the smaller one too.
                bool spade = suit == CARDS_SUIT_SPADES;
                if (spade && s.add_aces_center_pip != 2)
                    pw = 5 * pw / 2, ph = 5 * ph / 2;
                else
                    pw = 3 * pw / 2, ph = 3 * ph / 2;
                // No pip on spades when the setting is 0, nor on any ace when there are four ace
                // pictures.
                skip = (spade && s.add_aces_center_pip == 0) || s.num_aces_pics == 4;
                float ace_shift = s.aces_center_pip_shift[suit];
                if (ace_shift != 0.0f) shift = Trunc(IH * ace_shift);
            }
            for (int e = 0; e < table.count && ok && !skip; e++)
            {
                const _CardsPipPlace& place = table.places[e];
                int x0 = Trunc(((float)W - mx) * place.x - (float)(pw / 2) + mx / 2.0f);
                // main_pips_w spreads the columns about the centre: 1 keeps x0 and 0 puts all pips
                // in the middle. With W = 256, pw = 52 and x0 = 47, a value of 0.5 gives 23 + 51 =
                // 74, about half as far from the centre position of 102.
                int dx = Trunc((float)x0 * s.main_pips_w) + Trunc((1.0f - s.main_pips_w) * (float)(W - pw) / 2.0f) +
                         Trunc(s.main_pips_x * (float)(W - pw));
                int y0 = Trunc(((float)H - my) * place.y - (float)(ph / 2) + my / 2.0f);
                int dy = Trunc((float)y0 * s.main_pips_h) + Trunc((1.0f - s.main_pips_h) * (float)(H - ph) / 2.0f) +
                         Trunc(s.main_pips_y * (float)(W - pw)) + D / 2 + shift;
                ok = GenerateDrawLayer(&canvas, suit_sheet, scx, scy, spw, sph, dx, dy, pw, ph, place.turned != 0,
                                       pip_alpha, u);
            }
        }

        // Corner pips, then rank indices.
        if (ok && s.side_pips_on != 0 && suits.loaded && !(court && s.add_pips_to_court_cards >= 2))
        {
            // Court cards get no corner pips when add_pips_to_court_cards is 2 or more; at 1 they
            // have both kinds.
            int sw = Trunc(s.side_pips_w * (float)Trunc(IW * 36.0f / 256.0f));
            int sh = Trunc((float)Trunc(IH * 36.0f / 256.0f) * s.side_pips_h);
            int entries = s.side_pips_on == 1 ? 1 : 2;
            for (int e = 0; e < entries && ok; e++)
            {
                const _CardsPipPlace& place = g_cards_corner_pips.places[e];
                int sign = place.turned ? -1 : 1;
                float x = place.x + (float)sign * s.side_pips_x, y = place.y + (float)sign * s.side_pips_y;
                // Subtracts one more width on the side facing the border, so the inner edge of the
                // pip ends up half a pip outside its place. The sign makes the turned corner do
                // the same the other way.
                int dx = Trunc((float)W * x - (float)(sw / 2)) - sign * sw;
                int dy = Trunc((float)H * y - (float)(sh / 2)) - sign * sh;
                ok = GenerateDrawLayer(&canvas, suit_sheet, scx, scy, spw, sph, dx, dy, sw, sh, place.turned != 0,
                                       pip_alpha, u);
                // Setting 3 repeats each pip at the mirrored x, which fills all four corners: on a
                // 256 canvas a pip 33 wide at 10 gets its partner at 213.
                if (ok && s.side_pips_on == 3)
                    ok = GenerateDrawLayer(&canvas, suit_sheet, scx, scy, spw, sph, W - dx - sw, dy, sw, sh,
                                           place.turned != 0, pip_alpha, u);
            }
        }
        if (ok && s.ranks_on != 0 && ranks.loaded)
        {
            // A whole ranks sheet already in this suit's colour, so the cell depends on the rank
            // alone.
            EngTga* rank_sheet = &m_gen.tinted_ranks[suit];
            int rw = Trunc(s.rank_w * 42.0f * IW / 256.0f), rh = Trunc(s.rank_h * 36.0f * IH / 256.0f);
            const _EngTgaAlphaType rank_alpha = LayerAlphaType(s.rank_trans, ranks.kind, ETAT_BLEND_SKIP_CLEAR);
            int entries = s.ranks_on == 1 ? 1 : 2;
            for (int e = 0; e < entries && ok; e++)
            {
                const _CardsPipPlace& place = g_cards_rank_indices.places[e];
                int sign = place.turned ? -1 : 1;
                float x = place.x + (float)sign * s.rank_x, y = place.y + (float)sign * s.rank_y;
                // The place marks the inner corner of the index, which grows towards the border as
                // rank_w rises. For the turned one at 0.9 on a 256 canvas with rw = 39, dx is 211
                // + 19 = 230; that overhangs, so GenerateDrawLayer moves it back to 217.
                int dx = Trunc((float)W * x - (float)(rw / 2)) - sign * (rw / 2);
                int dy = Trunc((float)H * y - (float)(rh / 2)) - sign * (rh / 2);
                ok = GenerateDrawLayer(&canvas, rank_sheet, m_gen.rank_cells[rank - 1][0],
                                       m_gen.rank_cells[rank - 1][1], ranks.part_width, ranks.part_height, dx, dy, rw,
                                       rh, place.turned != 0, rank_alpha, u);
            }
        }
    }

    // Halve, blur the faces, save.
    EngTga half, quarter;
    // Points at one of the three local pictures, each of which lives until the method returns, so
    // it remains valid for the blur and the save.
    EngTga* result = &canvas;
    if (ok && m_gen.halving >= 1)
    {
        ok = half.CreateFromTwiceSizeData(&canvas, 1) != 0;
        result = &half;
        if (ok && m_gen.halving >= 2)
        {
            ok = quarter.CreateFromTwiceSizeData(&half, 1) != 0;
            result = &quarter;
        }
    }
    // Done after halving, so the passes act on the pixels that are saved. The result is not
    // checked: a face whose size the blur refuses is logged and saved unblurred.
    if (ok && rank > 0 && m_gen.blur_passes > 0) CardsGenerateApplyBlurToData(m_gen.blur_passes, result);
    if (ok)
    {
        char path[CARDS_ELEMENT_PATH_SIZE + 16];
        // Fails when no output folder has been set or when the path would be cut short, so a face
        // is not written under a truncated name.
        ok = m_generated_cards_path_set &&
             snprintf(path, sizeof(path), "%s\\%s", m_generated_cards_path, name) < (int)sizeof(path) &&
             result->SaveToFile(path);
    }
    if (!ok) DebugError(ENG_FN, "Problem creating card [%d,%d]", suit, rank);
    return ok;
}

// ---------------------------------------------------------------------------
// The deck

EngInt8 Cards::GenerateAllCards()
{
    // Makes the 52 faces, the back, the deck side and, when switched on, the atlas. Returns -1 if
    // preparing failed and nothing was drawn, 0 if any picture could not be made, and 1 otherwise.
    EngInt8 prepared = GeneratePrepareForGenerating();
    if (prepared < 0)
    {
        GenerateFreeElementParts();
        return -1;
    }
    EngInt8 result = 1;
    for (int suit = 0; suit < 4; suit++)
        for (int rank = 1; rank <= 13; rank++)
            if (!GenerateASingleCard(suit, rank)) result = 0;
    if (!GenerateASingleCard(0, 0)) result = 0;
    if (!GenerateASingleCard(0, -1)) result = 0;
    // Has to come before the parts are freed, because the atlas is cut from the tinted sheets.
    if (m_gen.atlas_on && !GenerateRankAndSuitsTex()) result = 0;
    GenerateFreeElementParts();
    m_gen.force_regenerate = false;
    return result;
}

// ---------------------------------------------------------------------------
// The atlas of rank indices and suit symbols

void Cards::GenerateSetRanksAndSuitsOptions(bool on, int size)
{
    // Records the wish only; the atlas is written by the next GenerateAllCards. The size is the
    // side of the square atlas and is checked there, where anything below 5 fails.
    m_gen.atlas_on = on;
    m_gen.atlas_size = size;
}

// Lays seventeen symbols out in a grid of five columns and four rows: cells 0 to 12 are ace to
// king, 13 to 16 the suits. RenderRankOrSuitIcon reads the same grid, so both must change
// together.
bool Cards::GenerateRankAndSuitsTex()
{
    int a = m_gen.atlas_size;
    EngTga atlas;
    if (a < 5 || !atlas.CreateWithColour(a, a, 32, 1.0f, 1.0f, 1.0f, 0.0f))
    {
        DebugError(ENG_FN, "Could not create Tga data");
        return false;
    }
    // At least one pixel each, given a >= 5. An atlas of 256 has cells of 51 x 64.
    int cw = a / 5, ch = a / 4;
    _CardsElementPart& ranks = m_elements[CARDS_ELEMENT_RANKS];
    _CardsElementPart& suits = m_elements[CARDS_ELEMENT_SUITS];
    if (!ranks.loaded || !m_gen.tinted_ranks[0].m_data)
    {
        DebugError(ENG_FN, "No ranks");
        return false;
    }
    for (int rank = 1; rank <= 13; rank++)
    {
        // The king is i = 12, column 2 of row 2, so it starts at (102, 128) in a 256 atlas.
        int i = rank - 1;
        atlas.FillFromOtherTga(m_gen.rank_cells[i][0], m_gen.rank_cells[i][1], ranks.part_width, ranks.part_height,
                               &m_gen.tinted_ranks[0], (i % 5) * cw, (i / 5) * ch, cw, ch, 0, 0, ETAT_COPY, 1, 1.0f, 0);
    }
    for (int suit = 0; suit < 4; suit++)
        if (!suits.loaded || !m_gen.tinted_suits[suit].m_data)
        {
            DebugError(ENG_FN, "No suits");
            return false;
        }
    for (int suit = 0; suit < 4; suit++)
    {
        // Spades are i = 14, the last cell of row 2, and diamonds i = 15, the first of row 3.
        int i = 13 + suit;
        atlas.FillFromOtherTga(m_gen.suit_cells[suit][0], m_gen.suit_cells[suit][1], suits.part_width,
                               suits.part_height, &m_gen.tinted_suits[suit], (i % 5) * cw, (i / 5) * ch, cw, ch, 0, 0,
                               ETAT_COPY, 1, 1.0f, 0);
    }
    // Alpha worked out from brightness is low where the picture is dark, which would leave the
    // symbols clear, so it is turned round before saving. The suits sheet's kind decides this for
    // the whole atlas.
    if (suits.kind != CARDS_ELEMENT_KIND_TGA && suits.kind != CARDS_ELEMENT_KIND_PNG) atlas.InvertAlpha();
    char path[CARDS_ELEMENT_PATH_SIZE + 24];
    snprintf(path, sizeof(path), "%s\\RanksAndSuits.tga", m_generated_cards_path);
    if (!m_generated_cards_path_set || !atlas.SaveToFile(path))
    {
        DebugError(ENG_FN, "Could not save data");
        return false;
    }
    // A texture already in use is refreshed from the new file; otherwise loading waits for
    // GenerateCreateRanksAndSuitsTexture.
    if (m_gen.atlas_texture.IsCreated())
    {
        m_gen.atlas_texture.Destroy();
        m_gen.atlas_texture.LoadFromFile(path, 1, 2);
        // The negative red asks for the stored tint to be put on the reloaded texture.
        SetRanksAndSuitsTextureColour(-1.0f, 0, 0, 0);
    }
    return true;
}

// Loads the atlas file that GenerateRankAndSuitsTex saved in the cards folder, so that file must
// have been written before. Without the atlas option it fails and leaves the current texture
// alone.
bool Cards::GenerateCreateRanksAndSuitsTexture()
{
    if (!m_gen.atlas_on)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    char path[CARDS_ELEMENT_PATH_SIZE + 24];
    snprintf(path, sizeof(path), "%s\\RanksAndSuits.tga", m_generated_cards_path);
    m_gen.atlas_texture.Destroy();
    if (!m_gen.atlas_texture.LoadFromFile(path, 1, 2))
    {
        DebugError(ENG_FN, "Could not load <%s>", path);
        return false;
    }
    SetRanksAndSuitsTextureColour(-1.0f, 0, 0, 0);
    return true;
}

// Stores a new tint when r is not negative, then applies the stored one. A negative r therefore
// means reapply, and the other three values are ignored.
void Cards::SetRanksAndSuitsTextureColour(float r, float g, float b, float a)
{
    if (r >= 0.0f)
    {
        m_gen.atlas_tint[0] = r;
        m_gen.atlas_tint[1] = g;
        m_gen.atlas_tint[2] = b;
        m_gen.atlas_tint[3] = a;
    }
    if (m_gen.atlas_tint[0] < 0.0f)
        m_gen.atlas_texture.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    else
        m_gen.atlas_texture.SetColour(m_gen.atlas_tint[0], m_gen.atlas_tint[1], m_gen.atlas_tint[2],
                                      m_gen.atlas_tint[3]);
}

// A rank above 0 selects a rank index and the suit is ignored; otherwise the suit's symbol is
// drawn. Nothing is drawn for a cell outside the atlas or before the texture exists.
void Cards::RenderRankOrSuitIcon(int suit, int rank, float x, float y, float w, float h)
{
    int i = rank > 0 ? rank - 1 : suit + 13;
    if (i < 0 || i > 16 || !m_gen.atlas_texture.IsCreated()) return;
    // Cells are a fifth wide and a quarter high. The spade symbol, i = 14, starts at u = 0.8, v =
    // 0.5.
    float u0 = (float)(i % 5) / 5.0f, v0 = (float)(i / 5) * 0.25f;
    m_gen.atlas_texture.PositionRatioed(x, y, w, h);
    // The inset of 0.002 on each side keeps filtering from picking up the neighbouring symbols.
    m_gen.atlas_texture.DrawWithTextureCoordinates(u0 + 0.002f, v0 + 0.002f, u0 + 0.2f - 0.002f, v0 + 0.25f - 0.002f);
}

void Cards::FreeRanksAndSuitsTexture()
{
    // The chosen tint stays in m_gen and is applied again when the texture is next created.
    m_gen.atlas_texture.Destroy();
}
