/*
 * Keeps the windows of one collection in doubly linked lists, one list for each of five screen
 * layouts, and passes input, ticks and drawing on to the list of the layout in force. Input goes
 * to the active window; mouse moves and presses can make another one active. A shown window of
 * type 1 is modal: while there is one, WindowsChanged() sets a flag that keeps the other types
 * from input and has them drawn beneath. That flag is only as fresh as the last WindowsChanged(),
 * so changes to the windows must be followed by that call.
 */
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDim.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"

namespace
{
// Raised before use, so the first collection gets serial 1 and no two share one until the counter
// wraps.
EngUInt32 g_collections_made = 0;
} // namespace

MWinCollection::MWinCollection(MWin* mwin, const char* id, MWinDesktop* desktop)
    : m_background("MWinCollection background", 0), m_mwin(mwin), m_desktop(desktop), m_serial(++g_collections_made)
{
    DebugAssertPlainName(mwin != nullptr, "MWinCollection::MWinCollection", "Internal Error (MWinCollection)");
    m_bg_file[0] = 0;
    m_id[0] = 0;
    // The list heads have to be null before Deactivate() below walks one of them.
    for (MWinWindow*& w : m_windows)
        w = nullptr;
    MWinCopyID(m_id, id);
    Deactivate();
    m_created = 1;
}

MWinCollection::~MWinCollection()
{
    Destroy();
}

// Logs a layout outside 0 to 4 under the caller's name. With replace the caller goes on with
// layout 0; without it gets -1 and is expected to stop, as RemoveAllWindows() does so as not to
// delete the wrong list.
int MWinCollection::CheckedLayout(const char* caller, bool replace)
{
    int layout = GetScreenLayout();
    if (layout < 0 || layout >= 5)
    {
        DebugError(caller, "Invalid screen layout %d", layout);
        return replace ? 0 : -1;
    }
    return layout;
}

// Returns a reference so that AddWindow() can store the first window through it. A bad layout
// falls back to list 0 without a message, whereas GetFirstWindow() answers null for it.
MWinWindow*& MWinCollection::ListHead()
{
    int layout = GetScreenLayout();
    if (layout < 0 || layout >= 5) layout = 0;
    return m_windows[layout];
}

MWinWindow* MWinCollection::GetFirstWindow() const
{
    int layout = GetScreenLayout();
    if (layout < 0 || layout >= 5) return nullptr;
    return m_windows[layout];
}

// Walks both ways from this collection, so that it ends up as the one active collection of its
// desktop. It does not activate any of its windows.
void MWinCollection::Activate()
{
    CheckedLayout(ENG_FN, true);
    if (m_desktop)
    {
        for (MWinCollection* c = m_previous; c; c = c->m_previous)
            c->Deactivate();
        for (MWinCollection* c = m_next; c; c = c->m_next)
            c->Deactivate();
    }
    m_active = 1;
}

// Reaches the windows of the layout in force only, which is why SetScreenLayout() calls it before
// changing the layout.
void MWinCollection::Deactivate()
{
    int layout = CheckedLayout(ENG_FN, true);
    for (MWinWindow* w = m_windows[layout]; w; w = w->GetNext())
        w->Deactivate();
    m_active = 0;
}

void MWinCollection::SetScreenLayout(int layout)
{
    const bool was_active = m_active;
    if (was_active) Deactivate();
    m_layout = layout;
    m_layout_set = 1;
    if (was_active) Activate();
}

// A layout set on the collection itself takes precedence over the current one of the MWin.
int MWinCollection::GetScreenLayout() const
{
    if (m_layout_set) return m_layout;
    return m_mwin ? m_mwin->GetCurrentLayout() : 0;
}

// Appends the window to the list in force and makes it active. An ID already in use is logged but
// does not stop the adding; lookups by that ID then find the earlier window.
MWinWindow* MWinCollection::AddWindow(const char* id, _MWinWindowCreateInfo* info)
{
    if (GetWindowFromID(id, 0)) DebugError(ENG_FN, "Window with id [%s] already exists.", id);
    MWinWindow* window = new (std::nothrow) MWinWindow(m_mwin, id, this, info);
    if (!window)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    WindowsChanged();
    MWinWindow*& head = ListHead();
    if (!head)
        head = window;
    else
    {
        MWinWindow* last = head;
        // Deactivates each window on the way to the end of the list, the last one included, before
        // the new one is linked behind it.
        while (true)
        {
            last->Deactivate();
            if (!last->GetNext()) break;
            last = last->GetNext();
        }
        last->SetNext(window);
        window->SetPrevious(last);
    }
    // WindowsChanged() runs with the new window linked but inactive and may activate another; the
    // activation comes after it so that the new window has the last word.
    window->Deactivate();
    WindowsChanged();
    window->Activate();
    return window;
}

// Empties the list of the layout in force; the other four lists are left to Destroy().
void MWinCollection::RemoveAllWindows()
{
    int layout = CheckedLayout(ENG_FN, false);
    if (layout < 0) return;
    // From the last window to the first, each unlinked before it is deleted:
    // its buttons' destructors look windows up by ID in this list.
    MWinWindow* last = m_windows[layout];
    while (last && last->GetNext())
        last = last->GetNext();
    while (last)
    {
        MWinWindow* previous = last->GetPrevious();
        if (previous)
            previous->SetNext(nullptr);
        else
            m_windows[layout] = nullptr;
        last->SetPrevious(nullptr);
        // The Escape window is only borrowed from the list, so the pointer is dropped before its
        // target is deleted.
        if (m_escape_window == last) m_escape_window = nullptr;
        delete last;
        last = previous;
    }
    m_windows[layout] = nullptr;
    WindowsChanged();
}

// Returns the first match in list order. With log at 0 a miss is silent, which suits callers that
// merely ask whether an ID is taken.
MWinWindow* MWinCollection::GetWindowFromID(const char* id, char log)
{
    if (MWinIsEmptyID(id))
    {
        if (log) DebugError(ENG_FN, "No Window ID");
        return nullptr;
    }
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        if (MWinIDsEqual(w->GetID(), id)) return w;
    if (log) DebugError(ENG_FN, "Window <%s> not found in collection <%s>", id, m_id);
    return nullptr;
}

MWinButton* MWinCollection::GetButtonFromIDs(const char* window_id, const char* button_id, char log)
{
    MWinWindow* window = GetWindowFromID(window_id, log);
    return window ? window->GetButtonFromID(button_id, log) : nullptr;
}

int MWinCollection::GetNumWindows()
{
    int count = 0;
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        count++;
    return count;
}

// Counts from 0. An n past the end is logged and gives null, an empty list gives null without a
// message, and a negative n gives the first window.
MWinWindow* MWinCollection::GetNthWindow(int n)
{
    MWinWindow* w = GetFirstWindow();
    if (!w) return nullptr;
    for (int i = 0; w && i < n; i++)
        w = w->GetNext();
    if (!w) DebugError(ENG_FN, "No %d'th window found.", n);
    return w;
}

MWinWindow* MWinCollection::GetActiveWindow()
{
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        if (w->IsActive()) return w;
    return nullptr;
}

// Type 1 is the modal kind. The window must not be null, as its type is read whenever the modal
// flag is set.
bool MWinCollection::MayTakeInput(MWinWindow* window) const
{
    return !m_has_modal || window->GetType() == 1;
}

// Brings the state that depends on the whole list up to date: window rectangles, hidden and extra
// buttons, the modal flag and the choice of active window. To be called after windows are added,
// removed, shown or hidden.
void MWinCollection::WindowsChanged()
{
    int layout = CheckedLayout(ENG_FN, false);
    if (layout < 0) return;
    MWinWindow* active = GetActiveWindow();
    const int active_kind = active ? active->GetType() : -1;
    m_has_modal = 0;
    for (MWinWindow* w = m_windows[layout]; w; w = w->GetNext())
    {
        w->UpdateRectangles(0);
        w->UpdateHideAndExtraButtons(1, 1, 0);
        // A hidden modal window does not block the others.
        if (w->IsShown() && w->GetType() == 1) m_has_modal = 1;
        w->ResetFocusSweep();
    }
    if (m_has_modal)
    {
        // An active ordinary window may not keep the input beneath a modal one, so it is
        // deactivated and the first shown modal window that is not active takes over.
        bool deactivated = false;
        for (MWinWindow* w = m_windows[layout]; w; w = w->GetNext())
            if (w->IsActive() && w->IsShown() && w->GetType() != 1)
            {
                w->Deactivate();
                deactivated = true;
            }
        if (deactivated || !GetActiveWindow())
            for (MWinWindow* w = m_windows[layout]; w; w = w->GetNext())
                if (w->IsShown() && w->GetType() == 1 && !w->IsActive())
                {
                    w->Activate();
                    break;
                }
        return;
    }
    active = GetActiveWindow();
    (void)active_kind;
    if (active && active->GetType() != 1) return;
    // Reached with no active window or an active modal one. The pointer decides only if nothing is
    // active or the modal window has been hidden.
    if (!active || (active->GetType() == 1 && !active->IsShown())) ActivateWindowUnderMouse();
}

void MWinCollection::ReleaseButtonsOf(MWinWindow* window)
{
    if (window) window->ReleasePressedAndHover();
}

// Settles which window is active, if asked to, and then hands the move to that window. A scroll
// drag in progress takes the move before any of this.
char MWinCollection::DoMouseMove(bool activate_under_mouse)
{
    if (!m_created) return 0;
    MWinWindow* active = GetActiveWindow();
    if (active && active->HandleScrollDrag()) return 1;
    // A capturing button or a window being dragged must keep its window active even when the
    // pointer crosses another one.
    if (activate_under_mouse && !(active && active->IsActiveButtonCapturing()) && !(active && active->IsDragging()))
    {
        MWinWindow* under = nullptr;
        // No early exit: where windows overlap, the last in the list wins.
        for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
            if (w->IsShown() && MayTakeInput(w) && w->IsMouseInWindow()) under = w;
        if (under)
        {
            if (!under->IsActive()) under->SetActiveFlag(1);
            for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
                if (w != under && w->IsActive()) w->Deactivate();
        }
        else
            for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
                w->Deactivate();
    }
    MWinWindow* now_active = GetActiveWindow();
    // The window that lost its active state would otherwise keep a pressed or hovered button.
    if (now_active != active && active) ReleaseButtonsOf(active);
    if (m_has_modal)
    {
        if (now_active && now_active->GetType() == 1) return now_active->HandleMouseMove();
        // An ordinary window must not receive the move while a modal one is shown; the first shown
        // modal window gets it instead.
        if (now_active) now_active->Deactivate();
        for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
            if (w->GetType() == 1 && w->IsShown())
            {
                w->SetActiveFlag(1);
                return w->HandleMouseMove();
            }
        return 0;
    }
    return now_active ? now_active->HandleMouseMove() : 0;
}

char MWinCollection::HandleMouseMove()
{
    return DoMouseMove(m_mwin->Settings().activate_window_under_mouse != 0);
}

// Switches windows whatever the setting says. If the pointer is over none, an active collection
// with a single window still activates that one, provided windows are not set to follow the
// pointer.
char MWinCollection::ActivateWindowUnderMouse()
{
    DoMouseMove(true);
    if (!GetActiveWindow() && m_active && !m_mwin->Settings().activate_window_under_mouse && GetNumWindows() == 1)
        GetFirstWindow()->Activate();
    return GetActiveWindow() != nullptr;
}

// Offers the event to the active window first. If it falls outside that window, it can end a drag,
// or a press of button 0 can activate another window; such a press is used up by the activation
// and does not reach the window's buttons.
char MWinCollection::HandleButtonPressed(char button, char pressed, char extra)
{
    if (!m_created || !GetFirstWindow()) return 0;
    MWinWindow* active = GetActiveWindow();
    if (active)
    {
        if (active->IsMouseInWindow() && MayTakeInput(active))
            return active->HandleButtonPressed(button, pressed, extra, 0);
        if (active->IsDragging())
        {
            active->EndDrag();
            return 1;
        }
        // A scroll thumb dragged out of the window ends with the release
        // wherever it happens; else it would keep every pointer move.
        if (active->IsDraggingScrollThumb() && button == 0 && !pressed)
            return active->HandleScrollBarPress(button, pressed, extra, 0);
        ReleaseButtonsOf(active);
    }
    if (button != 0 || pressed != 1) return 0;
    // A modal window stays active when the press lands beside it; an ordinary one is deactivated
    // even if no other window is hit.
    if (active && active->GetType() != 1) active->Deactivate();
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
    {
        if (!m_mwin->IsOn()) return 0;
        if (!w->IsShown() || !MayTakeInput(w) || !w->IsMouseInWindow()) continue;
        MWinWindow* old = GetActiveWindow();
        if (old && old != w) old->Deactivate();
        w->Activate();
        return 1;
    }
    return 0;
}

// Without an active window the double click counts as taken, unlike the wheel and key handlers,
// which return 0 then.
char MWinCollection::HandleDoubleClick(char button)
{
    if (!m_created) return 0;
    MWinWindow* active = GetActiveWindow();
    return active ? active->HandleDoubleClick(button) : 1;
}

char MWinCollection::HandleMouseWheel(int count)
{
    if (!m_created) return 0;
    MWinWindow* active = GetActiveWindow();
    return active ? active->HandleMouseWheel(count) : 0;
}

char MWinCollection::HandleKeyDown(int key)
{
    if (!m_mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!m_created) return 0;
    // The Escape button of the chosen window comes before the active window. It stands back while
    // a text edit is being edited, which uses Escape to end the edit, and while the active button
    // has its list open.
    if (key == 27 && m_escape_window)
    {
        MWinButton* escape = m_escape_window->GetEscapeButton();
        MWinWindow* active = GetActiveWindow();
        MWinButton* active_button = active ? active->GetActiveButton() : nullptr;
        if (escape && escape->IsShown() && !m_mwin->IsAnyTextEditEditing() &&
            !(active_button && active_button->ListIsOpen()))
        {
            // The press is wiped from the key state and dropped before the callback runs, so that
            // it is not seen a second time.
            eng_key_states[27] = 0;
            if (m_mwin) m_mwin->DropKeyPress(27);
            m_escape_window->SendButtonCallCallbackMessage(escape, 1);
            return 1;
        }
    }
    MWinWindow* active = GetActiveWindow();
    return active ? active->HandleKeyDown(key) : 0;
}

char MWinCollection::HandleKeyDownChar(int ch)
{
    if (!m_created) return 0;
    MWinWindow* active = GetActiveWindow();
    return active ? active->HandleKeyDownChar(ch) : 0;
}

char MWinCollection::HandleKeyUp(int key)
{
    if (!m_created) return 0;
    MWinWindow* active = GetActiveWindow();
    return active ? active->HandleKeyUp(key) : 0;
}

// Ticks active windows only and reports whether one of them is busy.
char MWinCollection::Tick()
{
    char busy = 0;
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        if (w->IsActive() && w->Tick()) busy = 1;
    return busy;
}

void MWinCollection::Render()
{
    if (!eng_main_device || !GetFirstWindow()) return;
    if (m_dim_beneath > 0) EngDimScreen(m_dim_beneath);
    if (m_background.IsCreated()) m_background.Draw();
    // Pass 0 draws the inactive windows and pass 1 the active one, which therefore lies on top of
    // overlapping neighbours.
    for (int pass = 0; pass < 2; pass++)
        for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
            if (w->GetType() != 1 && w->IsShown() && (pass == 0) != (w->IsActive() != 0)) w->Render();
    if (!m_has_modal) return;
    if (m_dim_behind_modal) EngDimScreen(0.5f);
    for (int pass = 0; pass < 2; pass++)
        for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
            if (w->GetType() == 1 && w->IsShown() && (pass == 0) != (w->IsActive() != 0)) w->Render();
    // Sets the dimming back to none, so that what is drawn later is not darkened.
    if (m_dim_behind_modal) EngDimScreen(0);
}

// Only stores the name and flags; the picture is loaded by the next CreateBgTexture(). Null or ""
// means no background.
void MWinCollection::SetBackground(const char* file, char flag_1, char flag_2)
{
    EngSafeStrcpy(m_bg_file, file ? file : "", sizeof(m_bg_file));
    m_bg_flag_1 = flag_1;
    m_bg_flag_2 = flag_2;
}

char MWinCollection::CreateBgTexture()
{
    m_background.Destroy();
    if (!m_bg_file[0]) return 1;
    if (!m_background.LoadFromFileUsingExt(m_bg_file, m_bg_flag_1, m_bg_flag_2, m_mwin->GetDatImageType(), 0))
    {
        DebugError(ENG_FN, "Could not load bg texture file <%s>", m_bg_file);
        // Forgetting the name keeps later calls from trying the same failed file again: they
        // return 1 without a background.
        m_bg_file[0] = 0;
        return 0;
    }
    m_background.PositionRatioedFromInts(0, 0, 640, 480);
    return 1;
}

// Carries on after a failure so that the remaining windows still get their graphics; the result is
// 0 if any part failed.
char MWinCollection::CreateGraphics()
{
    char result = CreateBgTexture();
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        if (!w->CreateGraphics()) result = 0;
    return result;
}

void MWinCollection::DestroyGraphics()
{
    if (m_background.IsCreated()) m_background.Destroy();
    for (MWinWindow* w = GetFirstWindow(); w; w = w->GetNext())
        w->DestroyGraphics();
}

void MWinCollection::Destroy()
{
    // A null m_mwin marks a collection already destroyed, so the destructor may follow an explicit
    // Destroy(). It is cleared further down because the layout lookup in RemoveAllWindows() needs
    // it.
    if (!m_mwin) return;
    RemoveAllWindows();
    DestroyGraphics();
    // Windows of the layouts not in force go too.
    for (MWinWindow*& head : m_windows)
        while (MWinWindow* w = head)
        {
            // The head moves on before the delete, so a lookup made during the window's
            // destruction does not meet it.
            head = w->GetNext();
            if (head) head->SetPrevious(nullptr);
            w->SetNext(nullptr);
            delete w;
        }
    m_mwin = nullptr;
    m_desktop = nullptr;
    for (MWinWindow*& w : m_windows)
        w = nullptr;
    m_next = m_previous = nullptr;
    m_escape_window = nullptr;
    m_background.Destroy();
    m_created = 0;
}

// Refuses null, an empty ID and an ID the desktop already finds, and keeps the old one in those
// cases.
bool MWinCollection::SetID(const char* id)
{
    if (!id || !id[0] || (m_desktop && m_desktop->GetCollectionFromID(id, 0)))
    {
        DebugError(ENG_FN, "Cannot rename collection <%s> to <%s>", m_id, EngStrOrNone(id));
        return false;
    }
    return MWinCopyID(m_id, id) != 0;
}
