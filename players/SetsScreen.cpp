/*
 * Runs the board sets page: a list of sets with texture quality, create, edit and delete, beside a
 * live preview of the table when in the menus. The list and the handlers share one set number that
 * belongs to the sets object, so a choice takes effect by changing that number and then calling
 * ReloadSet. The rows sit either in the options window or in a window of the page's own. When
 * editing starts in the menus, the editor's rows replace the page's in the same window, but button
 * presses and the preview still pass through this class, which tells the two states apart by
 * whether its own Edit row exists.
 */
#include "MWinButtonStates.h"
#include "SetsScreen.h"

#include <cstring>

#include "Cameras.h"
#include "CamerasScreen.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "ModulesPages.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "Sets.h"
#include "SetsEditScreen.h"
#include "UserInfoRecords.h"

namespace
{
typedef SetsCollectionController S;

// The token is null for rows whose caption is empty or needs no translation, such as the "?"
// button.
#define SET_ROW(m, id, kind, texbut, caption, x, y, w, h, sx, sy, token)                                               \
    {                                                                                                                  \
        S::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, 0, token         \
    }
// clang-format off
const _ScreenRow k_set_rows[] = {
    SET_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 20, 105, 290, 295, 1.1f, 1.2f, nullptr),
    SET_ROW(M_SET, "Set", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 59, 115, 211, 195, 0.9f, 0.95f, nullptr),
    SET_ROW(M_TEX_QUAL_TEXT, "TexQualText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Board Texture Quality", 59, 313,
            211, 20, 1.1f, 1.2f, "Boards_TexQualText"),
    SET_ROW(M_TEX_QUAL, "TexQual", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 64, 335, 200, 22, 1.1f, 1.2f,
            nullptr),
    SET_ROW(M_TEX_QUAL_INFO, "TexQualInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 272, 340, 23, 18, 1.1f,
            1.2f, nullptr),
    SET_ROW(M_CREATE, "Create", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create New Board", 36, 365, 129, 22, 1.1f,
            1.2f, "Boards_Create"),
    SET_ROW(M_EDIT, "Edit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Edit", 188, 365, 50, 22, 1.1f, 1.2f,
            "Boards_Edit"),
    SET_ROW(M_DELETE, "Delete", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Delete", 245, 365, 50, 22, 1.1f, 1.2f,
            "Boards_Delete"),
    SET_ROW(M_RENDER_BG, "RenderBg", MWIN_BUTTON_PUSH, "Back3", "", 330, 105, 290, 270, 1.1f, 1.2f, nullptr),
};
// clang-format on
#undef SET_ROW
const _ScreenTable k_sets_normal = {0, 0, 640, 480, k_set_rows, S::M_NUM};
const _ScreenDef k_sets_def = {"Sets",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_sets_normal, nullptr, nullptr, nullptr, nullptr},
                               S::M_NUM};

// Shared by FillSetPanel and TickCB, which must agree on the page length or the list would be
// resized again after it is filled.
#define SETS_PER_PAGE 10
// Both the number of strings given to the quality choice and the limit its stored value is held
// to, so valid values are 0 to 2.
#define SETS_NUM_QUALITIES 3

const char* Text(const char* token, const char* english)
{
    return EngLanguagesGetStringOrDefault(token, english);
}

} // namespace

SetsCollectionController::SetsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_sets_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

SetsCC::SetsCC(MWinScreens* screens) : SetsCollectionController(screens), m_swatch("Board set swatch")
{
    m_sets = m_game ? m_game->GetSets() : nullptr;
    DebugAssert(m_sets != nullptr, ENG_FN, "%s", "No sets");
    EngDeviceInitViewportStruct(&m_preview);
    m_new_name[0] = 0;
}

SetsCC::~SetsCC()
{
    DestroyBgSwatch();
}

// The user pointer is the game registry handed over by FillSetPanel, not the page. A missing game,
// list or name gives an empty string, so the panel never receives null.
const char* SetsControlFillPanelCB(int entry, MWinButton*, void* user)
{
    GameRegistry* game = static_cast<GameRegistry*>(user);
    Sets* sets = game ? game->GetSets(1) : nullptr;
    const char* name = sets ? sets->GetSetName(entry) : nullptr;
    return name ? name : "";
}

// The popup carries the page as its user pointer, so the page has to outlive the popup.
void SetsAfterCreatePopupCB(MWin*, char result, void* user)
{
    if (user) static_cast<SetsCC*>(user)->AfterCreatePopupCB(result);
}

void SetsControlAfterDeleteCB(MWin*, char result, void* user)
{
    if (user) static_cast<SetsCC*>(user)->AfterDeleteCB(result);
}

// Gives the address of the live number, not a copy: Relist, UpdateButtons and AfterCreatePopupCB
// change the selection by writing through it. Null when there are no sets, which callers must
// check.
EngInt16* SetsCC::SetNumber()
{
    return m_sets ? m_sets->GetCurrentSetNumDesktop() : nullptr;
}

bool SetsCC::ShownAsBoardsPage()
{
    OptionsCC* options = m_mwinp ? ModulesCurrentOptionsCC(m_screens) : nullptr;
    return options && options->IsBoardsMenuType();
}

SetsEditCC* SetsCC::Editor()
{
    return dynamic_cast<SetsEditCC*>(ModulesScreenCC(m_screens, MODULES_SCREEN_SETS_EDIT));
}

// The page's own frame comes first; once the editor has taken over the rows, its frame is used, so
// the preview code serves both.
MWinButton* SetsCC::PreviewFrame()
{
    if (RenderBg()) return RenderBg();
    SetsEditCC* editor = Editor();
    return editor ? editor->RenderBg() : nullptr;
}

void SetsCC::Relist()
{
    // The number is read before the list is rebuilt, because the rebuild may alter it. With 12
    // stored and 10 sets found, the test below still sees 12 and starts over at set 0.
    EngInt16* number = SetNumber();
    const EngInt16 stored = number ? *number : 0;
    const int count = m_sets ? m_sets->UpdateSetsListDesktop() : 0;
    // The list keeps a number it lost at its last set; the page starts over at the first.
    if (number && (stored < 0 || stored >= count))
    {
        *number = 0;
        // The number now names another set, so that set's data has to be loaded to match it.
        m_sets->LoadCurrentSet();
    }
}

void SetsCC::StartingCB(void*)
{
    if (!Bg() || !Bg()->GetWindow())
    {
        DebugError(ENG_FN, "No main window");
        return;
    }
    // The list must be current before the buttons, the panel and the preview are set up from it.
    Relist();
    UpdateButtons();
    const bool menus = ModulesInMenus(m_game);
    if (menus)
    {
        PlayersView(m_game)->ApplyLightsAndBackground();
        if (Cameras* cameras = m_game->GetCameras(1)) cameras->SetCamera(SETS_PREVIEW_CAMERA);
        m_game->ApplySceneSettings();
    }
    FillSetPanel();
    if (MWinButton* quality = GetButton(M_TEX_QUAL))
    {
        quality->ChoiceSetStringsLanguageToken(SETS_NUM_QUALITIES, "Boards_TexQualList");
        if (EngUInt8* field = m_game ? PlayersView(m_game)->GetBoardTextureQuality() : nullptr)
        {
            // A stored value beyond the list is pulled back before the choice is tied to it: 5
            // becomes 2, the last quality.
            if (*field >= SETS_NUM_QUALITIES) *field = SETS_NUM_QUALITIES - 1;
            quality->ChoiceRegisterCharVariable((char*)field, MWIN_NOTIFY_NEVER);
        }
    }
    if (menus)
    {
        PrepareBgSwatch(true);
        UpdateBgPicture();
    }
    else if (MWinButton* frame = RenderBg())
    {
        // Away from the menus there is no preview, so its frame is folded onto the background row
        // and hidden, and the centring below doesn't allow for it.
        frame->SetAreaP(Bg()->GetAreaP());
        frame->Hide();
    }
    if (!GetCollection())
        OptionsControlMoveButtons(m_game, Bg());
    else if (MWinWindow* window = GetWindow())
        window->CenterAllButtons(1, 0);
    // Comes last because it measures the frame where it is drawn, after the rows have been moved.
    if (menus) UpdatePreviewViewport();
}

// Brings the number into range, then allows Edit and Delete only for the player's own sets and
// Create only while there is room. Resetting the number here loads nothing, so a caller that may
// have changed the selection follows with ReloadSet.
void SetsCC::UpdateButtons()
{
    EngInt16* number = SetNumber();
    if (!number) return;
    if (*number < 0 || *number >= m_sets->GetNumSets()) *number = 0;
    Relist();
    const bool own = *number >= SETS_NUM_BUILT_IN;
    MWinButtonSetActive(GetButton(M_EDIT), own);
    MWinButtonSetActive(GetButton(M_DELETE), own);
    MWinButtonSetActive(GetButton(M_CREATE), m_sets->GetNumSets() < SETS_MAX);
}

void SetsCC::FillSetPanel()
{
    MWinButton* panel = Set();
    EngInt16* number = SetNumber();
    if (!panel || !number) return;
    const int count = m_sets->GetNumSets();
    // A short list shows just its own length: 4 sets give 4 rows, 23 sets give 10 rows and
    // scrolling.
    panel->PanelSetStringsCallback(count, count < SETS_PER_PAGE ? count : SETS_PER_PAGE, SetsControlFillPanelCB,
                                   m_game);
    panel->PanelRegisterInt16Variable(number, MWIN_NOTIFY_NEVER);
    panel->PanelScrollToPos();
}

// Puts the set named by the current number into effect. The set's data is loaded first, since the
// background colour, background texture and table that follow are all taken from it.
void SetsCC::ReloadSet()
{
    if (!m_sets) return;
    m_sets->LoadCurrentSet();
    if (m_game) PlayersView(m_game)->SetBackgroundColour(1);
    UpdateBgTex();
    m_sets->BoardLoadTable();
}

void SetsCC::UpdateBgTex()
{
    if (!m_sets)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    m_sets->BoardLoadBackgroundTexture();
    UpdateBgPicture();
}

// Shows the set's background in the preview frame: its texture, or for a plain colour (type 0) a
// swatch filled with the first background colour. Does nothing unless the boards page is the one
// showing in the options.
void SetsCC::UpdateBgPicture()
{
    if (!m_sets || !ShownAsBoardsPage()) return;
    MWinButton* frame = PreviewFrame();
    if (!frame) return;
    const _BoardSet* set = m_sets->GetCurrentSet();
    if (set->bg_type != 0)
    {
        frame->PictureAttachTextureToButton(m_sets->GetBackgroundTexture(), 0);
        return;
    }
    // The swatch is made on first need, for instance when the player moves from a textured set to
    // a plain one. Passing false avoids rebuilding the list in the middle of an update.
    if (!m_swatch.IsCreated()) PrepareBgSwatch(false);
    if (!m_swatch.IsCreated())
    {
        // Without a swatch the frame is emptied, so it doesn't keep the previous set's picture.
        frame->PictureClear();
        return;
    }
    m_swatch.SetColour(1, 1, 1, 1);
    m_swatch.FillAreaWithColour(0, 0, SETS_SWATCH_SIZE, SETS_SWATCH_SIZE, set->bg_col_1[0], set->bg_col_1[1],
                                set->bg_col_1[2], 1);
    frame->PictureAttachTextureToButton(&m_swatch, 0);
}

// Creates the swatch once, and only when the current set has a plain background. The grey fill is
// a placeholder until UpdateBgPicture paints the set's colour.
void SetsCC::PrepareBgSwatch(bool relist)
{
    if (!m_sets || !ShownAsBoardsPage()) return;
    if (relist) Relist();
    if (m_sets->GetCurrentSet()->bg_type != 0 || m_swatch.IsCreated()) return;
    int w = SETS_SWATCH_SIZE, h = SETS_SWATCH_SIZE;
    if (!m_swatch.CreateEmptyTexture(&w, &h, 1)) return;
    m_swatch.FillAreaWithColour(0, 0, w, h, 0.5f, 0.5f, 0.5f, 1);
}

// The preview frame is handed the set's own background texture, so the texture is laid out again
// over the full 640 by 480 area before the page gives way to the editor or closes. The table
// texture is positioned again too.
void SetsCC::RestoreBgTex()
{
    DebugAssert(m_sets != nullptr, ENG_FN, "%s", "No sets");
    if (!m_sets) return;
    EngTexture* background = m_sets->GetBackgroundTexture();
    if (background && background->IsCreated()) background->PositionRatioed(0, 0, 640, 480);
    EngTexture* table = m_sets->GetTableTexture();
    if (table && table->IsCreated()) m_sets->BoardUpdateTablePosition();
}

void SetsCC::DestroyBgSwatch()
{
    m_swatch.Destroy();
}

// Works out the screen area RenderCB draws into from the frame's drawn position, so it must run
// again whenever the frame moves.
void SetsCC::UpdatePreviewViewport()
{
    if (!m_mwinp || !ShownAsBoardsPage()) return;
    MWinButton* frame = PreviewFrame();
    if (!frame) return;
    _Dimension drawn;
    frame->GetDrawnArea(&drawn);
    CamerasPreviewViewportFromFrame(&drawn, eng_screen_width, eng_screen_height, nullptr, &m_preview);
}

void SetsCC::TickCB()
{
    // The options screen moves the page after it starts, and a moved list
    // fits rows to its height: it is given back its ten sets a page.
    if (MWinButton* panel = Set())
    {
        const int count = m_sets->GetNumSets();
        const int per_page = count < SETS_PER_PAGE ? count : SETS_PER_PAGE;
        // Acts only on a difference, so the list isn't scrolled back on every tick. With 23 sets
        // and a list refitted to 8 rows, it returns to 10; an empty list is left alone.
        if (per_page > 0 && panel->PanelGetNumPerPage() != per_page)
        {
            panel->PanelUpdateNumPerPageVar(per_page);
            panel->PanelScrollToPos();
        }
    }
    // Over the table the page is a screen of its own with no Back button.
    if (GetCollection() && m_mwinp && m_mwinp->TakeKeyPress(27)) BackCB(1);
}

void SetsCC::RenderCB(_MWinRenderStage stage)
{
    // The scene is drawn before the popups so that they appear on top of it.
    if (stage != MWIN_RENDER_BEFORE_POPUPS || !eng_main_device || !eng_main_device->IsCreated()) return;
    if (!ModulesInMenus(m_game) || m_preview.width <= 0 || m_preview.height <= 0) return;
    // The editor's file chooser covers the frame while it is open.
    SetsEditCC* editor = Editor();
    if (!GetButton(M_EDIT) && editor && editor->IsChooserOpen()) return;
    // With neither the page's rows nor the editor's frame present, another page has the window and
    // nothing may be drawn over it.
    if (!GetButton(M_EDIT) && !(editor && editor->RenderBg())) return;
    eng_main_device->SetViewportToViewportStruct(&m_preview);
    PlayersView(m_game)->RenderScene(1);
    // Later drawing would otherwise be confined to the preview area.
    eng_main_device->SetViewportFullScreen();
}

char SetsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    SetsEditCC* editor = Editor();
    // After EditCB the page's rows are gone while the editor's stand in the same window, so
    // presses arriving here are passed on to the editor.
    if (!GetButton(M_EDIT) && editor && editor->Which()) return editor->ButtonsCallback(button, info);
    if (!button) return 0;
    if (button == Set())
    {
        // Runs before the reload because it may correct the number that ReloadSet goes by.
        UpdateButtons();
        ReloadSet();
        return 1;
    }
    if (button == GetButton(M_TEX_QUAL))
    {
        EngUInt8* field = m_game ? PlayersView(m_game)->GetBoardTextureQuality() : nullptr;
        if (field && m_sets) m_sets->SetTextureQuality(*field);
        ReloadSet();
        return 1;
    }
    if (button == GetButton(M_TEX_QUAL_INFO))
    {
        TexQualInfoCB();
        return 1;
    }
    if (button == GetButton(M_CREATE))
    {
        CreateCB();
        return 1;
    }
    if (button == GetButton(M_EDIT))
    {
        EditCB();
        return 1;
    }
    if (button == GetButton(M_DELETE))
    {
        DeleteCB();
        return 1;
    }
    MWinWindow* window = GetWindow();
    if (window && button == window->GetHideButton())
    {
        BackCB(1);
        return 1;
    }
    return 0;
}

void SetsCC::TexQualInfoCB()
{
    if (m_mwinp)
        m_mwinp->PopupMessageTitled(Text("Boards_TexQualText", "Board Texture Quality"),
                                    Text("Boards_TexQualTextMessage",
                                         "Higher quality boards look sharper but take longer to load and use "
                                         "more memory."));
}

void SetsCC::CreateCB()
{
    if (!m_sets || !m_mwinp) return;
    m_sets->UpdateSetsListDesktop();
    if (m_sets->GetNumSets() >= SETS_MAX)
    {
        m_mwinp->PopupMessageTitled(Text("Boards_CreateNew", "Create New Board"),
                                    Text("Boards_NoMoreBoards", "There is no room for more boards."));
        return;
    }
    // The popup writes into this member, which is still there when AfterCreatePopupCB reads it
    // later.
    m_new_name[0] = 0;
    m_mwinp->PopupGetTextSetOptions(0, 0, 1);
    m_mwinp->PopupGetText(Text("Boards_CreateNew", "Create New Board"),
                          Text("Boards_EnterName", "Enter a name for the new board:"), m_new_name,
                          (int)sizeof m_new_name, SetsAfterCreatePopupCB, this);
}

void SetsCC::AfterCreatePopupCB(char result)
{
    if (result != 1 || !m_sets || !m_mwinp) return;
    m_sets->UpdateSetsListDesktop();
    // Refuses an empty name or one that starts with a space or tab; blanks further on are
    // accepted.
    if (!m_new_name[0] || m_new_name[0] == ' ' || m_new_name[0] == '\t')
    {
        m_mwinp->PopupMessage("Invalid new board name");
        return;
    }
    const int created = m_sets->CreateNewSet(m_new_name);
    // CreateNewSet answers 1 for success and 255 for a name already taken; anything else is
    // reported as a failure.
    if (created == 255)
    {
        m_mwinp->PopupMessage("This board already exists.\n\nChoose another name.");
        return;
    }
    if (created != 1)
    {
        m_mwinp->PopupMessage("Error creating new board.\n\nSee log file for more details.");
        return;
    }
    // The new set gets its number only when the list is rebuilt, so it is then looked up by name.
    // If it isn't found among the player's own sets, the earlier selection is put back.
    m_sets->UpdateSetsListDesktop();
    EngInt16* number = SetNumber();
    if (!number) return;
    const EngInt16 old = *number;
    const int found = m_sets->FindSetByName(m_new_name);
    if (found >= SETS_NUM_BUILT_IN && found < m_sets->GetNumSets())
    {
        *number = (EngInt16)found;
        ReloadSet();
        // Chosen before EditCB, because the editor is started inside that call.
        if (_UserOptions* options = m_game->GetUserOptions(1)) options->BoardSetSelection.EditPart = 1;
        EditCB();
    }
    else
        *number = old;
}

void SetsCC::DeleteCB()
{
    if (!m_sets || !m_mwinp) return;
    m_sets->UpdateSetsListDesktop();
    EngInt16* number = SetNumber();
    // Built-in sets can't be deleted, so only numbers from SETS_NUM_BUILT_IN up to SETS_MAX - 1
    // get as far as the question.
    if (!number || *number < SETS_NUM_BUILT_IN || *number >= SETS_MAX) return;
    m_mwinp->PopupOkCancel(nullptr, Text("Boards_DeleteThisBoardSet", "Delete this board set?"),
                           SetsControlAfterDeleteCB, this);
}

void SetsCC::AfterDeleteCB(char result)
{
    if (result != 1 || !m_sets) return;
    m_sets->UpdateSetsListDesktop();
    m_sets->DeleteCurrentSet();
    FillSetPanel();
    // The deleted set may have been the last in the list, so the number is checked before
    // ReloadSet loads whichever set it now names.
    UpdateButtons();
    ReloadSet();
}

// Opens the editor for one of the player's own sets. At the table that is a change of screen; in
// the menus the rows are swapped inside the options window, and nothing is removed until both
// window and editor are known to exist.
void SetsCC::EditCB()
{
    EngInt16* number = SetNumber();
    if (!number || *number < SETS_NUM_BUILT_IN || *number >= SETS_MAX) return;
    RestoreBgTex();
    if (ModulesAtTable(m_game))
    {
        if (m_screens) m_screens->GotoScreen(MODULES_SCREEN_SETS_EDIT, nullptr);
        return;
    }
    OptionsCC* options = ModulesCurrentOptionsCC(m_screens);
    MWinButton* type = options ? options->Type() : nullptr;
    MWinWindow* window = type ? type->GetWindow() : nullptr;
    SetsEditCC* editor = Editor();
    if (!window || !editor) return;
    // Removes everything after the page type choice, which stays. Each removal brings up a new
    // next button; stopping when one fails keeps the loop from running forever.
    while (MWinButton* next = type->GetNext())
        if (!window->RemoveButton(next)) break;
    // The removed rows must be forgotten: a missing Edit row is what makes ButtonsCallback and
    // RenderCB turn to the editor.
    ClearPointers();
    editor->AddMainWinWindowButtonsToWindowNormal(window);
    editor->StartingCB(nullptr);
}

// With leave at zero only the textures are put back; otherwise the screen is closed as well.
void SetsCC::BackCB(char leave)
{
    RestoreBgTex();
    if (leave && m_game) PlayersView(m_game)->DoneWithScreen();
}
