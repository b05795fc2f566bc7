// The generated-deck cache and the generation run: the texture size by card
// quality, whether a deck's cached faces are still good, the deck's element
// slots with the rule that derives the ace settings, and the run itself.
#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngTga.h"
#include "PrefFolder.h"

namespace
{
// Standard aces chosen by name: the number of pictures, the centre pip and
// its shifts per suit (hearts, spades, diamonds, clubs).
struct AcesRule
{
    const char* name;
    EngInt32 num_pics;
    EngInt8 center_pip;
    float shifts[4];
};
// Matched by exact text against the name of the deck's standard aces; a name not listed here keeps
// the values set before the search.
const AcesRule k_aces_rules[] = {
    {"Use Suits", 0, 1, {0, 0, 0, 0}},    {"Paris", 4, 2, {-0.09f, 0.06f, 0, 0.06f}},
    {"Indonesian 1", 1, 0, {0, 0, 0, 0}}, {"Indonesian 2", 4, 0, {0, 0, 0, 0}},
    {"Polish", 4, 0, {0, 0, 0, 0}},       {"English 2", 1, 0, {0, 0, 0, 0}},
};

// Accepts each entry, so the delete loop is offered the whole folder.
bool DeleteFileFilter(int, const char*, const char*, void*)
{
    return true;
}
} // namespace

// A print mode of 1 or 2 overrides the quality: 1 asks for (1024, 0, 0) and 2 for (1024, 0, 1).
// Without print, 0 and unknown qualities take the 128 default.
bool Cards::DecksSetGenerateQuality(int quality, EngInt8 print)
{
    if (print == 1 || print == 2) return GenerateSetCardTextureSize(1024, 0, print - 1);
    switch (quality)
    {
    case 1:
        return GenerateSetCardTextureSize(256, 1, 0);
    case 2:
        return GenerateSetCardTextureSize(512, 1, 0);
    case 3:
        return GenerateSetCardTextureSize(512, 1, 1);
    default:
        return GenerateSetCardTextureSize(128, 1, 0);
    }
}

// Empties the folder and then removes it. A listing that can't be opened is not an error in
// itself; the result depends on the folder's removal.
bool Cards::GenerateDeleteGeneratedCards()
{
    if (!m_generated_cards_path_set)
    {
        DebugError(ENG_FN, "Invalid Path");
        return false;
    }
    DirList list;
    if (list.OpenDir(m_generated_cards_path, DeleteFileFilter, this) && list.PrepareToGetFilenamesInDir())
    {
        // An empty name marks the end of the listing.
        for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
        {
            char path[CARDS_ELEMENT_PATH_SIZE + 64];
            snprintf(path, sizeof(path), "%s\\%s", m_generated_cards_path, name);
            EngFileDelete(path, 1);
        }
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    if (!EngFileDeleteDirectory(m_generated_cards_path))
    {
        DebugError(ENG_FN, "Could not delete <%s>", m_generated_cards_path);
        return false;
    }
    return true;
}

// True means the faces must be drawn again. The tests look at the force flag, at missing files and
// at one size; changed settings are not compared, so they need the flag.
bool Cards::GenerateIsRegenerationNeeded()
{
    if (m_gen.force_regenerate) return true;
    char path[CARDS_ELEMENT_PATH_SIZE + 32];
    if (m_gen.atlas_on)
    {
        snprintf(path, sizeof(path), "%s\\RanksAndSuits.tga", m_generated_cards_path);
        if (!EngFileExists(path, 0)) return true;
    }
    for (int suit = 0; suit < 4; suit++)
        for (int rank = 1; rank <= 13; rank++)
        {
            char name[16];
            CardsGenerateCardFilename(suit, rank, name, sizeof(name));
            snprintf(path, sizeof(path), "%s\\%s", m_generated_cards_path, name);
            if (!EngFileExists(path, 0)) return true;
        }
    // The last face checked, the king of clubs, tells the size the cache was made at.
    EngTga king;
    if (!king.LoadFromFile(path, 1)) return true;
    // For example, a texture size of 512 with a halving of 1 expects a king of 256 by 256.
    int expected = m_gen.texture_size >> m_gen.halving;
    return king.m_width != expected || king.m_height != expected;
}

// Replaces the ace fields of m_mcg_settings, so counts read from the settings file don't survive
// this call. An aces_type of 1 means one picture and any other nonzero type means four, both with
// the deck's own centre pip flag.
void Cards::DecksSetupAcesSettings()
{
    _McgSettings& mcg = m_mcg_settings;
    mcg.add_aces_center_pip = m_dg_settings.aces_have_center_pip;
    mcg.num_aces_pics = 0;
    for (float& shift : mcg.aces_center_pip_shift)
        shift = 0;
    if (m_dg_settings.aces_type != 0)
    {
        mcg.num_aces_pics = m_dg_settings.aces_type == 1 ? 1 : 4;
        return;
    }
    // "Paris", for example, gives four pictures, centre pip 2 and a hearts shift of -0.09.
    const char* name = CardsDecksGetAcesTypeName(m_dg_settings.default_aces);
    for (const AcesRule& rule : k_aces_rules)
        if (strcmp(rule.name, name) == 0)
        {
            mcg.num_aces_pics = rule.num_pics;
            mcg.add_aces_center_pip = rule.center_pip;
            memcpy(mcg.aces_center_pip_shift, rule.shifts, sizeof(rule.shifts));
            return;
        }
}

bool Cards::DecksSetupElementFiles(int deck, EngInt8 print)
{
    if (deck < 0 || deck >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        return false;
    }
    // Must come before the copy into m_gen.settings, which the ace slot below reads for its
    // picture count.
    DecksSetupAcesSettings();
    m_gen.settings = m_mcg_settings;
    if (m_catalogue.deck_roots[deck] != DECKS_ROOT_STANDARD)
    {
        char folder[DECKS_PATH_SIZE];
        EngSafeStrcpy(folder,
                      DecksGetUserDecksDirectory(m_catalogue.deck_names[deck], 0, (char)m_catalogue.deck_roots[deck]),
                      sizeof(folder));
        // Runs before the standard slots are set, so whatever it puts in a slot whose type is 0 is
        // replaced below.
        if (GenerateSetFrontElementsPath(folder, false) < 0) return false;
    }

    char folder[DECKS_PATH_SIZE + 32], name[DECKS_NAME_SIZE + 16];
    // For the category "Suits", the element "Paris" and the word " Suits", this gives the folder
    // "Element Suits" and the name "Paris Suits".
    auto set_standard = [&](int slot, const char* category, const char* element, const char* word)
    {
        snprintf(folder, sizeof(folder), "%s\\Element %s", m_catalogue.elements_folder, category);
        snprintf(name, sizeof(name), "%s%s", element, word);
        GenerateSetElementPathAndFilename(slot, folder, name);
    };
    const _DgSettings& dg = m_dg_settings;
    // The shape has no type field, so its slot is set for user decks as well.
    if (print)
        set_standard(CARDS_ELEMENT_SHAPE, "Shapes", "Print", " Shape");
    else
        set_standard(CARDS_ELEMENT_SHAPE, "Shapes", CardsDecksGetShapesTypeName(dg.default_shape), " Shape");
    if (dg.base_type == 0)
        set_standard(CARDS_ELEMENT_BASE, "Bases",
                     print == 2   ? "Print2"
                     : print == 1 ? "Print"
                                  : CardsDecksGetBasesTypeName(dg.default_base),
                     " Base");
    if (dg.suits_type == 0)
        set_standard(CARDS_ELEMENT_SUITS, "Suits", CardsDecksGetSuitsTypeName(dg.default_suits), " Suits");
    if (dg.ranks_type == 0)
        set_standard(CARDS_ELEMENT_RANKS, "Ranks", CardsDecksGetRanksTypeName(dg.default_ranks), " Ranks");
    if (dg.aces_type == 0)
    {
        // Aces drawn with a large pip need no picture.
        if (m_gen.settings.num_aces_pics == 0)
            m_elements[CARDS_ELEMENT_ACES].path[0] = 0;
        else
            set_standard(CARDS_ELEMENT_ACES, "Aces", CardsDecksGetAcesTypeName(dg.default_aces), " Aces");
    }
    const struct
    {
        EngInt32 type, chosen;
        int slot;
        const char* word;
    } courts[3] = {{dg.jacks_type, dg.default_jacks, CARDS_ELEMENT_JACKS, " Jacks"},
                   {dg.queens_type, dg.default_queens, CARDS_ELEMENT_QUEENS, " Queens"},
                   {dg.kings_type, dg.default_kings, CARDS_ELEMENT_KINGS, " Kings"}};
    for (const auto& court : courts)
    {
        if (court.type != 0) continue;
        // A choice below 1 means no court picture. The slot is cleared because m_elements outlives
        // the call and could still hold another deck's path.
        if (court.chosen >= 1)
            set_standard(court.slot, "Courts", CardsDecksGetCourtsTypeName(court.chosen), court.word);
        else
            m_elements[court.slot].path[0] = 0;
    }
    return true;
}

// Returns -1 on failure, 0 when the cached faces can stay and 1 when they were drawn, or with
// report_only when they would need drawing. Even with report_only, the deck's settings and element
// slots are loaded into the object.
EngInt8 Cards::DecksGenerateDeckIfNeeded(int deck, EngInt8 print, bool report_only)
{
    if (deck < 0 || deck >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        return -1;
    }
    // Loading comes first, since the slots are derived from m_dg_settings.
    if (!DecksLoadDeckSettings(deck) || !DecksSetupElementFiles(deck, print)) return -1;
    // The cache check builds its file names from the generated path, so the path is updated before
    // it. When only reporting, a path that can't be set counts as a deck to generate.
    if (!DecksUpdateGeneratedPathForDeck(deck))
    {
        DebugError(ENG_FN, "Could not set generate path");
        return report_only ? 1 : -1;
    }
    if (!GenerateIsRegenerationNeeded()) return 0;
    if (report_only) return 1;
    return GenerateAllCards() < 0 ? -1 : 1;
}
