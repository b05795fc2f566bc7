/*
 * Works out the card sizes for the table and gets the current deck's pictures into the card
 * engine. Setup comes first: it hands the engine its file callbacks and the deck code three hooks,
 * two of which find the loader again through the game object. CreateGraphics then checks the
 * chosen deck, without generating it, and loads faces, back, shadow and side. The deck folders may
 * become known late, so Setup, CreateGraphics and GenerateDeckIfNeeded each try to set them.
 */
#include "LoadCards.h"

#include <cstdio>

#include "Cards.h"
#include "CardsRegistry.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"

namespace
{
LoadCards* g_loader = nullptr;

// The loader is looked up through the game object at each call, not through g_loader; no game or
// no loader gives the error result -1.
EngInt8 HookGenerate(CardsRegistry* game, char report_only, char print, char check_colours)
{
    LoadCards* loader = game ? game->GetLoadCards(1) : nullptr;
    return loader ? loader->GenerateDeckIfNeeded(report_only, print, check_colours) : -1;
}

void HookReload(CardsRegistry* game)
{
    LoadCards* loader = game ? game->GetLoadCards(1) : nullptr;
    if (!loader) return;
    loader->LoadCardFaces(-1);
    loader->LoadCardBack();
    // The side is the 0.029 by 0.0406 card model less 2%, about 0.0284 by 0.0398, and must match
    // what CreateGraphics passes.
    if (Cards* cards = game->GetCards(1)) cards->LoadDeckSide(game, 0.029f * 0.98f, 8.12f * 0.005f * 0.98f, 0.01f);
}

LoadCardsTextureQualityCB g_quality_source = nullptr;

int HookQuality(CardsRegistry*)
{
    return LoadCardsGetCardTextureQuality();
}

// The result points into the options record, so writing Deck through it changes the record itself.
_DeckOptionsNew* DeckOptionsOf(CardsRegistry* game)
{
    _UserOptions* options = game ? game->GetUserOptions(1) : nullptr;
    return options ? &options->DeckOptions : nullptr;
}
} // namespace

void LoadCardsSetTextureQualitySource(LoadCardsTextureQualityCB source)
{
    g_quality_source = source;
}

int LoadCardsGetCardTextureQuality()
{
    return g_quality_source ? g_quality_source(0) : 1;
}

int LoadCardsGetBoardTextureQuality()
{
    return g_quality_source ? g_quality_source(1) : 1;
}

// The bases start at 1, so SetupDimensions can be called with zeros from the start; the card sizes
// stay 0 until it has run.
LoadCards::LoadCards(CardsRegistry* game)
    : m_game(game), m_cards(nullptr), m_four_colour_cb(nullptr), m_four_colour_user(nullptr), m_path{}, m_card_width(0),
      m_card_height(0), m_card_thickness(0), m_base_width(1.0f), m_base_height(1.0f), m_base_average(1.0f),
      m_half_card_width(0), m_half_card_height(0), m_card_face_quality(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (game) m_cards = game->GetCards(1);
    DebugAssert(m_cards != nullptr, ENG_FN, "No cards");
}

LoadCards::~LoadCards()
{
    // The hooks belong to the loader that ran Setup last; another loader going away must leave
    // them in place.
    if (g_loader == this)
    {
        g_loader = nullptr;
        DecksSetLoadCardsHooks(nullptr);
    }
}

void LoadCards::SetupDimensions(float base_width, float base_height, int)
{
    if (!m_game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return;
    }
    if (base_width > 0 || base_height > 0)
    {
        if (base_width > 0) m_base_width = base_width;
        if (base_height > 0) m_base_height = base_height;
        m_base_average = (m_base_width + m_base_height) * 0.5f;
    }
    // The desktop's table needs no adjustment for its layout.
    const float adjust_x = 1.0f, adjust_y = 1.0f;
    m_card_width = m_base_width * 5.8f * adjust_x;
    m_card_height = m_base_height * 8.12f * adjust_y;
    m_card_thickness = m_base_average * 0.05f;
    m_half_card_width = m_card_width * 0.5f;
    m_half_card_height = m_card_height * 0.5f;
    if (m_cards)
        m_cards->SetCardDimensions(m_card_width, m_card_height, m_card_thickness, adjust_x * m_base_width,
                                   adjust_y * m_base_height, m_base_average);
}

const char* LoadCardsGetPathCB(int path_kind)
{
    if (path_kind == 0 || path_kind == 5) return "Data\\Deck";
    if (path_kind == 6) return "Data\\Letters";
    return nullptr;
}

const char* LoadCardsGetModelFileCB(int model_kind)
{
    return model_kind == 0 ? "0180.dat" : nullptr;
}

const char* LoadCardsGetMcTextureFilenameCB(CardsRegistry*, Cards*, int texture_kind, char* shrink, char custom,
                                            void* user)
{
    LoadCards* loader = static_cast<LoadCards*>(user);
    return loader ? loader->GetTextureFilename(texture_kind, shrink, custom) : nullptr;
}

void LoadCards::Setup(LoadCardsFourColourCB four_colour_cb, void* user, int layout)
{
    m_four_colour_cb = four_colour_cb;
    m_four_colour_user = user;
    SetupDimensions(0, 0, layout);
    if (!m_cards) return;
    SetupDeckPaths();
    m_cards->DecksGetMobileDecks();
    m_cards->SetPathCB(LoadCardsGetPathCB);
    m_cards->SetModelFileCB(LoadCardsGetModelFileCB);
    m_cards->SetTextureFilenameCB(LoadCardsGetMcTextureFilenameCB, this);
    m_cards->SetTextureDefaults();
    // Marks this loader as the one whose destructor takes the hooks out again.
    g_loader = this;
    const _DecksLoadCardsHooks hooks = {HookGenerate, HookReload, HookQuality};
    DecksSetLoadCardsHooks(&hooks);
}

void LoadCards::SetupDeckPaths()
{
    // The generated decks live in the preference folder; before it is known
    // (a game object made before the program's folders) this waits for the
    // first generation check.
    if (!m_cards || m_cards->DecksGetCatalogue()->paths_set_up || !PrefFolderIsSetUp()) return;
    char deck_gen[LOAD_CARDS_PATH_SIZE];
    EngSafeStrcpy(deck_gen, PrefFolderGetSubFolder("DeckGen", 1), sizeof(deck_gen));
    m_cards->DecksSetPaths("Data\\DeckSettings", "Data\\Elements", nullptr, deck_gen);
}

// The answer may point into m_path, which a later call for kind 0 or 3 overwrites. No generated
// folder, or no such file in it, gives null.
const char* LoadCards::GetTextureFilename(int texture_kind, char* shrink, char)
{
    if (shrink) *shrink = 0;
    if (texture_kind == 1) return "Data\\CardBacks\\Back Blue.jpg";
    if (texture_kind != 0 && texture_kind != 3) return nullptr;
    const char* folder = m_cards ? m_cards->GenerateGetGeneratedCardsPath() : nullptr;
    if (!folder || !folder[0]) return nullptr;
    snprintf(m_path, sizeof(m_path), "%s/%s", folder, texture_kind == 0 ? "ba.tga" : "ds.tga");
    return EngFileExists(m_path, 0) ? m_path : nullptr;
}

bool LoadCards::IsFourColorDeckNeeded()
{
    if (!m_four_colour_cb)
    {
        DebugError(ENG_FN, "Callback not setup");
        return false;
    }
    return m_four_colour_cb(m_four_colour_user) != 0;
}

bool LoadCards::SetGenerateTextureQuality(EngInt8 print)
{
    return m_cards && m_cards->DecksSetGenerateQuality(HookQuality(m_game), print);
}

EngInt8 LoadCards::GenerateDeckIfNeeded(char report_only, EngInt8 print, char check_colours)
{
    if (!m_game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return -1;
    }
    _DeckOptionsNew* options = DeckOptionsOf(m_game);
    if (!options || !m_cards)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return -1;
    }
    SetupDeckPaths();
    m_cards->DecksGetDecksDesktop();
    // The deck number comes from the player's record and may lie outside the present list; deck 0
    // is then written back to the record.
    if (options->Deck < 0 || options->Deck >= m_cards->DecksGetNumDecks()) options->Deck = 0;
    DecksSetupElementPathsForCardBackAndDeckSide(m_game, false);
    if (!SetGenerateTextureQuality(print)) return report_only ? 1 : 0;
    // Stays true without a colour check, so such a call reloads the faces even when nothing was
    // generated, unless it only reports.
    bool changed = true;
    if (check_colours)
    {
        const bool was = m_cards->DecksGetUseFourColours();
        // Printing uses the deck without four colours, whatever the callback would say.
        m_cards->DecksSetUseFourColours(print ? false : IsFourColorDeckNeeded());
        changed = was != m_cards->DecksGetUseFourColours();
    }
    EngInt8 result = m_cards->DecksGenerateDeckIfNeeded(options->Deck, print, report_only != 0);
    if (result < 0)
    {
        // Standard decks get no second try: with 10 of them, a failure of deck 12 tries deck 0,
        // but a failure of deck 3 gives -1.
        if (options->Deck >= m_cards->DecksGetNumStandardDecks())
        {
            DebugError(ENG_FN, "Generating deck failed, trying deck 0.");
            options->Deck = 0;
            result = m_cards->DecksGenerateDeckIfNeeded(0, print, report_only != 0);
        }
        if (result < 0)
        {
            DebugError(ENG_FN, "Could not generate deck.");
            return -1;
        }
    }
    // Nothing had to be generated, but the faces in the engine may still have the other colouring.
    if (result == 0 && changed)
    {
        if (report_only) return 0;
        if (!LoadCardFaces(-1))
        {
            DebugError(ENG_FN, "LoadCards::LoadCardFaces() failed");
            return -1;
        }
        return 0;
    }
    return result;
}

bool LoadCards::CreateGraphics()
{
    if (!m_game || !m_cards)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return false;
    }
    SetupDimensions(0, 0, -1);
    const float x = 0.029f, y = 8.12f * 0.005f, z = 0.038197096f;
    m_cards->SetModelDimensions(x, y, z, 1.0f);
    // Must be set before the faces load, since LoadCardFaces passes this quality on.
    if (_UserOptions* options = m_game->GetUserOptions(1)) m_card_face_quality = options->CardDetail;
    // Without the preference folder there is no deck cache to load faces from
    // (a game run without the program's folders): the table has no cards.
    SetupDeckPaths();
    if (!m_cards->DecksGetCatalogue()->paths_set_up)
    {
        DebugNote("No deck folders: the cards are not loaded");
        return true;
    }
    m_cards->LoadLettersTexture();
    // Reporting only: this settles the deck number, element paths and colouring without
    // generating. The result is not used, as the faces are loaded next either way.
    GenerateDeckIfNeeded(1, 0, 1);
    if (!LoadCardFaces(-1))
    {
        DebugError(ENG_FN, "LoadCards::LoadCardFaces() failed");
        return false;
    }
    // A missing back or side is logged and the table still comes up; missing faces, above, make
    // the whole call fail.
    if (!LoadCardBack()) DebugError(ENG_FN, "LoadCards::LoadCardBack() failed");
    LoadCardShadow();
    if (!m_cards->LoadDeckSide(m_game, x * 0.98f, y * 0.98f, 0.01f)) DebugError(ENG_FN, "CardsLoadDeckSide() failed");
    return true;
}

bool LoadCards::LoadCardFaces(int n)
{
    for (int suit = 0; suit < 4; suit++)
        for (int rank = 1; rank <= 13; rank++)
        {
            // Each suit has 14 places, of which 13 are used: suit 2, rank 5 is 2 * 14 + 4 = 32. A
            // negative n loads all 52 faces; an n that matches none, such as 13, still returns
            // true.
            const int index = suit * 14 + rank - 1;
            if (n >= 0 && index != n) continue;
            if (!LoadCardFace(m_card_face_quality, suit, rank)) return false;
        }
    return true;
}

bool LoadCards::LoadCardFace(EngUInt8 quality, int suit, int rank)
{
    if (!m_cards) return false;
    m_cards->SetModelDimensions(0.029f, 8.12f * 0.005f, 0.038197096f, 1.0f);
    m_card_face_quality = quality;
    // Rank 14 is the ace counted high and uses the picture of rank 1.
    return m_cards->LoadCardFace(suit, rank == 14 ? 1 : rank);
}

bool LoadCards::LoadCardBack()
{
    return m_cards && m_cards->LoadCardBack(m_game);
}

bool LoadCards::LoadCardShadow()
{
    return m_cards && m_cards->LoadCardShadow(m_game);
}

void LoadCards::DestroyGraphics()
{
    if (m_cards) m_cards->DestroyGraphics();
}
