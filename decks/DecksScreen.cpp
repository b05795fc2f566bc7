/*
 * Runs the page where the player picks a deck or a card back, on a screen of its own or inside the
 * options screen. Start binds the controls to the user options record and loads the pictures;
 * after that ButtonsCallback sends each press to a handler, which reads the new choice from that
 * record, has cards generated where needed and refreshes previews and buttons. RenderCB draws the
 * fanned previews, and TickCB drives the file chooser for the player's own backs. Start saves the
 * game's screen mode, and RestoreGameState must give it back once before the page is left for
 * another screen.
 */
#include "DecksScreen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Cards.h"
#include "CardsDecks.h"
#include "CardsGenerate.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "GameRegistry.h"
#include "GetFile.h"
#include "LoadCards.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "UserInfoRecords.h"

namespace
{
// The size of the fanned preview cards against their placed size.
const float fan_scale = 0.8f;
// These are file name stems inside the deck's folder, so "as" is loaded from as.tga. The fan turns
// each card by its distance from index 3, so "tc" stands in the middle of the seven.
const char* const k_preview_cards[DECKS_NUM_PREVIEWS] = {"as", "3d", "5h", "tc", "jd", "qh", "ks"};
// Tried in this order, after tga. Each must have exactly three letters, because
// DecksFindPictureFile copies four bytes, the letters and the terminator.
const char* const k_picture_extensions[] = {"bmp", "jpg", "png", "gif"};
const char* const k_card_backs_folder = "Data\\CardBacks";

// Stands in until a real variable is set, so the pointer below can be read and registered with a
// control without a null test.
EngUInt8 g_texture_quality_fallback = 1;
EngUInt8* g_texture_quality = &g_texture_quality_fallback;

// The usual style of the screen: white lettering at 0.7, scale 1.1 by 1.2, centred.
_ScreenRow Row(int member, const char* id, _MWinButtonType kind, const char* texbut, const char* caption, float x,
               float y, float w, float h, float sx = 1.1f, float sy = 1.2f, int align = 1)
{
    return {member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0};
}

// Builds the page's layout table in code. The rows keep pointers into the id arrays, and the
// tables point to the rows and the window inside the same object, so it must not be copied or
// moved after construction.
struct DecksLayout
{
    // The ids are built at run time and the rows store only their addresses, so they live here and
    // not in a local buffer. "Card21Edit" takes 11 of its 12 bytes with the terminator.
    char card_ids[DECKS_NUM_BACK_SLOTS][8];
    char edit_ids[DECKS_NUM_OWN_BACK_SLOTS][12];
    std::vector<_ScreenRow> rows;
    _ScreenWindow window;
    _ScreenTable normal;
    _ScreenDef def;

    DecksLayout()
    {
        rows = {
            Row(DECKS_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 88, 10, 465, 312),
            Row(DECKS_SET, "Set", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 99, 20, 443, 27),
            Row(DECKS_DECK, "Deck", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "Unset", 99, 55, 181, 162),
            Row(DECKS_NEW, "New", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create New Deck", 287, 55, 129, 22),
            Row(DECKS_EDIT, "Edit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Edit", 455, 55, 41, 22),
            Row(DECKS_DELETE, "Delete", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Delete", 504, 55, 37, 22, 0.9f,
                0.95f),
            Row(DECKS_CARDS_BG, "CardsBg", MWIN_BUTTON_PUSH, "Black", "", 285, 80, 257, 136),
            Row(DECKS_PRINT, "Print", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Print Deck", 292.66f, 160, 63, 22),
            Row(DECKS_UPLOAD, "Upload", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Upload", 292.66f, 185, 63, 22),
            Row(DECKS_FOUR_COLS_LOCK_TEXT, "FourColsLockText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
                "Use 4 Colours when applicable", 143.94f, 230, 214.52f, 21, 1, 1, 2),
            Row(DECKS_FOUR_COLS_LOCK, "FourColsLock", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "Unset", 362.57f, 230,
                105.06f, 21, 1, 1),
            Row(DECKS_FOUR_COLS_LOCK_INFO, "FourColsLockInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 476.06f,
                230, 20, 21, 1, 1),
            Row(DECKS_TEX_QUAL_TEXT, "TexQualText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Deck Texture Quality",
                95.56f, 265, 151.57f, 21),
            Row(DECKS_TEX_QUAL, "TexQual", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "Prev", 247.29f, 265, 271.78f,
                21),
            Row(DECKS_TEX_QUAL_NOTE, "TexQualNote", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
                "( note: good graphics cards are needed to use the higher texture qualities)", 101, 295, 439, 23, 0.9f,
                0.95f),
            Row(DECKS_TEX_QUAL_INFO, "TexQualInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 527.35f, 265, 20, 21),
            Row(DECKS_BACK_BG, "BackBg", MWIN_BUTTON_PUSH, "Back1", "", 15.2f, 315, 39.78f, 45.4f),
            Row(DECKS_CARD_SEL, "CardSel", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 62.92f, 335, 20.5f, 20),
        };
        // These places in a single line are provisional: LayoutCardBacks spreads the slots over a
        // grid when the page starts.
        for (int i = 0; i < DECKS_NUM_BACK_SLOTS; i++)
        {
            snprintf(card_ids[i], sizeof(card_ids[i]), "Card%d", i + 1);
            rows.push_back(
                Row(DECKS_CARD1 + i, card_ids[i], MWIN_BUTTON_PUSH, "Main", "", 10.0f + 19 * i, 365, 15, 17));
        }
        for (int i = 0; i < DECKS_NUM_OWN_BACK_SLOTS; i++)
        {
            // Numbered by the back slot and not by the own-back index, so the id matches that of
            // the card button it belongs to.
            snprintf(edit_ids[i], sizeof(edit_ids[i]), "Card%dEdit", DECKS_FIRST_OWN_BACK + i + 1);
            _ScreenRow row = Row(DECKS_CARD21_EDIT + i, edit_ids[i], MWIN_BUTTON_PUSH, "Main", "+", 390.0f + 19 * i,
                                 380, 14, 16, 1.3f, 1.42f);
            row.text_a = 0.75f;
            rows.push_back(row);
        }
        window.has_hide_button = 1;
        window.has_title_bar = 1;
        window.title = "Card Decks";
        // The page shows the table's felt like the other menu pages.
        window.bg_texbut = "MWIN_TEXBUT_NONE";
        window.title_texbut = "MWIN_TEXBUT_NONE";
        window.font = "Main";
        window.hide_caption = "Back";
        window.hide_texbut = "MWIN_TEXBUT_DEFAULT";
        window.extra_caption = "";
        window.extra_texbut = "";
        window.title_a = 0.7f;
        window.title_align = 1;
        // The address of the rows is taken only after the last push_back, since growing the vector
        // could move them and leave the table with a dangling pointer.
        normal = {0, 30, 640, 450, rows.data(), (int)rows.size(), &window};
        def = {"Decks",
               "MainWin",
               0,
               "MWIN_TEXBUT_NONE",
               "MWIN_TEXBUT_NONE",
               "MWIN_TEXBUT_DEFAULT",
               {&normal, nullptr, nullptr, nullptr, nullptr},
               DECKS_NUM_MEMBERS};
    }
};

const DecksLayout& Layout()
{
    // Built in place on first use and kept until the program ends, so the pointers inside it and
    // those handed out by GetDef stay valid.
    static const DecksLayout layout;
    return layout;
}

// The popups and the chooser hand back the pointer given to them as a plain void pointer. The
// static cast is right only because the handlers in DecksCC pass their own "this".
DecksCC* Controller(void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No controller");
    return static_cast<DecksCC*>(user);
}

_UserOptions* Options(GameRegistry* game)
{
    // Gives null without a game, so callers test the result once and need no separate test of the
    // game.
    return game ? game->GetUserOptions(1) : nullptr;
}

// The controller of a registered screen; null when there is none.
MWinCollectionController* ScreenController(MWinScreens* screens, EngUInt32 id)
{
    EngScreens* registry = screens ? screens->GetRegistry() : nullptr;
    _EngScreen* screen = registry ? registry->GetScreenFromID(id, nullptr) : nullptr;
    return screen ? screen->controller : nullptr;
}

void GotoScreen(MWinScreens* screens, EngUInt32 id)
{
    if (screens) screens->GotoScreen(id, nullptr);
}
} // namespace

// Passing null goes back to the fallback. Start registers the pointer with the quality control, so
// the variable must outlive the page, and one set later reaches the control only at the next
// Start.
void DecksSetTextureQualityVariable(EngUInt8* quality)
{
    g_texture_quality = quality ? quality : &g_texture_quality_fallback;
}

EngUInt8* DecksGetTextureQualityVariable()
{
    return g_texture_quality;
}

const char* DecksGetPreviewCardName(int i)
{
    return i >= 0 && i < DECKS_NUM_PREVIEWS ? k_preview_cards[i] : "";
}

// Takes a path without extension and completes it in place with the first extension that exists.
// The buffer needs room for four more characters and the terminator: a path of 20 characters needs
// 25 bytes. A path that is too long is refused unchanged; when nothing is found, the buffer holds
// the last name tried.
bool DecksFindPictureFile(char* name, int size)
{
    const size_t length = strlen(name);
    if ((int)length + 4 >= size) return false;
    memcpy(name + length, ".tga", 5);
    if (EngFileExists(name, 0)) return true;
    for (const char* extension : k_picture_extensions)
    {
        // Overwrites just the letters after the dot and the terminator, so each try starts from
        // the same path.
        memcpy(name + length + 1, extension, 4);
        if (EngFileExists(name, 0)) return true;
    }
    return false;
}

// The base class gets these by address, so all controllers of this class work on one window and
// one set of buttons.
MWinCollection* DecksCollectionController::s_collection = nullptr;
MWinWindow* DecksCollectionController::s_window = nullptr;
MWinButton* DecksCollectionController::s_buttons[DECKS_NUM_MEMBERS] = {};

// GetDef is static, so it can be called here before the object is complete. Without screens the
// controller is still built, which is why later code tests m_screens.
DecksCollectionController::DecksCollectionController(MWinScreens* screens)
    : ScreenLayoutController(GetDef(), &s_collection, &s_window, s_buttons)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* DecksCollectionController::GetDef()
{
    return &Layout().def;
}

// Fails only when there is no window. Missing buttons are logged and the page goes on, so the code
// that uses a button tests it for null first.
char DecksCollectionController::CreateCollection(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, nullptr, nullptr);
    if (!window) return 0;
    if (!AddButtonsToWindow(window, 0)) DebugError(ENG_FN, "Could not add buttons to window");
    // The rows stand where the options screen puts its page (below its page
    // choice in the menus, a little higher over the table), so that the
    // fanned previews, drawn in screen space, fall on their black area.
    const float dy =
        m_game && m_game->GetScreenMode() == GAME_MODE_TABLE ? DECKS_ROWS_SHIFT_TABLE : DECKS_ROWS_SHIFT_MENUS;
    for (int member = 0; member < DECKS_NUM_MEMBERS; member++)
        if (MWinButton* button = GetButton(member))
        {
            const _Dimension* area = button->GetAreaP();
            button->SetPosition(area->x, area->y + dy);
        }
    window->SetController(this);
    return 1;
}

DecksCC::DecksCC(MWinScreens* screens) : DecksCollectionController(screens) {}

// The chooser was given this object for its callback, so it is closed and deleted before the
// object goes.
DecksCC::~DecksCC()
{
    if (m_chooser)
    {
        m_chooser->Close();
        delete m_chooser;
        m_chooser = nullptr;
    }
    DestroyGraphics();
}

// The holder window is the one pointer this class adds to those of the base; ButtonsCallback would
// otherwise go on using a window that is gone.
void DecksCC::ClearPointers()
{
    DecksCollectionController::ClearPointers();
    m_holder = nullptr;
}

// The standard decks come first in the list and the player's own follow. With 10 standard decks of
// 12 in all, 10 and 11 are the player's; -1, as for a deck not found, is not.
bool DecksCC::IsUserDeck(int deck)
{
    return deck >= DecksGetNumDecks(m_game, true) && deck < DecksGetNumDecks(m_game, false);
}

void DecksCC::StartingCB(void*)
{
    // A chosen deck that cannot be generated falls back to another; the page
    // is then set up again for that one. The fall-back deck is a standard
    // one, so a second round settles it.
    for (int round = 0; round < 3; round++)
        if (Start()) return;
    DebugError(ENG_FN, "The chosen deck keeps changing");
}

// Returns false only when loading changed the chosen deck, to have StartingCB set the page up
// again. Without options there is nothing to set up, and true ends the rounds.
bool DecksCC::Start()
{
    _UserOptions* options = Options(m_game);
    if (!options) return true;
    _DeckOptionsNew& decks = options->DeckOptions;
    MWinButton* four = GetButton(DECKS_FOUR_COLS_LOCK);
    // The window the page's buttons really stand in, which ButtonsCallback needs to recognise the
    // press of its Back button.
    m_holder = four ? four->GetWindow() : nullptr;
    if (four)
    {
        four->ChoiceSetStringsLanguageToken(2, "Common_NoYesList");
        // The control is tied to the option itself, so FourColsLockCB needs no value passed to it.
        four->ChoiceRegisterCharVariable((char*)&decks.FourColour, 0);
    }
    if (MWinButton* text = GetButton(DECKS_FOUR_COLS_LOCK_TEXT))
        text->SetText(EngLanguagesGetStringOrDefault("Decks_Use4ColsText", "Use 4 Colours when applicable"));
    LayoutCardBacks();
    DecksRefreshDeckList(m_game);

    // The mode is saved before it is switched. The preview mode also tells LoadDeckGraphicsIfShown
    // below that the pictures are wanted; in the menus the mode stays as it is.
    m_saved_game_mode = m_game->GetScreenMode();
    if (m_saved_game_mode == GAME_MODE_TABLE) m_game->SetScreenMode(GAME_MODE_DECK_PREVIEW);

    // A chosen deck out of the list (a deck deleted meanwhile) is the nearest
    // one that is there, before the card engine would fall back to the first.
    const EngInt16 count = DecksGetNumDecks(m_game, false);
    // With 12 decks a choice of 14 becomes 11. With no decks this gives -1, which the next line
    // turns into 0.
    if (decks.Deck >= count) decks.Deck = (EngInt16)(count - 1);
    if (decks.Deck < 0) decks.Deck = 0;
    // Kept for comparison, since generating a deck that fails can put another number into the
    // option.
    const EngInt16 chosen = decks.Deck;
    LoadDeckGraphicsIfShown();
    if (decks.Deck != chosen)
    {
        // The mode must go back before the next round, which would otherwise save the preview mode
        // as the one to return to.
        RestoreGameState();
        return false;
    }
    // Noted only now, when the load can no longer change the deck.
    if (_LoadedDeckInfo* loaded = m_game->GetLoadedDeckInfo())
    {
        loaded->Deck = decks.Deck;
        loaded->Quality = (EngUInt8)LoadCardsGetCardTextureQuality();
    }
    SetupDeckList();
    UpdateButtons();
    if (MWinButton* set = GetButton(DECKS_SET))
    {
        // The choice picks the half of the page that shows: 0 for the decks, any other value for
        // the card backs. UpdateButtons is also its handler.
        set->ChoiceSetStringsLanguageToken(2, "Decks_SetList");
        set->ChoiceRegisterCharVariable((char*)&options->DecksFlag1, 0);
    }
    if (MWinButton* quality = GetButton(DECKS_TEX_QUAL))
    {
        quality->ChoiceSetStringsLanguageToken(4, "Decks_TexQualList");
        quality->ChoiceRegisterCharVariable((char*)g_texture_quality, 0);
    }
    for (int slot = 0; slot < DECKS_NUM_BACK_SLOTS; slot++)
        if (MWinButton* card = GetButton(DECKS_CARD1 + slot)) card->SetBackTexButToNone();
    // On the options screen the page's rows go below its page choice.
    if (m_screens && m_screens->GetCurrentScreen() == OPTIONS_SCREEN_ID)
        OptionsControlMoveButtons(m_game, GetButton(DECKS_BG));
    else if (MWinWindow* window = GetWindow())
        if (MWinButton* back = window->GetHideButton()) back->SetEscapeButtonForParentWindow();
    return true;
}

// Fits the card backs into the background as a grid of 8 by 4, with the gap above the page choice
// used as margin all round. From the placed sizes the margin is 10, the area is 445 by 255, and a
// card is 425 / 8 - 5 = 48.125 wide and 235 / 4 - 5 = 53.75 high. If a button it measures is
// missing, the places stay as they were.
void DecksCC::LayoutCardBacks()
{
    MWinButton* bg = GetButton(DECKS_BG);
    MWinButton* set = GetButton(DECKS_SET);
    MWinButton* back_bg = GetButton(DECKS_BACK_BG);
    _Dimension b, s;
    if (!bg || !set || !back_bg || !bg->GetArea(&b) || !set->GetArea(&s)) return;
    const float d = s.y - b.y;
    const _Dimension area = {b.x + d, b.y + s.h + 2 * d, b.w - 2 * d, b.h - s.h - 3 * d};
    back_bg->SetArea(area.x, area.y, area.w, area.h);
    const float cw = (area.w - 2 * d) / 8 - 5;
    const float ch = (area.h - 2 * d) / 4 - 5;
    for (int slot = 0; slot < DECKS_NUM_BACK_SLOTS; slot++)
    {
        // Each cell is 5 larger than its card, and half of that goes before the card. Slot 9 is in
        // column 1 of row 1, so it starts one cell to the right of slot 8 and one cell below slot
        // 1.
        const float x = area.x + d + 2.5f + (slot % 8) * (cw + 5);
        const float y = area.y + d + 2.5f + (slot / 8) * (ch + 5);
        if (MWinButton* card = GetButton(DECKS_CARD1 + slot)) card->SetArea(x, y, cw, ch);
        if (slot < DECKS_FIRST_OWN_BACK) continue;
        // Only the player's own slots have an edit button: a square a third of the card's width,
        // set into its lower right corner.
        if (MWinButton* edit = GetButton(DECKS_CARD21_EDIT + slot - DECKS_FIRST_OWN_BACK))
            edit->SetArea(x + cw - cw / 3, y + ch - cw / 3, cw / 3, cw / 3);
    }
}

// The panel asks for names through the callback, but the number of decks is fixed here, so this
// must run again whenever a deck was added or removed.
void DecksCC::SetupDeckList()
{
    MWinButton* list = GetButton(DECKS_DECK);
    _UserOptions* options = Options(m_game);
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!list || !options || !cards) return;
    list->PanelSetStringsCallback(cards->DecksGetNumDecks(), 6, CardsDecksGetDeckNameDesktop, cards);
    list->PanelRegisterInt16Variable(&options->DeckOptions.Deck, 0);
}

// Shows one half of the page, hides the other and brings the buttons in line with the options. It
// loads no pictures, so it has to run after the textures have changed.
void DecksCC::UpdateButtons()
{
    _UserOptions* options = Options(m_game);
    if (!options) return;
    const bool decks_page = options->DecksFlag1 == 0;
    // Relies on the order of the enum: the members from DECKS_DECK to DECKS_TEX_QUAL_INFO belong
    // to the decks, those from DECKS_BACK_BG on to the card backs. A new member must go into the
    // right range; those outside both are left alone.
    for (int member = DECKS_DECK; member <= DECKS_TEX_QUAL_INFO; member++)
        if (MWinButton* button = GetButton(member)) decks_page ? button->Show() : button->Hide();
    for (int member = DECKS_BACK_BG; member < DECKS_NUM_MEMBERS; member++)
        if (MWinButton* button = GetButton(member)) decks_page ? button->Hide() : button->Show();
    if (decks_page)
    {
        const int deck = options->DeckOptions.Deck;
        const bool own = deck >= DecksGetNumDecks(m_game, true);
        // A full list takes no further deck, so New is switched off at DECKS_MAX_DECKS.
        if (MWinButton* button = GetButton(DECKS_NEW))
            DecksGetNumDecks(m_game, false) < DECKS_MAX_DECKS ? button->Activate() : button->Deactivate();
        // EditCB does not check the deck itself and depends on this to be reachable only for the
        // player's own decks.
        for (int member : {DECKS_EDIT, DECKS_DELETE, DECKS_UPLOAD})
            if (MWinButton* button = GetButton(member)) own ? button->Activate() : button->Deactivate();
        if (MWinButton* button = GetButton(DECKS_PRINT)) button->Activate();
        return;
    }
    // A reference, so a number out of range is put right in the options themselves and not just
    // for this drawing.
    EngInt16& chosen = options->DeckOptions.CardBack;
    if (chosen < 0 || chosen >= DECKS_NUM_BACK_SLOTS) chosen = 0;
    MWinButton* frame = GetButton(DECKS_CARD_SEL);
    MWinButton* chosen_button = GetButton(DECKS_CARD1 + chosen);
    _Dimension a;
    // The frame stands out by 2 at the sides and 3 above and below: a card of 48 by 54 at 100, 100
    // gets a frame of 52 by 60 at 98, 97.
    if (frame && chosen_button && chosen_button->GetArea(&a)) frame->SetArea(a.x - 2, a.y - 3, a.w + 4, a.h + 6);
    for (int slot = 0; slot < DECKS_NUM_BACK_SLOTS; slot++)
    {
        MWinButton* card = GetButton(DECKS_CARD1 + slot);
        MWinButton* edit =
            slot >= DECKS_FIRST_OWN_BACK ? GetButton(DECKS_CARD21_EDIT + slot - DECKS_FIRST_OWN_BACK) : nullptr;
        if (m_backs[slot].IsCreated())
        {
            if (card)
            {
                card->PictureAttachTextureToButton(&m_backs[slot], 0);
                card->Show();
            }
            // The sign tells what CardEditCB will do: "-" empties the slot, "+" opens the chooser.
            // The chosen back cannot be emptied, only replaced, so it shows "+" although it has a
            // picture.
            if (edit) edit->SetText(slot == chosen ? "+" : "-");
        }
        else
        {
            if (card)
            {
                // Detaches the old texture, so that the button does not keep pointing to a picture
                // that was destroyed.
                card->PictureClear();
                card->Hide();
            }
            if (edit) edit->SetText("+");
        }
    }
}

// Loading can mean generating a whole deck, so it is done only where the previews are seen. The
// result is 1 in every case and says nothing about the load.
char DecksCC::LoadDeckGraphicsIfShown()
{
    const EngUInt32 screen = m_screens ? m_screens->GetCurrentScreen() : 0;
    bool shown = m_game && m_game->GetScreenMode() == GAME_MODE_DECK_PREVIEW;
    // The screen of its own shows the previews in the menus too.
    if (screen == DECKS_SCREEN_ID) shown = true;
    if (!shown && screen == OPTIONS_SCREEN_ID)
    {
        // The options screen has several menus; the cast gives null for another kind of
        // controller, which then counts as not shown.
        OptionsCC* options = dynamic_cast<OptionsCC*>(ScreenController(m_screens, OPTIONS_SCREEN_ID));
        shown = options && options->IsDecksMenuType();
    }
    if (shown) LoadDeckGraphics();
    return 1;
}

// Generating blocks the program, so the popup is drawn at once through two frames. Waiting for the
// normal frame would show it only after the work is over.
void DecksCC::ShowPleaseWait(const char* token)
{
    if (!m_mwinp) return;
    m_mwinp->PopupNoButtons("", EngLanguagesGetStringOrDefault(token, "Please wait..."));
    RenderTwoFrames();
}

void DecksCC::RenderTwoFrames()
{
    EngMiscRenderFrameNow(1, 0);
    EngMiscRenderFrameNow(1, 0);
}

// Brings the deck's files up to date, then loads the seven previews and all card backs. It returns
// 0 when there is no loader or the first generator call reports an error; a single picture that
// fails to load is just left out.
char DecksCC::LoadDeckGraphics()
{
    LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!loader || !cards) return 0;
    // This call reports an error below zero and a need to generate above zero. The wait popup
    // therefore appears only when the second call has work to do.
    const EngInt8 needed = loader->GenerateDeckIfNeeded(1, 0, 1);
    if (needed < 0) return 0;
    if (needed > 0)
    {
        ShowPleaseWait("Decks_GenDeckMessage");
        loader->GenerateDeckIfNeeded(0, 0, 1);
        if (m_mwinp) m_mwinp->PopupTurnOff();
    }
    char path[DECKS_FILE_NAME_SIZE];
    char folder[DECKS_FILE_NAME_SIZE];
    // The name comes from the deck list, which the next call may rebuild.
    EngSafeStrcpy(folder, cards->DecksGetDeckGenPath(), sizeof(folder));
    char name[DECKS_NAME_SIZE];
    // Read after generating, because a deck that could not be made may have been replaced by
    // another, and the path must name the one chosen now.
    EngSafeStrcpy(name, DecksGetCurrentDeckName(m_game), sizeof(name));
    const float y = m_saved_game_mode == GAME_MODE_TABLE ? 160.0f : 150.0f;
    for (int i = 0; i < DECKS_NUM_PREVIEWS; i++)
    {
        m_previews[i].Destroy();
        const int written = snprintf(path, sizeof(path), "%s/%s/%s.tga", folder, name, k_preview_cards[i]);
        // snprintf returns the length it needed, so a value of the buffer's size or more means a
        // path cut short. That preview stays empty and is passed over when drawing.
        if (written <= 0 || written >= (int)sizeof(path)) continue;
        if (m_previews[i].LoadFromFile(path, 1, 0))
        {
            // Each card lies 15 to the right of the one before, so the fourth starts at 415. The
            // area is kept because GetFanPlacement works out the fan's outline from it.
            m_preview_areas[i] = {370.0f + 15.0f * i, y, 90, 80};
            m_previews[i].PositionRatioed(m_preview_areas[i].x, y, 90, 80);
        }
    }
    for (int slot = 0; slot < DECKS_NUM_BACK_SLOTS; slot++)
        LoadCardBackDesktop(slot);
    return 1;
}

// Loads one slot's picture, from the standard folder or from the path the player chose. On 0 the
// slot has no texture, and UpdateButtons hides its card.
char DecksCC::LoadCardBackDesktop(int slot)
{
    if (slot < 0 || slot >= DECKS_NUM_BACK_SLOTS)
    {
        DebugError(ENG_FN, "Bad num %d (%d)", slot, DECKS_NUM_BACK_SLOTS);
        return 0;
    }
    m_backs[slot].Destroy();
    _UserOptions* options = Options(m_game);
    char name[DECKS_FILE_NAME_SIZE];
    char* own = nullptr;
    if (slot < DECKS_FIRST_OWN_BACK)
        snprintf(name, sizeof(name), "%s/%s", k_card_backs_folder, DecksGetStandardCardBackName(slot));
    else
    {
        if (!options) return 0;
        own = options->DeckOptions.OwnBackPaths[slot - DECKS_FIRST_OWN_BACK];
        // Ends the path inside its field before it is read as a string, whatever the options
        // record holds.
        own[DECK_OPTIONS_PATH_SIZE - 1] = 0;
        EngSafeStrcpy(name, own, sizeof(name));
    }
    // An own slot without a picture is a normal case, so it ends here without an error in the log.
    if (!name[0]) return 0;
    if (DecksFindPictureFile(name, DECKS_FILE_NAME_SIZE - 3) &&
        m_backs[slot].LoadFromFileUsingExt(name, 1, 0, ETFE_NONE))
        return 1;
    DebugError(ENG_FN, "Could not load card back %d", slot);
    // A path that no longer leads to a picture is forgotten, which makes the slot an empty one and
    // avoids the same error at the next load.
    if (own) own[0] = 0;
    return 0;
}

// Only the textures' contents go; the array elements stay and LoadDeckGraphics fills them again.
void DecksCC::DestroyGraphics()
{
    for (EngTexture& texture : m_previews)
        texture.Destroy();
    for (EngTexture& texture : m_backs)
        texture.Destroy();
}

// Finds the pressed button by comparing pointers and returns 1 when it was one of the page's own,
// 0 otherwise. A member without a button gives null and cannot match, since a null button is
// turned away first.
char DecksCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    // These handlers take no argument, because the controls write their values into variables that
    // the handlers read themselves. A new plain button needs just a line here.
    const struct
    {
        int member;
        void (DecksCC::*handler)();
    } handlers[] = {{DECKS_FOUR_COLS_LOCK, &DecksCC::FourColsLockCB},
                    {DECKS_SET, &DecksCC::UpdateButtons},
                    {DECKS_DECK, &DecksCC::DeckCB},
                    {DECKS_NEW, &DecksCC::NewCB},
                    {DECKS_EDIT, &DecksCC::EditCB},
                    {DECKS_DELETE, &DecksCC::DeleteCB},
                    {DECKS_PRINT, &DecksCC::PrintCB},
                    {DECKS_UPLOAD, &DecksCC::UploadCB},
                    {DECKS_TEX_QUAL, &DecksCC::TexQualCB}};
    const struct
    {
        int member;
        const char *title, *message;
    } infos[] = {{DECKS_FOUR_COLS_LOCK_INFO, "Decks_Lock4ColsText", "Decks_Lock4ColsMessageStd"},
                 {DECKS_TEX_QUAL_INFO, "Decks_TexQualText", "Decks_TexQualMessage"}};
    for (const auto& info_button : infos)
        if (button == GetButton(info_button.member))
        {
            if (m_mwinp)
                m_mwinp->PopupMessageTitled(EngLanguagesGetStringForToken(info_button.title),
                                            EngLanguagesGetStringForToken(info_button.message));
            return 1;
        }
    for (const auto& handler : handlers)
        if (button == GetButton(handler.member))
        {
            (this->*handler.handler)();
            return 1;
        }
    for (int slot = 0; slot < DECKS_NUM_BACK_SLOTS; slot++)
        if (button == GetButton(DECKS_CARD1 + slot))
        {
            SelectCardBack(info, slot);
            return 1;
        }
    for (int i = 0; i < DECKS_NUM_OWN_BACK_SLOTS; i++)
        if (button == GetButton(DECKS_CARD21_EDIT + i))
        {
            CardEditCB(info, DECKS_FIRST_OWN_BACK + i);
            return 1;
        }
    // On the options screen this Back button belongs to the window that holds the page, hence the
    // holder and not the page's own window.
    if (m_holder && button == m_holder->GetHideButton())
    {
        DoExit(1);
        return 1;
    }
    return 0;
}

void DecksCC::TickCB()
{
    // The board-sets screen's chooser runs under the options screen too.
    if (MWinCollectionController* sets = ScreenController(m_screens, MODULES_SCREEN_SETS)) sets->TickCB();
    if (m_chooser) m_chooser->Tick();
}

// Works out how to scale and shift the whole fan so that it fits its frame. It turns the corners
// as RenderCB will, takes the box around them and fits that box. Without usable buttons or
// previews the result is the plain fan scale and no shift.
void DecksCC::GetFanPlacement(float first_angle, float* scale, float* shift_x, float* shift_y)
{
    *scale = fan_scale;
    *shift_x = *shift_y = 0.0f;
    // The black frame right of Print and Upload, a little inset.
    MWinButton* frame = GetButton(DECKS_CARDS_BG);
    MWinButton* print = GetButton(DECKS_PRINT);
    if (!frame || !print) return;
    const _Dimension* f = frame->GetDrawnAreaP();
    const _Dimension* p = print->GetDrawnAreaP();
    const float inset = 4.0f;
    // With the placed sizes the free space runs from 292.66 + 63 + 4 = 359.66 to 285 + 257 - 4 =
    // 538. If Print has no drawn width, the space starts at the frame's own left edge.
    const float left = (p->w > 0 ? p->x + p->w : f->x) + inset, right = f->x + f->w - inset;
    const float top = f->y + inset, bottom = f->y + f->h - inset;
    if (f->w <= 0 || f->h <= 0 || right <= left || bottom <= top) return;
    // Each card is a quad in clip units (x / 320 - 1, 1 - y / 240), scaled
    // and turned about the screen's centre: where its corners land.
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    bool any = false;
    for (int i = 0; i < DECKS_NUM_PREVIEWS; i++)
    {
        if (!m_previews[i].IsCreated()) continue;
        any = true;
        const _Dimension& a = m_preview_areas[i];
        // This must stay the same formula as in RenderCB, or the box will not match what is drawn.
        // The first card is turned by 0.3 more than the middle one, the last by 0.3 less.
        const float angle = first_angle - 0.1f * (i - 3), c = cosf(angle), s = sinf(angle);
        for (int corner = 0; corner < 4; corner++)
        {
            // Bit 0 of the corner number picks the right edge and bit 1 the lower one, so 0 to 3
            // give all four corners.
            const float x = (a.x + (corner & 1 ? a.w : 0.0f)) / 320.0f - 1.0f;
            const float y = 1.0f - (a.y + (corner & 2 ? a.h : 0.0f)) / 240.0f;
            // Turns and scales in clip units, then converts back to screen units, where the frame
            // is measured. The turn is done before the conversion because the two axes have
            // different units, 320 and 240.
            const float sx = (fan_scale * (x * c - y * s) + 1.0f) * 320.0f;
            const float sy = (1.0f - fan_scale * (x * s + y * c)) * 240.0f;
            box[0] = sx < box[0] ? sx : box[0];
            box[1] = sy < box[1] ? sy : box[1];
            box[2] = sx > box[2] ? sx : box[2];
            box[3] = sy > box[3] ? sy : box[3];
        }
    }
    if (!any) return;
    // Smaller when the fan would not fit, then centred in the frame; the
    // scale works about the screen's centre.
    float k = 1.0f;
    if (box[2] - box[0] > right - left) k = (right - left) / (box[2] - box[0]);
    // Tests the height with the width's reduction already applied. A box of 200 by 200 in a space
    // of 150 by 100 first gets 0.75, is then still 150 high, and ends with 0.5.
    if ((box[3] - box[1]) * k > bottom - top) k = (bottom - top) / (box[3] - box[1]);
    // Shrinking about the screen's centre moves the box as well: a middle at 420 comes to 370 with
    // a scale of 0.5. To reach 400 the shift is then 30 / 320, and the vertical one changes sign
    // because clip units count upwards.
    const float mid_x = 320.0f + k * ((box[0] + box[2]) / 2 - 320.0f);
    const float mid_y = 240.0f + k * ((box[1] + box[3]) / 2 - 240.0f);
    *scale = fan_scale * k;
    *shift_x = ((left + right) / 2 - mid_x) / 320.0f;
    *shift_y = -((top + bottom) / 2 - mid_y) / 240.0f;
}

// Draws only in one render stage, and only with the decks half showing. An open chooser suppresses
// the previews, which would otherwise be drawn along with it.
void DecksCC::RenderCB(_MWinRenderStage stage)
{
    if (stage != 1 || !eng_main_device || !eng_main_device->IsCreated()) return;
    if (m_chooser && m_chooser->IsOn()) return;
    _UserOptions* options = Options(m_game);
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!options || !cards || options->DecksFlag1 != 0) return;
    // In the menus the whole fan is turned a further 0.2. The same angle goes to GetFanPlacement,
    // so the fit holds for both cases.
    const float a = m_game->GetScreenMode() == GAME_MODE_MENUS ? -0.2f : 0.0f;
    // The fan lies wholly in its black frame, beside Print and Upload.
    float scale, shift_x, shift_y;
    GetFanPlacement(a, &scale, &shift_x, &shift_y);
    // The device and the card renderer are set up in this order and put back in reverse after the
    // loop, so no return may be added in between.
    eng_main_device->PrepareFor2D(1);
    cards->RenderBegin();
    for (int i = 0; i < DECKS_NUM_PREVIEWS; i++)
    {
        if (!m_previews[i].IsCreated()) continue;
        eng_main_device->SetWorldMatrixToPositionRotationAndScale(shift_x, shift_y, 0, 0, 0, a - 0.1f * (i - 3), scale,
                                                                  scale, 1);
        m_previews[i].Draw();
    }
    cards->RenderEnd();
    eng_main_device->RestoreAfter2D();
}

// Generates only when the setting and the loader's need for four colours differ. The 52 faces are
// loaded again as well as the previews, so that the table's cards follow the change.
void DecksCC::FourColsLockCB()
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
    if (!cards || !loader) return;
    if (cards->DecksGetUseFourColours() == loader->IsFourColorDeckNeeded()) return;
    loader->GenerateDeckIfNeeded(0, 0, 1);
    loader->LoadCardFaces(52);
    LoadDeckGraphicsIfShown();
}

// Loads the deck just chosen in the list. Loading can replace one of the player's decks that fails
// by another, and this is noticed by comparing the number before and after.
void DecksCC::DeckCB()
{
    _UserOptions* options = Options(m_game);
    if (!options) return;
    if (m_mwinp)
    {
        // Shown at once and switched off again before the load, which blocks and leaves no later
        // chance to draw the message.
        m_mwinp->PopupShowNow("", EngLanguagesGetStringOrDefault("Decks_PleaseWait", "Please wait..."));
        m_mwinp->PopupTurnOff();
    }
    EngInt16& deck = options->DeckOptions.Deck;
    if (IsUserDeck(deck))
    {
        m_deck_being_loaded = deck;
        LoadDeckGraphics();
        // The option was changed through the same reference, so the failed deck's number survives
        // only in m_deck_being_loaded. The buttons are refreshed after the player has answered, by
        // AfterLoadErrorPopup.
        if (deck != m_deck_being_loaded)
        {
            if (m_mwinp)
                m_mwinp->PopupYesNo("", EngLanguagesGetStringForToken("Decks_ErrorLoadingDeckDelete"),
                                    DecksAfterLoadErrorPopupCB, this);
            return;
        }
    }
    else
        LoadDeckGraphics();
    UpdateButtons();
}

void DecksCC::AfterLoadErrorPopup(char result)
{
    _UserOptions* options = Options(m_game);
    if (result == 1 && options)
    {
        // DeleteDeck removes the current deck, so the failed one is made current again first.
        // Without this the replacement would be deleted.
        options->DeckOptions.Deck = m_deck_being_loaded;
        DeleteDeck(1);
        return;
    }
    // The player keeps the failed deck, and the page shows the replacement that was loaded.
    SetupDeckList();
    UpdateButtons();
}

void DecksCC::NewCB()
{
    // The popup writes the name after this method has returned, so the buffer is a member and not
    // a local.
    m_new_deck_name[0] = 0;
    if (m_mwinp)
        m_mwinp->PopupGetText(EngLanguagesGetStringForToken("Decks_CreateNewDeck"),
                              EngLanguagesGetStringForToken("Decks_EnterNameForNewDeck"), m_new_deck_name,
                              DECKS_NEW_NAME_SIZE, DecksAfterNewPopupCB, this);
}

// Checks the name, creates the deck and opens the deck editor on it. Any failure leaves the player
// on this page with the earlier deck still chosen.
void DecksCC::AfterNewPopup(char result)
{
    if (result != 1 || !m_mwinp) return;
    m_new_deck_name[DECKS_NEW_NAME_SIZE - 1] = 0;
    const char first = m_new_deck_name[0];
    // Refuses an empty name and one that starts with a blank or a tab.
    if (first == 0 || first == ' ' || first == '\t')
    {
        m_mwinp->PopupMessage(EngLanguagesGetStringForToken("Decks_InvalidNewDeckName"));
        return;
    }
    switch (DeckGenCreateNewDeck(m_game, m_new_deck_name))
    {
    case -1:
        m_mwinp->PopupMessage(EngLanguagesGetStringForToken("Decks_ErrorNameAlreadyExists"));
        return;
    case -2:
        m_mwinp->PopupMessageTitled(EngLanguagesGetStringOrDefault("Common_Error", "Error"),
                                    EngLanguagesGetStringForToken("Decks_ErrorCantCreateDirSeeLog"));
        return;
    case 1:
        break;
    default:
        m_mwinp->PopupMessage(EngLanguagesGetStringForToken("Decks_ErrorCreatingNewDeckDirSeeLog"));
        return;
    }
    _UserOptions* options = Options(m_game);
    if (!options) return;
    // The new deck is not in the list until it is read again, and the search below would miss it.
    DecksRefreshDeckList(m_game);
    EngInt16& deck = options->DeckOptions.Deck;
    // Kept because the search result goes straight into the option; if it is not one of the
    // player's decks, the old choice is put back.
    const EngInt16 remembered = deck;
    // The deck is listed under its folder's name: blanks around it go.
    char folder_name[DECKS_NAME_SIZE];
    if (!DeckFolderName(m_new_deck_name, folder_name, sizeof(folder_name))) folder_name[0] = 0;
    deck = (EngInt16)DecksFindDeckByName(m_game, folder_name);
    if (!IsUserDeck(deck))
    {
        deck = remembered;
        return;
    }
    DecksCheckIfDeckChanged(m_game, 0, true);
    DestroyGraphics();
    // Must come before the change of screen, so that the editor starts from the real mode and not
    // from the preview mode.
    RestoreGameState();
    GotoScreen(m_screens, DECKGEN_SCREEN_ID);
}

void DecksCC::EditCB()
{
    DecksCheckIfDeckChanged(m_game, 0, true);
    DestroyGraphics();
    RestoreGameState();
    GotoScreen(m_screens, DECKGEN_SCREEN_ID);
}

void DecksCC::DeleteCB()
{
    _UserOptions* options = Options(m_game);
    if (!options) return;
    // The list is read again first, so that the check and the question concern a deck that is
    // still there.
    DecksRefreshDeckList(m_game);
    if (!IsUserDeck(options->DeckOptions.Deck) || !m_mwinp) return;
    m_mwinp->PopupOkCancel(EngLanguagesGetStringForToken("Decks_DeleteDeck"),
                           EngLanguagesGetStringForToken("Decks_DeleteDeckMessage"), DecksAfterDeletePopupCB, this);
}

// Also called directly with 1 when a broken deck is to go. After the deletion the previews are
// loaded for the deck now current, and the list is set up again because its number of entries has
// changed.
void DecksCC::DeleteDeck(char result)
{
    if (result != 1) return;
    DeckGenDeleteCurrentDeck(m_game);
    DecksCheckIfDeckChanged(m_game, 0, true);
    DestroyGraphics();
    LoadDeckGraphicsIfShown();
    SetupDeckList();
    UpdateButtons();
}

void DecksCC::PrintCB()
{
    RestoreGameState();
    GotoScreen(m_screens, ENG_FOURCC('c', 'P', 'R', 'T'));
}

void DecksCC::UploadCB()
{
    RestoreGameState();
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!cards) return;
    // The settings in memory may belong to another deck, so those of the current one are loaded
    // before they are examined.
    DeckGenLoadSettings(m_game);
    const _DgSettings* dg = cards->DecksGetDgSettings();
    // Queens and jacks of their own alone do not make a deck worth sending.
    const bool own_pictures =
        dg->base_type == 1 || dg->kings_type == 1 || dg->aces_type > 0 || dg->suits_type == 1 || dg->ranks_type == 1;
    if (own_pictures)
    {
        GotoScreen(m_screens, PUBLISH_SCREEN_ID);
        return;
    }
    if (m_mwinp)
        m_mwinp->PopupMessageTitled(EngLanguagesGetStringForToken("DeckGen_SendDeckToBW"),
                                    EngLanguagesGetStringForToken("DeckGen_SendDeckNeedImages"));
}

// The deck's pictures may already exist at the old quality, so the generator is told to make them
// again before LoadDeckGraphics asks whether that is needed.
void DecksCC::TexQualCB()
{
    if (Cards* cards = m_game ? m_game->GetCards(1) : nullptr) cards->GenerateSetForceRegenerate();
    LoadDeckGraphics();
}

// Makes the chosen back current by generating its cards, and takes the choice back if that fails.
// A null info means the call came from the chooser's callback and not from a button; this is
// passed on to the change check.
void DecksCC::SelectCardBack(_MWinButtonCallbackInfo* info, int slot)
{
    _UserOptions* options = Options(m_game);
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    if (!options || !cards) return;
    EngInt16& chosen = options->DeckOptions.CardBack;
    if (chosen == slot) return;
    // Below zero there is no earlier choice to return to, so the slot itself is kept: 3 then 5
    // remembers 3, but -1 then 22 remembers 22.
    const EngInt16 remembered = chosen < 0 ? (EngInt16)slot : chosen;
    chosen = (EngInt16)slot;
    // The paths depend on the chosen back, so the option has to be set before this call.
    DecksSetupElementPathsForCardBackAndDeckSide(m_game, false);
    bool ok = true;
    // If a later part fails, the parts loaded before it still have to be freed; if the first one
    // fails, there are none.
    bool loaded_any = false;
    for (int part : {CARDS_ELEMENT_SHAPE, CARDS_ELEMENT_BASE, CARDS_ELEMENT_BACK, CARDS_ELEMENT_SIDE})
    {
        if (!cards->GenerateLoadElementPart(part))
        {
            ok = false;
            break;
        }
        loaded_any = true;
    }
    ok = ok && cards->GenerateASingleCard(0, 0) && cards->GenerateASingleCard(0, -1);
    if (!ok)
    {
        chosen = remembered;
        if (loaded_any) cards->GenerateFreeElementParts();
        DebugError(ENG_FN, "Could not make card back %d", slot);
        return;
    }
    // The parts are needed only while the two cards are generated.
    cards->GenerateFreeElementParts();
    DecksCheckIfDeckChanged(m_game, 2, info != nullptr);
    cards->DecksUpdateCardBacksAndSidesForAllDecksWithCurrentDecksCardBack();
    UpdateButtons();
}

// Does what the sign on the button says: empties a filled slot that is not the chosen one, or
// opens the chooser for an empty or the chosen slot.
void DecksCC::CardEditCB(_MWinButtonCallbackInfo*, int slot)
{
    _UserOptions* options = Options(m_game);
    if (!options || slot < DECKS_FIRST_OWN_BACK || slot >= DECKS_NUM_BACK_SLOTS) return;
    if (m_backs[slot].IsCreated() && options->DeckOptions.CardBack != slot)
    {
        options->DeckOptions.OwnBackPaths[slot - DECKS_FIRST_OWN_BACK][0] = 0;
        // With the path empty this only destroys the texture, so UpdateButtons then hides the card
        // and turns the sign to "+".
        LoadCardBackDesktop(slot);
        UpdateButtons();
        return;
    }
    // The chooser answers later through a callback that does not carry the slot, so it is
    // remembered here.
    m_card_edit_num = slot;
    // The first time the chooser starts on the desktop; later it starts in the folder last used,
    // which CardEditFileChosenCB stores.
    if (!options->PictureFolder[0] && !EngMiscGetDesktopDirectory(options->PictureFolder, USER_PICTURE_FOLDER_SIZE))
        options->PictureFolder[0] = 0;
    RestoreGameState();
    if (m_chooser)
    {
        m_chooser->Close();
        delete m_chooser;
        m_chooser = nullptr;
    }
    // A chooser from an earlier edit was deleted just above, so there is one at a time. A failed
    // allocation gives null here instead of throwing.
    m_chooser = new (std::nothrow) GetFileWin();
    if (!m_chooser)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return;
    }
    m_chooser->StartGetFile(m_mwinp, EngLanguagesGetStringForToken("Decks_SelectCardBackPic"), options->PictureFolder,
                            1, 0, DecksCardEditFileChosenCB, this, "bmp", "jpg", "tga", "png", "gif");
}

// Stores the chosen picture's path in the slot and makes it the current back. The chooser is only
// stopped here; it is deleted by the next CardEditCB, by DoExit or by the destructor.
void DecksCC::CardEditFileChosenCB(GetFile*, char result)
{
    if (!m_chooser)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (result != 1)
    {
        m_chooser->Stop();
        return;
    }
    _UserOptions* options = Options(m_game);
    if (!options)
    {
        m_chooser->Stop();
        return;
    }
    if (const char* folder = m_chooser->GetLastDir())
        EngSafeStrcpy(options->PictureFolder, folder, USER_PICTURE_FOLDER_SIZE);
    const char* file = m_chooser->GetFilename();
    const size_t length = file ? strlen(file) : 0;
    const int slot = m_card_edit_num;
    // The last four characters are cut off as a dot and three letters, so something must be left
    // before them: "a.bmp" has 5 and leaves "a". The upper limit keeps the path from being cut
    // short in its field.
    if (slot >= DECKS_FIRST_OWN_BACK && slot < DECKS_NUM_BACK_SLOTS && length > 4 && length < DECK_OPTIONS_PATH_SIZE)
    {
        char* path = options->DeckOptions.OwnBackPaths[slot - DECKS_FIRST_OWN_BACK];
        // The name comes from the chooser, so it is copied before the chooser is stopped.
        EngSafeStrcpy(path, file, DECK_OPTIONS_PATH_SIZE);
        // Stored without its extension: the picture is found again by trying them.
        path[length - 4] = 0;
        m_chooser->Stop();
        if (!LoadCardBackDesktop(slot))
        {
            path[0] = 0;
            return;
        }
        // The player may have replaced the picture of the back already in use. SelectCardBack
        // returns early when the number is unchanged, and -1 makes it generate the cards anyway.
        options->DeckOptions.CardBack = -1;
        SelectCardBack(nullptr, slot);
        return;
    }
    m_chooser->Stop();
}

// Settles the deck, then releases pictures and chooser and restores the mode. Only the Back button
// passes 1, which also tells the host screen that the page is finished; Exit passes 0.
void DecksCC::DoExit(char done)
{
    DecksEnsureUsingCorrectDeck(m_game);
    DecksCheckIfDeckChanged(m_game, 0, true);
    DestroyGraphics();
    if (m_chooser)
    {
        m_chooser->Close();
        delete m_chooser;
        m_chooser = nullptr;
    }
    RestoreGameState();
    if (!done) return;
    if (OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens)) host->DoneWithScreen();
}

// For leaving without the Back button. A mode below zero means that the page was not started or
// has already given the mode back, so nothing is done then.
void DecksCC::Exit()
{
    if (m_saved_game_mode < 0)
    {
        DebugError(ENG_FN, "Save game state not set.");
        return;
    }
    DoExit(0);
}

// Works once for each Start: -1 marks the mode as given back, and a second call logs an error and
// returns 0 instead of setting a mode.
char DecksCC::RestoreGameState()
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

// The popups call plain functions, so this and those below pass the answer on to the controller
// that was handed over as user data.
void DecksAfterNewPopupCB(MWin*, char result, void* user)
{
    if (DecksCC* cc = Controller(user)) cc->AfterNewPopup(result);
}

void DecksAfterDeletePopupCB(MWin*, char result, void* user)
{
    if (DecksCC* cc = Controller(user)) cc->DeleteDeck(result);
}

void DecksAfterLoadErrorPopupCB(MWin*, char result, void* user)
{
    if (DecksCC* cc = Controller(user)) cc->AfterLoadErrorPopup(result);
}

void DecksCardEditFileChosenCB(GetFile* file, char result, void* user)
{
    if (DecksCC* cc = Controller(user)) cc->CardEditFileChosenCB(file, result);
}
