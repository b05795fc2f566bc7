// A window's share of input: pointer, clicks, keys and focus, dragging and the
// scroll bars.
#include "MWinWindow.h"

#include "EngDebug.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinController.h"
#include "MWinDesktop.h"

// ---------------------------------------------------------------- input

// The buttons from the top: groups from the last, each group's buttons from the
// last added, which is the order in which they lie on top of each other.
template <typename Visit> MWinButton* MWinWindow::FromTheTop(Visit visit)
{
    // A hidden group is passed over with all its buttons, but a button's own IsShown is not tested
    // here, so a visit that cares must ask for it itself.
    for (MWinGroup* g = m_last_group; g; g = g->m_previous)
    {
        if (!g->IsShown()) continue;
        for (MWinButton* b = g->GetLastButton(); b; b = b->GetPrevious())
            if (visit(b)) return b;
    }
    return nullptr;
}

// Queues the callback as a message that names collection, window and button by ID, so the callback
// does not run inside this call. A hidden or inactive button gives 0; log_hidden decides only
// whether the hidden case is logged.
char MWinWindow::SendButtonCallCallbackMessage(MWinButton* button, char log_hidden)
{
    if (!button || button->GetWindow() != this || !m_collection)
    {
        DebugError(ENG_FN, "Invalid button");
        return 0;
    }
    if (!button->IsShown())
    {
        if (log_hidden) DebugError(ENG_FN, "Button [%s] is not shown.", button->GetID());
        return 0;
    }
    if (!button->IsActive()) return 0;
    return m_mwin->AddMessageToQueue(m_collection->GetID(), m_id, button->GetID(), MWIN_MESSAGE_CALL_CALLBACK);
}

char MWinWindow::IsMouseInWindow()
{
    if (!m_mwin) return 0;
    // m_area starts below the title bar, so a copy is stretched upwards to take the bar in: y 100
    // and height 200 with a bar of 20 are tested as y 80 and height 220.
    _Dimension area = m_area;
    _MWinLayoutSettings* layout = GetScreenLayout();
    if (m_info.has_title_bar && layout)
    {
        area.y -= layout->title_bar_height;
        area.h += layout->title_bar_height;
    }
    return m_mwin->IsMouseInArea(&area, nullptr);
}

char MWinWindow::IsActiveButtonCapturing()
{
    MWinButton* active = GetActiveButton();
    return active && active->IsCapturingInput();
}

// Returns 1 when the move is used up. A window drag comes first, then a capturing button, which
// gets the move alone; only after these are highlights changed to follow the pointer.
char MWinWindow::HandleMouseMove()
{
    if (!m_mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!m_shown) return 0;
    if (m_dragging)
    {
        float vw = 640, vh = 480;
        GetVirtualSize(&vw, &vh, 0);
        // The position is worked out from where the drag began, not from the last move, so
        // rounding and clamping do not add up. Pressed at 300 with the area at 100, a pointer at
        // 340 gives 140.
        float x = m_mwin->GetMouseX() - m_drag_pointer_x + m_drag_area_x;
        float y = m_mwin->GetMouseY() - m_drag_pointer_y + m_drag_area_y;
        // The right and bottom limits come before the zero limits, so a window larger than the
        // screen ends at 0 and not at a negative place.
        if (x + m_area.w > vw) x = vw - m_area.w;
        if (y + m_area.h > vh) y = vh - m_area.h;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        _MWinLayoutSettings* layout = GetScreenLayout();
        if (m_info.has_title_bar && layout && y < layout->title_bar_height) y = layout->title_bar_height;
        // Making room for the title bar can push the bottom out again. With height 470, screen 480
        // and a bar of 20, y becomes 20 and 490 does not fit, so the window stays where it was.
        if (x + m_area.w <= vw && y + m_area.h <= vh)
        {
            m_area.x = x;
            m_area.y = y;
            for (MWinGroup* g = m_first_group; g; g = g->m_next)
                g->UpdateButtonAreas();
            UpdateRectangles(0);
        }
        return 1;
    }
    MWinButton* active = GetActiveButton();
    if (active && active->IsCapturingInput())
    {
        active->HandleMouseMove();
        return 1;
    }
    // The title bar's two buttons are held outside the groups, so the walks below do not reach
    // them and their highlight is kept here.
    for (MWinButton* title : {m_hide_button, m_extra_button})
    {
        if (!title || !title->IsShown() || !title->IsActive()) continue;
        if (title->IsMouseOver())
            title->MouseEntered();
        else if (title->IsHighlighted())
            title->MouseLeft();
    }
    // Only the topmost shown button under the pointer is entered; the walk below takes the
    // highlight from the others, also from one that lies beneath it.
    MWinButton* hovered = FromTheTop([](MWinButton* b) { return b->IsShown() && b->IsMouseOver(); });
    bool newly_entered = false;
    if (hovered && !hovered->IsHighlighted())
    {
        hovered->MouseEntered();
        newly_entered = true;
    }
    // Leaving ends a field's editing or closes a list, whose callback may
    // change the screen: the walk stops when the button it stands on went.
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
        {
            if (b != hovered && b->IsHighlighted())
            {
                const MWinButtonRef ref(b);
                b->MouseLeft();
                // By now the callback may have removed this window too, so the return touches no
                // member.
                if (ref.Lost()) return 1;
            }
            if (!b->IsHighlighted()) b->ClearPressed();
        }
    // The move that enters a button is not also passed to the active button as a move; that starts
    // with the next one.
    if (newly_entered) return 0;
    active = GetActiveButton();
    if (!active) return 0;
    active->HandleMouseMove();
    return 1;
}

// Offers the click to one taker after another: a running drag, the scroll bars, the title buttons,
// the active button, the button under the pointer, the start of a drag and last m_pressed_cb. The
// first that takes it ends the search, so changing the order changes who wins where areas overlap.
char MWinWindow::HandleButtonPressed(char button, char pressed, char extra, char internal)
{
    if (!m_mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!m_shown) return 0;
    if (m_dragging)
    {
        // While the window is dragged each click is swallowed, and only the release of button 0
        // ends the drag.
        if (button == 0 && !pressed) m_dragging = 0;
        return 1;
    }
    if (HandleScrollBarPress(button, pressed, extra, internal)) return 1;
    for (MWinButton* title : {m_hide_button, m_extra_button})
    {
        if (!title || !title->IsShown() || !title->IsMouseOver()) continue;
        // A title button acts on release and calls the controller at once, without the message
        // queue. The press over it is taken as well, so it cannot start a window drag.
        if (button == 0 && !pressed && title->IsHighlighted() && title->IsActive() && m_has_controller && m_controller)
        {
            _MWinButtonCallbackInfo info;
            title->FillCallbackInfo(&info);
            m_controller->ButtonsCallback(title, &info);
        }
        return 1;
    }
    MWinButton* active = GetActiveButton();
    // A release goes to the active button without asking where the pointer is, so a press that
    // began on it can end elsewhere.
    if (!pressed && active) return active->HandleMouseButtonPressed(button, pressed, extra);
    if (active && active->IsCapturingInput()) return active->HandleMouseButtonPressed(button, pressed, extra);
    // Ending a text edit's editing may raise its callback, which may change
    // the screen: the walk stops when the button it stands on went away.
    for (MWinGroup* g = m_last_group; g; g = g->m_previous)
    {
        if (!g->IsShown()) continue;
        for (MWinButton* b = g->GetLastButton(); b; b = b->GetPrevious())
        {
            // This test stands before the one for editing, so a click inside the field being
            // edited goes to that field and does not end its editing.
            if (b->IsShown() && b->IsMouseOver()) return b->HandleMouseButtonPressed(button, pressed, extra);
            if (b->GetType() == MWIN_BUTTON_TEXT_EDIT && b->TextEditIsEditing())
            {
                const MWinButtonRef ref(b);
                b->TextEditTurnOffEditing(0);
                if (!ref.Get()) return 1;
            }
        }
    }
    if (button == 0 && pressed)
    {
        // Reached only when no button took the press. Drag mode 1 needs the pointer on the title
        // bar; mode 2 starts from any press that gets this far.
        const bool on_title =
            m_info.has_title_bar && m_mwin->IsMouseInArea(&m_title_rect, &m_area) && m_info.drag_mode == 1;
        if (on_title || m_info.drag_mode == 2)
        {
            m_dragging = 1;
            m_drag_pointer_x = m_mwin->GetMouseX();
            m_drag_pointer_y = m_mwin->GetMouseY();
            m_drag_area_x = m_area.x;
            m_drag_area_y = m_area.y;
            return 1;
        }
        if (m_pressed_cb) return m_pressed_cb(this, m_pressed_user);
    }
    return 0;
}

char MWinWindow::HandleDoubleClick(int button)
{
    if (!m_shown) return 0;
    // The target is the highlighted button, not the one under the pointer, so it depends on
    // HandleMouseMove having set the highlight.
    MWinButton* target = FromTheTop([](MWinButton* b) { return b->IsHighlighted() != 0; });
    return target ? target->HandleDoubleClick((char)button) : 0;
}

char MWinWindow::HandleMouseWheel(int count)
{
    if (!m_shown) return 0;
    MWinButton* target = FromTheTop([](MWinButton* b) { return b->IsHighlighted() != 0; });
    // With no button highlighted the wheel scrolls the window itself.
    return target ? target->HandleMouseWheel(count) : ScrollByWheel(count);
}

char MWinWindow::HandleKeyDownChar(int ch)
{
    if (!m_shown) return 0;
    // The search also stops at a button that belongs to another MWin. The next line then gives up,
    // so the key is not sent to a button on a screen that has changed.
    MWinButton* target = FromTheTop([this](MWinButton* b) { return b->IsHighlighted() || b->GetMWin() != m_mwin; });
    if (!target || target->GetMWin() != m_mwin || !m_mwin->IsOn()) return 0;
    return target->HandleKeyDownUChar(ch);
}

char MWinWindow::HandleKeyUp(int key)
{
    if (!m_shown) return 0;
    MWinButton* target = FromTheTop([this](MWinButton* b) { return b->IsHighlighted() || b->GetMWin() != m_mwin; });
    if (!target || target->GetMWin() != m_mwin || !m_mwin->IsOn()) return 0;
    return target->HandleKeyUp(key);
}

// Fires the button for a key unless something else has a claim on that key: a text being edited or
// an open list. Returns 1 once the key is used up, whether or not the message could be queued.
char MWinWindow::FireIfReady(MWinButton* button, int key_index)
{
    if (!button || !button->IsShown() || !button->IsActive()) return 0;
    if (m_mwin->IsAnyTextEditEditing()) return 0;
    MWinButton* active = GetActiveButton();
    if (active && active->ListIsOpen()) return 0;
    // Return on a highlighted text field starts its editing instead.
    if (key_index == 13 && active && active->GetType() == MWIN_BUTTON_TEXT_EDIT && active->IsSetUp()) return 0;
    // Clearing the key's state keeps later readers of eng_key_states from seeing the same press as
    // still down.
    eng_key_states[key_index] = 0;
    m_mwin->DropKeyPress(key_index);
    SendButtonCallCallbackMessage(button, 1);
    return 1;
}

// Treats the buttons of all groups as one ring and walks it from the active button to the next
// that can take focus. The walk may come round to the active button itself.
MWinButton* MWinWindow::NextFocus(bool backward)
{
    if (!m_first_group) return nullptr;
    MWinButton* active = GetActiveButton();
    MWinGroup* group;
    MWinButton* candidate;
    auto step = [&](MWinButton* b, MWinGroup*& g) -> MWinButton*
    {
        MWinButton* next = b ? (backward ? b->GetPrevious() : b->GetNext()) : nullptr;
        while (!next)
        {
            g = backward ? (g->m_previous ? g->m_previous : m_last_group) : (g->m_next ? g->m_next : m_first_group);
            next = backward ? g->GetLastButton() : g->GetFirstButton();
            // With all groups empty the loop would circle for ever; finding the group at the
            // wrap-around end empty stops it.
            if (!next && g == (backward ? m_last_group : m_first_group) && !g->GetFirstButton()) return nullptr;
        }
        return next;
    };
    if (active)
    {
        group = active->GetGroup();
        candidate = active;
    }
    else
    {
        group = backward ? m_last_group : m_first_group;
        candidate = backward ? group->GetLastButton() : group->GetFirstButton();
        if (!candidate) return nullptr;
    }
    // The ring has no end, so this limit stops the search when no button can take focus. It counts
    // steps, not rounds: ten buttons are passed about a hundred times.
    for (int examined = 0; examined < 1001; examined++)
    {
        candidate = step(candidate, group);
        if (!candidate) return nullptr;
        if (candidate->CanTakeFocus()) return candidate;
    }
    DebugError(ENG_FN, backward ? "Coult not get prev button" : "Could not get next button");
    return nullptr;
}

char MWinWindow::HandleKeyDown(int key)
{
    if (!m_shown || eng_key_states[18] > 1) return 0;
    if (key == 27)
    {
        // The escape button goes before the hide button, which gets the key only if the first is
        // missing or not ready.
        if (FireIfReady(m_escape_button, 27)) return 1;
        if (FireIfReady(m_hide_button, 27)) return 1;
    }
    if (key == 13 && FireIfReady(m_default_button, 13)) return 1;
    if (key == 9)
    {
        const bool backward = eng_key_states[16] > 1;
        MWinButton* found = NextFocus(backward);
        if (!found) return 0;
        MWinButton* active = GetActiveButton();
        if (active && active->GetType() == MWIN_BUTTON_TEXT_EDIT && active->TextEditIsEditing())
        {
            // Ending the edit may run a callback that removes the button just found, so it is held
            // by a reference and checked before use.
            const MWinButtonRef ref(found);
            active->TextEditTurnOffEditing(0);
            if (!ref.Get()) return 1;
        }
        const _Dimension* d = found->GetDrawnAreaP();
        // Focus follows the highlight, and the highlight follows the pointer, so the pointer is
        // moved to the middle of the button: x 100 and width 40 give 120.
        if (eng_main_window) eng_main_window->SetMousePos(d->x + d->w / 2, d->y + d->h / 2);
        if (found->GetType() == MWIN_BUTTON_TEXT_EDIT) found->TextEditTurnOnEditing(1);
        return 1;
    }
    // A button's key callback may change the screen and delete this window
    // with its buttons; then the key counts as taken and nothing here is
    // touched again.
    MWin* mwin = m_mwin;
    // Needed to leave both loops at once; m_key_cb is still asked afterwards.
    bool stop = false;
    for (MWinGroup* g = m_last_group; g && !stop; g = g->m_previous)
    {
        if (!g->IsShown()) continue;
        for (MWinButton* b = g->GetLastButton(); b; b = b->GetPrevious())
        {
            if (b->GetMWin() != mwin || !mwin->IsOn())
            {
                stop = true;
                break;
            }
            if (!b->IsHighlighted()) continue;
            const MWinButtonRef ref(b);
            // Unlike the character and key-up handlers, which choose one target, this goes on to
            // the next highlighted button until one returns 1.
            if (b->HandleKeyDown(key) == 1) return 1;
            if (!ref.Get()) return 1;
        }
    }
    if (m_key_cb && m_key_cb(key, this) == 1) return 1;
    return 0;
}

// ---------------------------------------------------------------- scrolling

void MWinWindow::SetVirtualScrollSize(float w, float h)
{
    if (!m_mwin || w < 0 || h < 0)
    {
        m_scroll_w = m_scroll_h = 0;
        m_scrolling_on = 0;
        return;
    }
    if (w > 0 || h > 0)
    {
        // The sizes say how far the content can move, not how large it is. An axis left at 0 gets
        // no bar.
        m_scrolling_on = 1;
        m_scroll_w = w;
        m_scroll_h = h;
    }
    else
    {
        m_scrolling_on = 0;
        m_scroll_w = m_scroll_h = 0;
    }
    UpdateRectangles(0);
}

// Lays out both bars from the window's area and puts both positions back to 0, so any call to it
// returns the content to its start.
void MWinWindow::UpdateScrollBars()
{
    for (ScrollAxis& axis : m_scroll)
    {
        axis.position = 0;
        axis.fraction = 1;
    }
    m_scroll_offset_x = m_scroll_offset_y = 0;
    _MWinLayoutSettings* layout = m_mwin ? GetScreenLayout() : nullptr;
    if (!layout || !m_scrolling_on) return;
    if (m_scroll_w > 0)
    {
        ScrollAxis& a = m_scroll[0];
        a.track = {m_area.x, m_area.y + m_area.h - layout->horz_scrollbar_height, m_area.w,
                   layout->horz_scrollbar_height};
        // The thumb's share of the track is the visible part of the whole. An area 400 wide with
        // 400 to scroll gives 400 / 800, a thumb of 200 and a travel of 200.
        const float divisor = m_scroll_w + m_area.w;
        a.fraction = divisor > 0 ? m_area.w / divisor : 1;
        const float length = m_area.w * a.fraction;
        a.travel = m_area.w - length;
        // Centres the thumb across the track: a track at 380, 20 high, with a thumb of 10 puts it
        // at 385.
        a.thumb = {m_area.x, a.track.y + layout->horz_scrollbar_height / 2 - layout->horz_scrollbar_thumb / 2, length,
                   layout->horz_scrollbar_thumb};
        ApplyScrollPosition(0);
    }
    if (m_scroll_h > 0)
    {
        ScrollAxis& a = m_scroll[1];
        a.track = {m_area.x + m_area.w - layout->vert_scrollbar_width, m_area.y, layout->vert_scrollbar_width,
                   m_area.h};
        const float divisor = m_scroll_h + m_area.h;
        a.fraction = divisor > 0 ? m_area.h / divisor : 1;
        const float length = m_area.h * a.fraction;
        a.thumb = {a.track.x + layout->vert_scrollbar_width / 2 - layout->vert_scrollbar_thumb / 2, m_area.y,
                   layout->vert_scrollbar_thumb, length};
        a.travel = m_area.h - length;
        // Comes last because it needs the travel and thumb set above.
        ApplyScrollPosition(1);
    }
}

// Clamps the position to the extent, then derives the thumb's place and the content's offset from
// it. Callers may therefore store any position first. Only the axis applied last has an offset;
// the other's goes to 0.
void MWinWindow::ApplyScrollPosition(int axis)
{
    axis &= 1;
    ScrollAxis& a = m_scroll[axis];
    const float extent = axis == 0 ? m_scroll_w : m_scroll_h;
    if (axis == 0)
        m_scroll_offset_y = 0;
    else
        m_scroll_offset_x = 0;
    if (a.position < 0) a.position = 0;
    if (a.position > extent) a.position = extent;
    // Maps the scroll range onto the thumb's travel: position 100 of 400 with a travel of 200 puts
    // the thumb 50 along.
    const float along = extent > 0 ? a.travel * a.position / extent : 0;
    if (axis == 0)
    {
        a.thumb.x = along + m_area.x;
        m_scroll_offset_x = -a.position;
    }
    else
    {
        a.thumb.y = along + m_area.y;
        m_scroll_offset_y = -a.position;
    }
    // The offsets must be set before this, as the buttons are placed anew for them.
    for (MWinGroup* g = m_first_group; g; g = g->m_next)
        g->UpdateButtonAreas();
    if (m_hide_button)
    {
        const _Dimension* d = m_hide_button->GetAreaP();
        DebugNote("UEP> %f %f %f %f", d->x, d->y, d->w, d->h);
    }
    if (m_info.has_title_bar) UpdateHideAndExtraButtons(0, 0, 1);
}

char MWinWindow::HandleScrollDrag()
{
    if (!IsDraggingScrollThumb()) return 0;
    if (!m_scrolling_on)
    {
        m_scroll[0].thumb_dragging = m_scroll[1].thumb_dragging = 0;
        return 0;
    }
    if (m_scroll_w > 0)
    {
        ScrollAxis& a = m_scroll[0];
        // The reverse of the mapping in ApplyScrollPosition. With extent 400, travel 200 and a
        // start at 100, moving the pointer by 50 gives 400 * 50 / 200 + 100 = 200. A travel of 0
        // would divide by zero, so the position then stays.
        if (a.travel > 0) a.position = m_scroll_w * (m_mwin->GetMouseX() - a.drag_pointer) / a.travel + a.drag_position;
        ApplyScrollPosition(0);
    }
    else if (m_scroll_h > 0)
    {
        ScrollAxis& a = m_scroll[1];
        if (a.travel > 0) a.position = m_scroll_h * (m_mwin->GetMouseY() - a.drag_pointer) / a.travel + a.drag_position;
        ApplyScrollPosition(1);
    }
    return 1;
}

char MWinWindow::ScrollByWheel(int count)
{
    if (!m_scrolling_on || m_scroll[1].thumb_dragging || m_scroll_h <= 0) return 0;
    // One wheel count moves by a fiftieth of the extent, and a positive count moves back towards
    // the top: 3 counts of an extent of 500 take off 30.
    m_scroll[1].position -= m_scroll_h * (float)count * 0.02f;
    ApplyScrollPosition(1);
    return 1;
}

// A press on the thumb starts a drag; a press on the track only notes the direction in page_step,
// and the page is turned on release. A release ends either one wherever the pointer is by then.
char MWinWindow::HandleScrollBarPress(char button, char pressed, char, char internal)
{
    if (!m_scrolling_on || internal || button != 0) return 0;
    char taken = 0;
    for (int axis = 0; axis < 2; axis++)
    {
        const float extent = axis == 0 ? m_scroll_w : m_scroll_h;
        if (extent <= 0) continue;
        ScrollAxis& a = m_scroll[axis];
        if (!pressed)
        {
            if (a.thumb_dragging)
            {
                a.thumb_dragging = 0;
                taken = 1;
            }
            else if (a.page_step)
            {
                // A page is one window width or height, so at position 100 a window 300 high goes
                // to 400, or to the extent if that is less.
                a.position += (axis == 0 ? m_area.w : m_area.h) * a.page_step;
                ApplyScrollPosition(axis);
                taken = 1;
            }
            a.page_step = 0;
            continue;
        }
        if (m_mwin->IsMouseInArea(&a.thumb, nullptr))
        {
            a.thumb_dragging = 1;
            a.drag_position = a.position;
            a.drag_pointer = axis == 0 ? m_mwin->GetMouseX() : m_mwin->GetMouseY();
            taken = 1;
        }
        else if (m_mwin->IsMouseInArea(&a.track, nullptr))
        {
            const float pointer = axis == 0 ? m_mwin->GetMouseX() : m_mwin->GetMouseY();
            const float thumb_start = axis == 0 ? a.thumb.x : a.thumb.y;
            a.page_step = pointer < thumb_start ? -1 : 1;
            taken = 1;
        }
    }
    return taken;
}
