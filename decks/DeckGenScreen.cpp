/*
 * Runs the deck editor: it shows preview cards for one element of the current deck, binds the
 * controls to the deck's settings and regenerates the previews when a setting changes. StartingCB
 * enters through Start, which loads the settings, switches the game into its deck generator mode,
 * builds the graphics and binds the panels. Events come in through ButtonsCallback, and a control
 * of a panel is looked up in the control table and handled by React. TickCB covers what no event
 * reports: a colour still being dragged and a picture file changed on disk. Leaving goes through
 * DoneCB or Exit, which save, rebuild the whole deck if previews were regenerated, and give the
 * game its earlier mode back.
 */
#include "DeckGenScreen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Cards.h"
#include "CardsDecks.h"
#include "CardsGenerate.h"
#include "DecksManage.h"
#include "DecksScreen.h"
#include "PrefFolder.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GetFile.h"
#include "LoadCards.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinColour.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "UserInfoRecords.h"

namespace
{
// Only the first count entries of cards are set, the others are null, so readers have to stop at
// count. The row's pictures take count consecutive members from first_member, so count must fit
// the size group: 14 small, 4 big or 2 biggest pictures.
struct PreviewRow
{
    int count;
    const char* cards[DECKGEN_MAX_PREVIEWS];
    int first_member; // where the row's pictures are shown
};
// clang-format off
const PreviewRow k_previews[DECKGEN_NUM_ELEMENTS] = {
    {4, {"4s", "5d", "9c", "kh"}, DECKGEN_CARD_BIG_PIC1},
    {2, {"2c", "qh"}, DECKGEN_CARD_BIGGEST_PIC1},
    {6, {"3h", "5s", "8d", "jc", "qh", "as"}, DECKGEN_CARD_PIC1},
    {4, {"2h", "7s", "jd", "kc"}, DECKGEN_CARD_BIG_PIC1},
    {13, {"as", "2h", "3c", "4d", "5s", "6h", "7c", "8d", "9s", "th", "jc", "qd", "ks"}, DECKGEN_CARD_PIC1},
    {4, {"ah", "as", "ac", "ad"}, DECKGEN_CARD_BIG_PIC1},
    {4, {"kh", "ks", "kc", "kd"}, DECKGEN_CARD_BIG_PIC1},
    {4, {"qh", "qs", "qc", "qd"}, DECKGEN_CARD_BIG_PIC1},
    {4, {"jh", "js", "jc", "jd"}, DECKGEN_CARD_BIG_PIC1},
};
// clang-format on
// The generator part of each element; the pips have none.
const int k_element_parts[DECKGEN_NUM_ELEMENTS] = {-1,
                                                   CARDS_ELEMENT_SHAPE,
                                                   CARDS_ELEMENT_BASE,
                                                   CARDS_ELEMENT_SUITS,
                                                   CARDS_ELEMENT_RANKS,
                                                   CARDS_ELEMENT_ACES,
                                                   CARDS_ELEMENT_KINGS,
                                                   CARDS_ELEMENT_QUEENS,
                                                   CARDS_ELEMENT_JACKS};

// When set, this replaces GenerateASingleCard for every preview card that RegeneratePreviewCards
// makes; null means the normal generator runs.
DeckGenSingleCardCB g_single_card_hook = nullptr;
// Shown once a run, before the first picture opens in the photo editor.
bool g_edit_notice_shown = false;

// Fills in what the editor's rows have in common, such as the font and the text scale, so the
// table lists just what differs. The result is a plain value: a row with special needs, such as
// the note, is changed after this returns and before it is stored.
_ScreenRow Row(int member, const char* id, _MWinButtonType kind, const char* texbut, const char* caption, float x,
               float y, float w, float h, int align = 1)
{
    return {member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, align, 0, 0, 0, 0, 0, 0};
}

// Builds the window's layout once. The rows point at the id arrays in this object, and the tables
// point at its rows and window, so the object must not be copied or moved once built.
struct DeckGenLayout
{
    char pic_ids[14][12];
    char big_ids[4][16];
    char biggest_ids[2][20];
    std::vector<_ScreenRow> rows;
    _ScreenWindow window;
    _ScreenTable normal;
    _ScreenDef def;

    // The order matters: all rows are added before the table takes rows.data(), because a later
    // push_back could move the vector's storage and leave the table pointing at freed memory.
    DeckGenLayout()
    {
        rows = {
            Row(DECKGEN_NAME_TEXT, "NameText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Name", 15, 6, 114, 19, 2),
            Row(DECKGEN_NAME, "Name", MWIN_BUTTON_PUSH, "Back3", "Unset", 132, 6, 169, 19),
            Row(DECKGEN_TEX_QUAL_TEXT, "TexQualText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Texture Quality", 14, 29,
                115, 19, 2),
            Row(DECKGEN_TEX_QUAL, "TexQual", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 132, 29, 347, 19),
            Row(DECKGEN_FADE_TEXT, "FadeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Fade", 501.02f, 29, 34.66f, 19,
                2),
            Row(DECKGEN_FADE, "Fade", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "", 535.12f, 29, 97.88f, 19),
            Row(DECKGEN_EDIT_TEXT, "EditText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Edit", 15, 53, 114, 19, 2),
            Row(DECKGEN_EDIT_SET, "EditSet", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "Unset", 132, 53, 501, 19),
            Row(DECKGEN_CARDS_BG, "CardsBg", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 6, 160, 65, 23),
            Row(DECKGEN_ELEM_NAME, "ElemName", MWIN_BUTTON_PUSH, "Back2", "Unset", 6, 240, 93, 19),
            Row(DECKGEN_EDIT_ELEM, "EditElem", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Edit", 105, 240, 30, 19),
            Row(DECKGEN_PIC, "Pic", MWIN_BUTTON_PUSH, "Back3", "", 6, 265, 129, 182),
        };
        // Two lines of seven small cards, 53 apart. Card 0 lies at x 141, y 265, card 6 at x 141 +
        // 53 * 6 = 459, and card 7 starts the second line at x 141, y 355. The last card has its
        // own x of 459.11.
        for (int i = 0; i < 14; i++)
        {
            // The ids are printed into arrays of this object because a row keeps just the pointer,
            // so the text has to live as long as the layout. The longest, CardPic14, needs 10 of
            // the 12 bytes.
            snprintf(pic_ids[i], sizeof(pic_ids[i]), "CardPic%d", i + 1);
            const float x = i == 13 ? 459.11f : 141.0f + 53 * (i % 7);
            rows.push_back(Row(DECKGEN_CARD_PIC1 + i, pic_ids[i], MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", x,
                               i < 7 ? 265.0f : 355.0f, 52, 90));
        }
        // Four cards of 88 by 149 at x 146, 237, 328 and 419. They overlap the area of the small
        // cards, which works because ShowCardPictures clears all pictures and then fills one
        // group.
        for (int i = 0; i < 4; i++)
        {
            snprintf(big_ids[i], sizeof(big_ids[i]), "CardBigPic%d", i + 1);
            rows.push_back(Row(DECKGEN_CARD_BIG_PIC1 + i, big_ids[i], MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "",
                               146.0f + 91 * i, 280, 88, 149));
        }
        for (int i = 0; i < 2; i++)
        {
            snprintf(biggest_ids[i], sizeof(biggest_ids[i]), "CardBiggestPic%d", i + 1);
            rows.push_back(Row(DECKGEN_CARD_BIGGEST_PIC1 + i, biggest_ids[i], MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT",
                               "", i == 0 ? 187.0f : 333.0f, 270, 129, 176));
        }
        // The note starts hidden and gets a smaller text scale and its own white colour, which Row
        // has no parameters for; has_colour goes with the four colour values.
        _ScreenRow note = Row(DECKGEN_NOTE, "Note", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "This deck is located in <>",
                              305, 5, 330, 15, 2);
        note.scale_x = 0.75f;
        note.scale_y = 0.9f;
        note.has_colour = 1;
        note.r = note.g = note.b = 1;
        note.a = 0.751f;
        note.hidden = 1;
        rows.push_back(note);
        window.has_hide_button = 1;
        window.has_extra_button = 1;
        window.has_title_bar = 1;
        window.title = "Edit Deck";
        window.bg_texbut = "MWIN_TEXBUT_DEFAULT";
        window.title_texbut = "MWIN_TEXBUT_DEFAULT";
        window.font = "Main";
        window.hide_caption = "Back";
        window.hide_texbut = "MWIN_TEXBUT_DEFAULT";
        window.extra_caption = "Config";
        window.extra_texbut = "MWIN_TEXBUT_DEFAULT";
        window.title_a = 0.7f;
        window.title_align = 1;
        // Taken last, when rows has its final size and address.
        normal = {0, 30, 640, 450, rows.data(), (int)rows.size(), &window};
        def = {"DeckGen",
               "MainWin",
               0,
               "MWIN_TEXBUT_DEFAULT",
               "MWIN_TEXBUT_DEFAULT",
               "MWIN_TEXBUT_DEFAULT",
               {&normal, nullptr, nullptr, nullptr, nullptr},
               DECKGEN_NUM_MEMBERS};
    }
};

// Built at the first call and kept until the program ends, so the pointers inside the definition
// stay valid for all controllers that use it.
const DeckGenLayout& Layout()
{
    static const DeckGenLayout layout;
    return layout;
}

// Null when there is no game, so callers test one pointer instead of two.
_UserOptions* Options(GameRegistry* game)
{
    return game ? game->GetUserOptions(1) : nullptr;
}

// The element's own type: 0 a built-in picture, else the deck's own file.
int ElementType(Cards* cards, int element)
{
    // Elements 0 and 1, the pips and the shapes, have no type setting and count as built-in, as
    // does a missing Cards object.
    if (!cards || element < 2) return 0;
    const _DgSettings* dg = cards->DecksGetDgSettings();
    const EngInt32 types[DECKGEN_NUM_ELEMENTS] = {0,
                                                  0,
                                                  dg->base_type,
                                                  dg->suits_type,
                                                  dg->ranks_type,
                                                  dg->aces_type,
                                                  dg->kings_type,
                                                  dg->queens_type,
                                                  dg->jacks_type};
    return element < DECKGEN_NUM_ELEMENTS ? types[element] : 0;
}

// The test is case sensitive and wants at least one character before the ending: "as.tga" passes,
// while ".tga" and "as.TGA" do not.
bool EndsWithTga(const char* name)
{
    const size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".tga") == 0;
}

// A directory filter that lets every name through; FinishDeck picks the card files itself with
// EndsWithTga.
bool KeepAll(int, const char*, const char*, void*)
{
    return true;
}
} // namespace

// An element outside the table gives 0, and the two lookups below lean on that: with a count of 0
// no index passes their test, so the table is not read out of bounds.
int DeckGenGetNumPreviewCards(int element)
{
    return element >= 0 && element < DECKGEN_NUM_ELEMENTS ? k_previews[element].count : 0;
}

const char* DeckGenGetPreviewCardName(int element, int i)
{
    return i >= 0 && i < DeckGenGetNumPreviewCards(element) ? k_previews[element].cards[i] : "";
}

// Picture i of an element sits i members after the row's first one, so for element 2 and i 3 the
// result is DECKGEN_CARD_PIC1 + 3. A bad element or index gives -1.
int DeckGenGetPreviewMember(int element, int i)
{
    return i >= 0 && i < DeckGenGetNumPreviewCards(element) ? k_previews[element].first_member + i : -1;
}

// Gives -1 both for the pips, which have no part, and for an element out of range.
int DeckGenGetElementPart(int element)
{
    return element >= 0 && element < DECKGEN_NUM_ELEMENTS ? k_element_parts[element] : -1;
}

// Reads a rank letter and a suit letter, both lower case. The rank is the position in the first
// string plus one and the suit is the position in the second, counted from 0: "th" gives rank 10
// and suit 0, "ks" gives rank 13 and suit 1. On failure it returns false and leaves both outputs
// untouched, so the caller must check the result first.
bool DeckGenCardFromName(const char* name, int* suit, int* rank)
{
    // The exact length matters beyond the format: strchr also finds a string's closing zero, so an
    // empty character would otherwise count as a match.
    if (!name || strlen(name) != 2) return false;
    static const char ranks[] = "a23456789tjqk";
    static const char suits[] = "hsdc";
    const char* r = strchr(ranks, name[0]);
    const char* s = strchr(suits, name[1]);
    if (!r || !s || !name[0] || !name[1]) return false;
    *rank = (int)(r - ranks) + 1;
    *suit = (int)(s - suits);
    return true;
}

void DeckGenSetSingleCardHook(DeckGenSingleCardCB hook)
{
    g_single_card_hook = hook;
}

bool DeckGenEditNoticeShown()
{
    return g_edit_notice_shown;
}
// Brings back the state of a fresh run, so the notice appears again at the next edit.
void DeckGenResetEditNoticeForTests()
{
    g_edit_notice_shown = false;
}

// Static, so all instances of this controller share one collection, one window and one set of
// buttons; the constructor hands their addresses to the base class.
MWinCollection* DeckGenCollectionController::s_collection = nullptr;
MWinWindow* DeckGenCollectionController::s_window = nullptr;
MWinButton* DeckGenCollectionController::s_buttons[DECKGEN_NUM_MEMBERS] = {};

DeckGenCollectionController::DeckGenCollectionController(MWinScreens* screens)
    : ScreenLayoutController(GetDef(), &s_collection, &s_window, s_buttons)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* DeckGenCollectionController::GetDef()
{
    return &Layout().def;
}

char DeckGenCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

// Creates one controller for each panel, at the index of its DeckGenPanel value, since the control
// table and GetPanelButton find panels by that number. Each gets this editor as its owner and
// passes its events back to it. The array owns the panels until the destructor deletes them.
DeckGenCC::DeckGenCC(MWinScreens* screens) : DeckGenCollectionController(screens)
{
    m_panels[DECKGEN_PANEL_PIPS] = new (std::nothrow) DeckGenPipsCC(screens, this);
    m_panels[DECKGEN_PANEL_SHAPES] = new (std::nothrow) DeckGenShapesCC(screens, this);
    m_panels[DECKGEN_PANEL_BASE] = new (std::nothrow) DeckGenBaseCC(screens, this);
    m_panels[DECKGEN_PANEL_SUITS] = new (std::nothrow) DeckGenSuitsCC(screens, this);
    m_panels[DECKGEN_PANEL_RANKS] = new (std::nothrow) DeckGenRanksCC(screens, this);
    m_panels[DECKGEN_PANEL_ACES] = new (std::nothrow) DeckGenAcesCC(screens, this);
    m_panels[DECKGEN_PANEL_COURTS] = new (std::nothrow) DeckGenCourtsCC(screens, this);
    for (ScreenLayoutController* panel : m_panels)
        DebugAssert(panel != nullptr, ENG_FN, "%s", "No memory (panel)");
}

// Frees what the editor owns: the panels, the preview textures, the element picture and the file
// chooser. The chooser is closed before it is deleted.
DeckGenCC::~DeckGenCC()
{
    for (ScreenLayoutController*& panel : m_panels)
    {
        delete panel;
        panel = nullptr;
    }
    for (auto& row : m_previews)
        for (EngTexture& texture : row)
            texture.Destroy();
    m_element_picture.Destroy();
    if (m_chooser)
    {
        m_chooser->Close();
        delete m_chooser;
    }
}

// The panels' buttons live in the editor's window, so their pointers must go together with the
// editor's own; otherwise GetPanelButton could hand out buttons of a window that is gone.
void DeckGenCC::ClearPointers()
{
    DeckGenCollectionController::ClearPointers();
    for (ScreenLayoutController* panel : m_panels)
        if (panel) panel->ClearPointers();
}

// Checks the member against the panel's own count, since panels differ in size and GetButton
// should not be asked for a member that the panel does not have. Null means no such panel, member
// or button, and callers test for it.
MWinButton* DeckGenCC::GetPanelButton(int panel, int member) const
{
    ScreenLayoutController* controller = GetPanel(panel);
    return controller && member >= 0 && member < DeckGenPanelNumMembers(panel) ? controller->GetButton(member)
                                                                               : nullptr;
}

// Reads the element from the user options at every call, the same byte the edit choice writes to,
// so no second copy can fall out of step. A value outside the table, or missing options, gives
// element 0, which makes the result usable as an index into k_previews and k_element_parts.
int DeckGenCC::GetElement()
{
    _UserOptions* options = Options(m_game);
    const int element = options ? (EngInt8)options->DecksFlag2 : 0;
    return element >= 0 && element < DECKGEN_NUM_ELEMENTS ? element : 0;
}

// The pointer stays the editor's; the texture behind it is destroyed and loaded again whenever the
// previews are regenerated.
EngTexture* DeckGenCC::GetPreviewTexture(int element, int i)
{
    return i >= 0 && i < DeckGenGetNumPreviewCards(element) ? &m_previews[element][i] : nullptr;
}

void DeckGenCC::StartingCB(void*)
{
    // A deck that cannot be generated falls back to a standard one, and the
    // next round goes back.
    for (int round = 0; round < 3; round++)
        if (Start()) return;
}

// Returns true when the caller should stop trying, which includes giving up on a bad deck number
// or a panel that could not be added. False means one thing: the current deck changed while the
// graphics were built, so another round must start with the new deck.
bool DeckGenCC::Start()
{
    // The panels' controls join the editor's own window once per window.
    MWinButton* name_button = GetButton(DECKGEN_NAME);
    MWinWindow* window = name_button ? name_button->GetWindow() : nullptr;
    // The id of one panel control serves as the mark that the panels are already in this window.
    // Without the test a second visit would add all their controls again.
    if (window && !window->GetButtonFromID("ShapeText", 0))
    {
        for (ScreenLayoutController* panel : m_panels)
            if (!panel || !panel->AddMainWinWindowButtonsToWindowNormal(window)) return true;
    }
    for (int member :
         {DGSUITS_HEARTS_COL_TEXT, DGSUITS_DIAMONDS_COL_TEXT, DGSUITS_SPADES_COL_TEXT, DGSUITS_CLUBS_COL_TEXT})
        if (MWinButton* label = GetPanelButton(DECKGEN_PANEL_SUITS, member)) label->SetBackTexButToNone();
    const int deck = DecksGetCurrentDeckNum(m_game);
    // The count asked for with true is the lowest deck number accepted and the count asked for
    // with false is the first one too high. With counts of 3 and 5, decks 3 and 4 can be edited
    // and the others send the user back.
    if (deck < 0 || deck >= DecksGetNumDecks(m_game, false) || deck < DecksGetNumDecks(m_game, true))
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        if (m_screens) m_screens->GoBack();
        return true;
    }
    // Runs on entry only. While the editor is already active, a repeated start must not load the
    // settings over unsaved changes, nor store the editor's own mode as the one to go back to.
    if (m_game->GetScreenMode() != GAME_MODE_DECK_GENERATOR)
    {
        DeckGenLoadSettings(m_game);
        m_saved_game_mode = m_game->GetScreenMode();
        // Must come before CreateGraphics, which does nothing in any other mode.
        m_game->SetScreenMode(GAME_MODE_DECK_GENERATOR);
        CreateGraphics();
        // Building the graphics can switch to another deck. The mode is then put back, which also
        // clears the saved one, so that the next round passes through the whole entry again.
        if (DecksGetCurrentDeckNum(m_game) != deck)
        {
            RestoreGameState();
            return false;
        }
    }
    m_previews_regenerated = 0;
    if (MWinButton* name = GetButton(DECKGEN_NAME)) name->SetText(DecksGetCurrentDeckName(m_game));
    if (MWinButton* note = GetButton(DECKGEN_NOTE)) note->Hide();
    _UserOptions* options = Options(m_game);
    Cards* cards = m_game->GetCards(1);
    if (MWinButton* set = GetButton(DECKGEN_EDIT_SET); set && options)
    {
        // An element number out of range is corrected in the options themselves, before the choice
        // is registered on that byte and shows it as its selection.
        if (options->DecksFlag2 >= DECKGEN_NUM_ELEMENTS) options->DecksFlag2 = 0;
        set->ChoiceSetStringsLanguageToken(DECKGEN_NUM_ELEMENTS, "DeckGen_EditList");
        // The choice writes straight into the options, so by the time ButtonsCallback hears of a
        // change, GetElement already returns the new element.
        set->ChoiceRegisterCharVariable((char*)&options->DecksFlag2, 0);
    }
    if (MWinButton* quality = GetButton(DECKGEN_TEX_QUAL))
    {
        quality->ChoiceSetStringsLanguageToken(4, "Decks_TexQualList");
        quality->ChoiceRegisterCharVariable((char*)DecksGetTextureQualityVariable(), 0);
    }
    if (MWinHorzScrollbar* fade = GetHorzScrollbar(DECKGEN_FADE); fade && cards)
    {
        fade->SetRange(0.0f, 1.0f, 0.1f, 0.0025f);
        fade->RegisterFloatVariable(&cards->DecksGetMcgSettings()->fade_level, 1, 0);
    }
    BindPanels();
    for (int member = DECKGEN_CARD_PIC1; member < DECKGEN_NOTE; member++)
        if (MWinButton* picture = GetButton(member)) picture->SetBackTexButToNone();
    if (MWinWindow* window = GetWindow())
        if (MWinButton* back = window->GetHideButton()) back->SetEscapeButtonForParentWindow();
    // Takes the current file time as the base to compare with, so that the first check in TickCB
    // does not mistake an old file for a fresh edit.
    CheckElementFileChanged(true);
    UpdateElementControls();
    ShowCardPictures();
    return true;
}

// Makes the deck's cards if they are needed, then loads the previews and the element's picture.
// Outside the deck generator mode it does nothing. It returns 1 in both cases, so the result does
// not tell whether anything was loaded.
char DeckGenCC::CreateGraphics()
{
    if (!m_game || m_game->GetScreenMode() != GAME_MODE_DECK_GENERATOR) return 1;
    if (LoadCards* loader = m_game->GetLoadCards(1); loader && loader->GenerateDeckIfNeeded(1, 0, 1) > 0)
    {
        if (m_mwinp)
        {
            m_mwinp->PopupNoButtons("", EngLanguagesGetStringForToken("DeckGen_GenDeckMessage"));
            // The frames are drawn here by hand so that the message is on the screen before the
            // generating call, which keeps the main loop from drawing until it is done.
            EngMiscRenderFrameNow(1, 0);
            EngMiscRenderFrameNow(1, 0);
        }
        loader->GenerateDeckIfNeeded(0, 0, 1);
        if (m_mwinp) m_mwinp->PopupTurnOff();
    }
    LoadCardGraphics();
    LoadElementPicture();
    return 1;
}

// Saves the settings before the textures go, but only while the editor's mode is on. Callers that
// leave the editor therefore call this before RestoreGameState.
void DeckGenCC::DestroyGraphics()
{
    if (m_game && m_game->GetScreenMode() == GAME_MODE_DECK_GENERATOR) DeckGenSaveSettings(m_game);
    for (auto& row : m_previews)
        for (EngTexture& texture : row)
            texture.Destroy();
    m_element_picture.Destroy();
}

// Loads the current element's previews from the deck's folder, one file per card, such as
// folder/name/4s.tga. Each old texture is destroyed first, so a card that cannot be loaded ends up
// with no texture and ShowCardPictures leaves its place empty.
void DeckGenCC::LoadCardGraphics()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards) return;
    const int element = GetElement();
    char folder[DECKGEN_PATH_SIZE], name[DECKS_NAME_SIZE], path[DECKGEN_PATH_SIZE];
    EngSafeStrcpy(folder, cards->DecksGetDeckGenPath(), sizeof(folder));
    EngSafeStrcpy(name, DecksGetCurrentDeckName(m_game), sizeof(name));
    for (int i = 0; i < k_previews[element].count; i++)
    {
        EngTexture& texture = m_previews[element][i];
        texture.Destroy();
        // A path that does not fit is skipped, since a cut one could name a different file.
        const int written = snprintf(path, sizeof(path), "%s/%s/%s.tga", folder, name, k_previews[element].cards[i]);
        if (written > 0 && written < (int)sizeof(path)) texture.LoadFromFileUsingExt(path, 1, 2, ETFE_NONE, 0);
    }
}

// Loads the picture the current element is drawn from and puts its file name on the name button.
// The pips have no part to load, and aces of type 0 or below have no picture, so both end with the
// picture destroyed.
void DeckGenCC::LoadElementPicture()
{
    m_element_picture.Destroy();
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    const int element = GetElement();
    if (!cards || element < 1) return;
    if (element == 5 && cards->DecksGetDgSettings()->aces_type <= 0) return;
    const char* file = cards->GenerateLoadElementTexture(k_element_parts[element], &m_element_picture, false);
    if (!file || !file[0]) return;
    // Finds the name after the last separator, with both kinds of slash accepted: "a/b\c.tga"
    // shows as "c.tga", and a name without a separator is shown whole.
    const char* last = file;
    for (const char* c = file; *c; c++)
        if (*c == '/' || *c == '\\') last = c + 1;
    if (MWinButton* name = GetButton(DECKGEN_ELEM_NAME)) name->SetText(last);
}

void DeckGenCC::ShowCardPictures()
{
    if (MWinButton* pic = GetButton(DECKGEN_PIC))
    {
        // Element pictures are mostly dark shapes on a clear ground: they
        // show on a light one, as on the cards.
        if (m_element_picture.IsCreated())
        {
            pic->SetBackTexButToTexBut("StdWhite");
            pic->PictureAttachTextureToButton(&m_element_picture, 0);
        }
        else
        {
            pic->SetBackTexButToTexBut("Back3");
            pic->PictureClear();
        }
    }
    // Every card picture is cleared first because elements use different groups. Going from the
    // ranks, with 13 small cards, to the kings, with 4 big ones, would otherwise leave the small
    // cards showing.
    for (int member = DECKGEN_CARD_PIC1; member < DECKGEN_NOTE; member++)
        if (MWinButton* picture = GetButton(member)) picture->PictureClear();
    const int element = GetElement();
    for (int i = 0; i < k_previews[element].count; i++)
        if (MWinButton* picture = GetButton(k_previews[element].first_member + i))
            if (m_previews[element][i].IsCreated()) picture->PictureAttachTextureToButton(&m_previews[element][i], 0);
}

// Works in passes that build on each other: show the current panel and hide the others, then hide
// the parts of it that do not apply, then enable or disable what is left by the settings. The
// first pass shows every control of the panel, so any control that must stay hidden has to be
// hidden after it.
void DeckGenCC::UpdateElementControls()
{
    if (!GetCollection() || !GetWindow()) return;
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    const int element = GetElement();
    const int type = ElementType(cards, element);
    // A built-in element has no picture of the deck's own to name or edit.
    const bool editable = element >= 2 && type != 0;
    for (int member : {DECKGEN_ELEM_NAME, DECKGEN_EDIT_ELEM})
        if (MWinButton* button = GetButton(member)) editable ? button->Show() : button->Hide();
    // Panel numbers equal element numbers up to the courts. Kings, queens and jacks, elements 6, 7
    // and 8, all use panel 6.
    const int current_panel = element >= DECKGEN_PANEL_COURTS ? DECKGEN_PANEL_COURTS : element;
    for (int panel = 0; panel < DECKGEN_NUM_PANELS; panel++)
        for (int member = 0; member < DeckGenPanelNumMembers(panel); member++)
            if (MWinButton* button = GetPanelButton(panel, member))
                panel == current_panel ? button->Show() : button->Hide();
    // Each court shows only its own label, type and built-in list.
    const int court_rows[3][3] = {{DGCOURTS_KINGS_TEXT, DGCOURTS_KINGS, DGCOURTS_SYS_KINGS},
                                  {DGCOURTS_QUEENS_TEXT, DGCOURTS_QUEENS, DGCOURTS_SYS_QUEENS},
                                  {DGCOURTS_JACKS_TEXT, DGCOURTS_JACKS, DGCOURTS_SYS_JACKS}};
    // Hides the rows of the two courts not being edited. For element 7 the queens' row stays as
    // the panel pass left it, while the kings' and jacks' rows go.
    for (int court = 0; court < 3; court++)
        for (int member : court_rows[court])
            if (MWinButton* button = GetPanelButton(DECKGEN_PANEL_COURTS, member))
                if (element != 6 + court) button->Hide();
    const struct
    {
        int element, panel, member;
    } built_in[] = {{2, DECKGEN_PANEL_BASE, DGBASE_SYS_BASE},      {3, DECKGEN_PANEL_SUITS, DGSUITS_SYS_SUITS},
                    {4, DECKGEN_PANEL_RANKS, DGRANKS_SYS_RANKS},   {5, DECKGEN_PANEL_ACES, DGACES_SYS_ACES},
                    {6, DECKGEN_PANEL_COURTS, DGCOURTS_SYS_KINGS}, {7, DECKGEN_PANEL_COURTS, DGCOURTS_SYS_QUEENS},
                    {8, DECKGEN_PANEL_COURTS, DGCOURTS_SYS_JACKS}};
    // Runs after the passes above, so it has the last word on the lists: one shows only if its
    // element is current and that element's type is 0, the built-in kind.
    for (const auto& list : built_in)
        if (MWinButton* button = GetPanelButton(list.panel, list.member))
            list.element == element&& type == 0 ? button->Show() : button->Hide();
    if (MWinButton* shape = GetPanelButton(DECKGEN_PANEL_SHAPES, DGSHAPES_SHAPE)) shape->Hide();
    for (int member : {DGSUITS_DIAMONDS_LOCK, DGSUITS_CLUBS_LOCK})
        if (MWinButton* lock = GetPanelButton(DECKGEN_PANEL_SUITS, member)) lock->Hide();
    if (!cards) return;
    const _McgSettings* mcg = cards->DecksGetMcgSettings();
    const _DgSettings* dg = cards->DecksGetDgSettings();
    auto enable = [this](int panel, int member, bool on)
    {
        if (MWinButton* button = GetPanelButton(panel, member)) on ? button->Activate() : button->Deactivate();
    };
    for (int member = DGPIPS_MAIN_PIP_W; member <= DGPIPS_MAIN_PIPS_Y; member++)
        enable(DECKGEN_PANEL_PIPS, member, mcg->main_pips_on != 0);
    for (int member = DGPIPS_SIDE_PIPS_X; member <= DGPIPS_SIDE_PIPS_H; member++)
        enable(DECKGEN_PANEL_PIPS, member, mcg->side_pips_on != 0);
    enable(DECKGEN_PANEL_BASE, DGBASE_BASE_COL, mcg->use_base_col != 0);
    // Hearts and spades need only colours to be on. Diamonds and clubs also need the four colour
    // mode, because their own colours count only there.
    const bool coloured = mcg->suits_no_colours == 0;
    enable(DECKGEN_PANEL_SUITS, DGSUITS_HEARTS_COL, coloured);
    enable(DECKGEN_PANEL_SUITS, DGSUITS_SPADES_COL, coloured);
    enable(DECKGEN_PANEL_SUITS, DGSUITS_DIAMONDS_COL, coloured && cards->DecksGetUseFourColours());
    enable(DECKGEN_PANEL_SUITS, DGSUITS_CLUBS_COL, coloured && cards->DecksGetUseFourColours());
    for (int member = DGRANKS_RANK_X; member <= DGRANKS_RANK_H; member++)
        enable(DECKGEN_PANEL_RANKS, member, mcg->ranks_on != 0);
    enable(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP_TEXT, dg->aces_type > 0);
    enable(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP, dg->aces_type > 0);
    cards->DecksSetupAcesSettings();
}

namespace
{
const char* ShapesName(int entry, MWinButton*, void*)
{
    return CardsDecksGetShapesTypeName(entry);
}
const char* BasesName(int entry, MWinButton*, void*)
{
    return CardsDecksGetBasesTypeName(entry);
}
const char* SuitsName(int entry, MWinButton*, void*)
{
    return CardsDecksGetSuitsTypeName(entry);
}
const char* RanksName(int entry, MWinButton*, void*)
{
    return CardsDecksGetRanksTypeName(entry);
}
const char* AcesName(int entry, MWinButton*, void*)
{
    return CardsDecksGetAcesTypeName(entry);
}
const char* CourtsName(int entry, MWinButton*, void*)
{
    return CardsDecksGetCourtsTypeName(entry);
}

// The array's order has to match the category numbers used in the control table. A category out of
// range gives null.
MWinButtonEntryStringCB NameCallback(int category)
{
    static const MWinButtonEntryStringCB callbacks[DECKS_NUM_ELEMENT_TYPES] = {ShapesName, BasesName, SuitsName,
                                                                               RanksName,  AcesName,  CourtsName};
    return category >= 0 && category < DECKS_NUM_ELEMENT_TYPES ? callbacks[category] : nullptr;
}
} // namespace

// Finds a setting by its byte offset in one of the deck's two records, as the control table states
// it. The result has no type, so the binding decides how it is read: one byte, four bytes, or
// floats. Null means there are no cards or the control has no setting.
void* DeckGenCC::SettingOf(const DeckGenControl& control)
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards || control.binding == DECKGEN_BIND_NONE) return nullptr;
    char* record = control.in_dg ? (char*)cards->DecksGetDgSettings() : (char*)cards->DecksGetMcgSettings();
    return record + control.offset;
}

// Walks the control table and ties each control to its setting, so the controls read and write the
// deck's records directly. A control without a button or a setting is skipped. The binding must
// match the size of the setting, because the pointer is cast to that type.
void DeckGenCC::BindPanels()
{
    int count = 0;
    const DeckGenControl* controls = DeckGenPanelControls(&count);
    for (int i = 0; i < count; i++)
    {
        const DeckGenControl& control = controls[i];
        MWinButton* button = GetPanelButton(control.panel, control.member);
        void* setting = SettingOf(control);
        if (!button || !setting) continue;
        switch (control.binding)
        {
        case DECKGEN_BIND_CHOICE_CHAR:
            // The court pips' four long names go two by two over two rows.
            if (control.panel == DECKGEN_PANEL_COURTS && control.member == DGCOURTS_PIPS) button->ChoiceSetRows(2);
            button->ChoiceSetStringsLanguageToken(control.count, control.token);
            button->ChoiceRegisterCharVariable((char*)setting, 0);
            break;
        case DECKGEN_BIND_CHOICE_INT:
            button->ChoiceSetStringsLanguageToken(control.count, control.token);
            button->ChoiceRegisterIntVariable((int*)setting, 0);
            break;
        case DECKGEN_BIND_SLIDER:
            if (MWinHorzScrollbar* slider = m_panels[control.panel]->GetHorzScrollbar(control.member))
            {
                slider->SetRange(control.min, control.max, control.big, control.small);
                slider->RegisterFloatVariable((float*)setting, 1, 0);
            }
            break;
        case DECKGEN_BIND_COLOUR:
            if (MWinColour* colour = m_panels[control.panel]->GetColourButton(control.member))
                colour->RegisterColourVariable((float*)setting);
            break;
        case DECKGEN_BIND_BUILT_IN:
        {
            const int types = CardsDecksGetNumTypes(control.category);
            int shown = 0;
            float x, y, w, h, height;
            DeckGenBuiltInListSize(control.panel, types, &shown, &height);
            button->GetAreaParts(&x, &y, &w, &h);
            if (control.panel == DECKGEN_PANEL_SHAPES)
            {
                // The shapes' list takes the place of the hidden choice.
                if (MWinButton* shape = GetPanelButton(DECKGEN_PANEL_SHAPES, DGSHAPES_SHAPE))
                {
                    // Just x is taken from the hidden choice; the list keeps its own y, and the
                    // other three values are thrown away.
                    float sy, sw, sh;
                    shape->GetAreaParts(&x, &sy, &sw, &sh);
                }
                w = 150;
            }
            else if (control.panel == DECKGEN_PANEL_COURTS)
            {
                // The three courts' lists lie on one another.
                if (MWinButton* kings = GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_SYS_KINGS))
                    kings->GetAreaParts(&x, &y, &w, &h);
            }
            h = height;
            // The area first: a panel's new area refits its rows to the
            // toolkit's row height.
            button->SetArea(x, y, w, h);
            button->PanelSetStringsCallback(types, shown, NameCallback(control.category), this);
            button->PanelRegisterIntVariable((int*)setting, 0);
            break;
        }
        case DECKGEN_BIND_NONE:
            break;
        }
    }
    if (MWinButton* shape = GetPanelButton(DECKGEN_PANEL_SHAPES, DGSHAPES_SHAPE))
    {
        shape->ChoiceSetStringsLanguageToken(1, "DeckGen_ShapeList");
        // Set without a callback, so that filling in this single entry does not count as a change
        // by the user.
        shape->ChoiceSetSelNoCallback(0);
    }
}

// The order carries the result: the cards are regenerated and the picture loaded before the
// controls and pictures are shown from them. The file time is taken again at the end, since
// another type can mean another file, whose different time would look like an edit to TickCB.
void DeckGenCC::ElementTypeChanged()
{
    RegeneratePreviewCards();
    LoadElementPicture();
    UpdateElementControls();
    ShowCardPictures();
    CheckElementFileChanged(true);
}

void DeckGenCC::BuiltInChosen()
{
    CheckElementFileChanged(true);
    RegeneratePreviewCards();
    LoadElementPicture();
    UpdateElementControls();
    ShowCardPictures();
}

// Called after the control has written its new value into the setting, so the cases deal only with
// the consequences. The info can be null, and then a setting counts as a finished change rather
// than a drag.
void DeckGenCC::React(const DeckGenControl& control, _MWinButtonCallbackInfo* info)
{
    switch (control.reaction)
    {
    case DECKGEN_REACT_SETTING:
    {
        // A slider's drag regenerates once, when it ends; the previews follow
        // a colour as it is dragged, once a frame.
        if (control.binding == DECKGEN_BIND_COLOUR && info && info->colour_dragging)
            m_colour_drag_pending = 1;
        else if (!(control.binding == DECKGEN_BIND_SLIDER && info && info->scrollbar_dragging))
            RegeneratePreviewCards();
        break;
    }
    case DECKGEN_REACT_LAYOUT:
        RegeneratePreviewCards();
        UpdateElementControls();
        break;
    case DECKGEN_REACT_TYPE:
        ElementTypeChanged();
        break;
    case DECKGEN_REACT_BUILT_IN:
        BuiltInChosen();
        break;
    case DECKGEN_REACT_REGENERATE:
        RegeneratePreviewCards();
        break;
    case DECKGEN_REACT_USE_BASE_COL:
        // The controls come first here, so the base colour is enabled or disabled at once instead
        // of after the cards are made.
        UpdateElementControls();
        RegeneratePreviewCards();
        break;
    case DECKGEN_REACT_BASE_COL:
        if (info && info->colour_dragging)
            m_colour_drag_pending = 1;
        else if (info)
            RegeneratePreviewCards();
        break;
    case DECKGEN_REACT_COURT_TYPE:
    case DECKGEN_REACT_COURT_BUILT_IN:
    {
        // Kings, queens and jacks share one type and one built-in set.
        const bool type = control.reaction == DECKGEN_REACT_COURT_TYPE;
        Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
        if (!cards) break;
        _DgSettings* dg = cards->DecksGetDgSettings();
        // Points at the three courts' types or at their three built-in sets, depending on the
        // reaction; members lists the matching controls in the same order, so one loop serves
        // both.
        EngInt32* values[3] = {type ? &dg->kings_type : &dg->default_kings,
                               type ? &dg->queens_type : &dg->default_queens,
                               type ? &dg->jacks_type : &dg->default_jacks};
        const int members[3] = {type ? DGCOURTS_KINGS : DGCOURTS_SYS_KINGS,
                                type ? DGCOURTS_QUEENS : DGCOURTS_SYS_QUEENS,
                                type ? DGCOURTS_JACKS : DGCOURTS_SYS_JACKS};
        // Read back from the setting of the control that changed, which already holds the new
        // choice; the loop copies it to the other two courts.
        const EngInt32 value = *(EngInt32*)SettingOf(control);
        for (int court = 0; court < 3; court++)
        {
            if (members[court] == control.member) continue;
            *values[court] = value;
            MWinButton* other = GetPanelButton(DECKGEN_PANEL_COURTS, members[court]);
            // Set without a callback, since a callback would bring the same reaction back in here
            // for each of the other courts.
            if (other && type) other->ChoiceSetSelNoCallback(value);
            if (other && !type) other->PanelUpdateFromRegisteredVariable(0);
        }
        type ? ElementTypeChanged() : BuiltInChosen();
        break;
    }
    case DECKGEN_REACT_NONE:
        break;
    }
}

// Searches the control table for the button and returns 1 once its reaction has run. With 0 the
// caller goes on to the window's own buttons. The button must not be null, as it would match a
// control that has no button.
char DeckGenCC::PanelButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    int count = 0;
    const DeckGenControl* controls = DeckGenPanelControls(&count);
    for (int i = 0; i < count; i++)
        if (button == GetPanelButton(controls[i].panel, controls[i].member))
        {
            React(controls[i], info);
            return 1;
        }
    return 0;
}

// Makes the current element's preview cards again with the present settings and reloads them. Only
// these few cards are made, for example 4 for the aces, which keeps a change quick; FinishDeck
// makes the rest on leaving. The textures are reloaded into the same objects, so their addresses
// do not change.
void DeckGenCC::RegeneratePreviewCards()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards) return;
    DeckGenSetElementFiles(m_game, 0);
    // A negative result means the cards cannot be made from the present element files. The
    // settings are saved, the generated cards deleted and the graphics built from the start, which
    // goes through CreateGraphics and its own check of the deck.
    if (cards->GeneratePrepareForGenerating() < 0)
    {
        DeckGenSaveSettings(m_game);
        DeckGenDeleteGeneratedCards(m_game);
        DestroyGraphics();
        CreateGraphics();
        UpdateElementControls();
        ShowCardPictures();
        return;
    }
    const int element = GetElement();
    for (int i = 0; i < k_previews[element].count; i++)
    {
        int suit = 0, rank = 0;
        // The outputs are not set for a name that cannot be read, so such a card is skipped rather
        // than made as suit 0, rank 0.
        if (!DeckGenCardFromName(k_previews[element].cards[i], &suit, &rank)) continue;
        if (g_single_card_hook)
            g_single_card_hook(cards, suit, rank);
        else
            cards->GenerateASingleCard(suit, rank);
    }
    // The element parts are shared by all cards of the loop, so they are freed once after the last
    // one.
    cards->GenerateFreeElementParts();
    LoadCardGraphics();
    // Marks that the deck's other cards no longer match the settings. FinishDeck rebuilds the deck
    // only when this is set, and a change of element regenerates its previews for the same reason.
    m_previews_regenerated = 1;
    m_colour_drag_pending = 0;
}

// Compares the picture file's time with the last one seen. With reset it stores the time and
// returns false; without it, it returns true once for each change, because the new time is stored
// at once. Built-in elements have no file of the deck's own and give false.
bool DeckGenCC::CheckElementFileChanged(bool reset)
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    const int element = GetElement();
    if (!cards || element < 2 || ElementType(cards, element) == 0) return false;
    const char* file = cards->GenerateLoadElementTexture(k_element_parts[element], nullptr, true);
    if (!file || !file[0]) return false;
    const EngUInt32 time = EngFileGetLastModifiedTime(file);
    if (reset)
    {
        m_element_file_time = time;
        return false;
    }
    // Any difference counts, not just a later time, so putting an older copy of the file in place
    // is noticed too.
    if (time == m_element_file_time) return false;
    m_element_file_time = time;
    return true;
}

// Finishes a colour drag's work at most once a tick, however many drag events came in, because
// they only set a flag. The file check has its own interval, which saves asking the disk at every
// tick. After an edit the picture is loaded and the cards are made before both are shown.
void DeckGenCC::TickCB()
{
    if (m_chooser) m_chooser->Tick();
    if (m_colour_drag_pending) RegeneratePreviewCards();
    if (!EngMiscIsIntervalDue(&m_next_file_check, 1.0)) return;
    if (!CheckElementFileChanged(false)) return;
    LoadElementPicture();
    RegeneratePreviewCards();
    ShowCardPictures();
}

// Tries the editor's own controls, then the panels', then the window's two buttons, and returns 1
// as soon as one has handled the event. A return of 0 means the button belongs to none of them.
char DeckGenCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    if (button == GetButton(DECKGEN_EDIT_SET))
    {
        // Once a setting has changed, the new element's cards on disk may still be made from the
        // old values, so they are made again before they are loaded. With nothing changed, the
        // files are loaded as they are.
        if (m_previews_regenerated) RegeneratePreviewCards();
        LoadCardGraphics();
        LoadElementPicture();
        UpdateElementControls();
        ShowCardPictures();
        return 1;
    }
    if (button == GetButton(DECKGEN_TEX_QUAL))
    {
        if (LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr) loader->SetGenerateTextureQuality(0);
        RegeneratePreviewCards();
        return 1;
    }
    if (button == GetButton(DECKGEN_EDIT_ELEM))
    {
        EditElemCB();
        return 1;
    }
    if (button == GetButton(DECKGEN_FADE))
    {
        // As with the panels' sliders, a drag waits for its end; an event without info counts as
        // finished.
        if (!info || !info->scrollbar_dragging) RegeneratePreviewCards();
        return 1;
    }
    if (PanelButtonsCallback(button, info)) return 1;
    MWinWindow* window = button->GetWindow();
    if (window && button == window->GetExtraButton())
    {
        ConfigCB();
        return 1;
    }
    if (window && button == window->GetHideButton())
    {
        DoneCB();
        return 1;
    }
    return 0;
}

// Rebuilds the whole deck after its settings changed, and does nothing if no preview was
// regenerated. It deletes the generated .tga files of both colour modes, then forces a new
// generation for the mode in use. Clearing the flag at the end keeps a second call from repeating
// the work.
void DeckGenCC::FinishDeck()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
    if (!m_previews_regenerated || !cards || !loader) return;
    if (m_mwinp) m_mwinp->PopupShowNow("", EngLanguagesGetStringForToken("DeckGen_GenDeckMessage"));
    const int deck = DecksGetCurrentDeckNum(m_game);
    const bool four_colours = cards->DecksGetUseFourColours();
    // Both colour caches hold faces made from the old settings.
    for (int pass = 0; pass < 2; pass++)
    {
        // The first pass uses the mode in force and the second the opposite one, so with four
        // colours on the order is on, then off. The path is updated after each switch because the
        // folder read below depends on it.
        cards->DecksSetUseFourColours(pass == 0 ? four_colours : !four_colours);
        if (!cards->DecksUpdateGeneratedPathForDeck(deck)) continue;
        char folder[DECKGEN_PATH_SIZE];
        EngSafeStrcpy(folder, cards->GenerateGetGeneratedCardsPath(), sizeof(folder));
        DirList list;
        if (list.OpenDir(folder, KeepAll, nullptr) && list.PrepareToGetFilenamesInDir())
        {
            // The names are gathered before any file is deleted, so the directory is not changed
            // while it is being listed.
            std::vector<std::string> names;
            for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
                if (EndsWithTga(name)) names.push_back(name);
            list.CleanupAfterGettingFilenamesInDir();
            for (const std::string& name : names)
            {
                char path[DECKGEN_PATH_SIZE + 64];
                snprintf(path, sizeof(path), "%s\\%s", folder, name.c_str());
                EngFileDelete(path, 0);
            }
        }
        list.CloseDir();
    }
    // The second pass left the opposite mode on; the user's own has to be back before the deck is
    // generated.
    cards->DecksSetUseFourColours(four_colours);
    cards->GenerateSetForceRegenerate();
    loader->GenerateDeckIfNeeded(0, 0, 1);
    if (m_mwinp) m_mwinp->PopupTurnOff();
    DecksCheckIfDeckChanged(m_game, 1, true);
    m_previews_regenerated = 0;
}

// The steps depend on their order: DestroyGraphics saves only in the editor's mode and FinishDeck
// works with the deck being edited, so the mode is given back after both. The host is told last,
// and only if the screens object is an OptionsHost, since the cast gives null otherwise.
void DeckGenCC::DoneCB()
{
    DeckGenSaveSettings(m_game);
    DestroyGraphics();
    FinishDeck();
    RestoreGameState();
    if (OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens)) host->DoneWithScreen();
}

// Leaves the editor without telling the host. A negative saved mode means the editor is not
// active, for instance because the mode was already restored, and then nothing is saved or
// rebuilt.
void DeckGenCC::Exit()
{
    if (m_saved_game_mode < 0)
    {
        DebugError(ENG_FN, "Save game state not set.");
        return;
    }
    DeckGenSaveSettings(m_game);
    DestroyGraphics();
    FinishDeck();
    RestoreGameState();
}

// Works once for each entry: the saved mode is set back to -1, so a second call reports an error
// and returns 0 instead of applying an old mode again.
char DeckGenCC::RestoreGameState()
{
    if (m_saved_game_mode < 0)
    {
        DebugError(ENG_FN, "Not set.");
        return 0;
    }
    if (m_game) m_game->SetScreenMode(m_saved_game_mode);
    m_saved_game_mode = -1;
    return 1;
}

namespace
{
// Popup callbacks are plain functions, so the editor travels as the user pointer and is called
// from here.
void SwitchToWindowedFinished(MWin*, char result, void* user)
{
    if (DeckGenCC* cc = static_cast<DeckGenCC*>(user)) cc->SwitchToWindowedCB(result);
}

void EditNoticeFinished(MWin*, char, void* user)
{
    if (DeckGenCC* cc = static_cast<DeckGenCC*>(user)) cc->EditElemAfterPopupCB();
}
} // namespace

// Goes through the conditions one at a time and stops at the first that fails: windowed mode, a
// photo editor that exists, and the notice shown once a run. After the notice its callback carries
// on; after the switch to windowed mode the user has to press Edit again.
void DeckGenCC::EditElemCB()
{
    if (!m_mwinp) return;
    // The photo editor opens beside the game, which a full screen would hide.
    if (!eng_screen_windowed)
    {
        m_mwinp->PopupYesNo("", EngLanguagesGetStringForToken("DeckGen_SwitchToWindowedMode"), SwitchToWindowedFinished,
                            this);
        return;
    }
    _UserOptions* options = Options(m_game);
    // Missing options give an empty path, which leads to the same message as an editor that was
    // never chosen.
    const char* editor = options ? options->DeckGenOptions.PhotoEditorPath : "";
    if (!editor[0] || !EngFileExists(editor, 0))
    {
        m_mwinp->PopupMessageCB("", EngLanguagesGetStringForToken("DeckGen_ConfigMessage"), nullptr, nullptr);
        return;
    }
    if (!g_edit_notice_shown)
    {
        // Set before the popup opens, so a later press goes straight to the photo editor.
        g_edit_notice_shown = true;
        std::string text = EngLanguagesGetStringForToken("DeckGen_FileOpenedExternally");
        text += "\n\n";
        text += EngLanguagesGetStringForToken("DeckGen_ChangeToPngFiles");
        m_mwinp->PopupMessageCB("", text.c_str(), EditNoticeFinished, this);
        return;
    }
    EditElemAfterPopupCB();
}

// Reached directly or from the notice's callback, so it looks everything up again instead of
// relying on what EditElemCB checked earlier. The pips have no picture to open, and an empty file
// name ends it quietly.
void DeckGenCC::EditElemAfterPopupCB()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    _UserOptions* options = Options(m_game);
    const int element = GetElement();
    if (!cards || !options || element < 1) return;
    const char* file = cards->GenerateLoadElementTexture(k_element_parts[element], nullptr, true);
    if (!file || !file[0]) return;
    char picture[DECKGEN_PATH_SIZE], folder[DECKGEN_PATH_SIZE];
    // Copied because the name belongs to the cards object, which is called again on the next line.
    EngSafeStrcpy(picture, file, sizeof(picture));
    EngSafeStrcpy(folder, cards->DecksGetUserDecksDirectory(nullptr, 0, 1), sizeof(folder));
    // The path goes to the editor as one argument, blanks and quotes and all.
    if (!EngMiscStartProgram(options->DeckGenOptions.PhotoEditorPath, picture, folder))
    {
        DebugError(ENG_FN, "Could not start the photo editor <%s>", options->DeckGenOptions.PhotoEditorPath);
        if (m_mwinp)
            m_mwinp->PopupMessageCB("", EngLanguagesGetStringForToken("DeckGen_ConfigMessage"), nullptr, nullptr);
    }
}

// Goes on only for result 1 and only if the game is still in full screen, as toggling from a
// window would do the opposite. The settings are saved before the screen mode changes.
void DeckGenCC::SwitchToWindowedCB(char result)
{
    if (result != 1 || !eng_main_window || eng_screen_windowed) return;
    DeckGenSaveSettings(m_game);
    eng_main_window->ToggleFullscreenMode();
}

// Opens a file chooser for the photo editor, starting in the applications folder, or with an empty
// folder if that cannot be found. The answer arrives later in PhotoEditorChosenCB.
void DeckGenCC::ConfigCB()
{
    _UserOptions* options = Options(m_game);
    if (!options) return;
    _DeckGenOptions& gen = options->DeckGenOptions;
    if (!EngMiscGetApplicationsDirectory(gen.PhotoEditorFolder, (int)sizeof(gen.PhotoEditorFolder)))
        gen.PhotoEditorFolder[0] = 0;
    // The game gets its earlier mode back while the chooser is open; PhotoEditorChosenCB saves
    // that mode again and returns to the editor's.
    RestoreGameState();
    if (m_chooser)
    {
        m_chooser->Close();
        delete m_chooser;
    }
    m_chooser = new (std::nothrow) GetFileWin();
    if (!m_chooser)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return;
    }
    m_chooser->StartGetFile(m_mwinp, EngLanguagesGetStringForToken("DeckGen_SelectPhotoEditor"), gen.PhotoEditorFolder,
                            1, 0, DeckGenPhotoEditorChosenCB, this, "exe");
}

// Switches back into the editor's mode first, whatever the result, because ConfigCB left it for a
// cancelled choice as well. The chooser is only stopped here; ConfigCB or the destructor deletes
// it.
void DeckGenCC::PhotoEditorChosenCB(GetFile* file, char result)
{
    if (m_game)
    {
        m_saved_game_mode = m_game->GetScreenMode();
        m_game->SetScreenMode(GAME_MODE_DECK_GENERATOR);
    }
    if (!m_chooser) return;
    if (result != 1 || !file)
    {
        m_chooser->Stop();
        return;
    }
    _UserOptions* options = Options(m_game);
    if (options)
    {
        _DeckGenOptions& gen = options->DeckGenOptions;
        EngSafeStrcpy(gen.PhotoEditorFolder, file->GetCurrentDir(), (int)sizeof(gen.PhotoEditorFolder));
        const char* path = file->GetSelectedPath();
        const size_t length = path ? strlen(path) : 0;
        // A path that is empty or too long for the option is ignored and the earlier choice stays,
        // since a cut path would name no program or the wrong one.
        if (length >= 1 && length < sizeof(gen.PhotoEditorPath))
            EngSafeStrcpy(gen.PhotoEditorPath, path, (int)sizeof(gen.PhotoEditorPath));
    }
    m_chooser->Stop();
    UpdateElementControls();
}

// Receives the editor as the user pointer given to StartGetFile and hands the result on to it.
void DeckGenPhotoEditorChosenCB(GetFile* file, char result, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No controller");
    if (DeckGenCC* cc = static_cast<DeckGenCC*>(user)) cc->PhotoEditorChosenCB(file, result);
}
