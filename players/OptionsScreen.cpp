/*
 * Runs the options screen as a frame around one page at a time: the Type choice picks the page,
 * and that page's controller, fetched from the OptionsHost, supplies the rows behind Type in the
 * same window. StartingCB builds the page list and enters TypeCB, which swaps the rows, starts the
 * page and ends in MoveButtons. Button presses, ticks and rendering are forwarded to the current
 * page. The stored page is a position in the Type choice, not a page kind; m_types maps kinds to
 * positions, so SetupMenuTypes must run before CurrentKind can find anything.
 */
#include "OptionsScreen.h"

#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PlayersRegistry.h"
#include "Sounds.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// clang-format off
const _ScreenRow k_options_rows[] = {
    {OptionsCollectionController::M_TYPE_BG, "TypeBg", MWIN_BUTTON_PUSH, "Back3", "", 5, 4, 630, 443, "Main", 0, 0,
     0, 0.7f, 0.9f, 1.8f, 1, 0, 0, 0, 0, 0, 0},
    {OptionsCollectionController::M_TYPE, "Type", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 10, 8, 620, 30,
     "Main", 1, 1, 1, 0.7f, 1, 1, 1, 0, 0, 0, 0, 0, 0},
};
// clang-format on
// clang-format off
const _ScreenRow k_options_tablet_rows[] = {
    {OptionsCollectionController::M_TYPE_BG, "TypeBg", MWIN_BUTTON_PUSH, "Back2", "", 5, 4, 630, 443, "Main", 0, 0,
     0, 0.7f, 0.9f, 1.8f, 1, 0, 0, 0, 0, 0, 0},
    {OptionsCollectionController::M_TYPE, "Type", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 10, 8, 620, 30,
     "Main", 1, 1, 1, 0.7f, 1, 1, 1, 0, 0, 0, 0, 0, 0},
};
// clang-format on

_ScreenWindow MakeOptionsWindow()
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Options";
    w.title_token = "Options_OptionsTitle";
    w.hide_caption = "Back";
    w.hide_token = "Common_ButtonGoBack";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.font = "Main";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}
const _ScreenWindow k_options_window = MakeOptionsWindow();
const _ScreenTable k_options_normal = {0, 30, 640, 450, k_options_rows, 2, &k_options_window};
const _ScreenTable k_options_tablet = {0, 30, 640, 450, k_options_tablet_rows, 2, &k_options_window};
// Slots 3 and 4 hold the tablet table, the same two layout numbers that TypeCB treats apart from
// the rest.
const _ScreenDef k_options_def = {"Options",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_DEFAULT",
                                  "MWIN_TEXBUT_DEFAULT",
                                  {&k_options_normal, nullptr, nullptr, &k_options_tablet, &k_options_tablet},
                                  OptionsCollectionController::M_NUM};

// Heading in the `Type` choice and window title of each page kind.
struct PageTexts
{
    const char* short_token;
    const char* short_text;
    const char* title_token;
    const char* title_text;
};
// Indexed directly by page kind, so the rows must follow the order of the OPTIONS_PAGE_ values,
// not that of the Type choice.
const PageTexts k_page_texts[OPTIONS_NUM_PAGE_KINDS] = {
    {"Options_MainTitleShort", "Main", "Options_MainTitle", "Main Options"},
    {"Options_DisplayTitleShort", "Display", "Options_DisplayTitle", "Display Options"},
    {"Options_SoundsTitleShort", "Sounds", "Options_SoundsTitle", "Sounds"},
    {"Options_DecksTitleShort", "Decks", "Options_DecksTitle", "Card Decks"},
    {"Options_BoardsTitleShort", "Boards", "Options_BoardsTitle", "Boards"},
    {"Options_StartupTitleShort", "Startup", "Options_StartupTitle", "Startup Options"},
    {"Options_CamerasTitleShort", "Cameras", "Options_CamerasTitle", "Cameras"},
    {"Options_LightsTitleShort", "Lights", "Options_LightsTitle", "Lights"},
    {"Options_KeysTitleShort", "Keys", "Options_KeysTitle", "Keys"},
    {"Options_SystemTitleShort", "System", "Options_SystemTitle", "System Setup"},
    {"Options_NetworkTitleShort", "Network", "Options_NetworkTitle", "Network Options"},
};

// Moves every button after `from` in its window down by dy.
void MoveButtonsAfter(MWinButton* from, float dy)
{
    // Hidden buttons are shifted too, while `from` itself stays put. A negative dy moves them up.
    for (MWinButton* b = from ? from->GetNext() : nullptr; b; b = b->GetNext())
    {
        const _Dimension* a = b->GetAreaP();
        b->SetPosition(a->x, a->y + dy);
    }
}
} // namespace

OptionsCollectionController::OptionsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_options_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

OptionsCC::OptionsCC(MWinScreens* screens) : OptionsCollectionController(screens)
{
    // -1 marks a kind that has no place in the Type choice.
    for (signed char& type : m_types)
        type = -1;
}

// Looks the host up again and stores it in m_host, which TickCB and RenderCB reuse without
// repeating these checks. A missing group is reported, yet the host is still returned, so callers
// test only for null.
OptionsHost* OptionsCC::Host()
{
    m_host = dynamic_cast<OptionsHost*>(m_screens);
    DebugAssert(m_host != nullptr, ENG_FN, "%s", "No game screens");
    if (m_host)
    {
        const char* missing = m_host->MissingOptionsGroup();
        DebugAssert(missing == nullptr, ENG_FN, "%s", missing ? missing : "");
    }
    return m_host;
}

// Gives a pointer so that callers can both read and store the position. With user options present
// it points into them; otherwise the position lives in this controller.
EngUInt8* OptionsCC::Page()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    return options ? &options->OptionsPage : &m_page_without_player;
}

void OptionsCC::SetupMenuTypes()
{
    for (signed char& type : m_types)
        type = -1;
    m_num_types = 0;
    // The desktop's pages, in the order of the `Type` choice.
    const int desktop[] = {OPTIONS_PAGE_MAIN,    OPTIONS_PAGE_DISPLAY, OPTIONS_PAGE_DECKS,  OPTIONS_PAGE_BOARDS,
                           OPTIONS_PAGE_STARTUP, OPTIONS_PAGE_CAMERAS, OPTIONS_PAGE_LIGHTS, OPTIONS_PAGE_SYSTEM,
                           OPTIONS_PAGE_KEYS,    OPTIONS_PAGE_NETWORK};
    // Positions follow the list: main gets 0, display 1, decks 2, and so on to network at 9, which
    // leaves m_num_types at 10. A kind not listed, such as sounds, keeps -1. Reordering the list
    // changes which page an already stored position opens.
    for (int kind : desktop)
        m_types[kind] = (signed char)m_num_types++;
}

// A negative position is refused because -1 cast to EngUInt8 would be compared as 255. The methods
// below test for it first, so a page that is not offered gives plain false without logging an
// error.
bool OptionsCC::IsMenuType(signed char type)
{
    if (type < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    return *Page() == (EngUInt8)type;
}

bool OptionsCC::IsDecksMenuType()
{
    return m_types[OPTIONS_PAGE_DECKS] >= 0 && IsMenuType(m_types[OPTIONS_PAGE_DECKS]);
}
bool OptionsCC::IsBoardsMenuType()
{
    return m_types[OPTIONS_PAGE_BOARDS] >= 0 && IsMenuType(m_types[OPTIONS_PAGE_BOARDS]);
}
bool OptionsCC::IsCamerasMenuType()
{
    return m_types[OPTIONS_PAGE_CAMERAS] >= 0 && IsMenuType(m_types[OPTIONS_PAGE_CAMERAS]);
}
bool OptionsCC::IsLightsMenuType()
{
    return m_types[OPTIONS_PAGE_LIGHTS] >= 0 && IsMenuType(m_types[OPTIONS_PAGE_LIGHTS]);
}
bool OptionsCC::IsNetworkMenuType()
{
    return m_types[OPTIONS_PAGE_NETWORK] >= 0 && IsMenuType(m_types[OPTIONS_PAGE_NETWORK]);
}

// Reverses m_types: a stored position of 2 gives the decks kind. The result is -1 when no kind
// holds the position, and callers must check that before indexing k_page_texts.
int OptionsCC::CurrentKind()
{
    for (int kind = 0; kind < OPTIONS_NUM_PAGE_KINDS; kind++)
        if (m_types[kind] >= 0 && *Page() == (EngUInt8)m_types[kind]) return kind;
    return -1;
}

// The choice asks by position, which has to be turned back into a kind before the text can be
// found.
const char* OptionsCC::GetTypeHeading(int type, MWinButton*)
{
    for (int kind = 0; kind < OPTIONS_NUM_PAGE_KINDS; kind++)
        if (type >= 0 && m_types[kind] == type)
            return EngLanguagesGetStringOrDefault(k_page_texts[kind].short_token, k_page_texts[kind].short_text);
    DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    return "?";
}

// `user` is the OptionsCC that StartingCB passed along with this callback.
const char* OptionsControlGetTypeHeadingCB(int index, MWinButton* button, void* user)
{
    OptionsCC* cc = static_cast<OptionsCC*>(user);
    return cc ? cc->GetTypeHeading(index, button) : "?";
}

void OptionsCC::StartingCB(void*)
{
    SetupMenuTypes();
    OptionsHost* host = Host();
    if (!host) return;
    // The editor's rows are not in the window yet.
    host->ForgetBoardEditor();
    if (MWinButton* type = Type())
    {
        EngUInt8* page = Page();
        // A stored position may lie past the list, for example 12 when only 0 to 9 exist; it then
        // falls back to the first page.
        if (*page >= m_num_types) *page = 0;
        type->ChoiceSetStringsCallback(m_num_types, OptionsControlGetTypeHeadingCB, this);
        // The selection is set without a notification and TypeCB is called by hand with null, so
        // BackCB does not run for a page that was not yet opened.
        type->ChoiceSetSel(*page, MWIN_NOTIFY_NEVER);
        TypeCB(nullptr);
    }
    if (m_game && m_game->GetScreenMode() != GAME_MODE_MENUS)
    {
        // Over the table: the table shows around the page.
        if (MWinButton* bg = TypeBg()) bg->Hide();
        if (MWinButton* type = Type())
        {
            // 60 + 520 leaves another 60 free on the right of the 640-wide layout, which keeps the
            // choice centred.
            const _Dimension* a = type->GetAreaP();
            type->SetArea(60, a->y, 520, a->h);
        }
    }
    // Type's area may have changed since TypeCB did its layout, so the layout runs once more.
    OptionsControlMoveButtons(m_game, nullptr);
}

void OptionsCC::TypeCB(_MWinButtonCallbackInfo* info)
{
    // Non-null info means a button callback changed the choice. BackCB must run before the new
    // selection is stored below, because it finishes the page that Page() still names.
    if (info) BackCB(0);
    MWinButton* type = Type();
    if (!type)
    {
        DebugError(ENG_FN, "No type choice button");
        return;
    }
    int sel = type->ChoiceGetSel();
    *Page() = (EngUInt8)(sel < 0 ? 0 : sel);
    MWinWindow* window = type->GetWindow();
    if (!window) return;
    OptionsHost* host = Host();
    if (!host) return;
    // The previous page's rows go; the controllers that made them forget
    // them at once, so that none keeps a pointer to a removed button.
    for (int kind = 0; kind < OPTIONS_NUM_PAGE_KINDS; kind++)
        if (ScreenLayoutController* page = host->GetOptionsPageCC(kind)) page->ClearPointers();
    // Whatever follows Type belongs to the page, so removing its next button until none is left
    // empties the page. A refused removal ends the loop, which would otherwise keep trying the
    // same button.
    while (MWinButton* next = type->GetNext())
        if (!window->RemoveButton(next)) break;
    const int kind = CurrentKind();
    ScreenLayoutController* page = kind >= 0 ? host->GetOptionsPageCC(kind) : nullptr;
    if (page)
    {
        int layout = m_mwinp ? m_mwinp->GetCurrentLayout() : 0;
        if (layout == 3 || layout == 4)
            page->AddButtonsToWindow(window, layout);
        else
            page->AddMainWinWindowButtonsToWindowNormal(window);
        page->StartingCB(nullptr);
    }
    if (kind >= 0 && window->IsShown())
        window->SetTitle(EngLanguagesGetStringOrDefault(k_page_texts[kind].title_token, k_page_texts[kind].title_text));
    // Null reuses the background that the page may have named from its StartingCB through
    // OptionsControlMoveButtons.
    MoveButtons(nullptr);
}

// Finishes the current page and closes the screen only when `leave` is nonzero. TypeCB passes 0,
// so switching pages also applies the card sounds and saves the settings.
void OptionsCC::BackCB(char leave)
{
    OptionsHost* host = Host();
    if (!host) return;
    // An open board editor takes the step back for itself: it closes and TypeCB rebuilds the page,
    // with null so that it does not call BackCB again. Even with `leave` set the screen stays, and
    // a further Back is needed to leave it.
    if (host->IsBoardEditorShown())
    {
        host->CloseBoardEditor();
        TypeCB(nullptr);
        return;
    }
    const int kind = CurrentKind();
    if (kind == OPTIONS_PAGE_MAIN || kind == OPTIONS_PAGE_DECKS || kind == OPTIONS_PAGE_BOARDS)
        host->OptionsPageBack(kind);
    // The card sounds follow the player's choice.
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    Sounds* sounds = m_game ? m_game->GetSounds(1) : nullptr;
    if (Cards* cards = m_game ? m_game->GetCards(1) : nullptr)
    {
        if (options && options->CardSounds)
            cards->SetPlaySoundCB(SoundPlay, sounds);
        else
            cards->SetPlaySoundCB(nullptr, nullptr);
    }
    if (sounds) sounds->UpdateCardSoundsVolume();
    host->SaveDisplaySettings();
    // What the player set on the page is kept at once, not only when the
    // program ends: a program killed later loses none of it.
    if (UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr)
        if (user->IsLoaded()) user->Save(0);
    if (!leave) return;
    if (m_game && m_game->GetScreenMode() == GAME_MODE_TABLE)
        host->DoneWithScreen();
    else
    {
        host->SetMainReturning();
        if (m_screens) m_screens->GoBack();
    }
}

// Handles its own two controls first, the Type choice and the window's hide button, then returns
// the current page's answer for any other button, or 0 when there is no page.
char OptionsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    OptionsHost* host = Host();
    if (!host || !button) return 0;
    if (button == Type())
    {
        TypeCB(info);
        return 1;
    }
    MWinWindow* window = GetWindow();
    if (button->IsHideButtonOfParentWindow() || (window && button == window->GetHideButton()))
    {
        BackCB(1);
        return 1;
    }
    const int kind = CurrentKind();
    ScreenLayoutController* page = kind >= 0 ? host->GetOptionsPageCC(kind) : nullptr;
    return page ? page->ButtonsCallback(button, info) : 0;
}

void OptionsCC::TickCB()
{
    const int kind = CurrentKind();
    OptionsHost* host = m_host ? m_host : dynamic_cast<OptionsHost*>(m_screens);
    if (ScreenLayoutController* page = host && kind >= 0 ? host->GetOptionsPageCC(kind) : nullptr) page->TickCB();
}

void OptionsCC::RenderCB(_MWinRenderStage stage)
{
    int kind = CurrentKind();
    const bool menus = m_game && m_game->GetScreenMode() == GAME_MODE_MENUS;
    // Only the pages with previews draw; the camera controller draws the lights' preview too.
    if (kind == OPTIONS_PAGE_LIGHTS && menus) kind = OPTIONS_PAGE_CAMERAS;
    // Decks and boards draw in the menus and at the table alike. Lights at the table were not
    // mapped to cameras above, so they stop here.
    if (kind != OPTIONS_PAGE_DECKS && kind != OPTIONS_PAGE_BOARDS && !(menus && kind == OPTIONS_PAGE_CAMERAS)) return;
    OptionsHost* host = m_host ? m_host : dynamic_cast<OptionsHost*>(m_screens);
    if (ScreenLayoutController* page = host ? host->GetOptionsPageCC(kind) : nullptr) page->RenderCB(stage);
}

// Works in three steps: shift the rows so that bg sits below Type, set the first shown row near
// bg's top, then fit bg's height around the rows. Offsets come from current positions, so in the
// menus a second run moves nothing, provided bg is one of the rows behind Type.
void OptionsCC::MoveButtons(MWinButton* bg)
{
    MWinWindow* window = GetWindow();
    // The background is remembered by identifier, not by pointer, because TypeCB removes the
    // page's buttons. A later call with null finds it in the window again; TypeBg serves until a
    // page has named one.
    if (bg)
        snprintf(m_bg_id, sizeof m_bg_id, "%s", bg->GetID());
    else if (window)
        bg = window->GetButtonFromID(m_bg_id[0] ? m_bg_id : "TypeBg", 0);
    MWinButton* type = Type();
    if (!bg || !type)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    const _Dimension* t = type->GetAreaP();
    if (m_game && m_game->GetScreenMode() == GAME_MODE_MENUS)
    {
        // The shift is the target minus bg's present place. With Type at y 8 and 30 high and bg at
        // 50, it is 8 + 30 - 50 + 10 = -2, so bg lands at 48, 10 below Type.
        MoveButtonsAfter(type, t->y + t->h - bg->GetAreaP()->y + 10);
        if (MWinButton* type_bg = TypeBg()) type_bg->Hide();
    }
    else
    {
        type->Hide();
        if (MWinButton* type_bg = TypeBg()) type_bg->Hide();
        if (window) window->CenterAllButtons(1, 0);
        type->Show();
        type->SetPosition(t->x, 3);
        // Same sum with Type at y 3 and a gap of 5: a Type 30 high puts bg at 38.
        MoveButtonsAfter(type, 3 + t->h - bg->GetAreaP()->y + 5);
    }
    if (!bg->IsShown()) return;
    const _Dimension* b = bg->GetAreaP();
    // Starting values that shown rows replace; top still at 480 after the loop is taken to mean
    // that no shown row follows bg.
    float top = 480, bottom = 0;
    for (MWinButton* row = bg->GetNext(); row; row = row->GetNext())
    {
        if (!row->IsShown()) continue;
        const _Dimension* a = row->GetAreaP();
        if (a->y < top) top = a->y;
        if (a->y + a->h > bottom) bottom = a->y + a->h;
    }
    const float d = top - b->y;
    // Puts the first shown row 15 below bg's top. With bg at 48 and top at 100, d is 52 and the
    // rows go up 37, to 63; with d at 5 they go down 10.
    if (top != 480 && d > 0) MoveButtonsAfter(bg, -(d - 15));
    // Rows moved: their bottom moved with them.
    if (top != 480 && d > 0) bottom -= d - 15;
    // Leaves 15 below the last row: bg at 48 and bottom at 300 give a height of 267. The 465 limit
    // keeps bg's lower edge above 480.
    if (bottom > 0 && bottom < 465) bg->SetArea(b->x, b->y, b->w, bottom - b->y + 15);
    if (top == 480)
    {
        bg->SetArea(b->x, b->y, b->w, 40);
        bg->SetCaption("No Options Available");
        bg->SetAlpha(0.5f);
    }
}

// Lets a page ask for the layout without holding the options controller: it goes from the game to
// the screen registered under OPTIONS_SCREEN_ID. If any step or the cast gives null, nothing is
// moved.
void OptionsControlMoveButtons(GameRegistry* game, MWinButton* bg)
{
    DebugAssert(game != nullptr, ENG_FN, "%s", "No game");
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    _EngScreen* screen = screens && screens->GetRegistry()
                             ? screens->GetRegistry()->GetScreenFromID(OPTIONS_SCREEN_ID, nullptr)
                             : nullptr;
    OptionsCC* cc = screen ? dynamic_cast<OptionsCC*>(screen->controller) : nullptr;
    DebugAssert(cc != nullptr, ENG_FN, "%s", "No cc");
    if (cc) cc->MoveButtons(bg);
}
