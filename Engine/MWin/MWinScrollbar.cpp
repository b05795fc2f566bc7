/*
 * Keeps a position between a minimum and a maximum and converts it to and from a place on the
 * track. Drags, steps and bound variables all change it through SetPosDouble, which clamps it,
 * updates the value text and the bound variable, and raises the callback last, since that may
 * delete the scrollbar. Track supplies the geometry for both directions: GetThumbArea goes from
 * position to pixels and PositionFromMouse goes back. The horizontal kind can bend both with a
 * logarithmic curve through ThumbOffset and MapFromTrack. SetRange has to come first, because
 * input is ignored until then.
 */
#include "MWinScrollbar.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinWindow.h"

namespace
{
// e - 1: the logarithmic thumb maps 0..1 onto ln(1)..ln(e).
const double k_e_minus_1 = 1.718281828459045;
} // namespace

// The direction is fixed here from the type. IsOwnKind later compares the two, so a scrollbar
// whose type was changed afterwards is refused by SetPosDouble and GetPos.
MWinScrollbar::MWinScrollbar(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
                             const char* caption, float x, float y, float w, float h)
    : MWinButton(mwin, id, group, type, texbut, caption, x, y, w, h), m_vertical(type == MWIN_BUTTON_VERT_SCROLLBAR)
{
}

MWinScrollbar::~MWinScrollbar() {}

MWinHorzScrollbar::MWinHorzScrollbar(MWin* mwin, const char* id, MWinGroup* group, const char* texbut,
                                     const char* caption, float x, float y, float w, float h)
    : MWinScrollbar(mwin, id, group, MWIN_BUTTON_HORZ_SCROLLBAR, texbut, caption, x, y, w, h)
{
}

MWinVertScrollbar::MWinVertScrollbar(MWin* mwin, const char* id, MWinGroup* group, const char* texbut,
                                     const char* caption, float x, float y, float w, float h)
    : MWinScrollbar(mwin, id, group, MWIN_BUTTON_VERT_SCROLLBAR, texbut, caption, x, y, w, h)
{
}

bool MWinScrollbar::IsOwnKind(const char* caller) const
{
    const _MWinButtonType kind = m_vertical ? MWIN_BUTTON_VERT_SCROLLBAR : MWIN_BUTTON_HORZ_SCROLLBAR;
    if (m_type == kind) return true;
    // A null caller asks for the check without a report.
    if (caller) DebugError(caller, "Not a scrollbar [%s]", m_id);
    return false;
}

// ---------------------------------------------------------------- range and position

void MWinScrollbar::SetRange(double min, double max, double big, double small)
{
    // A reversed range is ignored and the old one stays. Equal ends are allowed, and the geometry
    // code handles a range of zero.
    if (min > max) return;
    m_min = min;
    m_max = max;
    // Steps of 0 or less get defaults from the range: 0 to 50 gives a big step of 5 and a small
    // step of 0.5.
    m_big = big > 0 ? big : (max - min) / 10;
    m_small = small > 0 ? small : (max - min) / 100;
    // The position drops to the minimum without a callback and without writing the bound variable,
    // so a caller who wants to keep a position sets it again afterwards.
    m_pos = min;
    m_set_up = 1;
    WriteValueText();
    RequestRedraw();
}

void MWinScrollbar::SetRange(float min, float max, float big, float small)
{
    SetRange((double)min, (double)max, (double)big, (double)small);
}

void MWinScrollbar::SetRangeInt(int min, int max, int big, int small)
{
    SetRange((double)min, (double)max, (double)big, (double)small);
}

void MWinScrollbar::SetPosDouble(double x, char dragging, char force, char notify)
{
    if (!IsOwnKind(ENG_FN)) return;
    if (x < m_min) x = m_min;
    if (x > m_max) x = m_max;
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    info.scrollbar_dragging = dragging ? 1 : 0;
    // The info is filled while m_pos still has its old value, so the new position is put in
    // separately.
    info.scrollbar_position = x;
    // An unchanged position is still passed to Notify, marked as unchanged, but text, variable and
    // screen are left alone. Setting force takes the full path anyway.
    if (!force && x == m_pos)
    {
        Notify(notify, false, &info);
        return;
    }
    m_pos = x;
    WriteValueText();
    WriteBoundVariable();
    RequestRedraw();
    // Remembered so that EndDrag or MouseLeft can send one closing callback.
    if (dragging) m_changed_while_dragging = 1;
    // The callback may change the screen and delete this scrollbar: nothing follows it.
    Notify(notify, true, &info);
}

double MWinScrollbar::GetPos() const
{
    // Returns -1 without a report for the wrong kind; a range that goes below zero can hold -1 as
    // a real position too.
    if (!IsOwnKind(nullptr)) return -1;
    return m_pos;
}

void MWinScrollbar::WriteBoundVariable()
{
    if (!m_var) return;
    switch (m_var_kind)
    {
    case MWIN_VAR_CHAR:
    {
        // Rounds halves away from zero, so 2.5 is stored as 3 and -2.5 as -3, then limits the
        // value to what the variable can hold.
        double v = std::round(m_pos);
        if (v > 127) v = 127;
        if (v < -127) v = -127;
        *(char*)m_var = (char)v;
        break;
    }
    case MWIN_VAR_INT:
    {
        // Limited before the cast, because converting a double that does not fit into an int is
        // undefined.
        const double v = std::round(m_pos);
        *(int*)m_var = v >= 2147483647.0 ? 2147483647 : v <= -2147483647.0 ? -2147483647 : (int)v;
        break;
    }
    case MWIN_VAR_FLOAT:
        *(float*)m_var = m_var_float_multiplier > 0 ? (float)(m_pos / m_var_float_multiplier) : (float)m_pos;
        break;
    default:
        break;
    }
}

bool MWinScrollbar::RegisterFloatVariable(float* variable, float multiplier, char notify)
{
    // The variable is bound before the position is set, so a value outside the range is written
    // back clamped. With a multiplier of 100, a variable of 0.5 gives position 50, and
    // WriteBoundVariable divides again on the way out. A null variable leaves the position as it
    // is.
    MWinButton::RegisterFloatVariable(variable, multiplier);
    if (variable) SetPosDouble((double)multiplier * *variable, 0, 0, notify);
    return true;
}

bool MWinHorzScrollbar::RegisterCharVariable(char* variable, char notify)
{
    MWinButton::RegisterCharVariable(variable);
    if (variable) SetPosDouble(*variable, 0, 0, notify);
    return true;
}

void MWinScrollbar::UpdateFromRegisteredVariable(char notify)
{
    // For owners that changed the variable themselves: the scrollbar does not watch it and follows
    // only when this is called.
    if (!m_var) return;
    switch (m_var_kind)
    {
    case MWIN_VAR_CHAR:
        SetPosDouble(*(char*)m_var, 0, 0, notify);
        break;
    case MWIN_VAR_INT:
        SetPosDouble((double)*(int*)m_var * m_var_int_multiplier, 0, 0, notify);
        break;
    case MWIN_VAR_FLOAT:
        SetPosDouble((double)*(float*)m_var * m_var_float_multiplier, 0, 0, notify);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- steps

void MWinScrollbar::SmallStep(int direction)
{
    // A step that would pass the end is refused, not shortened. From 0 to 10 in steps of 3 the
    // position stops at 9, and it is BigStep that reaches the end.
    if (direction > 0 && m_pos + m_small <= m_max)
        SetPosDouble(m_pos + m_small, 0, 0, MWIN_NOTIFY_ALWAYS);
    else if (direction < 0 && m_pos - m_small >= m_min)
        SetPosDouble(m_pos - m_small, 0, 0, MWIN_NOTIFY_ALWAYS);
}

void MWinScrollbar::BigStep(int direction)
{
    // Unlike SmallStep, this one is clamped: from 8 in a range up to 10, a step of 4 lands on 10.
    // At the end it still notifies, with an unchanged position.
    double x = m_pos + (direction > 0 ? m_big : -m_big);
    if (x > m_max) x = m_max;
    if (x < m_min) x = m_min;
    SetPosDouble(x, 0, 0, MWIN_NOTIFY_ALWAYS);
}

// ---------------------------------------------------------------- value text and the logarithmic curve

void MWinHorzScrollbar::UseLogScale(char on, float base)
{
    m_log = on ? 1 : 0;
    m_log_base = base;
    if (base != 1) DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    RequestRedraw();
}

void MWinHorzScrollbar::SetAutoTextFloat(char on, int places, char keep_caption, float multiplier, char brackets)
{
    const char* caption = GetTextP();
    // The caption's present length marks the part to keep, so the plain caption must be set before
    // this call. If a value has already been appended, it would be kept as part of the caption.
    m_prefix_length = keep_caption && caption ? (EngInt32)strlen(caption) : 0;
    if (places < 0 || places > 4) DebugError(ENG_FN, "Decimal places=%d not supported", places);
    if (!on)
    {
        m_text_mode = 0;
        return;
    }
    // Stored as places plus one because 0 means off: two decimals are stored as 3.
    m_text_mode = (EngUInt8)(places + 1);
    m_brackets = brackets ? 1 : 0;
    m_text_multiplier = multiplier != 0 ? multiplier : 1;
    WriteValueText();
}

void MWinHorzScrollbar::WriteValueText()
{
    if (m_text_mode == 0) return;
    const int decimals = m_text_mode >= 2 && m_text_mode <= 5 ? m_text_mode - 1 : 0;
    const double v = (double)m_text_multiplier * m_pos;
    const char* caption = GetTextP();
    const size_t caption_length = caption ? strlen(caption) : 0;
    // The caption may have become shorter since its length was noted, so the kept part cannot run
    // past its end.
    const size_t prefix = (size_t)m_prefix_length < caption_length ? (size_t)m_prefix_length : caption_length;
    // Sized from what is written: a large value has more digits than any fixed room.
    const std::string head(caption ? caption : "", prefix);
    // With the caption "Volume" kept, a multiplier of 100 and position 0.5, the text is "Volume
    // 50", or "Volume [50]" with brackets. Without a kept caption it is just the number.
    const char* format = prefix == 0 ? "%.*f" : m_brackets ? "%s [%.*f]" : "%s %.*f";
    const int length = prefix == 0 ? snprintf(nullptr, 0, format, decimals, v)
                                   : snprintf(nullptr, 0, format, head.c_str(), decimals, v);
    if (length < 0) return;
    // One more than the measured length, for the terminator that snprintf writes; the resize below
    // drops it again.
    std::string text((size_t)length + 1, '\0');
    if (prefix == 0)
        snprintf(&text[0], text.size(), format, decimals, v);
    else
        snprintf(&text[0], text.size(), format, head.c_str(), decimals, v);
    text.resize((size_t)length);
    SetText(text.c_str());
}

double MWinHorzScrollbar::ThumbOffset() const
{
    // The offset is in units of the range, not pixels; GetThumbArea scales it. An empty range
    // takes this way out too, which avoids dividing by zero.
    if (!m_log || !(m_min < m_max)) return m_pos - m_min;
    double f = (m_pos - m_min) / (m_max - m_min);
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    if (f == 0) return 0;
    // Low values get more of the track: in a range of 0 to 100, position 50 gives ln(1.859) * 100,
    // about 62, and position 10 about 16.
    return std::log(1 + k_e_minus_1 * f) * (m_max - m_min);
}

double MWinHorzScrollbar::MapFromTrack(double p) const
{
    if (!m_log || !(m_min < m_max)) return p;
    double g = (p - m_min) / (m_max - m_min);
    if (g < 0) g = 0;
    if (g > 1) g = 1;
    if (g == 0) return m_min;
    // The inverse of ThumbOffset, so 62 on the track of a 0 to 100 range gives about 50. The two
    // must change together, or the thumb would drift away from the pointer during a drag.
    return m_min + (m_max - m_min) * (std::exp(g) - 1) / k_e_minus_1;
}

// ---------------------------------------------------------------- geometry

void MWinScrollbar::Track(float* thumb_along, float* thumb_across, float* start, float* length)
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!layout && m_mwin) layout = m_mwin->GetScreenLayout();
    const bool scaled = m_window && m_window->FollowsLayoutScale();
    float along = 0, across = 0, margin = 0;
    if (layout && !m_vertical)
    {
        along = layout->Word(25) * (scaled ? MWinFitFactorX() : 1);
        across = layout->Word(24) * (scaled ? MWinFitFactorY() : 1);
        margin = layout->Word(30);
    }
    else if (layout)
    {
        across = layout->Word(26) * MWinFitFactorX();
        along = layout->Word(27);
        margin = layout->Word(31);
    }
    // The length is how far the thumb's near edge can travel, not the whole track. A button 200
    // long with a thumb of 20 and margins of 5 gives a start of 5 and a length of 170, so the
    // thumb's far edge stops at 195.
    const float drawn_start = m_vertical ? m_drawn.y : m_drawn.x;
    const float drawn_length = m_vertical ? m_drawn.h : m_drawn.w;
    *thumb_along = along;
    *thumb_across = across;
    *start = drawn_start + margin;
    *length = drawn_length - along - 2 * margin;
}

_Dimension MWinScrollbar::GetThumbArea()
{
    float along, across, start, length;
    Track(&along, &across, &start, &length);
    const double range = m_max - m_min;
    // With a length of 170 and a range of 0 to 100, position 25 lies 42.5 from the start. An empty
    // range keeps the thumb at the start.
    const float offset = range != 0 ? (float)(ThumbOffset() * length / range) : 0;
    _Dimension thumb;
    if (m_vertical)
    {
        thumb.x = m_drawn.x + (m_drawn.w - across) / 2;
        thumb.y = start + offset;
        thumb.w = across;
        thumb.h = along;
    }
    else
    {
        thumb.x = start + offset;
        thumb.y = m_drawn.y + (m_drawn.h - across) / 2;
        thumb.w = along;
        thumb.h = across;
    }
    return thumb;
}

double MWinScrollbar::PositionFromMouse(float mouse)
{
    float along, across, start, length;
    Track(&along, &across, &start, &length);
    double p = m_min;
    // The mouse is taken as the thumb's centre, so half the thumb comes off first. At 90, with a
    // thumb of 20, start 5, length 170 and a range of 0 to 100, the result is 75 * 100 / 170,
    // about 44.
    if (length != 0) p = m_min + (mouse - along / 2 - start) * (m_max - m_min) / length;
    const float drawn_start = m_vertical ? m_drawn.y : m_drawn.x;
    const float drawn_length = m_vertical ? m_drawn.h : m_drawn.w;
    // Inside the button, the margins and half thumbs at either end count as the minimum or
    // maximum. Outside it the value is not limited here, and SetPosDouble clamps it during a drag.
    if (mouse >= drawn_start && mouse < drawn_start + drawn_length)
    {
        if (p < m_min) p = m_min;
        if (p > m_max) p = m_max;
    }
    return MapFromTrack(p);
}

char MWinScrollbar::IsMouseOverThumb()
{
    if (!m_mwin) return 0;
    const float mx = m_mwin->GetMouseX(), my = m_mwin->GetMouseY();
    const _Dimension thumb = GetThumbArea();
    // Across the track, the button's full width counts as the thumb, even where the thumb is drawn
    // narrower.
    if (m_vertical) return mx >= m_drawn.x && mx < m_drawn.x + m_drawn.w && my >= thumb.y && my < thumb.y + thumb.h;
    return my >= m_drawn.y && my < m_drawn.y + m_drawn.h && mx >= thumb.x && mx < thumb.x + thumb.w;
}

// ---------------------------------------------------------------- drawing

void MWinScrollbar::Render()
{
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    DrawTexBut(GetTextureState(), &m_drawn);
    MWinTextures* textures = m_mwin->GetTextures();
    const int thumb_texbut = textures ? textures->GetStandardTexButNum(m_vertical ? 11 : 9) : -1;
    const _Dimension thumb = GetThumbArea();
    if (thumb_texbut >= 0)
        textures->DrawTexButInDimension(thumb_texbut, MWIN_TEXSTATE_NORMAL, &thumb,
                                        m_colour_mode != 0 ? &m_colour_multiplier : nullptr);
    const _Dimension caption = CaptionArea(thumb);
    const char shrink = m_shrink_to_fit;
    // The caption was moved beside the thumb, so it is shrunk to fit there. The setting is changed
    // for this one drawing only and put back right after.
    if (caption.w != m_drawn.w) m_shrink_to_fit = 1;
    DrawCaption(&caption);
    m_shrink_to_fit = shrink;
    if (m_render_callback) m_render_callback(this, &m_drawn, GetTextureState(), m_render_user, m_render_value);
    EndRender();
}

// A horizontal slider's caption is drawn across its track; where the thumb
// would cover it, it moves to the wider stretch of track beside the thumb
// (shrunk to fit there) so that the thumb and its caption stay apart.
_Dimension MWinScrollbar::CaptionArea(const _Dimension& thumb)
{
    _Dimension area = m_drawn;
    EngFont* font = GetFont();
    if (m_vertical || m_multi_line || HasTextNum(1) || !font || !HasTextNum(0) || m_font == MWIN_FONT_NUM_NONE)
        return area;
    // The font has to be prepared before the width is measured, or the overlap test below would
    // work with the wrong size.
    PrepareFont();
    const float width = font->GetStringWidth(TextOf(0));
    const float inset = m_text_inset * eng_aspect_correction * m_mwin->GetUIScale();
    float left = m_drawn.x + inset;
    if (m_align == MWIN_TEXT_ALIGN_CENTRE) left = m_drawn.x + m_drawn.w / 2 - width / 2;
    if (m_align == MWIN_TEXT_ALIGN_RIGHT) left = m_drawn.x + m_drawn.w - inset - width;
    if (left + width <= thumb.x || left >= thumb.x + thumb.w) return area;
    // For a button from 0 to 200 with its thumb at 60 to 80, there is 60 before and 120 after, so
    // the caption goes to 80 to 200.
    const float before = thumb.x - m_drawn.x, after = m_drawn.x + m_drawn.w - (thumb.x + thumb.w);
    if (before >= after)
        area.w = before;
    else
    {
        area.x = thumb.x + thumb.w;
        area.w = after;
    }
    return area;
}

// ---------------------------------------------------------------- input

void MWinScrollbar::EndDrag()
{
    // All drag state is cleared before the callback, which may delete the scrollbar or cause
    // another EndDrag; that one then finds nothing left to send.
    m_dragging = 0;
    m_pressed = 0;
    if (m_changed_while_dragging)
    {
        m_changed_while_dragging = 0;
        // One last callback, no longer dragging.
        SetPosDouble(m_pos, 0, 0, MWIN_NOTIFY_ALWAYS);
    }
}

char MWinScrollbar::HandleMouseButtonPressed(char button, char pressed, char)
{
    m_pressed = 0;
    if (!m_set_up) return 0;
    if (!(m_highlighted && m_active && m_shown) || button != 0)
    {
        // A drag ends wherever the button is let go, and its owner still hears
        // the last position, no longer dragged.
        if (button == 0 && !pressed && m_dragging)
        {
            // Comes before EndDrag, since the callback there may delete the scrollbar.
            RequestRedraw();
            EndDrag();
            return 1;
        }
        m_dragging = 0;
        return 0;
    }
    RequestRedraw();
    if (!pressed)
    {
        // Kept in a local because EndDrag clears the flag, and its callback may delete the object.
        const bool was_dragging = m_dragging != 0;
        EndDrag();
        return was_dragging ? 1 : 0;
    }
    m_pressed = 1;
    const float mouse = m_vertical ? m_mwin->GetMouseY() : m_mwin->GetMouseX();
    const float drawn_start = m_vertical ? m_drawn.y : m_drawn.x;
    const float drawn_length = m_vertical ? m_drawn.h : m_drawn.w;
    if (mouse < drawn_start || mouse >= drawn_start + drawn_length) return 0;
    if (IsMouseOverThumb())
    {
        const _Dimension thumb = GetThumbArea();
        const float centre = m_vertical ? thumb.y + thumb.h / 2 : thumb.x + thumb.w / 2;
        m_dragging = 1;
        // Keeps the thumb from jumping under the pointer. Gripping a thumb at 50 to 70 at 66 gives
        // an offset of 6, so a move to 76 puts its centre at 70.
        m_grab_offset = mouse - centre;
        return 1;
    }
    const double p = PositionFromMouse(mouse);
    if (p < m_min || p > m_max) return 0;
    // A press on the track moves one big step towards the pointer and does not jump to it.
    if (p > m_pos)
        BigStep(1);
    else if (p < m_pos)
        BigStep(-1);
    return 1;
}

char MWinScrollbar::HandleDoubleClick(char button)
{
    if (button != 0 || !m_highlighted || !m_active || !m_shown || !m_set_up) return 0;
    // The second click of a quick pair counts as another press, so fast clicking on the track
    // keeps stepping.
    return HandleMouseButtonPressed(button, 1, 0);
}

void MWinScrollbar::CancelPress()
{
    // The position is not put back: the owner gets the same closing callback as on a normal
    // release.
    EndDrag();
}

void MWinScrollbar::MouseLeft()
{
    // The drag's last callback comes after everything else: it may change the
    // screen and delete this scrollbar.
    const bool changed = m_changed_while_dragging != 0;
    // Cleared before the base call so that an EndDrag reached meanwhile does not send the closing
    // callback a second time.
    m_changed_while_dragging = 0;
    MWinButton::MouseLeft();
    if (changed) SetPosDouble(m_pos, 0, 0, MWIN_NOTIFY_ALWAYS);
}

char MWinScrollbar::HandleMouseMove()
{
    if (!m_set_up || !m_shown) return 0;
    MWinButton::HandleMouseMove();
    if (!m_dragging || !m_mwin) return 0;
    const float mouse = m_vertical ? m_mwin->GetMouseY() : m_mwin->GetMouseX();
    if (m_vertical) RequestRedraw();
    SetPosDouble(PositionFromMouse(mouse - m_grab_offset), 1, 0, MWIN_NOTIFY_ALWAYS);
    return 1;
}

char MWinScrollbar::HandleMouseWheel(int count)
{
    if (!m_highlighted || !m_shown || !m_set_up) return 0;
    // Away from the user scrolls towards the minimum. Every step raises the
    // callback, which may change the screen and delete this scrollbar.
    // A scrollbar that another button owns is not in its window's lists and
    // cannot be looked up; its owner keeps it alive.
    const MWinButtonRef self(this);
    // Records whether the reference can find this scrollbar at all. If it cannot, a failed lookup
    // in the loop says nothing about deletion and is not tested.
    const bool listed = self.Get() == this;
    MWin* mwin = m_mwin;
    const int direction = count > 0 ? -1 : 1;
    const int steps = count > 0 ? count : -count;
    bool changed = false;
    for (int i = 0; i < steps; i++)
    {
        const double before = m_pos;
        SmallStep(direction);
        // The callback deleted the scrollbar, so no member may be touched from here on.
        if (listed && self.Get() != this) return 1;
        if (m_pos == before) break; // at the end: the remaining steps change nothing
        changed = true;
    }
    // Feedback is given once per wheel event, however many steps it made, and not at all when the
    // position was already at its end.
    if (changed && mwin)
    {
        void* user = nullptr;
        MWinFeedbackCB feedback = mwin->GetFeedbackCB(&user);
        if (feedback) feedback(1, user);
    }
    return 1;
}

char MWinScrollbar::HandleKeyDown(int key)
{
    if (!m_set_up || !m_shown || !m_highlighted) return 0;
    // Two keys make big steps in both directions. The other four depend on the direction: the pair
    // that makes small steps on a horizontal scrollbar makes big ones on a vertical one, and the
    // other way round. These keys count as handled even if the step is refused.
    switch (key)
    {
    case 33:
        BigStep(-1);
        return 1;
    case 34:
        BigStep(1);
        return 1;
    case 37:
        m_vertical ? BigStep(-1) : SmallStep(-1);
        return 1;
    case 39:
        m_vertical ? BigStep(1) : SmallStep(1);
        return 1;
    case 38:
        m_vertical ? SmallStep(-1) : BigStep(-1);
        return 1;
    case 40:
        m_vertical ? SmallStep(1) : BigStep(1);
        return 1;
    default:
        break;
    }
    FillStillExistsCheckInfo(0);
    // Only keys the scrollbar does not use itself reach the key callback.
    if (m_key_callback && DoWeStillExist(0)) return m_key_callback(key, this);
    return 0;
}

char MWinScrollbar::IsCapturingInput()
{
    // True only during a drag; a script box passes this answer on as its own.
    return m_set_up && m_highlighted && m_dragging;
}
