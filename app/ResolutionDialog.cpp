/*
 * Lets the player edit the display settings record through a small window, split into a model that
 * knows no window and a view that maps the model onto the window's controls. Fill turns the record
 * into lists and selections, while Read and Command carry choices back into it. A click or a
 * selection reaches Run, which hands the control's id to Command and then either ends the loop
 * with a non-zero answer or shows the model again. The window's callbacks find their state through
 * g_view, so one dialog runs at a time.
 */
#include "ResolutionDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngResModes.h"
#include "PlatNativeWindow.h"
#include "Resolution.h"
#include "SWin.h"

namespace
{
// A selection outside the entries becomes -1, nothing chosen: a stored 7 against four entries
// gives -1. Read and Command skip a -1 for the lists made here, so the stored value stays in the
// record until the player picks an entry.
void SetList(ResolutionDialogList* list, std::initializer_list<const char*> entries, int selection)
{
    list->entries.assign(entries.begin(), entries.end());
    list->selection = selection >= 0 && selection < (int)list->entries.size() ? selection : -1;
    list->enabled = true;
}

int Abs(int v)
{
    return v < 0 ? -v : v;
}
} // namespace

// The settings and modes are kept as pointers and must outlive the model; the choices are copied.
ResolutionDialogModel::ResolutionDialogModel(_ResolutionSettings* settings, EngResModes* modes,
                                             const ResolutionDialogChoices& choices)
    : m_settings(settings), m_modes(modes), m_choices(choices)
{
}

// The user pointer set here is also the one passed to the version check callback, which has no
// pointer of its own.
void ResolutionDialogModel::SetCallbacks(ResolutionDialogMessageCB message, ResolutionDialogPageCB page, void* user)
{
    m_message = message;
    m_page = page;
    m_user = user;
}

// Rebuilds what the controls show from the record and overwrites the selections held so far, so a
// choice must be in the record before this runs. Lists the program does not offer are left as they
// are. The record itself is not changed.
void ResolutionDialogModel::Fill()
{
    _ResolutionSettings& s = *m_settings;
    windowed = s.Windowed != 0;
    if (m_choices.board_textures) SetList(&board_textures, {"Low", "Medium", "High"}, s.BoardTextures);
    if (m_choices.card_textures) SetList(&card_textures, {"Low", "Medium", "High", "High Blurred"}, s.CardTextures);
    if (m_choices.sound) SetList(&sound, {"Off", "On"}, s.Sound);
    SetList(&cursor, {"Texture", "Windows"}, s.CursorType);
    SetList(&mouse_sync, {"Off", "Method 1", "Method 2"}, s.MouseSync);

    resolution.entries.clear();
    resolution.selection = -1;
    const int count = m_modes ? m_modes->GetNumModes() : 0;
    // A window has no resolution to pick, so that list stays empty and disabled and the
    // anti-aliasing entries come from the windowed mode. Without a mode list m_selected is null,
    // yet play stays possible.
    if (windowed)
    {
        resolution.enabled = false;
        play_enabled = true;
        m_selected = m_modes ? m_modes->GetWindowedMode() : nullptr;
        m_selected_is_window = true;
    }
    else if (count > 0)
    {
        // Picks the mode nearest to the stored full-screen one, with bit depth weighted by ten.
        // For a stored 1024 x 768 x 32, the mode 1024 x 768 x 16 is 160 away and 800 x 600 x 32 is
        // 224 + 168 = 392 away, so the size is kept and the depth given up. On a tie the earlier
        // mode wins.
        int best = 0, best_distance = 1000000;
        for (int i = 0; i < count; i++)
        {
            const _EngResMode* mode = m_modes->GetMode(i);
            char line[64];
            snprintf(line, sizeof(line), "%d x %d x %d", mode->width, mode->height, mode->bit_depth);
            resolution.entries.push_back(line);
            const int distance = Abs(mode->width - s.FullWidth) + Abs(mode->height - s.FullHeight) +
                                 10 * Abs(mode->bit_depth - s.FullBits);
            if (distance < best_distance)
            {
                best_distance = distance;
                best = i;
            }
        }
        resolution.selection = best;
        resolution.enabled = true;
        play_enabled = true;
        m_selected = m_modes->GetMode(best);
        m_selected_is_window = false;
    }
    else
    {
        // With no full-screen mode to offer, play is disabled until the player switches to
        // windowed, which enables it again.
        resolution.enabled = false;
        play_enabled = false;
        m_selected = nullptr;
        m_selected_is_window = false;
    }

    antialiasing.entries.clear();
    antialiasing.selection = -1;
    if (m_selected && m_selected->num_aa > 0)
    {
        // The window and the full screen each keep their own anti-aliasing pair, so switching
        // between them brings back the choice made for that mode.
        const int type = m_selected_is_window ? s.WindowAAType : s.FullAAType;
        const int quality = m_selected_is_window ? s.WindowAAQuality : s.FullAAQuality;
        int best = 0, best_distance = -1;
        for (int i = 0; i < m_selected->num_aa && i < ENG_RES_MODES_MAX_AA; i++)
        {
            const char* text = EngResModes::AAEntryToString_DX9(&m_selected->aa[i]);
            antialiasing.entries.push_back(text ? text : "");
            // The stored pair may not exist in this mode, so the nearest entry is selected. A best
            // distance of -1 means none seen yet, which makes the first entry a candidate however
            // far off it is.
            const int distance = Abs(m_selected->aa[i].type - type) + Abs(m_selected->aa[i].quality - quality);
            if (best_distance < 0 || distance < best_distance)
            {
                best_distance = distance;
                best = i;
            }
        }
        antialiasing.selection = best;
    }
    antialiasing.enabled = !antialiasing.entries.empty();

    char version[32];
    snprintf(version, sizeof(version), "Version %.2f", m_choices.game_version);
    version_text = version;
}

// Carries the model's choices into the record, applies them and saves the file. Cursor type and
// mouse synchronisation are not read here, because Command stores them as soon as they are
// selected.
void ResolutionDialogModel::Read()
{
    _ResolutionSettings& s = *m_settings;
    s.Windowed = windowed ? 1 : 0;
    if (m_choices.board_textures && board_textures.selection >= 0)
        s.BoardTextures = (unsigned char)board_textures.selection;
    if (m_choices.card_textures && card_textures.selection >= 0)
        s.CardTextures = (unsigned char)card_textures.selection;
    if (m_choices.sound && sound.selection >= 0) s.Sound = (unsigned char)sound.selection;
    if (windowed)
    {
        // Without modes there is no anti-aliasing table to look the selection up in, so the stored
        // values stay and the rest is applied and saved.
        if (!m_modes)
        {
            ResolutionSetSettings();
            ResolutionSaveSettings();
            return;
        }
        m_selected = m_modes->GetWindowedMode();
        m_selected_is_window = true;
    }
    else if (m_modes && resolution.selection >= 0 && resolution.selection < m_modes->GetNumModes())
    {
        // The list row is used directly as the mode number, so Fill has to add one row per mode,
        // in mode order.
        m_selected = m_modes->GetMode(resolution.selection);
        m_selected_is_window = false;
        // A display without a real size (a headless one reports 0 x 0 x 0)
        // leaves the stored full-screen size as it was.
        if (m_selected->width > 0 && m_selected->height > 0 && m_selected->bit_depth > 0)
        {
            s.FullWidth = m_selected->width;
            s.FullHeight = m_selected->height;
            s.FullBits = m_selected->bit_depth;
        }
    }
    if (m_selected)
    {
        int* type = m_selected_is_window ? &s.WindowAAType : &s.FullAAType;
        int* quality = m_selected_is_window ? &s.WindowAAQuality : &s.FullAAQuality;
        // The row is looked up in the mode selected just above, under the same limits Fill uses.
        // No selection, or a row beyond this mode's entries, stores type 0 and quality 0.
        const int entry = antialiasing.selection;
        if (entry < 0 || entry >= m_selected->num_aa || entry >= ENG_RES_MODES_MAX_AA)
            *type = *quality = 0;
        else
        {
            *type = m_selected->aa[entry].type;
            *quality = m_selected->aa[entry].quality;
        }
    }
    ResolutionSetSettings();
    ResolutionSaveSettings();
}

// Runs one control's command, expecting the selections in the model to be up to date already.
// Closing returns -1 without saving, but earlier choices are not taken back from the record in
// memory. Ids without a case, such as those of labels, return 0 and do nothing.
int ResolutionDialogModel::Command(int control)
{
    _ResolutionSettings& s = *m_settings;
    auto message = [this](const char* title_token, const char* title, const char* text_token, const char* text)
    {
        if (m_message)
            m_message(EngLanguagesGetStringOrDefault(title_token, title),
                      EngLanguagesGetStringOrDefault(text_token, text), m_user);
    };
    switch (control)
    {
    case 1:
    case RES_DLG_CLOSE:
        return -1;
    case RES_DLG_PLAY:
        Read();
        return 1;
    case RES_DLG_FULLSCREEN:
        // Only the record in memory changes here; the file is written by the next Read. Fill then
        // swaps the resolution and anti-aliasing lists over to the new display mode.
        s.Windowed = 0;
        Fill();
        return 0;
    case RES_DLG_WINDOWED:
        s.Windowed = 1;
        Fill();
        return 0;
    case RES_DLG_RESOLUTION:
    case RES_DLG_ANTIALIASING:
        // Read must come first: it stores the chosen mode, and Fill then rebuilds the
        // anti-aliasing list for that mode. The other way round, Fill would put the old choice
        // back.
        Read();
        Fill();
        return 0;
    case RES_DLG_AA_HELP:
        message("Startup_Antialiasing", "Anti-Aliasing", "Startup_AntialiasingMessage",
                "Anti-aliasing removes the jagged edges that appear when running the game in low resolutions.\n\n"
                "It is not generally needed for this game and it is recommended that you keep this option turned "
                "off as it can slow down the graphics.\n\nSome systems do not support anti-aliasing.");
        return 0;
    case RES_DLG_MOUSE_SYNC:
        if (mouse_sync.selection >= 0) s.MouseSync = mouse_sync.selection;
        return 0;
    case RES_DLG_CURSOR:
        if (cursor.selection >= 0) s.CursorType = (unsigned char)cursor.selection;
        return 0;
    case RES_DLG_MOUSE_SYNC_HELP:
        message("Startup_MouseSync", "Mouse Synchronisation", "Startup_MouseSyncMessage",
                "If the movement response of the mouse is slow as you move it around while playing, turning on this "
                "option should fix this problem.\n\nThe two different methods are two different ways to solve the "
                "problem - if one does not work, try the other.");
        return 0;
    case RES_DLG_CURSOR_HELP:
        message("Startup_CursorType", "Cursor Type", "Startup_CursorTypeMessage",
                "Select between two different cursor (or mouse pointer) types :\n\nOne uses a texture as a cursor, "
                "the other uses the default windows cursor.");
        return 0;
    case RES_DLG_SOUND:
        if (m_choices.sound && sound.selection >= 0) s.Sound = (unsigned char)sound.selection;
        Fill();
        return 0;
    case RES_DLG_BOARD_TEXTURES:
        if (m_choices.board_textures && board_textures.selection >= 0)
            s.BoardTextures = (unsigned char)board_textures.selection;
        Fill();
        return 0;
    case RES_DLG_CARD_TEXTURES:
        if (m_choices.card_textures && card_textures.selection >= 0)
            s.CardTextures = (unsigned char)card_textures.selection;
        Fill();
        return 0;
    case RES_DLG_CHECK_VERSION:
        // The check needs both a callback and a web site; otherwise the command does nothing.
        if (m_check && Offers(control)) m_check(m_user);
        return 0;
    case RES_DLG_HOME_PAGE:
        if (m_page && Offers(control)) m_page(1, m_user);
        return 0;
    case RES_DLG_FORUMS:
        if (m_page && Offers(control)) m_page(2, m_user);
        return 0;
    default:
        return 0;
    }
}

// Only the three web controls depend on the web site setting; any other id counts as offered, even
// one the dialog does not know.
bool ResolutionDialogModel::Offers(int control) const
{
    const bool web = control == RES_DLG_CHECK_VERSION || control == RES_DLG_HOME_PAGE || control == RES_DLG_FORUMS;
    return !web || m_choices.web_site;
}

// ---------------------------------------------------------------- the window

namespace
{
// One row of the dialog's layout. The id is what Command and ListOf switch on, and ids without a
// case there are only for show.
struct Control
{
    int id;
    _SWinButtonType kind;
    // The label, or the image path for a picture. Lists leave it empty because Show fills them,
    // and Show also replaces the version label.
    const char* text;
    int x, y, w, h; // dialog units
};

// The dialog's controls in dialog units (1.5 pixels across, 1.625 down).
const Control k_controls[] = {
    {40038, SWIN_BUTTON_PICTURE, "Data\\Main\\StartupBanner.png", 7, 7, 239, 54},
    {RES_DLG_VERSION, SWIN_BUTTON_STATIC, "Version", 7, 68, 48, 16},
    {RES_DLG_CHECK_VERSION, SWIN_BUTTON_PUSH, "Check For New Version", 61, 68, 82, 16},
    {RES_DLG_HOME_PAGE, SWIN_BUTTON_PUSH, "Home Page", 148, 68, 47, 16},
    {RES_DLG_FORUMS, SWIN_BUTTON_PUSH, "Forums", 200, 68, 46, 16},
    {1010, SWIN_BUTTON_GROUP_BOX, "Video Settings", 7, 91, 238, 64},
    {1011, SWIN_BUTTON_STATIC, "Display Mode", 40, 102, 86, 8},
    {RES_DLG_FULLSCREEN, SWIN_BUTTON_RADIO, "Fullscreen", 39, 111, 86, 14},
    {RES_DLG_WINDOWED, SWIN_BUTTON_RADIO, "Windowed", 127, 111, 86, 14},
    {1012, SWIN_BUTTON_STATIC, "Resolution", 41, 128, 74, 8},
    {RES_DLG_RESOLUTION, SWIN_BUTTON_LIST, "", 40, 137, 78, 12},
    {1016, SWIN_BUTTON_STATIC, "Anti-Aliasing", 133, 128, 74, 8},
    {RES_DLG_ANTIALIASING, SWIN_BUTTON_LIST, "", 132, 137, 62, 12},
    {RES_DLG_AA_HELP, SWIN_BUTTON_PUSH, "?", 198, 138, 14, 13},
    {1014, SWIN_BUTTON_GROUP_BOX, "Other Settings", 7, 164, 238, 64},
    {1044, SWIN_BUTTON_STATIC, "Sound", 31, 174, 22, 8},
    {RES_DLG_SOUND, SWIN_BUTTON_LIST, "", 31, 184, 41, 12},
    {1052, SWIN_BUTTON_STATIC, "Card Textures", 88, 174, 45, 8},
    {RES_DLG_CARD_TEXTURES, SWIN_BUTTON_LIST, "", 88, 184, 58, 12},
    {1045, SWIN_BUTTON_STATIC, "Board Textures", 165, 174, 49, 8},
    {RES_DLG_BOARD_TEXTURES, SWIN_BUTTON_LIST, "", 165, 184, 51, 12},
    {1048, SWIN_BUTTON_STATIC, "Cursor Type", 35, 201, 39, 8},
    {RES_DLG_CURSOR, SWIN_BUTTON_LIST, "", 35, 210, 57, 12},
    {RES_DLG_CURSOR_HELP, SWIN_BUTTON_PUSH, "?", 95, 210, 14, 13},
    {1046, SWIN_BUTTON_STATIC, "Mouse Syncronisation", 132, 201, 70, 8},
    {RES_DLG_MOUSE_SYNC, SWIN_BUTTON_LIST, "", 133, 210, 62, 12},
    {RES_DLG_MOUSE_SYNC_HELP, SWIN_BUTTON_PUSH, "?", 199, 210, 14, 13},
    {1054, SWIN_BUTTON_STATIC, "Note: This window can be turned off in the options menu within the game.", 10, 236, 232,
     8},
    {RES_DLG_PLAY, SWIN_BUTTON_DEFAULT_PUSH, "PLAY", 7, 251, 238, 24},
};
// Taken from the table, so a new row also enlarges the view's index array and the count given to
// the window.
const int k_num_controls = (int)(sizeof(k_controls) / sizeof(k_controls[0]));

// Ties the model to its window for one run. Entry i of index is the window's number for row i of
// k_controls, or -1 for a control that was left out. A result of 0 means that no command has ended
// the dialog yet.
struct View
{
    ResolutionDialogModel* model = nullptr;
    SWin* swin = nullptr;
    int index[k_num_controls];
    int result = 0;
};
// Points at the View on ResolutionDialogRun's stack and is null whenever no dialog is running.
View* g_view = nullptr;

int IndexOf(int id)
{
    for (int i = 0; i < k_num_controls; i++)
        if (k_controls[i].id == id) return g_view->index[i];
    return -1;
}

// The reverse of IndexOf, for callbacks that receive the window's number. An unknown number gives
// 0, which Command ignores.
int IdOf(int index)
{
    for (int i = 0; i < k_num_controls; i++)
        if (g_view->index[i] == index) return k_controls[i].id;
    return 0;
}

// Null for controls that are not lists, which SelectCB relies on for the radio buttons.
ResolutionDialogList* ListOf(int id)
{
    ResolutionDialogModel* m = g_view->model;
    switch (id)
    {
    case RES_DLG_RESOLUTION:
        return &m->resolution;
    case RES_DLG_ANTIALIASING:
        return &m->antialiasing;
    case RES_DLG_SOUND:
        return &m->sound;
    case RES_DLG_CARD_TEXTURES:
        return &m->card_textures;
    case RES_DLG_BOARD_TEXTURES:
        return &m->board_textures;
    case RES_DLG_CURSOR:
        return &m->cursor;
    case RES_DLG_MOUSE_SYNC:
        return &m->mouse_sync;
    default:
        return nullptr;
    }
}

// Puts the model's state into the window's controls.
void Show()
{
    SWin* swin = g_view->swin;
    ResolutionDialogModel* m = g_view->model;
    swin->RadioSetChecked(IndexOf(m->windowed ? RES_DLG_WINDOWED : RES_DLG_FULLSCREEN));
    for (int id : {RES_DLG_RESOLUTION, RES_DLG_ANTIALIASING, RES_DLG_SOUND, RES_DLG_CARD_TEXTURES,
                   RES_DLG_BOARD_TEXTURES, RES_DLG_CURSOR, RES_DLG_MOUSE_SYNC})
    {
        const ResolutionDialogList* list = ListOf(id);
        const int index = IndexOf(id);
        // The entries can differ after each command, so every list is emptied and filled again
        // before its selection is set.
        swin->ListClear(index);
        for (const std::string& entry : list->entries)
            swin->ListAddString(index, entry.c_str());
        swin->ListSetSelection(index, list->selection);
        swin->EnableButton(index, list->enabled);
    }
    swin->EnableButton(IndexOf(RES_DLG_PLAY), m->play_enabled);
    swin->SetButtonText(IndexOf(RES_DLG_VERSION), m->version_text.c_str());
}

// Both callbacks end here. A non-zero answer is kept for ResolutionDialogRun and stops the loop;
// after a 0 everything is shown again, since one command can change several controls.
void Run(int id)
{
    const int result = g_view->model->Command(id);
    if (result != 0)
    {
        g_view->result = result;
        g_view->swin->QuitWindowLoop();
        return;
    }
    Show();
}

void ClickCB(SWin* swin)
{
    Run(IdOf(swin->GetLastClicked()));
}

// The new selection goes into the model before the command runs, because Command and Read take it
// from there. A radio button has no list, so its id alone decides windowed or full screen.
void SelectCB(SWin*, int index, int selection)
{
    const int id = IdOf(index);
    ResolutionDialogList* list = ListOf(id);
    if (list) list->selection = selection;
    if (id == RES_DLG_FULLSCREEN || id == RES_DLG_WINDOWED) g_view->model->windowed = id == RES_DLG_WINDOWED;
    Run(id);
}
} // namespace

// Builds the window from the table, shows the model and returns once the player is done. A null
// model or a dialog already running gives 0, the same answer as a window that could not be made.
int ResolutionDialogRun(ResolutionDialogModel* model, const char* screenshot_png)
{
    if (!model || g_view) return 0;
    SWin swin(k_num_controls);
    // The dialog's layout was made for a small system font.
    swin.SetTextHeight(10);
    _SWinCreateInfo info;
    memset(&info, 0, sizeof(info));
    snprintf(info.title, sizeof(info.title), "%s", "Brindlewood Cribbage");
    info.x = info.y = -1;
    info.width = 381;
    info.height = 457;
    info.r = info.g = info.b = 0.94f;
    if (!swin.CreateMainWindow(&info)) return 0;
    View view;
    view.model = model;
    view.swin = &swin;
    g_view = &view;
    for (int i = 0; i < k_num_controls; i++)
    {
        const Control& c = k_controls[i];
        // A control not offered keeps -1 and is never added to the window.
        view.index[i] = -1;
        if (!model->Offers(c.id)) continue;
        // Dialog units become pixels, rounded to the nearest: the banner at 7, 7 sized 239 x 54
        // lands at 11, 11 and measures 359 x 88.
        const int x = (int)(c.x * 1.5f + 0.5f), y = (int)(c.y * 1.625f + 0.5f);
        const int w = (int)(c.w * 1.5f + 0.5f), h = (int)(c.h * 1.625f + 0.5f);
        view.index[i] = swin.AddButtonToWindow(c.kind, x, y, w, h, c.text);
        if (c.kind == SWIN_BUTTON_PUSH || c.kind == SWIN_BUTTON_DEFAULT_PUSH)
            swin.PushButtonSetCallback(view.index[i], ClickCB);
        if (c.kind == SWIN_BUTTON_LIST || c.kind == SWIN_BUTTON_RADIO)
            swin.SetSelectionCallback(view.index[i], SelectCB);
        if (c.id == RES_DLG_VERSION) swin.SetButtonTextAlign(view.index[i], SWIN_TEXT_ALIGN_CENTRE);
    }
    // The model is filled only after the controls exist, as Show writes straight into them.
    model->Fill();
    Show();
    if (screenshot_png)
    {
        swin.Redraw(false);
        std::vector<unsigned char> pixels;
        int width = 0, height = 0;
        if (swin.GetNativeWindow() && swin.GetNativeWindow()->ReadPixels(&pixels, &width, &height))
            lodepng_encode32_file(screenshot_png, pixels.data(), (unsigned)width, (unsigned)height);
        // Set by hand because the loop, and with it any command, is skipped for a screenshot.
        view.result = -1;
    }
    else
        // The window's own loop: Escape or closing the window ends it with -1.
        // Nothing in the dialog moves by itself: with no event pending it
        // sleeps until one comes, at most a quarter of a second at a time
        // (a quit signal is looked for between two waits).
        while (swin.IsCreated() && !swin.IsQuitting())
            if (swin.ProcessAnyWindowsMessages() == 1) swin.WaitForEventMs(RES_DLG_REST_MS);
    // Still 0 when the window was closed without a command, which counts as the player closing the
    // dialog.
    if (view.result == 0) view.result = -1;
    if (swin.IsCreated()) swin.DestroyMainWindow();
    // Cleared before the View leaves the stack, and needed for a later dialog to start.
    g_view = nullptr;
    return view.result;
}
