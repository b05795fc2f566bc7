/*
 * Edits the current board set in place: most controls are bound to fields of the set, so the
 * toolkit writes the value and ButtonsCallback then refreshes the picture. EditPart decides
 * whether the shared controls work on the background (0) or the table (1), and UpdateButtons
 * rebinds them when the part or a type changes. RebuildPart sends background changes to the boards
 * page and table changes to the sets object. Picking a picture spans two calls: BrowseCB notes
 * which part is waiting, and FileChooserDoneCB stores the path and brings the editor back. The set
 * is saved when a picture is chosen and when the editor closes.
 */
#include "SetsEditScreen.h"

#include <cstdio>
#include <cstring>

#include "Cameras.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "MWin.h"
#include "MWinColour.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "ModulesPages.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "PrefFolder.h"
#include "Sets.h"
#include "SetsScreen.h"
#include "UserInfoRecords.h"

namespace
{
typedef SetsEditCollectionController E;

// The values follow the field order of _ScreenRow. After the alignment come six zeros: no own
// colour, its four components, and not hidden. The text is white at 0.7.
#define EDIT_ROW(m, id, kind, texbut, caption, x, y, w, h, sx, sy, align, token)                                       \
    {                                                                                                                  \
        E::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0, token     \
    }
// A label starts at 25, is 70 wide and right-aligned, so its text ends at 95, five units before
// the controls at 100.
#define LABEL(m, id, caption, y, h, token)                                                                             \
    EDIT_ROW(m, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, 25, y, 70, h, 0.75f, 0.9f, 2, token)
// Controls carry no language token, as UpdateButtons gives the choices their texts.
#define CONTROL(m, id, kind, texbut, caption, x, y, w, h)                                                              \
    EDIT_ROW(m, id, kind, texbut, caption, x, y, w, h, 0.75f, 0.9f, 1, nullptr)
// clang-format off
const _ScreenRow k_edit_rows[] = {
    EDIT_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 20, 105, 290, 320, 1, 1.1f, 1, nullptr),
    EDIT_ROW(M_WHICH_TEXT, "WhichText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Edit Part", 113, 110, 103, 20, 1, 1.1f,
             1, "EditBoard_WhichText"),
    EDIT_ROW(M_WHICH, "Which", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "BACKGROUND", 25, 135, 275, 20, 1, 1.1f, 1,
             nullptr),
    EDIT_ROW(M_CLOSE, "Close", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "X", 285, 105, 25, 20, 1, 1.1f, 1, nullptr),
    LABEL(M_TYPE_TEXT, "TypeText", "Type", 170, 15, "EditBoard_TypeText"),
    CONTROL(M_TYPE, "Type", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 170, 200, 15),
    LABEL(M_SHAPE_TEXT, "ShapeText", "Shape", 190, 15, "EditBoard_ShapeText"),
    CONTROL(M_SHAPE, "Shape", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 190, 200, 15),
    LABEL(M_FILE_TEXT, "FileText", "File", 210, 15, "EditBoard_FileText"),
    CONTROL(M_FILENAME, "Filename", MWIN_BUTTON_PUSH, "Back3", "", 100, 210, 135, 15),
    CONTROL(M_TEXTURES, "Textures", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 100, 210, 200, 15),
    LABEL(M_LIT_TEXT, "LitText", "Lighting", 230, 15, "Lights_Title"),
    CONTROL(M_LIT, "Lit", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 230, 200, 15),
    LABEL(M_GRADIENT_TEXT, "GradientText", "Gradient", 250, 30, "EditBoard_GradientText"),
    EDIT_ROW(M_GRADIENT, "Gradient", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 250, 200, 30, 0.65f, 0.9f, 1,
             nullptr),
    EDIT_ROW(M_BROWSE, "Browse", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Browse...", 245, 210, 55, 15, 0.75f, 0.9f,
             1, "EditBoard_Browse"),
    LABEL(M_COLOUR1_TEXT, "Colour1Text", "Colour 1", 285, 30, "EditBoard_Colour1Text"),
    CONTROL(M_COLOUR1, "Colour1", MWIN_BUTTON_COLOUR, "MWIN_TEXBUT_DEFAULT", " ", 100, 285, 200, 30),
    LABEL(M_COLOUR2_TEXT, "Colour2Text", "Colour 2", 320, 30, "EditBoard_Colour2Text"),
    CONTROL(M_COLOUR2, "Colour2", MWIN_BUTTON_COLOUR, "MWIN_TEXBUT_DEFAULT", " ", 100, 320, 200, 30),
    LABEL(M_X_TILING_TEXT, "XTilingText", "Horz. Tiling", 355, 15, "EditBoard_XTilingText"),
    CONTROL(M_X_TILING, "XTiling", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 355, 200, 15),
    LABEL(M_Y_TILING_TEXT, "YTilingText", "Vert. Tiling", 375, 15, "EditBoard_YTilingText"),
    CONTROL(M_Y_TILING, "YTiling", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 100, 375, 200, 15),
    LABEL(M_EXTRA_WIDTH_TEXT, "ExtraWidthText", "Extra Size", 395, 15, "EditBoard_ExtraSizeText"),
    CONTROL(M_EXTRA_WIDTH, "ExtraWidth", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "", 100, 395, 85, 15),
    CONTROL(M_EXTRA_HEIGHT, "ExtraHeight", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", "", 190, 395, 85, 15),
    EDIT_ROW(M_EXTRA_WIDTH_INFO, "ExtraWidthInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 285, 395, 15, 15, 1,
             1.1f, 1, nullptr),
    EDIT_ROW(M_RENDER_BG, "RenderBg", MWIN_BUTTON_PUSH, "Back3", "", 330, 105, 290, 270, 1, 1.1f, 1, nullptr),
};
// clang-format on
#undef LABEL
#undef CONTROL
#undef EDIT_ROW
// M_NUM is used as the number of rows, so the array needs exactly one row for each member; with
// fewer, the builder would read past its end.
const _ScreenTable k_edit_normal = {0, 0, 640, 480, k_edit_rows, E::M_NUM};
// Only the Normal table exists, so the builder falls back to it for the other four layouts.
const _ScreenDef k_edit_def = {"SetsEdit",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_edit_normal, nullptr, nullptr, nullptr, nullptr},
                               E::M_NUM};

// The set stores the index and not the name: shape "1" is stored as 0 and "12" as 11.
const char* const k_shape_names[SETS_EDIT_NUM_SHAPES] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
// The two lengths belong together: three dots and a tail of 11 make the 14 characters shown.
#define SETS_EDIT_FILENAME_SHOWN 14
#define SETS_EDIT_FILENAME_TAIL 11

const char* Text(const char* token, const char* english)
{
    return EngLanguagesGetStringOrDefault(token, english);
}

// A value read from a set file, held to the range its choice offers.
void Hold(EngInt32* value, int count)
{
    // A bad value goes to the first choice, not to the nearest one: with a count of 3, both 5 and
    // -1 become 0.
    if (*value < 0 || *value >= count) *value = 0;
}

// Null when there is no such page or its controller is of another class, so callers test the
// result before using it.
SetsCC* BoardsPage(MWinScreens* screens)
{
    return dynamic_cast<SetsCC*>(ModulesOptionsPage(screens, OPTIONS_PAGE_BOARDS));
}
} // namespace

const char* SetsEditControlGetTextureListStringsCB(int entry, MWinButton*, void*)
{
    // Serves the list's drawing and also the handling of a pick, which turns the chosen position
    // back into a name. Null means no such entry.
    return entry >= 0 && entry < SETS_NUM_STD_TEXTURES ? sets_std_textures[entry].name : nullptr;
}

void SetsEditControlFileChooserDoneCB(GetFile* file, char result, void* user)
{
    // The cast must name SetsEditCC, the type of the pointer given to StartGetFile. The class has
    // more than one base, so a cast to another type could give a wrong address.
    if (user) static_cast<SetsEditCC*>(user)->FileChooserDoneCB(file, result);
}

SetsEditCollectionController::SetsEditCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_edit_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    // With null screens the object is built but attached to nothing, and m_game stays null.
    if (screens) SetScreensVar(screens);
}

SetsEditCC::SetsEditCC(MWinScreens* screens) : SetsEditCollectionController(screens)
{
    // The base constructor has already attached the screens, so m_game can be used here.
    m_sets = m_game ? m_game->GetSets() : nullptr;
    DebugAssert(m_sets != nullptr, ENG_FN, "%s", "No sets");
}

SetsEditCC::~SetsEditCC()
{
    // The chooser was given this object for its callback, so it is closed before the object goes.
    m_chooser.Close();
}

bool SetsEditCC::AtTable()
{
    return ModulesAtTable(m_game);
}

void SetsEditCC::ForgetRenderBg()
{
    // Drops the pointer without hiding or deleting the frame. Later calls to GetButton then return
    // null for it.
    m_buttons[M_RENDER_BG] = nullptr;
}

void SetsEditCC::SetActive(int member, bool active)
{
    MWinButton* button = GetButton(member);
    if (!button) return;
    if (active)
        button->Activate();
    else
        button->Deactivate();
}

// The texture list and the file name with its Browse button share the row at 210: the list spans
// 100 to 300, the name 100 to 235 and the button 245 to 300. One of the two sets must therefore be
// hidden.
void SetsEditCC::ShowFileRow(bool file)
{
    MWinButton* rows[] = {GetButton(M_BROWSE), GetButton(M_FILENAME)};
    for (MWinButton* b : rows)
        if (b)
        {
            if (file)
                b->Show();
            else
                b->Hide();
        }
    if (MWinButton* textures = GetButton(M_TEXTURES))
    {
        if (file)
            textures->Hide();
        else
            textures->Show();
    }
}

void SetsEditCC::RebuildPart()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options || !m_sets) return;
    // The background picture belongs to the boards page, so without that page a background change
    // is not redrawn here. The table needs no page.
    if (options->BoardSetSelection.EditPart == 0)
    {
        if (SetsCC* page = BoardsPage(m_screens)) page->UpdateBgTex();
    }
    else
        m_sets->BoardLoadTable();
}

void SetsEditCC::StartingCB(void*)
{
    // Without the part choice the rows were not built, so there is nothing to fill.
    if (!Which()) return;
    // While this is set, callbacks from the colour and tiling controls return without rebuilding
    // anything. It must be cleared at the end, or those controls would stay without effect.
    m_updating = 1;
    m_sets->UpdateSetsListDesktop();
    UpdateButtons();
    SetsCC* page = BoardsPage(m_screens);
    if (page) page->ClearPointers();
    // In the menus the editor shows a preview, with its own camera and lights; otherwise the real
    // table is in view and the preview frame is not needed.
    if (ModulesInMenus(m_game))
    {
        PlayersView(m_game)->ApplyLightsAndBackground();
        if (Cameras* cameras = m_game->GetCameras(1)) cameras->SetCamera(SETS_PREVIEW_CAMERA);
        m_game->ApplySceneSettings();
        if (page)
        {
            page->PrepareBgSwatch(true);
            page->UpdateBgPicture();
        }
        // No collection means that only the rows were added, to the options window, and they must
        // be moved into place there. An editor with its own collection is left where it is.
        if (!GetCollection()) OptionsControlMoveButtons(m_game, Bg());
        if (page) page->UpdatePreviewViewport();
    }
    else
    {
        // The frame takes the area of Bg, 20 to 310 across, in place of its own 330 to 620. Hidden
        // there, it adds nothing to the extent of the buttons when they are centred below.
        if (MWinButton* frame = RenderBg())
        {
            if (Bg()) frame->SetAreaP(Bg()->GetAreaP());
            frame->Hide();
        }
        PlayersView(m_game)->SetBackgroundColour(0);
        if (GetCollection())
            if (MWinWindow* window = GetWindow()) window->CenterAllButtons(1, 0);
    }
    if (MWinButton* close = GetButton(M_CLOSE)) close->SetEscapeButtonForParentWindow();
    m_updating = 0;
}

// Fills and rebinds the controls for the current part. It can be run again at any time, so each
// branch must also undo what the other part or type left behind. Most bindings pass
// MWIN_NOTIFY_NEVER; the colour controls take no such argument.
void SetsEditCC::UpdateButtons()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options || !m_sets) return;
    // A reference, so a bad number is corrected in the user's options themselves, before the
    // current set is asked for.
    EngInt16& number = options->BoardSetSelection.DesktopSet;
    if (number < 0 || number >= m_sets->GetNumSets()) number = 0;
    _BoardSet* set = m_sets->GetCurrentSet();
    // A set file may say anything: the choices show what they offer.
    Hold(&set->table_shape, SETS_EDIT_NUM_SHAPES);
    Hold(&set->bg_gradient_type, SETS_EDIT_NUM_GRADIENTS);
    Hold(&set->table_gradient_type, SETS_EDIT_NUM_GRADIENTS);
    // From here on a type is 0, 1 for a standard texture or 2 for a picture file, and the branches
    // below rely on that.
    Hold(&set->bg_type, 3);
    Hold(&set->table_type, 3);
    for (int i = 0; i < 2; i++)
    {
        Hold(&set->bg_tiling[i], SETS_EDIT_NUM_TILINGS);
        Hold(&set->table_tiling[i], SETS_EDIT_NUM_TILINGS);
    }
    EngUInt8& part = options->BoardSetSelection.EditPart;
    if (part > 1) part = 0;
    if (MWinButton* which = Which())
    {
        which->ChoiceSetStringsLanguageToken(2, "EditBoard_WhichList");
        // The choice writes EditPart directly, so ButtonsCallback already sees the new part when
        // this button reports a change.
        which->ChoiceRegisterCharVariable((char*)&part, MWIN_NOTIFY_NEVER);
    }
    MWinButton* shape = GetButton(M_SHAPE);
    if (shape)
    {
        shape->ChoiceSetStrings(SETS_EDIT_NUM_SHAPES, (const char**)k_shape_names);
        shape->ChoiceRegisterIntVariable(&set->table_shape, MWIN_NOTIFY_NEVER);
    }
    MWinButton* gradient = GetButton(M_GRADIENT);
    if (gradient)
    {
        // Eight kinds side by side leave each too narrow for its name: two rows of four.
        gradient->ChoiceSetRows(2);
        gradient->ChoiceSetStringsLanguageToken(SETS_EDIT_NUM_GRADIENTS, "EditBoard_GradientList");
    }
    MWinButton* textures = GetButton(M_TEXTURES);
    if (textures) textures->ListSetStringsCallback(SETS_NUM_STD_TEXTURES, SetsEditControlGetTextureListStringsCB, this);
    // These start active, and the branches below mostly switch off what does not apply. Without
    // this, a control switched off for the earlier part or type would stay off.
    for (int member : {M_TEXTURES, M_GRADIENT, M_COLOUR1, M_COLOUR2})
        SetActive(member, true);
    MWinButton* filename = GetButton(M_FILENAME);
    if (textures && shape && filename)
    {
        const _Dimension* s = shape->GetAreaP();
        const _Dimension* f = filename->GetAreaP();
        // The place is taken from the buttons' present areas and not from the table rows, so the
        // list follows them after they have been moved: column and width from the shape, row and
        // height from the file name.
        textures->SetArea(s->x, f->y, s->w, f->h);
    }
    MWinButton* x_tiling = GetButton(M_X_TILING);
    MWinButton* y_tiling = GetButton(M_Y_TILING);
    for (MWinButton* tiling : {x_tiling, y_tiling})
        if (tiling) tiling->ChoiceSetStringsLanguageToken(SETS_EDIT_NUM_TILINGS, "EditBoard_TilingList");
    MWinButton* type = GetButton(M_TYPE);
    MWinButton* lit = GetButton(M_LIT);
    MWinColour* colour1 = GetColourButton(M_COLOUR1);
    MWinColour* colour2 = GetColourButton(M_COLOUR2);
    MWinButton* file_text = GetButton(M_FILE_TEXT);
    const bool background = part == 0;
    // The shared controls are bound through these pointers, so the rest of the binding need not
    // know which part it serves. They point into the set itself, and a changed control changes the
    // set at once.
    EngInt32* part_type = background ? &set->bg_type : &set->table_type;
    EngInt32* part_gradient = background ? &set->bg_gradient_type : &set->table_gradient_type;
    EngInt32* part_tiling = background ? set->bg_tiling : set->table_tiling;
    if (type)
    {
        type->ChoiceSetStringsLanguageToken(3, background ? "EditBoard_BgTypeList" : "EditBoard_TableTypeList");
        type->ChoiceRegisterIntVariable(part_type, MWIN_NOTIFY_NEVER);
    }
    if (lit) lit->ChoiceSetStringsLanguageToken(2, "Common_NoYesList");
    // The set keeps the texture by name, so the name has to be turned into a list position first.
    if (textures)
        textures->ListSetPos(m_sets->GetStandardTextureNumDesktop(background ? set->bg_std_tex : set->table_std_tex),
                             MWIN_NOTIFY_NEVER);
    SetFilenameText(filename, background ? set->bg_filename : set->table_filename);
    // Binding a colour control rounds the colour it shows into the field:
    // the set keeps its own colours until the player moves one.
    float* colours[2] = {background ? set->bg_col_1 : set->table_col_1, background ? set->bg_col_2 : set->table_col_2};
    MWinColour* controls[2] = {colour1, colour2};
    for (int i = 0; i < 2; i++)
        if (controls[i])
        {
            float kept[3];
            memcpy(kept, colours[i], sizeof kept);
            controls[i]->RegisterColourVariable(colours[i]);
            memcpy(colours[i], kept, sizeof kept);
        }
    if (gradient) gradient->ChoiceRegisterIntVariable(part_gradient, MWIN_NOTIFY_NEVER);
    // Tiling applies to types 1 and 2; type 0 has no picture to repeat.
    const bool tiled = *part_type > 0;
    // Unbinding matters when the part changes: going from a textured table to a plain background
    // would otherwise leave the choices bound to the table's tiling.
    if (!tiled)
        for (MWinButton* tiling : {x_tiling, y_tiling})
            if (tiling) tiling->ChoiceRegisterIntVariable(nullptr, MWIN_NOTIFY_NEVER);
    if (tiled)
        for (int i = 0; i < 2; i++)
            if (MWinButton* tiling = i == 0 ? x_tiling : y_tiling)
                tiling->ChoiceRegisterIntVariable(&part_tiling[i], MWIN_NOTIFY_NEVER);
    if (background)
    {
        // The shape belongs to the table alone. Its choice stays bound to the table's field, but
        // is switched off while the background is edited.
        SetActive(M_SHAPE, false);
        if (lit)
        {
            // Shown as "No" without writing the table's field it was bound to.
            lit->ChoiceRegisterCharVariable(nullptr, MWIN_NOTIFY_NEVER);
            lit->ChoiceSetSel(0, MWIN_NOTIFY_NEVER);
        }
        SetActive(M_LIT, false);
        // A plain background uses one colour, so of the four controls made active above only
        // Colour 1 remains.
        if (set->bg_type == 0)
        {
            SetActive(M_TEXTURES, false);
            SetActive(M_GRADIENT, false);
            SetActive(M_COLOUR2, false);
            ShowFileRow(false);
        }
        else
        {
            if (file_text) file_text->SetLanguageToken(set->bg_type == 1 ? "EditBoard_Texture" : "EditBoard_File");
            // Type 1 shows the texture list, type 2 the file name and Browse.
            ShowFileRow(set->bg_type >= 2);
            // Gradient 0 uses neither colour, 1 only the first, and 2 or more both.
            SetActive(M_COLOUR1, set->bg_gradient_type != 0);
            SetActive(M_COLOUR2, set->bg_gradient_type > 1);
        }
        // The extra size is a property of the table, so its sliders and their help button are off
        // here.
        SetActive(M_EXTRA_WIDTH, false);
        SetActive(M_EXTRA_HEIGHT, false);
        SetActive(M_EXTRA_WIDTH_INFO, false);
    }
    else
    {
        SetActive(M_LIT, true);
        if (lit) lit->ChoiceRegisterCharVariable((char*)&set->table_lit, MWIN_NOTIFY_NEVER);
        // The same rule as for the background: gradient 0 switches off both colours, gradient 1
        // only the second.
        if (set->table_gradient_type == 0) SetActive(M_COLOUR1, false);
        if (set->table_gradient_type <= 1) SetActive(M_COLOUR2, false);
        if (set->table_type == 2 || set->table_type == 1)
        {
            SetActive(M_SHAPE, true);
            if (file_text) file_text->SetLanguageToken(set->table_type == 1 ? "EditBoard_Texture" : "EditBoard_File");
            ShowFileRow(set->table_type == 2);
        }
        else
        {
            // Table type 0 leaves the shape, texture, gradient and colours without a use. The
            // lighting and the extra size stay available.
            SetActive(M_SHAPE, false);
            ShowFileRow(false);
            for (int member : {M_TEXTURES, M_GRADIENT, M_COLOUR1, M_COLOUR2})
                SetActive(member, false);
        }
        // Index 0 is the width and 1 the height. The range is set before the binding, so the
        // slider knows its limits of 0 and 3 when it takes the stored value.
        for (int i = 0; i < 2; i++)
            if (MWinHorzScrollbar* size = GetHorzScrollbar(i == 0 ? M_EXTRA_WIDTH : M_EXTRA_HEIGHT))
            {
                size->Activate();
                size->SetRange(0.0f, 3.0f, 0.01f, 0.001f);
                size->RegisterFloatVariable(&set->table_extra_size[i], 1, MWIN_NOTIFY_NEVER);
            }
        SetActive(M_EXTRA_WIDTH_INFO, true);
    }
    // Done for both parts at the end, to match the binding made above: an active tiling choice has
    // a field behind it.
    SetActive(M_X_TILING, tiled);
    SetActive(M_Y_TILING, tiled);
}

// Shortens a path to fit the button. Up to 14 characters are shown whole, then the bare file name
// is tried, then the end of the path after three dots.
void SetsEditCC::SetFilenameText(MWinButton* button, const char* path)
{
    if (!button) return;
    if (!path) path = "";
    const size_t length = strlen(path);
    if (length <= SETS_EDIT_FILENAME_SHOWN)
    {
        button->SetCaption(path);
        return;
    }
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    // The later separator wins, so paths that mix both kinds work. "C:/pics/oak.jpg" has 15
    // characters and is shown as "oak.jpg".
    const char* last = slash > backslash ? slash : backslash;
    if (last && strlen(last + 1) <= SETS_EDIT_FILENAME_SHOWN)
    {
        button->SetCaption(last + 1);
        return;
    }
    char shown[4 + SETS_EDIT_FILENAME_TAIL];
    // The path is longer than 14 here, so stepping back 11 stays inside it.
    // "C:/green_felt_large.png" becomes "...t_large.png", which with its terminator fills the 15
    // bytes exactly.
    snprintf(shown, sizeof shown, "...%s", path + length - SETS_EDIT_FILENAME_TAIL);
    button->SetCaption(shown);
}

// Bound controls have already written their field when this runs, so most branches only refresh
// what depends on it. Returns 1 for a button of this screen that it handled and 0 for others.
char SetsEditCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options || !m_sets) return 0;
    const bool background = options->BoardSetSelection.EditPart == 0;
    _BoardSet* set = m_sets->GetCurrentSet();
    if (button == Which())
    {
        // A change of part alters nothing in the set, so the controls are rebound and no picture
        // is rebuilt.
        UpdateButtons();
        return 1;
    }
    if (button == GetButton(M_TYPE))
    {
        // The type decides which other controls apply, so they are refreshed before the part is
        // rebuilt.
        UpdateButtons();
        PlayersView(m_game)->SetBackgroundColour(1);
        RebuildPart();
        return 1;
    }
    if (button == GetButton(M_SHAPE))
    {
        // Goes straight to the table without asking for the part, since the shape can be changed
        // only while the table is edited.
        m_sets->BoardLoadTable();
        return 1;
    }
    if (button == GetButton(M_TEXTURES))
    {
        // Only a pick from the open list names a texture; moving the
        // selection with the list shut does not.
        if (!info || info->list_event != 1) return 1;
        const char* name = SetsEditControlGetTextureListStringsCB(button->ListGetPos(), button, this);
        if (!name) return 1;
        // The list is not bound to the set, unlike the choices, so the picked name is copied by
        // hand into the field of the part being edited.
        char* field = background ? set->bg_std_tex : set->table_std_tex;
        EngSafeStrcpy(field, name, SETS_NAME_SIZE);
        RebuildPart();
        return 1;
    }
    if (button == GetButton(M_GRADIENT))
    {
        UpdateButtons();
        RebuildPart();
        return 1;
    }
    if (button == GetButton(M_BROWSE))
    {
        BrowseCB();
        return 1;
    }
    if (button == GetButton(M_COLOUR1) || button == GetButton(M_COLOUR2))
    {
        // Filling the screen in StartingCB can reach this point, and the scene is not ready for a
        // rebuild until that has finished.
        if (m_updating) return 1;
        const bool first = button == GetButton(M_COLOUR1);
        if (first) PlayersView(m_game)->SetBackgroundColour(1);
        // The preview follows the colour as it is dragged.
        RebuildPart();
        return 1;
    }
    if (button == GetButton(M_X_TILING) || button == GetButton(M_Y_TILING))
    {
        if (m_updating) return 1;
        UpdateButtons();
        RebuildPart();
        return 1;
    }
    if (button == GetButton(M_EXTRA_WIDTH) || button == GetButton(M_EXTRA_HEIGHT))
    {
        // The sliders have already stored the new size, so the table is only placed again and not
        // reloaded.
        m_sets->BoardUpdateTablePosition();
        return 1;
    }
    if (button == GetButton(M_EXTRA_WIDTH_INFO))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage("This allows you to increase the table size so that it can cover the entire "
                                  "screen.\n\nThis does not affect the layouts of the cards.");
        return 1;
    }
    MWinWindow* window = GetWindow();
    // The window's own hide button, where there is one, closes the editor just as Close does.
    if (button == GetButton(M_CLOSE) || (window && button == window->GetHideButton()))
    {
        CloseCB(info);
        return 1;
    }
    return 0;
}

// Saves and puts the editor away. Only whether info is null matters: null means that the caller
// handles where to go next, so the function stops after the tidying up.
void SetsEditCC::CloseCB(_MWinButtonCallbackInfo* info)
{
    if (m_sets) m_sets->SaveCurrentSet();
    ForgetRenderBg();
    if (SetsCC* page = BoardsPage(m_screens)) page->RestoreBgTex();
    MWinWindow* window = GetWindow();
    // The pointers are dropped before TypeCB or DoneWithScreen runs, as either may take the
    // buttons away.
    ClearPointers();
    if (!info) return;
    OptionsCC* options = ModulesCurrentOptionsCC(m_screens);
    MWinWindow* options_window = options ? options->GetWindow() : nullptr;
    // With the options window on show, its current page is set up again in place of the editor;
    // otherwise the screen itself is left.
    if (options && options_window && options_window->IsShown())
        options->TypeCB(nullptr);
    else if (m_game)
        PlayersView(m_game)->DoneWithScreen();
    (void)window;
}

void SetsEditCC::BrowseCB()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    if (options->BoardSetSelection.EditPart == 0)
    {
        // The chooser answers later through a callback. This flag, and not EditPart, tells that
        // callback which file name to replace.
        m_await_bg = 1;
        StartFileChooser(Text("EditBoard_ChooseBg", "Choose a Background Picture"), options->PictureFolder);
    }
    else
    {
        m_await_table = 1;
        StartFileChooser(Text("EditBoard_ChooseTex", "Choose a Table Picture"), options->PictureFolder);
    }
}

// The folder is changed in place when empty, so it must be a buffer of USER_PICTURE_FOLDER_SIZE
// bytes, such as the user's PictureFolder.
void SetsEditCC::StartFileChooser(const char* title, char* folder)
{
    if (!folder) return;
    // Before a picture folder has been remembered, the chooser starts on the desktop; if that is
    // not known either, the folder stays empty.
    if (!folder[0])
    {
        const char* desktop = PrefFolderGetDesktopFolder();
        if (desktop) EngSafeStrcpy(folder, desktop, USER_PICTURE_FOLDER_SIZE);
    }
    m_chooser.StartGetFile(m_mwinp, title, folder, 1, 0, SetsEditControlFileChooserDoneCB, this, "bmp", "jpg", "tga",
                           "png", "gif");
}

void SetsEditCC::FileChooserDoneCB(GetFile* file, char result)
{
    // Any result but 1 means that no file was chosen: the waiting flags are dropped, so a later
    // choice cannot be applied to the wrong part, and the set keeps its file name.
    if (result != 1)
    {
        m_await_bg = m_await_table = 0;
        m_chooser.Stop();
        ReturnToOptions();
        return;
    }
    const char* path = nullptr;
    if (file)
        path = file->GetSelectedPath();
    else
        DebugError(ENG_FN, "No get file");
    // The path comes from the chooser's object, so it is copied into the set before the chooser is
    // stopped. The same goes for the folder remembered below.
    UpdateBoardOrTableFromChoosenFile(path);
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!file)
        DebugError(ENG_FN, "No get file");
    else if (options)
        EngSafeStrcpy(options->PictureFolder, file->GetCurrentDir(), USER_PICTURE_FOLDER_SIZE);
    m_chooser.Stop();
    // Comes after Stop, so the editor is rebuilt once the chooser is finished. The waiting flags
    // are still set, as this step needs them.
    AfterFileChosen();
}

bool SetsEditCC::UpdateBoardOrTableFromChoosenFile(const char* path)
{
    if (!path || !path[0] || !m_sets)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    _BoardSet* set = m_sets->GetCurrentSet();
    // The flags pick the field, and BrowseCB sets one of them for each request.
    if (m_await_bg) EngSafeStrcpy(set->bg_filename, path, SETS_FILE_SIZE);
    if (m_await_table) EngSafeStrcpy(set->table_filename, path, SETS_FILE_SIZE);
    // Writes the whole set, so other edits made since the last save go to the file as well.
    m_sets->SaveCurrentSet();
    return true;
}

void SetsEditCC::ReturnToOptions()
{
    // At the table the editor is not shown inside the options page, so there is no page to go back
    // to.
    if (AtTable() || !m_sets) return;
    SetsCC* page = BoardsPage(m_screens);
    if (!page) return;
    // Coming back reads the set list, and with it the set's file, again: the
    // edits not yet saved are kept through it.
    const _BoardSet kept = *m_sets->GetCurrentSet();
    page->EditCB();
    *m_sets->GetCurrentSet() = kept;
    // EditCB ran with the set as read from its file, so the controls are filled again now that the
    // kept edits are back.
    UpdateButtons();
}

void SetsEditCC::AfterFileChosen()
{
    // Must come first, because it can replace the buttons that are looked up below.
    ReturnToOptions();
    _BoardSet* set = m_sets ? m_sets->GetCurrentSet() : nullptr;
    if (set && m_await_bg)
    {
        // Needed at the table, where ReturnToOptions leaves early and does not refresh the
        // controls.
        SetFilenameText(GetButton(M_FILENAME), set->bg_filename);
        if (SetsCC* page = BoardsPage(m_screens)) page->UpdateBgTex();
    }
    if (set && m_await_table)
    {
        SetFilenameText(GetButton(M_FILENAME), set->table_filename);
        // The new file name alone changes nothing on screen; the table has to be loaded again to
        // show the picture.
        m_sets->BoardLoadTable();
    }
    // Cleared last, since both tests above read the flags; the next Browse starts with neither
    // part waiting.
    m_await_bg = m_await_table = 0;
}
