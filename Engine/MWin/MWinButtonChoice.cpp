// The choice: one entry out of a few, drawn side by side as the segments of one
// bar. Also the entry texts that choices and drop-down lists share.
#include <algorithm>
#include <cstring>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLanguages.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"

// ---------------------------------------------------------------- entries

const char* MWinButton::EntryText(int entry) const
{
    // The range check comes first, so a selection of -1 gives null here and never reaches a
    // callback or an array. After that the first source set wins: callback, then string array,
    // then language token.
    if (entry < 0 || entry >= m_entry_count) return nullptr;
    if (m_entry_callback) return m_entry_callback(entry, const_cast<MWinButton*>(this), m_entry_context);
    if (m_entry_strings) return m_entry_strings[entry];
    if (m_token_mode && m_token_num >= 0) return EngLanguagesGetString(m_token_num, entry);
    return nullptr;
}

// The setters pass in their own ENG_FN, so the error is reported under the setter the program
// called and not under this helper.
bool MWinButton::IsEntryKind(_MWinButtonType type, const char* caller) const
{
    if (m_type == type) return true;
    DebugError(caller, "button %s not a %s", m_id, type == MWIN_BUTTON_LIST ? "list" : "choice");
    return false;
}

void MWinButton::SetEntries(int count, const char** strings, MWinButtonEntryStringCB callback)
{
    // Both sources are replaced together, so nothing of the previous one is left for EntryText to
    // find. Only the pointer to the strings is kept, so the array must outlive its use by the
    // button. The selection returns to 0 without a notification or a write to a registered
    // variable.
    m_entry_count = count;
    m_entry_strings = strings;
    m_entry_callback = callback;
    m_entry_sel = 0;
    m_set_up = 1;
    RequestRedraw();
}

void MWinButton::CallFeedback(int code)
{
    void* user = nullptr;
    MWinFeedbackCB feedback = m_mwin ? m_mwin->GetFeedbackCB(&user) : nullptr;
    if (feedback) feedback(code, user);
}

// ---------------------------------------------------------------- choice

bool MWinButton::ChoiceSetStrings(int count, const char** strings)
{
    if (!IsEntryKind(MWIN_BUTTON_CHOICE, ENG_FN)) return false;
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
    m_token_mode = 0;
    SetEntries(count, strings, nullptr);
    return true;
}

bool MWinButton::ChoiceSetStringsCallback(int count, MWinButtonEntryStringCB callback, void* context)
{
    // A null context keeps the one set earlier, and EntryText goes on passing that to the
    // callback.
    if (context) m_entry_context = context;
    if (!IsEntryKind(MWIN_BUTTON_CHOICE, ENG_FN)) return false;
    if (count <= 0)
    {
        DebugError(ENG_FN, "invalid num entries %d (ID: %s)", count, m_id);
        return false;
    }
    if (!callback)
    {
        DebugError(ENG_FN, "Null callback entry (ID: %s)", m_id);
        return false;
    }
    SetEntries(count, nullptr, callback);
    return true;
}

bool MWinButton::ChoiceSetStringsLanguageToken(int count, const char* token)
{
    if (!IsEntryKind(MWIN_BUTTON_CHOICE, ENG_FN)) return false;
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
    SetLanguageToken(token);
    // With both sources null, EntryText falls through to the token lookup, which uses the entry
    // number as the index.
    SetEntries(count, nullptr, nullptr);
    return true;
}

bool MWinButton::ChoiceSetSel(int selection, char notify)
{
    // -1 is accepted and means that no entry is chosen. With three entries the valid range is -1
    // to 2; with none, only -1 passes.
    if (selection < -1 || selection >= m_entry_count)
    {
        DebugError(ENG_FN, "invalid sel : %d (m_id: %s, entries = %d)", selection, m_id, (int)m_entry_count);
        return false;
    }
    // Must be worked out before m_entry_sel is overwritten, as Notify needs to know whether the
    // value moved. The variable write and the redraw happen either way.
    const bool changed = selection != m_entry_sel;
    m_entry_sel = selection;
    WriteVariable(selection, false);
    RequestRedraw();
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    info.choice_selection = selection;
    Notify(notify, changed, &info);
    return true;
}

bool MWinButton::ChoiceRegisterCharVariable(char* variable, char notify)
{
    if (!IsEntryKind(MWIN_BUTTON_CHOICE, ENG_FN)) return false;
    RegisterCharVariable(variable);
    // The variable's current value becomes the selection, so a value outside the entries makes
    // this return false. A null variable has no value to take over and counts as success.
    return variable ? ChoiceSetSel(*variable, notify) : true;
}

bool MWinButton::ChoiceRegisterIntVariable(int* variable, char notify)
{
    if (!IsEntryKind(MWIN_BUTTON_CHOICE, ENG_FN)) return false;
    RegisterIntVariable(variable, 1);
    return variable ? ChoiceSetSel(*variable, notify) : true;
}

int MWinButton::ChoiceGetItemFromMousePos(char clamp)
{
    if (m_entry_count <= 0)
    {
        if (!clamp) DebugError(ENG_FN, "Empty Choice List (ID =  %s)", m_id);
        return -1;
    }
    const float x = m_mwin ? m_mwin->GetMouseX() : 0;
    const float y = m_mwin ? m_mwin->GetMouseY() : 0;
    const int rows = std::min(m_choice_rows, (int)m_entry_count);
    // Rounds up so that every entry has a cell: 5 entries in 2 rows give (5 + 1) / 2 = 3 per row,
    // leaving the last cell empty.
    const int per_row = (m_entry_count + rows - 1) / rows;
    // Past the left or right edge, clamping picks the very first or very last entry, whatever row
    // the mouse is level with.
    if (x < m_drawn.x) return clamp ? 0 : -1;
    if (x >= m_drawn.x + m_drawn.w) return clamp ? m_entry_count - 1 : -1;
    int row = 0;
    if (rows > 1)
    {
        // Height matters only with several rows; a single row accepts any y.
        if (y < m_drawn.y || y >= m_drawn.y + m_drawn.h)
        {
            if (!clamp) return -1;
            row = y < m_drawn.y ? 0 : rows - 1;
        }
        else
            row = std::min(rows - 1, (int)((y - m_drawn.y) * (float)rows / m_drawn.h));
    }
    // With 5 entries in 2 rows on a bar 300 wide, x 250 from the left in the second row gives 1 *
    // 3 + 2 = 5. The inner min keeps float rounding at the right edge from spilling into the next
    // row.
    int entry = row * per_row + std::min(per_row - 1, (int)((x - m_drawn.x) * (float)per_row / m_drawn.w));
    // The empty cells after the last entry count as that entry, so the 5 above becomes 4.
    if (entry >= m_entry_count) entry = m_entry_count - 1;
    return entry;
}

_Dimension MWinButton::ChoiceGetSegment(int entry) const
{
    // Also keeps an empty choice away from the divisions below, where rows would be 0.
    if (m_entry_count <= 1) return m_drawn;
    const int rows = std::min(m_choice_rows, (int)m_entry_count);
    const int per_row = (m_entry_count + rows - 1) / rows;
    const float w = m_drawn.w / (float)per_row, h = m_drawn.h / (float)rows;
    // Must use the same grid as ChoiceGetItemFromMousePos, or clicks would miss the drawn
    // segments. Entry 4 of 5 in 2 rows lands in column 1, row 1.
    return {m_drawn.x + (float)(entry % per_row) * w, m_drawn.y + (float)(entry / per_row) * h, w, h};
}

// A layout without a choice inset of its own keeps the names off the segment
// edges by its text margin: at 0 a long name was squeezed to fill its
// segment edge to edge.
float MWinButton::ChoiceTextInset() const
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!layout) return 0;
    const float own = layout->Word(39);
    return own > 0 ? own : layout->Word(1);
}

_MWinTextureState MWinButton::ChoiceGetSegmentState(int segment) const
{
    // The order sets the priority: an inactive choice shows even its chosen segment as disabled,
    // so DrawChoice marks that one by its text. Highlighting covers all the unchosen segments at
    // once, not just the one under the mouse.
    if (!m_active) return MWIN_TEXSTATE_DISABLED;
    if (segment == m_entry_sel) return MWIN_TEXSTATE_PRESSED;
    const char style = m_mwin ? m_mwin->Settings().choice_highlight : 0;
    if (m_highlighted && style != 0 && style != 2) return MWIN_TEXSTATE_HIGHLIGHTED;
    return MWIN_TEXSTATE_NORMAL;
}

void MWinButton::DrawChoice(_MWinTextureState state)
{
    MWinTextures* textures = m_mwin ? m_mwin->GetTextures() : nullptr;
    if (!textures) return;
    if (m_entry_count <= 0)
    {
        // The passed state is used only here; with entries present, each segment works out its
        // own.
        DrawTexBut(state, &m_drawn);
        return;
    }
    const float inset = ChoiceTextInset();
    EngFont* font = GetFont();
    for (int i = 0; i < m_entry_count; i++)
    {
        const _Dimension segment = ChoiceGetSegment(i);
        DrawTexBut(ChoiceGetSegmentState(i), &segment);
        const char* text = EntryText(i);
        if (!font || !text || !text[0] || m_font == MWIN_FONT_NUM_NONE) continue;
        PrepareFont();
        // A fresh copy for each entry, so the multiplier and the greying don't build up from one
        // segment to the next.
        _ColourRGBA colour = m_text_colour;
        if (m_colour_mode != 0)
        {
            colour.r *= m_colour_multiplier.r;
            colour.g *= m_colour_multiplier.g;
            colour.b *= m_colour_multiplier.b;
            colour.a *= m_colour_multiplier.a;
        }
        // An inactive choice greys its other entries and keeps the chosen one clear.
        if (!m_active && i != m_entry_sel) colour.a *= 0.5f;
        font->SetColour(colour.r, colour.g, colour.b, colour.a);
        m_mwin->DrawText(m_font, MWIN_TEXT_ALIGN_CENTRE, inset, segment.x, segment.y, segment.w, segment.h, nullptr,
                         text, 0, 0, 1, m_shrink_to_fit);
    }
}

char MWinButton::ChoiceHandleKeyDown(int key)
{
    if (key != 13 && (key < 37 || key > 40)) return 0;
    const int last = m_entry_count - 1;
    // Starting from the current entry means a step past either end changes nothing, and
    // ChoiceSetSel is then told to notify only on a change. Key 13 alone wraps: with three entries
    // it goes 0, 1, 2, 0. From -1, keys 13, 39 and 40 move to entry 0.
    int target = m_entry_sel;
    if (key == 13)
        target = m_entry_sel >= last ? 0 : m_entry_sel + 1;
    else if ((key == 37 || key == 38) && m_entry_sel > 0)
        target = m_entry_sel - 1;
    else if ((key == 39 || key == 40) && m_entry_sel < last)
        target = m_entry_sel + 1;
    if (m_entry_count > 0) ChoiceSetSel(target, MWIN_NOTIFY_IF_CHANGED);
    return 1;
}
