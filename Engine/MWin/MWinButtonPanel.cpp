// The panel: a paged list of text rows in the button's area, one current entry
// and optionally several marked ones (Ctrl and Shift), a scrollbar of its own
// when the entries do not fit, colours per entry and a per-row draw callback.
#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"

namespace
{
bool CtrlHeld()
{
    return eng_key_states[17] >= 2;
}
bool ShiftHeld()
{
    return eng_key_states[16] >= 2;
}
} // namespace

// ---------------------------------------------------------------- entries

void MWinButton::PanelSetEntries(int count, int per_page, const char** strings, MWinButtonEntryStringCB callback)
{
    PanelState& p = m_panel;
    p.current = p.allow_no_selection ? -1 : 0;
    p.previous = p.current;
    m_entry_count = count;
    m_entry_strings = strings;
    m_entry_callback = callback;
    m_token_mode = 0;
    PanelUpdateNumPerPageVar(per_page);
    p.marks.assign((size_t)count + 1, 0);
    // Colours follow the entries: a refill with more entries must not leave
    // the new ones without a colour of their own.
    if (!p.colours.empty()) p.colours.resize((size_t)count, m_text_colour);
    p.scroll = 0;
    m_set_up = 1;
    PanelUpdateScrollbar();
    RequestRedraw();
}

bool MWinButton::PanelSetStrings(int count, int per_page, const char** strings)
{
    m_panel.marks.clear();
    if (count < 0)
    {
        DebugError(ENG_FN, "invalid num entries %d (ID: %s)", count, m_id);
        return false;
    }
    if (!strings)
    {
        DebugError(ENG_FN, "Null strings (ID: %s)", m_id);
        return false;
    }
    PanelSetEntries(count, per_page, strings, nullptr);
    return true;
}

bool MWinButton::PanelSetStringsCallback(int count, int per_page, MWinButtonEntryStringCB callback, void* context)
{
    if (context) m_entry_context = context;
    m_panel.marks.clear();
    if (count < 0)
    {
        DebugError(ENG_FN, "invalid num entries %d (ID: %s)", count, m_id);
        return false;
    }
    if (!callback)
    {
        DebugError(ENG_FN, "Null callback entry (ID: %s)", m_id);
        return false;
    }
    PanelSetEntries(count, per_page, nullptr, callback);
    return true;
}

const char* MWinButton::PanelGetEntryString(int entry) const
{
    if (entry < 0 || entry >= m_entry_count) return "";
    if (m_entry_callback)
    {
        const char* text = m_entry_callback(entry, const_cast<MWinButton*>(this), m_entry_context);
        if (text) return text;
    }
    if (m_entry_strings && m_entry_strings[entry]) return m_entry_strings[entry];
    if (m_token_mode && m_token_num >= 0)
    {
        const char* text = EngLanguagesGetString(m_token_num, entry);
        if (text) return text;
    }
    return "";
}

void MWinButton::PanelUpdateNumPerPageVar(int per_page)
{
    PanelState& p = m_panel;
    if (per_page > 0)
    {
        p.per_page = per_page;
        p.per_page_mode = 0;
        return;
    }
    if (per_page != -99) p.per_page_mode = (char)-per_page;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    float row = layout ? layout->default_button_height : 0;
    if (row <= 0)
    {
        DebugError(ENG_FN, "No default button height");
        return;
    }
    if (p.per_page_mode == 2) row *= 0.66f;
    p.per_page = (int)std::floor(m_drawn.h / row);
}

bool MWinButton::PanelSetMultiSelect(char multi, char toggle)
{
    m_panel.multi = multi;
    m_panel.toggle = toggle;
    m_panel.marks.assign((size_t)(m_entry_count > 0 ? m_entry_count : 0) + 1, 0);
    return true;
}

// ---------------------------------------------------------------- selection

bool MWinButton::PanelSetPos(int entry, char notify, char source)
{
    if (m_type != MWIN_BUTTON_PANEL)
    {
        DebugError(ENG_FN, "Button is not a panel");
        return false;
    }
    PanelState& p = m_panel;
    const int n = m_entry_count;
    if (n <= 0) return false;
    if (p.allow_no_selection)
    {
        if (entry < 0) entry = -1;
        if (entry >= n) entry = n - 1;
    }
    else
    {
        if (entry >= n) entry = n - 1;
        if (entry < 0) entry = 0;
    }
    p.current = entry;
    if (p.multi && entry >= 0 && p.marks.size() >= (size_t)n)
    {
        auto clear = [&] { std::fill(p.marks.begin(), p.marks.end(), 0); };
        auto range = [&](bool clear_first)
        {
            if (entry != p.previous && clear_first) clear();
            if (p.previous < 0) return;
            const int a = std::min(p.previous, entry), b = std::max(p.previous, entry);
            for (int i = a; i <= b && i < n; i++)
                p.marks[(size_t)i] = 1;
        };
        if (source != 2)
        {
            if (CtrlHeld() || p.toggle)
                p.marks[(size_t)entry] = !p.marks[(size_t)entry];
            else if (!ShiftHeld())
            {
                clear();
                p.marks[(size_t)entry] = 1;
            }
            else
                range(true);
        }
        else if (!ShiftHeld())
        {
            clear();
            p.marks[(size_t)entry] = 1;
        }
        else
            range(false);
    }
    p.previous = entry;
    if (p.per_page > 0 && entry >= 0)
    {
        if ((float)entry >= p.scroll + (float)p.per_page) p.scroll = (float)(entry - p.per_page + 1);
        if ((float)entry < p.scroll) p.scroll = (float)entry;
        if (p.scroll < 0) p.scroll = 0;
    }
    PanelUpdateScrollbar();
    WriteVariable(entry, false);
    RequestRedraw();
    if ((notify == 1 || notify == 2) && HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        info.panel_event = notify - 1;
        info.panel_position = entry;
        info.panel_source = (EngUInt8)source;
        DoCallback(&info);
    }
    return true;
}

int MWinButton::PanelGetNumSelected() const
{
    if (!m_panel.multi) return 0;
    int count = 0;
    for (int i = 0; i < m_entry_count && (size_t)i < m_panel.marks.size(); i++)
        if (m_panel.marks[(size_t)i]) count++;
    return count;
}

int MWinButton::PanelGetNthSelected(int n) const
{
    if (!m_panel.multi) return -1;
    for (int i = 0; i < m_entry_count && (size_t)i < m_panel.marks.size(); i++)
        if (m_panel.marks[(size_t)i] && n-- == 0) return i;
    return -1;
}

bool MWinButton::PanelIsMarked(int entry) const
{
    if (entry < 0 || entry >= m_entry_count) return false;
    if (m_panel.multi) return (size_t)entry < m_panel.marks.size() && m_panel.marks[(size_t)entry];
    return entry == m_panel.current;
}

bool MWinButton::PanelRegisterIntVariable(int* variable, char notify)
{
    RegisterIntVariable(variable, 1);
    if (variable) PanelSetPos(*variable, notify, 0);
    return true;
}

bool MWinButton::PanelRegisterInt16Variable(short* variable, char notify)
{
    RegisterInt16Variable(variable, 1);
    if (variable) PanelSetPos(*variable, notify, 0);
    return true;
}

void MWinButton::PanelUpdateFromRegisteredVariable(char notify)
{
    if (!m_var) return;
    int value;
    switch (m_var_kind)
    {
    case MWIN_VAR_CHAR:
        value = *(char*)m_var;
        break;
    case MWIN_VAR_INT:
        value = *(int*)m_var;
        break;
    case MWIN_VAR_INT16:
        value = *(short*)m_var;
        break;
    case MWIN_VAR_UINT16:
        value = *(EngUInt16*)m_var;
        break;
    default:
        return;
    }
    PanelSetPos(value, notify, 0);
}

// ---------------------------------------------------------------- range and scrolling

float MWinButton::PanelMaxScroll() const
{
    const float max = (float)(m_entry_count - m_panel.per_page);
    return max > 0 ? max : 0;
}

bool MWinButton::PanelGetDisplayedRange(int* first, int* end) const
{
    if (m_panel.per_page < 1) return false;
    int f = (int)m_panel.scroll;
    if (f < 0) f = 0;
    if (f > m_entry_count) f = m_entry_count;
    int e = f + m_panel.per_page;
    if (e > m_entry_count) e = m_entry_count;
    if (first) *first = f;
    if (end) *end = e;
    return true;
}

int MWinButton::PanelGetNumDisplayed() const
{
    int first, end;
    return PanelGetDisplayedRange(&first, &end) ? end - first : 0;
}

int MWinButton::PanelGetNthDisplayedEntry(int n) const
{
    int first, end;
    if (!PanelGetDisplayedRange(&first, &end) || n < 0 || first + n >= end) return -1;
    return first + n;
}

bool MWinButton::PanelGetNthDisplayedEntryDimension(int n, _Dimension* area) const
{
    const int entry = PanelGetNthDisplayedEntry(n);
    return entry >= 0 && PanelGetEntryDimension(entry, area);
}

bool MWinButton::PanelGetEntryDimension(int entry, _Dimension* area) const
{
    int first, end;
    if (!area || !PanelGetDisplayedRange(&first, &end) || entry < first || entry >= end) return false;
    const float fraction = m_panel.scroll - std::floor(m_panel.scroll);
    *area = {m_drawn.x, m_drawn.y + ((float)(entry - first) - fraction) * m_panel.row_h, m_panel.rows_w, m_panel.row_h};
    return true;
}

void MWinButton::PanelSetScrollPos(float position)
{
    if (position < 0 || position >= (float)m_entry_count) return;
    if (position > PanelMaxScroll()) position = PanelMaxScroll();
    if (position < 0) position = 0;
    m_panel.scroll = position;
    PanelUpdateScrollbar();
    RequestRedraw();
}

void MWinButton::PanelScrollToPos()
{
    const int current = m_panel.current < 0 ? 0 : m_panel.current;
    float scroll = (float)(current - m_panel.per_page / 2);
    if (scroll > PanelMaxScroll()) scroll = PanelMaxScroll();
    if (scroll < 0) scroll = 0;
    m_panel.scroll = scroll;
    PanelUpdateScrollbar();
    RequestRedraw();
}

void MWinButton::PanelClear()
{
    PanelState& p = m_panel;
    p.marks.clear();
    p.colours.clear();
    p.scroll = 0;
    p.current = p.previous = 0;
    m_entry_count = 0;
    m_entry_strings = nullptr;
    m_entry_callback = nullptr;
    m_token_mode = 0;
    PanelUpdateScrollbar();
    RequestRedraw();
}

_ColourRGBA MWinButton::PanelGetEntryColour(int entry) const
{
    if (entry >= 0 && (size_t)entry < m_panel.colours.size()) return m_panel.colours[(size_t)entry];
    return m_text_colour;
}

bool MWinButton::PanelSetEntryColour(int entry, const _ColourRGBA* colour)
{
    if (entry < 0 || entry >= m_entry_count || !colour)
    {
        DebugError(ENG_FN, "Invalid entry num %d (%d)", entry, (int)m_entry_count);
        return false;
    }
    if (m_panel.colours.size() != (size_t)m_entry_count) m_panel.colours.resize((size_t)m_entry_count, m_text_colour);
    _ColourRGBA& c = m_panel.colours[(size_t)entry];
    if (colour->r >= 0) c.r = colour->r;
    if (colour->g >= 0) c.g = colour->g;
    if (colour->b >= 0) c.b = colour->b;
    if (colour->a >= 0) c.a = colour->a;
    RequestRedraw();
    return true;
}

void MWinButton::PanelSetEntryRenderCallback(MWinButtonPanelRowCallback callback, int user)
{
    m_panel.row_callback = callback;
    m_panel.row_user = user;
}

void MWinButton::PanelGetScrollbar(_Dimension* track, _Dimension* thumb) const
{
    const PanelState& p = m_panel;
    if (track) *track = p.track;
    if (thumb) *thumb = {p.thumb_x, p.thumb_y, p.thumb_w, p.thumb_h};
}

void MWinButton::PanelUpdateScrollbar()
{
    PanelState& p = m_panel;
    const int n = m_entry_count;
    p.row_h = p.per_page > 0 ? m_drawn.h / (float)p.per_page : m_drawn.h;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!(p.per_page < n && n > 1) || !layout)
    {
        p.bar_shown = 0;
        p.rows_w = m_drawn.w;
        return;
    }
    p.bar_shown = 1;
    const float bar_w = layout->Word(28), margin = layout->Word(31);
    p.rows_w = m_drawn.w - bar_w;
    p.track = {m_drawn.x + m_drawn.w - bar_w, m_drawn.y, bar_w, m_drawn.h};
    p.thumb_w = layout->Word(26);
    p.thumb_x = p.track.x + bar_w / 2 - p.thumb_w / 2;
    p.track_top = m_drawn.y + margin;
    p.track_bottom = m_drawn.y + m_drawn.h - margin;
    p.track_length = p.track_bottom - p.track_top;
    p.thumb_h = (float)p.per_page * p.track_length / (float)n;
    float excess = 0;
    const float minimum = layout->Word(29);
    if (p.thumb_h < minimum)
    {
        excess = minimum - p.thumb_h;
        p.thumb_h = minimum;
    }
    float s = p.scroll;
    if (s > PanelMaxScroll()) s = PanelMaxScroll();
    if (s < 0) s = 0;
    p.thumb_y = p.track_top + (p.track_length - excess) * s / (float)n;
    p.thumb_bottom = p.thumb_y + p.thumb_h;
}

// ---------------------------------------------------------------- drawing

void MWinButton::PanelRenderBack(_MWinTextureState state)
{
    const _MWinSettings& settings = m_mwin->Settings();
    PanelState& p = m_panel;
    if (settings.panel_full_background)
    {
        _MWinTextureState whole = settings.panel_hover_style              ? state
                                  : settings.panel_highlighted_background ? MWIN_TEXSTATE_HIGHLIGHTED
                                  : m_active                              ? MWIN_TEXSTATE_NORMAL
                                                                          : MWIN_TEXSTATE_DISABLED;
        DrawTexBut(whole, &m_drawn);
    }
    if (p.per_page <= 0)
    {
        DebugError(ENG_FN, "%s: NUM PER PAGE <= 0", m_id);
        return;
    }
    PanelUpdateScrollbar();
    const bool hover = m_highlighted && settings.panel_hover_style;
    const bool rows_past_end = settings.panel_full_background && settings.panel_hover_style;
    if (!(settings.panel_full_background && !m_active))
    {
        int start = (int)std::floor(p.scroll);
        if (start < 0) start = 0;
        const float fraction = p.scroll - std::floor(p.scroll);
        const _ColourRGBA* colour = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
        (void)colour;
        for (int r = 0, i = start; i <= start + p.per_page; r++, i++)
        {
            const _Dimension row = {m_drawn.x, ((float)r - fraction) * p.row_h + m_drawn.y, p.rows_w, p.row_h};
            if (i >= m_entry_count)
            {
                if (rows_past_end) DrawTexBut(MWIN_TEXSTATE_NORMAL, &row);
                continue;
            }
            const bool selected = PanelIsMarked(i) || i == p.current;
            _MWinTextureState row_state = hover ? (selected ? MWIN_TEXSTATE_PRESSED : MWIN_TEXSTATE_HIGHLIGHTED)
                                                : (selected ? MWIN_TEXSTATE_HIGHLIGHTED : MWIN_TEXSTATE_NORMAL);
            if (!m_active && i != p.current) row_state = MWIN_TEXSTATE_DISABLED;
            DrawTexBut(row_state, &row);
            if (p.row_callback) p.row_callback(this, &row, row_state, i, p.row_user);
        }
    }
    if (p.bar_shown)
    {
        MWinTextures* textures = m_mwin->GetTextures();
        const _ColourRGBA* colour = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
        const _Dimension thumb = {p.thumb_x, p.thumb_y, p.thumb_w, p.thumb_h};
        textures->DrawTexButInDimension(textures->GetStandardTexButNum(12), state, &p.track, colour);
        textures->DrawTexButInDimension(textures->GetStandardTexButNum(11), MWIN_TEXSTATE_NORMAL, &thumb, colour);
    }
}

void MWinButton::PanelRenderText()
{
    PanelState& p = m_panel;
    if (p.per_page <= 0)
    {
        DebugError(ENG_FN, "%s: NUM PER PAGE <= 0", m_id);
        return;
    }
    if (p.row_h <= 0 || m_font == MWIN_FONT_NUM_NONE) return;
    EngFont* font = GetFont();
    if (!font) return;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    const float inset = layout ? layout->Word(20) : 0;
    float left, right;
    GetTextLimits(inset, &left, &right);
    if (p.bar_shown) right -= p.track.w;
    // The text stays inside the rows.
    const bool cropped = m_crop_on;
    TurnOffCrop();
    _Dimension crop = {m_drawn.x + inset, m_visible.y, p.rows_w - 2 * inset, m_visible.h};
    if (crop.x < m_visible.x)
    {
        crop.w -= m_visible.x - crop.x;
        crop.x = m_visible.x;
    }
    if (crop.w < 0) crop.w = 0;
    TurnOnCropToArea(&crop);
    PrepareFont();
    int start = (int)std::floor(p.scroll);
    if (start < 0) start = 0;
    const float fraction = p.scroll - std::floor(p.scroll);
    for (int r = 0, i = start; i <= start + p.per_page && i < m_entry_count; r++, i++)
    {
        const char* text = PanelGetEntryString(i);
        if (!text[0]) continue;
        const float y = ((float)r - fraction) * p.row_h + m_drawn.y;
        if (!p.colours.empty() && (size_t)i < p.colours.size())
        {
            _ColourRGBA c = p.colours[(size_t)i];
            if (m_colour_mode == 1) c.a *= m_colour_multiplier.a;
            if (!m_active && m_mwin) c.a *= m_mwin->Settings().inactive_text_alpha;
            font->SetColour(c.r, c.g, c.b, c.a);
        }
        else
            PrepareFont();
        m_mwin->DrawText(m_font, m_align, 0, left, y, right - left, p.row_h, nullptr, text, p.text_option, 0, 1,
                         m_shrink_to_fit);
    }
    TurnOffCrop();
    if (cropped) TurnOnCrop();
}

// ---------------------------------------------------------------- input

char MWinButton::PanelHandlePress(char pressed)
{
    PanelState& p = m_panel;
    const float x = m_mwin->GetMouseX(), y = m_mwin->GetMouseY();
    const bool inside = x >= m_drawn.x && x < m_drawn.x + m_drawn.w && y >= m_drawn.y && y < m_drawn.y + m_drawn.h;
    const char was_dragging = m_dragging;
    if (!inside || p.per_page < 1)
    {
        m_dragging = 0;
        return 1;
    }
    PanelUpdateScrollbar();
    if (p.bar_shown && x >= p.track.x)
    {
        if (!pressed)
        {
            m_dragging = 0;
            return 1;
        }
        if (y >= p.thumb_y && y < p.thumb_bottom)
        {
            m_dragging = 1;
            p.grab = y - (p.thumb_y + p.thumb_h / 2);
            CallFeedback(2);
            return 1;
        }
        p.scroll += y < p.thumb_y ? -(float)p.per_page : (float)p.per_page;
        if (p.scroll > PanelMaxScroll()) p.scroll = PanelMaxScroll();
        if (p.scroll < 0) p.scroll = 0;
        CallFeedback(2);
        PanelUpdateScrollbar();
        RequestRedraw();
        return 1;
    }
    m_dragging = 0;
    if (pressed || was_dragging || p.row_h <= 0) return 1;
    const int entry = (int)std::floor((y - m_drawn.y) / p.row_h + p.scroll);
    if (entry < 0 || entry >= m_entry_count) return 1;
    const MWinButtonRef self(this);
    CallFeedback(2);
    if (!self.Lost()) PanelSetPos(entry, 1, 1);
    return 1;
}

char MWinButton::PanelHandleDrag()
{
    PanelState& p = m_panel;
    PanelUpdateScrollbar();
    if (!p.bar_shown)
    {
        m_dragging = 0;
        return 0;
    }
    // A track no longer than its thumb has nowhere to drag it.
    const float travel = p.track_length - p.thumb_h;
    if (travel <= 0) return 1;
    const float y = m_mwin->GetMouseY();
    float scroll = (y - p.grab - p.thumb_h / 2 - p.track_top) * (float)(m_entry_count - p.per_page + 1) / travel;
    if (scroll > PanelMaxScroll()) scroll = PanelMaxScroll();
    if (scroll < 0) scroll = 0;
    p.scroll = scroll;
    PanelUpdateScrollbar();
    RequestRedraw();
    return 1;
}

char MWinButton::PanelHandleDoubleClick()
{
    PanelUpdateScrollbar();
    // The callback may delete this panel; it is not touched then, not even
    // to ask.
    FillStillExistsCheckInfo(1);
    const MWinButtonRef self(this);
    PanelSetPos(m_panel.current, 2, 2);
    if (!self.Lost()) CallFeedback(2);
    return 1;
}

char MWinButton::PanelHandleKeyDown(int key)
{
    FillStillExistsCheckInfo(1);
    const MWinButtonRef self(this);
    PanelState& p = m_panel;
    const int n = m_entry_count;
    switch (key)
    {
    case 13:
        PanelSetPos(p.current, 2, 0);
        break;
    case 33:
        if (p.current > 0) PanelSetPos(p.current - p.per_page, 1, 2);
        break;
    case 34:
        if (p.current < n - 1) PanelSetPos(p.current + p.per_page, 1, 2);
        break;
    case 38:
        if (p.current > 0) PanelSetPos(p.current - 1, 1, 2);
        break;
    case 40:
        if (p.current < n - 1) PanelSetPos(p.current + 1, 1, 2);
        break;
    default:
    {
        if (p.multi || n <= 0) return 0;
        const int from = p.current < 0 ? -1 : p.current;
        int found = -1;
        for (int step = 1; step <= n && found < 0; step++)
        {
            const int i = (from + step) % n;
            const char* text = PanelGetEntryString(i);
            if (i != from && text[0] && (unsigned char)text[0] == (unsigned)key) found = i;
        }
        if (found < 0) return 0;
        PanelSetPos(found, 1, 0);
        if (self.Lost()) return 1;
        PanelScrollToPos();
        break;
    }
    }
    if (!self.Lost()) CallFeedback(2);
    return 1;
}
