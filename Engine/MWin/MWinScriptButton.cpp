/*
 * Shows a box of wrapped text paragraphs in a few styles and scrolls them by line. The shared
 * state is m_scroll, a line number that may have a fraction: the scrollbar writes it through a
 * registered variable, the touch scroller in Tick, and RenderTexts turns it into a first paragraph
 * and a number of lines to skip. Layout works out the text width, the thumb figures and the
 * scrollbar's range from the line counts and the box, so it has to run again after either changes.
 * The scrollbar belongs to the box, which draws it and forwards input to it.
 */
#include "MWinScriptButton.h"

#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngMemory.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"

namespace
{
// Layout words of the box's parts.
const int k_word_scrollbar_column = 28;
// MWinScrollbar::Track takes the width of a vertical thumb from the same layout word.
const int k_word_scrollbar_width = 26;
const int k_word_text_inset_x = 40;
const int k_word_text_inset_y = 41;

// "Multi-line not working" could repeat every frame.
const int k_log_limit = 5;
// Shared by all boxes and not reset, so after five reports the message stays silent until the
// program ends.
int g_multiline_reports = 0;
} // namespace

// Without textures, or when the allocation fails, m_scrollbar stays null and the box works without
// one. That is why the other methods test the pointer first.
MWinScriptButton::MWinScriptButton(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, float x, float y,
                                   float w, float h)
    : MWinButton(mwin, id, group, MWIN_BUTTON_TAB_PANEL, texbut, "", x, y, w, h)
{
    SetType(MWIN_BUTTON_SCRIPT);
    SetDefaults();
    if (m_mwin && m_mwin->GetTextures())
    {
        const float width = m_mwin->GetScreenLayout()->vert_scrollbar_width;
        // Owned by the box, not listed in the group: the box draws it and hands it its input.
        m_scrollbar = new (std::nothrow) MWinVertScrollbar(m_mwin, MWIN_SCRIPT_SCROLLBAR_ID, m_group,
                                                           "MWIN_TEXBUT_DEFAULT", "", x + w - width, y, width, h);
        if (m_scrollbar)
        {
            // A placeholder until Layout sets the real range. SetRange also marks the scrollbar as
            // set up, and its input handlers refuse everything before that.
            m_scrollbar->SetRangeInt(0, 1, 0, 0);
            m_scrollbar->SetPos(0, MWIN_NOTIFY_NEVER);
            m_scrollbar->Hide();
        }
        else
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
    }
    Layout();
}

MWinScriptButton::~MWinScriptButton()
{
    // Layout gave the scrollbar the address of m_scroll, so it is deleted while that member still
    // exists.
    delete m_scrollbar;
    m_scrollbar = nullptr;
    FreeParagraphs();
    EngFree(m_text, 0, ENG_FN);
    m_text = nullptr;
    m_visible_lines = m_total_lines = 0;
    m_scroll = 0;
    m_scroller.TurnOff();
}

void MWinScriptButton::SetDefaults()
{
    // Opaque white, with scale 0, which RenderTexts takes as the button's own size.
    for (_MWinScriptStyle& s : m_styles)
        s = {1, 1, 1, 1, 0};
}

float MWinScriptButton::Word(int n) const
{
    // The window's layout goes before the program's. With neither, the word is 0, so the insets
    // vanish and the text gets the whole box.
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!layout && m_mwin) layout = m_mwin->GetScreenLayout();
    return layout ? layout->Word(n) : 0;
}

bool MWinScriptButton::IsTouch() const
{
    return EngWhichDeviceGetKind() != 0;
}

_Dimension MWinScriptButton::Box() const
{
    return m_drawn;
}

bool MWinScriptButton::SetStyle(int style, float red, float green, float blue, float alpha, float scale)
{
    if (style == 0)
    {
        DebugError(ENG_FN, "Style 0 is the button style and cannot be changed");
        return false;
    }
    // Index 0 exists in m_styles but cannot be set, and RenderTexts does not read it either.
    if (style < 1 || style > 4)
    {
        DebugError(ENG_FN, "Invalid style num %d", style);
        return false;
    }
    m_styles[style] = {red, green, blue, alpha, scale};
    // Only the drawing changes: a new scale does not wrap the text again, so the line counts stay
    // as the owner gave them.
    RequestRedraw();
    return true;
}

const _MWinScriptStyle* MWinScriptButton::GetStyle(int style) const
{
    return style >= 1 && style <= 4 ? &m_styles[style] : nullptr;
}

void MWinScriptButton::FreeParagraphs()
{
    // The text and the line counts stay; RenderTexts draws nothing once the paragraph count is 0.
    EngFree(m_paragraphs, 0, ENG_FN);
    m_paragraphs = nullptr;
    m_num_paragraphs = 0;
}

bool MWinScriptButton::SetScriptForTests(const char* text, const _MWinScriptParagraph* paragraphs, int count,
                                         int visibleLines, int totalLines, char scrolling)
{
    FreeParagraphs();
    EngFree(m_text, 0, ENG_FN);
    m_text = text ? EngMallocStringFromString(text, 1, ENG_FN) : nullptr;
    // A count of 0 or a null array is accepted and leaves the box without paragraphs, and so not
    // set up.
    if (count > 0 && paragraphs)
    {
        m_paragraphs =
            (_MWinScriptParagraph*)EngMalloc((EngUInt32)(sizeof(_MWinScriptParagraph) * (size_t)count), ENG_FN, 1);
        if (!m_paragraphs) return false;
        memcpy(m_paragraphs, paragraphs, sizeof(_MWinScriptParagraph) * (size_t)count);
        m_num_paragraphs = count;
    }
    m_visible_lines = visibleLines;
    m_total_lines = totalLines;
    m_scrolling = scrolling ? 1 : 0;
    m_scroll = 0;
    // Ready once it has a script to show.
    m_set_up = m_num_paragraphs > 0 ? 1 : 0;
    // Must follow the new counts and the scroll reset, because Layout decides from them whether a
    // scrollbar is needed.
    Layout();
    RequestRedraw();
    return true;
}

// ---------------------------------------------------------------- layout

void MWinScriptButton::PositionUpdated()
{
    Layout();
    RequestRedraw();
}

void MWinScriptButton::Layout()
{
    const _Dimension box = Box();
    const float column = Word(k_word_scrollbar_column), bar = Word(k_word_scrollbar_width);
    // Also catches a box with no lines at all, which keeps a zero total out of the division below.
    if (!m_scrolling || m_total_lines <= m_visible_lines)
    {
        m_scrollbar_shown = 0;
        if (m_scrollbar) m_scrollbar->Hide();
        m_text_width = box.w;
        if (IsTouch() && m_total_lines <= 0) m_scroller.TurnOff();
        return;
    }
    // The thumb takes the visible share of the height: 10 of 40 lines in a box 200 high give 50.
    // Very long texts still get 3.
    m_thumb_length = (float)m_visible_lines / (float)m_total_lines * box.h;
    if (m_thumb_length < 3) m_thumb_length = 3;
    // One line in all has nowhere to move the thumb to.
    const int line = (int)m_scroll;
    m_thumb_top = box.y + (m_total_lines > 1 ? (float)line * box.h / (float)(m_total_lines - 1) : 0);
    if (m_thumb_top + m_thumb_length > box.y + box.h) m_thumb_top = box.y + box.h - m_thumb_length;
    m_scrollbar_shown = 1;
    m_text_width = box.w - column;
    m_scrollbar_column = {box.x + box.w - column, box.y, column, box.h};
    if (IsTouch())
        m_scroller.TurnOn(&box, 1, 0, 0, 0, 0, 0, 0, 0, 1, m_scroll, 0, (float)(m_total_lines - m_visible_lines),
                          (float)m_visible_lines, 0, 1, 1);
    if (!m_scrollbar) return;
    // The bar is centred in its column: a column of 20 and a bar of 12 leave 4 on each side.
    m_scrollbar->SetArea(m_area.x + m_area.w - column + (column - bar) / 2, m_area.y, bar, m_area.h);
    m_scrollbar->Show();
    // SetRange moves the scrollbar to its minimum, and registering the variable then reads the
    // position back from m_scroll, so m_scroll must hold the reader's place at that moment.
    const float scroll = m_scroll;
    // The minimum lies just below 0 so that a step of one line up from about 1 is not refused over
    // a small fraction: 0.95 - 1 = -0.05 is still in range.
    m_scrollbar->SetRange(-0.1, (double)(m_total_lines - m_visible_lines), (double)m_visible_lines, 1.0);
    m_scroll = scroll;
    // If the text became shorter, the scroll is clamped to the new end and written back to
    // m_scroll.
    m_scrollbar->RegisterFloatVariable(&m_scroll, 1, MWIN_NOTIFY_NEVER);
}

// ---------------------------------------------------------------- drawing

void MWinScriptButton::DrawBack()
{
    _Dimension area = m_drawn;
    if (m_scrollbar_shown) area.w -= m_scrollbar_column.w;
    DrawTexBut(GetTextureState(), &area);
}

void MWinScriptButton::Render()
{
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    DrawBack();
    RenderTexts();
    if (m_render_callback) m_render_callback(this, &m_drawn, GetTextureState(), m_render_user, m_render_value);
    EndRender();
    // Drawn after EndRender because the scrollbar runs its own BeginRender and EndRender.
    if (m_scrollbar && m_scrollbar_shown) m_scrollbar->Render();
}

void MWinScriptButton::RenderTexts()
{
    if (m_num_paragraphs <= 0 || !m_paragraphs || !m_text) return;
    EngFont* font = GetFont();
    if (!font) return;
    const float inset_x = Word(k_word_text_inset_x), inset_y = Word(k_word_text_inset_y);
    _Dimension box = {m_drawn.x + inset_x, m_drawn.y + inset_y, m_text_width - 2 * inset_x, m_drawn.h - 2 * inset_y};
    if (box.w <= 0 || box.h <= 0) return;
    PrepareFont();
    float base_x, base_y;
    font->GetScale(&base_x, &base_y);
    const float line_height = font->GetHeight(1);
    const int buffer_length = (int)strlen(m_text);

    // The paragraph holding the first line shown.
    const int scroll_line = (int)m_scroll;
    int first = 0;
    for (int i = 0; i < m_num_paragraphs; i++)
        if (m_paragraphs[i].first_line <= scroll_line) first = i;
    int skip = scroll_line - m_paragraphs[first].first_line;
    if (skip >= m_paragraphs[first].lines && first + 1 < m_num_paragraphs)
    {
        first++;
        skip = 0;
    }
    if (first > 0 && !m_paragraphs[first - 1].ends_line)
    {
        first--;
        skip = scroll_line - m_paragraphs[first].first_line;
    }
    if (skip < 0) skip = 0;

    _ColourRGBA own;
    TextColourForDrawing(&own);
    float y = box.y - (m_scroll - (float)scroll_line) * line_height;
    TurnOffCrop();
    // Text is cropped to the inset box, so a line scrolled halfway out is cut at its edge. The
    // button's crop is turned on again at the end.
    TurnOnCropToArea(&box);
    EngFontPrepareForDrawing(1);
    for (int i = first; i < m_num_paragraphs; i++)
    {
        const _MWinScriptParagraph& p = m_paragraphs[i];
        if (p.text_start < 0 || p.text_start > buffer_length) continue;
        const bool styled = p.style >= 1 && p.style <= 4;
        const _MWinScriptStyle* style = styled ? &m_styles[p.style] : nullptr;
        if (style)
            font->SetColour(style->r, style->g, style->b, style->a);
        else
            font->SetColour(own.r, own.g, own.b, own.a);
        const int align = p.alignment >= 0 && p.alignment <= 2 ? p.alignment : (int)m_align;
        const float scale = style && style->scale > 0 ? style->scale : 1;
        font->SetScale(base_x * scale, base_y * scale);
        // The paragraph ends where its record says; the buffer is cut there while it is drawn.
        const bool cut = p.text_end >= p.text_start && p.text_end < buffer_length;
        const bool wrong = !cut && p.text_end != buffer_length;
        if (wrong) DebugError(ENG_FN, "Something wrong A (%d, %d).", (int)p.text_end, buffer_length);
        char saved = 0;
        if (cut)
        {
            saved = m_text[p.text_end];
            m_text[p.text_end] = 0;
        }
        const float anchor = align == 1 ? box.x + box.w / 2 : align == 2 ? box.x + box.w : box.x;
        float widest = 0, used = 0;
        int lines = 0;
        char all_shown = 1;
        font->DrawMultilineText(anchor, y, box.w, box.y + box.h - y + 2 * line_height, (char)align, 0,
                                m_text + p.text_start, 1, i == first ? skip : 0, &widest, &used, &lines, &all_shown);
        // Must come before the loop goes on or breaks off; otherwise the text would stay cut short
        // at this paragraph.
        if (cut) m_text[p.text_end] = saved;
        if (wrong) DebugError(ENG_FN, "Something wrong B (%d, %d).", (int)p.text_end, buffer_length);
        if (lines == 0 && g_multiline_reports < k_log_limit)
        {
            g_multiline_reports++;
            DebugError(ENG_FN, "Multi-line not working for paragraph %d: <%s>", i, m_text + p.text_start);
        }
        y += used;
        // The next paragraph continues on the line just drawn, so y goes back up by one line.
        if (!p.ends_line) y -= line_height;
        if (y > box.y + box.h + 2 * line_height || !all_shown) break;
    }
    EngFontRestoreAfterDrawing();
    font->SetScale(base_x, base_y);
    TurnOffCrop();
    TurnOnCrop();
}

// ---------------------------------------------------------------- input

bool MWinScriptButton::OffersToScrollbar() const
{
    // A drag still belongs to the scrollbar after the pointer has slipped off it.
    return m_scrollbar && m_scrollbar_shown && (m_scrollbar->IsDragging() || m_scrollbar->IsMouseOver());
}

char MWinScriptButton::HandleMouseButtonPressed(char button, char pressed, char extra)
{
    if (OffersToScrollbar())
    {
        const char taken = m_scrollbar->HandleMouseButtonPressed(button, pressed, extra);
        Layout();
        // Tick copies the scroller's position into m_scroll, so without this the next tick would
        // undo what the scrollbar just did.
        if (IsTouch()) m_scroller.SetPosY(m_scroll);
        return taken;
    }
    const char taken = MWinButton::HandleMouseButtonPressed(button, pressed, extra);
    if (taken && IsTouch() && m_mwin)
        m_scroller.HandleMouseButton(button, pressed, m_mwin->GetMouseX(), m_mwin->GetMouseY(), 0, 0);
    return taken;
}

char MWinScriptButton::HandleDoubleClick(char button)
{
    if (OffersToScrollbar()) return m_scrollbar->HandleDoubleClick(button);
    if (IsTouch() && m_mwin) return m_scroller.HandleDoubleClick(button, m_mwin->GetMouseX(), m_mwin->GetMouseY());
    return 0;
}

void MWinScriptButton::CancelPress()
{
    if (m_scrollbar) m_scrollbar->CancelPress();
    if (IsTouch()) m_scroller.HandleMouseButton(0, 0, 0, 0, 1, 0);
    MWinButton::CancelPress();
}

char MWinScriptButton::HandleMouseMove()
{
    // The drag goes first and ends here, so the scroller cannot move the text at the same time.
    // Layout then follows the m_scroll that the drag wrote.
    if (m_scrollbar && m_scrollbar->IsDragging())
    {
        m_scrollbar->HandleMouseMove();
        Layout();
        RequestRedraw();
        return 1;
    }
    if (IsTouch() && m_mwin && m_scroller.HandleMouseMove(m_mwin->GetMouseX(), m_mwin->GetMouseY(), 0))
    {
        RequestRedraw();
        return 1;
    }
    return MWinButton::HandleMouseMove();
}

char MWinScriptButton::HandleMouseWheel(int count)
{
    if (!m_set_up || !m_highlighted || !m_scrollbar || !m_scrollbar_shown) return 0;
    const double before = m_scrollbar->GetPos();
    const char taken = m_scrollbar->HandleMouseWheel(count);
    // A step up that cannot be taken whole still reaches the top.
    if (count > 0 && before > 0 && m_scrollbar->GetPos() == before)
    {
        m_scroll = 0;
        m_scrollbar->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
    }
    Layout();
    RequestRedraw();
    return taken;
}

char MWinScriptButton::HandleKeyDown(int key)
{
    if (!m_set_up || !m_highlighted || !m_scrollbar) return 0;
    const char taken = m_scrollbar->HandleKeyDown(key);
    Layout();
    return taken;
}

char MWinScriptButton::IsCapturingInput()
{
    return m_scrollbar ? m_scrollbar->IsCapturingInput() : 0;
}

void MWinScriptButton::MouseEntered()
{
    MWinButton::MouseEntered();
    // The scrollbar ignores the wheel and keys unless it is highlighted, so it is told when the
    // pointer enters any part of the box.
    if (m_scrollbar) m_scrollbar->MouseEntered();
}

void MWinScriptButton::MouseLeft()
{
    MWinButton::MouseLeft();
    if (m_scrollbar) m_scrollbar->MouseLeft();
}

char MWinScriptButton::Tick()
{
    if (!IsTouch()) return 0;
    // While the thumb is dragged the scroller is not read, so the two do not fight over m_scroll.
    if (m_set_up && m_scroller.IsOn() && !(m_scrollbar && m_scrollbar->IsDragging()))
    {
        m_scroller.Tick();
        m_scroll = m_scroller.GetPosY();
        if (m_scrollbar) m_scrollbar->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
        RequestRedraw();
    }
    return 1;
}
