/*
 * Lets the player pick window mode, resolution and anti-aliasing, and asks the program window for
 * a device that matches. StartingCB gets the mode list and notes the running device as the
 * baseline; after that UpdateButtons works out from the buttons what is selected and whether it
 * differs. ChangeCB turns the selection into a request, and the window's completion callback leads
 * back to StartingCB, which takes a new baseline. The list buttons fetch their texts through free
 * functions that receive the controller as user pointer. The current mode record comes from the
 * mode list, so BackCB drops both together.
 */
#include "MWinButtonStates.h"
#include "SystemScreen.h"

#include <new>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngRenderAccess.h"
#include "EngResModes.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"

namespace
{
typedef SystemCollectionController S;

#define SYSTEM_ROW(m, id, kind, texbut, caption, x, y, w, h, align, token)                                             \
    {                                                                                                                  \
        S::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 0, token    \
    }
// clang-format off
const _ScreenRow k_system_rows[] = {
    SYSTEM_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 145, 130, 350, 220, 1, nullptr),
    SYSTEM_ROW(M_MODE_TEXT, "ModeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Card Alignment", 150, 148, 135, 24, 2,
               "Startup_DisplayMode"),
    SYSTEM_ROW(M_MODE, "Mode", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 290, 148, 198.57f, 24, 1, nullptr),
    SYSTEM_ROW(M_RES, "Res", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 290, 184.33f, 198.57f, 24, 1, nullptr),
    SYSTEM_ROW(M_FREQ_TEXT, "FreqText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Frequency", 150, 220.67f, 135, 24, 2,
               "Startup_Frequency"),
    SYSTEM_ROW(M_FREQ, "Freq", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 290, 220.67f, 85.07f, 24, 1, nullptr),
    SYSTEM_ROW(M_AA_TEXT, "AaText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Card Spacing", 150, 257, 135, 24, 2,
               "Startup_Antialiasing"),
    SYSTEM_ROW(M_AA, "Aa", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 290, 257, 160, 24, 1, nullptr),
    SYSTEM_ROW(M_AA_INFO, "AaInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 455, 257, 29.46f, 24, 1, nullptr),
    SYSTEM_ROW(M_CHANGE, "Change", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Change", 268.9f, 310.27f, 102.19f, 23.6f, 1,
               "System_Change"),
};
// clang-format on
#undef SYSTEM_ROW
// Ten rows, matching M_NUM and the ScreenPointers argument in the header; the three must grow
// together.
const _ScreenTable k_system_normal = {0, 0, 640, 480, k_system_rows, S::M_NUM};
const _ScreenDef k_system_def = {"System",
                                 "MainWin",
                                 0,
                                 "MWIN_TEXBUT_NONE",
                                 "MWIN_TEXBUT_NONE",
                                 "",
                                 {&k_system_normal, nullptr, nullptr, nullptr, nullptr},
                                 S::M_NUM};

// Out of memory gives null, which StartingCB treats like a display without modes.
EngResModes* MakeDisplayModes()
{
    return new (std::nothrow) EngResModes(true);
}
// Never null, because SystemSetModeListMaker puts the default back for a null maker; StartingCB
// calls it unchecked.
SystemModeListMaker g_make_modes = MakeDisplayModes;

// The `Mode` choice's entries.
#define SYSTEM_FULL_SCREEN 0
// These are positions in the choice, shared by the text callback and by the code that sets or
// reads the selection.
#define SYSTEM_WINDOWED 1

} // namespace

// A page that already holds a list keeps it; the new maker is used at the first start after BackCB
// has deleted that list.
void SystemSetModeListMaker(SystemModeListMaker maker)
{
    g_make_modes = maker ? maker : MakeDisplayModes;
}

const char* SystemControlGetModeListStringsCB(int entry, MWinButton*, void*)
{
    return entry == SYSTEM_WINDOWED ? EngLanguagesGetStringOrDefault("Startup_Windowed", "Windowed")
                                    : EngLanguagesGetStringOrDefault("Startup_Fullscreen", "Full Screen");
}

const char* SystemControlGetResListStringsCB(int entry, MWinButton*, void* user)
{
    // The cast from void* is valid only because StartingCB registers `this` as a SystemCC pointer.
    SystemCC* cc = static_cast<SystemCC*>(user);
    return cc ? cc->GetResListString(entry) : "";
}

const char* SystemControlGetAAListStringsCB(int entry, MWinButton*, void* user)
{
    SystemCC* cc = static_cast<SystemCC*>(user);
    return cc ? cc->GetAAListString(entry) : "";
}

// The pointer was handed over in ChangeCB and is used ticks later, so the controller must still
// exist when the change is done.
void SystemControlResChangeDoneCB(void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No controller");
    if (user) static_cast<SystemCC*>(user)->ResChangeDone();
}

SystemCollectionController::SystemCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_system_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

SystemCC::~SystemCC()
{
    // BackCB nulls the pointer after its own delete, so nothing is freed twice.
    delete m_modes;
}

const char* SystemCC::GetResListString(int entry)
{
    return m_modes ? m_modes->GetFullScreenResModeEntryAsString(entry) : "";
}

const char* SystemCC::GetAAListString(int entry)
{
    return m_modes && m_current_mode ? m_modes->GetAAEntryForModeAsString(m_current_mode, entry) : "";
}

// Runs when the page starts and again from ResChangeDone. The second time the list is still there
// and is reused, while every baseline value is read anew.
void SystemCC::StartingCB(void*)
{
    if (!m_modes) m_modes = g_make_modes();
    // A list that failed its setup is deleted at once, so a null m_modes is the one sign the other
    // methods have to test.
    if (!m_modes || !m_modes->IsSetup())
    {
        DebugError(ENG_FN, "No modes.");
        delete m_modes;
        m_modes = nullptr;
        return;
    }
    // What runs now is what the page compares against, and what a failed
    // change falls back to at the next start.
    if (OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens)) host->SaveDisplaySettings();
    m_windowed_at_start = eng_screen_windowed ? 1 : 0;
    if (MWinButton* mode = Mode())
    {
        mode->ChoiceSetStringsCallback(2, SystemControlGetModeListStringsCB, this);
        mode->ChoiceSetSel(m_windowed_at_start ? SYSTEM_WINDOWED : SYSTEM_FULL_SCREEN, MWIN_NOTIFY_NEVER);
    }
    const int num_modes = m_modes->GetNumModes();
    if (MWinButton* res = Res()) res->ListSetStringsCallback(num_modes, SystemControlGetResListStringsCB, this);
    // In a window no full-screen mode is running, so the stored full-screen size picks the list
    // position; without stored sizes the lookup gets zeros.
    if (m_windowed_at_start)
    {
        _OptionsDisplaySizes sizes{};
        OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens);
        if (!host || !host->GetDisplaySizes(&sizes)) sizes = {0, 0, 0, 0, 0, 0, 0, 0};
        m_mode_at_start =
            m_modes->GetFullscreenModeNumberFromSettings(sizes.full_width, sizes.full_height, sizes.full_bits);
    }
    else
        m_mode_at_start = m_modes->GetFullScreenModeNumberForCurrentFullscreenMode();
    if (MWinButton* res = Res()) res->ListSetPosNoCallback(m_mode_at_start);
    m_changed = 0;
    m_current_mode = m_windowed_at_start ? m_modes->GetWindowedMode() : m_modes->GetMode(m_mode_at_start);
    m_aa_at_start = 0;
    // Finds the level that is running now. Without DX9 or a match the baseline stays 0; the loop
    // does not stop early, so the last of several equal entries counts.
    if (EngRenderIsDX9() && m_current_mode)
        for (int i = 0; i < m_current_mode->num_aa; i++)
            if (m_current_mode->aa[i].type == eng_screen_aa_type &&
                m_current_mode->aa[i].quality == eng_screen_aa_quality)
                m_aa_at_start = i;
    // Both values must agree before UpdateButtons compares them, or Change would light up on a
    // page nobody has touched.
    m_aa_current = m_aa_at_start;
    UpdateButtons();
    if (!GetCollection())
        OptionsControlMoveButtons(m_game, Bg());
    else if (MWinWindow* window = GetWindow())
        window->CenterAllButtons(1, 0);
}

// Recomputes everything from the buttons, so it can be called after any event. The order matters:
// the mode record decides the number of levels, the level is fitted to that number, and only then
// is it compared with the baseline.
void SystemCC::UpdateButtons()
{
    if (!m_modes)
    {
        DebugError(ENG_FN, "No modes.");
        return;
    }
    MWinButton* mode = Mode();
    MWinButton* res = Res();
    const bool windowed = mode && mode->ChoiceGetSel() == SYSTEM_WINDOWED;
    // Assigned, not accumulated, so going back to the first selection withdraws Change. Started in
    // a window (1), picking full screen gives 0 != 1, a change; picking the window again gives 1
    // != 1, none.
    m_changed = (windowed ? 1 : 0) != m_windowed_at_start;
    MWinButtonSetActive(res, !windowed);
    const int position = res ? res->ListGetPos() : m_mode_at_start;
    // Another resolution means something only while the device is full screen.
    if (position != m_mode_at_start && !eng_screen_windowed) m_changed = 1;
    m_current_mode = windowed ? m_modes->GetWindowedMode() : m_modes->GetMode(position);
    // The frequency cannot be chosen: the button is emptied each time, and ChangeCB sends a
    // refresh rate of 0.
    if (MWinButton* freq = Freq())
    {
        freq->SetText("");
        freq->Deactivate();
    }
    const int n = m_current_mode ? m_modes->GetNumAAEntriesForMode(m_current_mode) : 0;
    MWinButton* aa = Aa();
    if (n > 0)
    {
        // Fits the level to the new mode. Level 5 in a mode with 4 levels becomes 3, and returning
        // to the earlier mode does not bring 5 back; if 5 was the baseline, Change stays on offer.
        if (m_aa_current < 0) m_aa_current = 0;
        if (m_aa_current > n - 1) m_aa_current = n - 1;
        if (aa)
        {
            aa->ListSetStringsCallback(n, SystemControlGetAAListStringsCB, this);
            aa->ListSetPosNoCallback(m_aa_current);
            aa->Activate();
        }
    }
    else
    {
        if (aa)
        {
            aa->ListSetStringsCallback(0, SystemControlGetAAListStringsCB, this);
            aa->SetText("");
            aa->Deactivate();
        }
        // With no levels the value falls to 0, which counts as a change if the device started with
        // a higher one.
        m_aa_current = 0;
    }
    if (m_aa_current != m_aa_at_start) m_changed = 1;
    MWinButtonSetActive(Change(), m_changed != 0);
}

void SystemCC::ModeCB()
{
    UpdateButtons();
}

void SystemCC::AaCB(_MWinButtonCallbackInfo* info)
{
    // Moving through the shut list does not choose a level.
    if (!info || info->list_event != 1 || !Aa()) return;
    // Stored first, because UpdateButtons sets the list position from m_aa_current and would
    // otherwise put the old level back.
    m_aa_current = Aa()->ListGetPos();
    UpdateButtons();
}

void SystemCC::AaInfoCB()
{
    if (MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr)
        mwin->PopupMessageTitled(
            EngLanguagesGetStringOrDefault("Startup_Antialiasing", "Anti-aliasing"),
            EngLanguagesGetStringOrDefault(
                "Startup_AntialiasingMessage",
                "Anti-aliasing removes the jagged edges that appear when running the game in low resolutions.\n\n"
                "It is not generally needed for this game and it is recommended that you keep this option turned "
                "off as it can slow down the graphics.\n\nSome systems do not support anti-aliasing."));
}

void SystemCC::ChangeCB()
{
    if (!m_changed || !eng_main_window) return;
    if (!m_modes)
    {
        DebugError(ENG_FN, "No modes.");
        return;
    }
    MWinButton* mode = Mode();
    MWinButton* res = Res();
    const bool windowed = mode && mode->ChoiceGetSel() == SYSTEM_WINDOWED;
    const int position = res ? res->ListGetPos() : m_mode_at_start;
    // The windowed record is needed as well: size and depth then come from the stored sizes, but
    // the anti-aliasing entry comes from the record.
    const _EngResMode* record = windowed ? m_modes->GetWindowedMode() : m_modes->GetMode(position);
    if (!record) return;
    _OptionsDisplaySizes sizes{};
    OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens);
    if (!host || !host->GetDisplaySizes(&sizes)) sizes = {-1, -1, 0, 0, 0, 0, 0, 0};
    // Zeroed first, so the anti-aliasing fields stay 0 when the condition further down fails.
    _EngWindowResChangeSettings request{};
    request.valid = 1;
    request.windowed = windowed ? 1 : 0;
    request.width = windowed ? sizes.window_width : record->width;
    request.height = windowed ? sizes.window_height : record->height;
    request.bit_depth = windowed ? sizes.window_bits : record->bit_depth;
    request.x = sizes.window_x;
    request.y = sizes.window_y;
    request.refresh_rate = 0;
    request.extra = 0;
    // The level is checked against the array's own count before it is used as an index.
    if (EngRenderIsDX9() && m_aa_current >= 0 && m_aa_current < record->num_aa)
    {
        request.aa_type = record->aa[m_aa_current].type;
        request.aa_quality = record->aa[m_aa_current].quality;
    }
    // Nothing has changed yet when this returns; the callback reports the end of the change.
    eng_main_window->ChangeDeviceResolutionOnNextTick(&request, SystemControlResChangeDoneCB, this);
    // As a page of the options the player stays there; the page shows the
    // new device once the change is done. Only the screen of its own leaves.
    if (!GetCollection())
    {
        // A second press now returns at the top of ChangeCB, unless another selection has set the
        // flag again.
        m_changed = 0;
        if (MWinButton* change = Change()) change->Deactivate();
        return;
    }
    // The request took its numbers out of the record, so BackCB may delete the list the record
    // belongs to.
    BackCB();
}

// After this the page holds no list, and the next StartingCB makes a fresh one.
void SystemCC::BackCB()
{
    m_changed = 0;
    m_current_mode = nullptr;
    delete m_modes;
    m_modes = nullptr;
    if (m_game) PlayersView(m_game)->DoneWithScreen();
}

void SystemCC::ResChangeDone()
{
    // Left meanwhile: the next start reads the new device anyway.
    if (m_mwinp && m_mwinp->IsOn() && Mode()) StartingCB(nullptr);
}

// The collection is tested first, so as a page of the options it leaves the key press untaken.
void SystemCC::TickCB()
{
    // As a screen of its own the page has no Back button: Escape leaves it.
    if (GetCollection() && m_mwinp && m_mwinp->TakeKeyPress(27)) BackCB();
}

// Returns 1 for a button handled here and 0 for others. Res needs no method of its own, since
// UpdateButtons reads its position directly.
char SystemCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    if (button == Mode())
        ModeCB();
    else if (button == Res())
        UpdateButtons();
    else if (button == Aa())
        AaCB(info);
    else if (button == AaInfo())
        AaInfoCB();
    else if (button == Change())
        ChangeCB();
    else if (GetWindow() && button == GetWindow()->GetHideButton())
        BackCB();
    else
        return 0;
    return 1;
}
