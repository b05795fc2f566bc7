// The drop-down list. Closed it shows the chosen entry with an up and down
// arrow; open, its entries lie in a column over the screen with the chosen row
// over the button, reached beyond the screen through more-rows that scroll
// while the pointer rests on them.
#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "EngProgram.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"

namespace
{
// Shared by all lists: only one is open at a time.
double g_list_auto_scroll_time = 0;
const float k_design_height = 480;
} // namespace

bool MWinButton::ListSetStrings(int count, const char** strings)
{
    if (!IsEntryKind(MWIN_BUTTON_LIST, ENG_FN)) return false;
    if (count <= 0)
    {
        DebugError(ENG_FN, "invalid num %d (ID: %s)", count, m_id);
        return false;
    }
    if (!strings)
    {
        DebugError(ENG_FN, "Null strings (ID: %s)", m_id);
        return false;
    }
    // The caption stays until a position is set.
    m_token_mode = 0;
    m_list.open = 0;
    SetEntries(count, strings, nullptr);
    return true;
}

bool MWinButton::ListSetStringsCallback(int count, MWinButtonEntryStringCB callback, void* context)
{
    if (context) m_entry_context = context;
    if (!IsEntryKind(MWIN_BUTTON_LIST, ENG_FN)) return false;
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
    m_list.open = 0;
    SetEntries(count, nullptr, callback);
    if (count > 0)
    {
        const char* text = EntryText(0);
        SetText(text ? text : "");
    }
    return true;
}

bool MWinButton::ListSetStringsLanguageToken(int count, const char* token)
{
    if (!IsEntryKind(MWIN_BUTTON_LIST, ENG_FN)) return false;
    if (count <= 0)
    {
        DebugError(ENG_FN, "invalid num %d (ID: %s)", count, m_id);
        return false;
    }
    if (!token || !token[0])
    {
        DebugError(ENG_FN, "Null token (ID: %s)", m_id);
        return false;
    }
    // The caption is the token's first sub-text while the token rules.
    SetLanguageToken(token);
    m_list.open = 0;
    SetEntries(count, nullptr, nullptr);
    return true;
}

bool MWinButton::ListSetPos(int entry, char notify)
{
    if (!IsEntryKind(MWIN_BUTTON_LIST, ENG_FN)) return false;
    if (entry < 0 || entry >= m_entry_count)
    {
        DebugError(ENG_FN, "invalid pos : %d (id: %s, entries = %d)", entry, m_id, (int)m_entry_count);
        return false;
    }
    m_entry_sel = entry;
    // In token mode the caption is drawn from the token's sub-texts.
    if (!m_token_mode)
    {
        const char* text = EntryText(entry);
        SetText(text ? text : "");
    }
    WriteVariable(entry, false);
    RequestRedraw();
    if (notify && HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        info.list_event = (EngUInt8)(m_list.open ? 1 : 0);
        info.list_position = entry;
        DoCallback(&info);
    }
    return true;
}

int MWinButton::ListGetPos() const
{
    if (m_type != MWIN_BUTTON_LIST)
    {
        DebugError(ENG_FN, "button %s not a list", m_id);
        return 0;
    }
    return m_entry_sel;
}

const char* MWinButton::ListGetStringAtPos(int entry) const
{
    if (entry < 0 || entry >= m_entry_count)
    {
        DebugError(ENG_FN, "Bad pos %d (%d)", entry, (int)m_entry_count);
        return nullptr;
    }
    return EntryText(entry);
}

bool MWinButton::ListRegisterCharVariable(char* variable)
{
    if (m_type != MWIN_BUTTON_LIST)
    {
        DebugError(ENG_FN, "Button <%s> is not a list", m_id);
        return false;
    }
    RegisterCharVariable(variable);
    if (variable) ListSetPos(*variable, 0);
    return true;
}

// ---------------------------------------------------------------- open column

bool MWinButton::ListCalcOpenListVariables()
{
    ListState& l = m_list;
    l.rows_y = l.rows_h = -1;
    l.top_cap_y = l.top_cap_h = -1;
    l.bottom_cap_y = l.bottom_cap_h = -1;
    l.more_above = l.more_below = 0;
    l.more_above_y = l.more_above_h = -1;
    l.more_below_y = l.more_below_h = -1;
    l.bar_y = -1;
    if (!l.open) return false;
    const int n = m_entry_count;
    if (n == 0)
    {
        ListClose(0, 1);
        return false;
    }
    const float r = m_drawn.h, t = l.top;
    if (r <= 0) return false;
    const int g = l.scroll + l.anchor;
    int above = (int)std::floor(t / r);
    if (above > g) above = g;
    int below = (int)std::floor((k_design_height - t - r) / r) + 1;
    if (g + below > n) below = n - l.anchor - l.scroll;
    l.first = g - above;
    if (l.first > 0) l.more_above = 1;
    if (l.first < 0) DebugError(ENG_FN, "Internal Error 1");
    l.end = g + below;
    if (l.end < n) l.more_below = 1;
    if (l.end > n) DebugError(ENG_FN, "Internal Error 2");
    l.rows_y = t - (float)above * r;
    l.rows_h = r * (float)(l.end - l.first);
    if (l.rows_y < 0)
    {
        l.rows_h += l.rows_y;
        l.rows_y = 0;
    }
    if (!l.more_above)
    {
        l.top_cap_h = r / 2;
        l.top_cap_y = l.rows_y - l.top_cap_h / 2;
        if (l.top_cap_y < 0) l.top_cap_y = 0;
    }
    if (!l.more_below)
    {
        l.bottom_cap_h = r / 2;
        l.bottom_cap_y = l.rows_y + l.rows_h - l.bottom_cap_h / 2;
        if (l.bottom_cap_y > k_design_height - l.bottom_cap_h) l.bottom_cap_y = k_design_height - l.bottom_cap_h;
    }
    if (l.highlight >= l.first && l.highlight < l.end) l.bar_y = (float)(l.highlight - l.scroll - l.anchor) * r + t;
    if (l.more_above)
    {
        l.more_above_y = l.rows_y;
        l.more_above_h = r;
        l.rows_y += r;
        l.rows_h -= r;
        l.first++;
    }
    if (l.more_below)
    {
        l.more_below_y = l.rows_y + l.rows_h - r;
        l.more_below_h = r;
        l.rows_h -= r;
        l.end--;
    }
    return true;
}

void MWinButton::ListGetOpenColumn(_Dimension* rows, _Dimension* more_above, _Dimension* more_below, float* bar_y) const
{
    const ListState& l = m_list;
    const float w = m_drawn.w;
    if (rows) *rows = {l.left, l.rows_y, w, l.rows_h};
    if (more_above) *more_above = {l.left, l.more_above_y, w, l.more_above ? l.more_above_h : 0};
    if (more_below) *more_below = {l.left, l.more_below_y, w, l.more_below ? l.more_below_h : 0};
    if (bar_y) *bar_y = l.bar_y;
}

void MWinButton::ListOpen()
{
    ListState& l = m_list;
    l.open = 1;
    l.left = m_drawn.x;
    l.top = m_drawn.y;
    l.highlight = l.anchor = m_entry_sel;
    l.scroll = 0;
    l.first = l.end = -1;
    l.delay = 400;
    l.open_time = eng_main_time;
    if (!ListCalcOpenListVariables()) return;
    // A column that would start past its entries, or show none, is moved a row.
    if (l.first >= m_entry_count)
    {
        l.top += m_drawn.h;
        ListCalcOpenListVariables();
    }
    else if (l.end <= 0)
    {
        l.top -= m_drawn.h;
        ListCalcOpenListVariables();
    }
    RequestRedraw();
}

void MWinButton::ListClose(char choose, char notify)
{
    ListState& l = m_list;
    if (!l.open) return;
    l.open = 0;
    const int highlight = l.highlight;
    l.highlight = -1;
    l.first = l.end = -1;
    RequestRedraw();
    _MWinButtonCallbackInfo info;
    if (choose)
    {
        if (highlight >= 0 && highlight < m_entry_count) ListSetPos(highlight, 0);
        if (notify && HasCallback())
        {
            FillCallbackInfo(&info);
            info.list_event = 1;
            info.list_position = m_entry_sel;
            DoCallback(&info);
        }
    }
    else if (notify && HasCallback() && highlight != m_entry_sel)
    {
        FillCallbackInfo(&info);
        info.list_event = 2;
        info.list_position = m_entry_sel;
        RaiseCallback(&info);
    }
}

bool MWinButton::ListSetHighlight(int entry, char move_anchor)
{
    if (entry > m_entry_count - 1) entry = m_entry_count - 1;
    if (entry < 0) entry = 0;
    if (entry == m_list.highlight) return false;
    m_list.highlight = entry;
    if (move_anchor) m_list.anchor = entry;
    ListCalcOpenListVariables();
    RequestRedraw();
    if (HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        info.list_event = 0;
        info.list_position = m_entry_sel;
        DoCallback(&info);
    }
    return true;
}

void MWinButton::ListScrollBy(int rows)
{
    int target = m_list.highlight + rows;
    if (target > m_list.end) target = m_list.end;
    if (target < m_list.first - 1) target = m_list.first - 1;
    ListSetHighlight(target, 0);
}

// ---------------------------------------------------------------- drawing

void MWinButton::DrawClosedList(_MWinTextureState state)
{
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!textures || !layout) return;
    DrawTexBut(state, &m_drawn);
    const float arrow_w = layout->Word(32), arrow_h = layout->Word(33), margin = layout->Word(34);
    const _ColourRGBA* colour = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
    const float x = m_drawn.x + m_drawn.w - margin - arrow_w;
    const float y = m_drawn.y + m_drawn.h / 2 - arrow_h / 2;
    const _Dimension up = {x, y, arrow_w, arrow_h / 2}, down = {x, y + arrow_h / 2, arrow_w, arrow_h / 2};
    textures->DrawTexButInDimension(textures->GetStandardTexButNum(7), state, &up, colour);
    textures->DrawTexButInDimension(textures->GetStandardTexButNum(8), state, &down, colour);
    _Dimension text = m_drawn;
    text.w -= arrow_w + margin;
    if (m_token_mode)
    {
        EngFont* font = GetFont();
        const char* caption = EntryText(m_entry_sel);
        if (!font || !caption || m_font == MWIN_FONT_NUM_NONE) return;
        PrepareFont();
        DrawOneLine(font, caption, &text, text.y + text.h / 2);
        return;
    }
    DrawCaption(&text);
}

void MWinButton::ListRenderOpenList()
{
    if (!ListIsOpen() || !m_shown || !m_mwin) return;
    MWinTextures* textures = m_mwin->GetTextures();
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!textures || !layout) return;
    ListCalcOpenListVariables();
    if (!ListIsOpen()) return;
    const ListState& l = m_list;
    _MWinTextureState state = GetTextureState();
    if (state == MWIN_TEXSTATE_HIGHLIGHTED) state = MWIN_TEXSTATE_NORMAL;
    const _ColourRGBA* colour = m_colour_mode != 0 ? &m_colour_multiplier : nullptr;
    const float w = m_drawn.w, r = m_drawn.h;
    auto draw = [&](int slot, _MWinTextureState s, float y, float h)
    {
        if (h <= 0) return;
        const _Dimension area = {l.left, y, w, h};
        textures->DrawTexButInDimension(textures->GetStandardTexButNum(slot), s, &area, colour);
    };
    // The column is laid down twice: a skin's window panel lets a little of
    // what lies beneath through, and the entries of an open list must read
    // alone over the captions they cover.
    for (int layer = 0; layer < 2; layer++)
    {
        draw(13, state, l.rows_y, l.rows_h);
        draw(14, state, l.top_cap_y, l.top_cap_h);
        draw(15, state, l.bottom_cap_y, l.bottom_cap_h);
        if (l.more_above) draw(13, state, l.more_above_y, l.more_above_h);
        if (l.more_below) draw(13, state, l.more_below_y, l.more_below_h);
    }
    if (l.highlight >= l.first - 1 && l.highlight <= l.end && l.bar_y >= 0)
        draw(16, state < MWIN_TEXSTATE_HIGHLIGHTED ? MWIN_TEXSTATE_HIGHLIGHTED : state, l.bar_y, r);
    const float arrow_w = layout->Word(32), arrow_h = layout->Word(33);
    auto arrow = [&](int slot, float y)
    {
        const _Dimension area = {l.left + w / 2 - arrow_w / 2, y + r / 2 - arrow_h / 2, arrow_w, arrow_h};
        textures->DrawTexButInDimension(textures->GetStandardTexButNum(slot), state, &area, colour);
    };
    if (l.more_above) arrow(7, l.more_above_y);
    if (l.more_below) arrow(8, l.more_below_y);
    EngFont* font = GetFont();
    if (!font || m_font == MWIN_FONT_NUM_NONE) return;
    PrepareFont();
    const float inset = layout->Word(39);
    for (int i = l.first; i < l.end; i++)
    {
        const char* text = EntryText(i);
        if (!text || !text[0]) continue;
        const float centre = (float)(i - l.scroll - l.anchor) * r + l.top + r / 2;
        m_mwin->DrawText(m_font, m_align, inset, l.left, centre - r / 2, w, r, nullptr, text, 0, 0, 1, m_shrink_to_fit);
    }
}

// ---------------------------------------------------------------- input

char MWinButton::ListHandlePress(char pressed)
{
    if (!pressed) return 1;
    if (!m_list.open)
    {
        ListOpen();
        return 1;
    }
    ListCalcOpenListVariables();
    const float x = m_mwin->GetMouseX(), y = m_mwin->GetMouseY();
    const ListState& l = m_list;
    const bool inside = x >= l.left && x < l.left + m_drawn.w && y >= l.rows_y && y < l.rows_y + l.rows_h;
    if (inside && m_drawn.h > 0)
    {
        // The row drawn under the pointer, whatever moved the highlight since.
        const int entry = (int)std::floor((y - l.top) / m_drawn.h) + l.anchor + l.scroll;
        if (entry >= 0 && entry < m_entry_count) m_list.highlight = entry;
    }
    ListClose(inside ? 1 : 0, 1);
    return 1;
}

char MWinButton::ListHandleMouseMove()
{
    if (!m_list.open) return 0;
    const float x = m_mwin->GetMouseX(), y = m_mwin->GetMouseY();
    if (x < m_list.left || x > m_list.left + m_drawn.w)
    {
        ListClose(0, 1);
        return 1;
    }
    const float r = m_drawn.h;
    if (r <= 0) return 1;
    const int entry = (int)std::floor((y - (m_list.top + r / 2)) / r + 0.5f) + m_list.anchor + m_list.scroll;
    const MWinButtonRef self(this);
    if (ListSetHighlight(entry, 0) && !self.Lost())
    {
        ListCalcOpenListVariables();
        CallFeedback(2);
    }
    return 1;
}

char MWinButton::ListStepClosed(int rows)
{
    if (m_list.guard) return 1;
    m_list.guard = 1;
    const MWinButtonRef self(this);
    ListOpen();
    if (m_list.open) ListScrollBy(rows);
    if (self.Lost()) return 1;
    ListClose(1, 1);
    if (!self.Lost()) m_list.guard = 0;
    return 1;
}

void MWinButton::ListScrollColumnBy(int rows)
{
    ListState& l = m_list;
    const float r = m_drawn.h;
    if (r <= 0 || m_entry_count <= 0) return;
    // The entry level with the button moves, no further than keeps the
    // column full: it stops once the first or the last entry shows.
    const int level = l.anchor + l.scroll;
    const int above = (int)std::floor(l.top / r);
    const int below = (int)std::floor((k_design_height - l.top - r) / r) + 1;
    const int lowest = level < above ? level : above;
    const int highest = level > m_entry_count - below ? level : m_entry_count - below;
    int target = level + rows;
    if (target < lowest) target = lowest;
    if (target > highest) target = highest;
    if (target == level) return;
    l.scroll = target - l.anchor;
    ListCalcOpenListVariables();
    RequestRedraw();
}

char MWinButton::ListHandleWheel(int count)
{
    if (m_list.open)
    {
        // A notch scrolls the column by its rows and no more; the highlight
        // stays on the row under the pointer, which a click then takes.
        ListScrollColumnBy(-count);
        ListHandleMouseMove();
        return 1;
    }
    if (count == 0) return 1;
    if (count < 0 && m_entry_sel >= m_entry_count - 1) return 1;
    if (count > 0 && m_entry_sel <= 0) return 1;
    return ListStepClosed(-count);
}

char MWinButton::ListHandleKeyDown(int key)
{
    if (!m_list.open)
    {
        switch (key)
        {
        case 13:
            ListOpen();
            return 1;
        case 33:
            return ListStepClosed(-10);
        case 34:
            return ListStepClosed(10);
        case 38:
            return ListStepClosed(-1);
        case 40:
            return ListStepClosed(1);
        default:
            return 0;
        }
    }
    switch (key)
    {
    case 13:
        ListClose(1, 1);
        return 1;
    case 27:
        ListClose(0, 1);
        return 1;
    case 33:
        ListScrollBy(-10);
        return 1;
    case 34:
        ListScrollBy(10);
        return 1;
    case 38:
        ListScrollBy(-1);
        return 1;
    case 40:
        ListScrollBy(1);
        return 1;
    default:
        break;
    }
    // Type to find: the next entry starting with the key's character, from
    // after the highlight round to before it.
    const int n = m_entry_count;
    const int from = m_list.highlight < 0 ? 0 : m_list.highlight;
    for (int step = 1; step < n; step++)
    {
        const int i = (from + step) % n;
        const char* text = EntryText(i);
        if (text && text[0] && (unsigned char)text[0] == (unsigned)key)
        {
            ListSetHighlight(i, 1);
            return 1;
        }
    }
    return 0;
}

char MWinButton::ListTick()
{
    ListState& l = m_list;
    if (!l.open) return 0;
    // The open list keeps the frames coming while it may scroll.
    RequestRedraw();
    int step = 0;
    if (l.more_above && l.highlight == l.first - 1)
        step = -1;
    else if (l.more_below && l.highlight == l.end)
        step = 1;
    const double now = eng_main_time;
    if (step == 0)
    {
        // The rest on a more-row is timed from when the pointer reached it.
        l.delay = 400;
        g_list_auto_scroll_time = now;
        return 1;
    }
    if (now >= g_list_auto_scroll_time && !EngDue(g_list_auto_scroll_time + l.delay / 1000.0)) return 1;
    g_list_auto_scroll_time = now;
    if (!EngDue(l.open_time + 0.1)) return 1;
    l.delay = l.delay < 75 ? 5 : l.delay - 70;
    l.scroll += step;
    const MWinButtonRef self(this);
    ListSetHighlight(l.highlight + step, 0);
    if (self.Lost()) return 0;
    CallFeedback(2);
    ListCalcOpenListVariables();
    return 1;
}
