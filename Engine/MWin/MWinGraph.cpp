/*
 * Turns a row of values into coloured triangles and draws them over the button's background. The
 * setters store marks, values, colours or style and then call PositionUpdated, which recomputes
 * tick offsets and text anchors and, when a device exists, rewrites the axes, tick and data lists.
 * SetTexts only asks for a redraw, since texts are not part of the lists. Render uses what
 * PositionUpdated last left behind and computes no plot geometry itself. Marks must be set before
 * values, because SetMarks sizes the value array.
 */
#include "MWinGraph.h"

#include <cmath>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMemory.h"
#include "EngTriangleList.h"
#include "MWin.h"
#include "MWinWindow.h"

namespace
{
const int k_text_size = 32;
// These index m_lists; slot 1 is never filled and stays null.
const int k_list_axes = 0, k_list_ticks = 2, k_list_data = 3;
} // namespace

MWinGraph::MWinGraph(MWin* mwin, const char* id, MWinGroup* group, const char* caption, float x, float y, float w,
                     float h)
    : MWinButton(mwin, id, group, MWIN_BUTTON_GRAPH, "", caption, x, y, w, h)
{
    if (mwin)
    {
        const _MWinSettings& settings = mwin->Settings();
        m_mode = settings.graph_plot_mode;
        m_axes = settings.graph_axes;
        m_tick_mode = settings.graph_tick_mode;
        // The settings hold three colour triples in a row: axes, ticks, then data.
        memcpy(m_axes_colour, settings.graph_colours, sizeof(m_axes_colour));
        memcpy(m_ticks_colour, settings.graph_colours + 3, sizeof(m_ticks_colour));
        memcpy(m_data_colour, settings.graph_colours + 6, sizeof(m_data_colour));
    }
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    // Without a window layout the sizes keep the defaults from their member declarations.
    if (layout)
    {
        m_margin = layout->Word(48);
        m_line = layout->Word(49);
        m_axis = layout->Word(50);
        m_tick_thickness = layout->Word(51);
        m_tick_length = layout->Word(52);
    }
    if (m_mode < 0 || m_mode > 2) m_mode = MWIN_GRAPH_LINE;
    m_set_up = 1;
    UpdateArea();
}

MWinGraph::~MWinGraph()
{
    MWinGraph::DestroyGraphicsObjects();
    delete[] m_texts;
}

void MWinGraph::DestroyGraphicsObjects()
{
    for (EngTriangleList*& list : m_lists)
    {
        delete list;
        // Nulling each slot lets this run more than once and lets EnsureList build the list afresh
        // later.
        list = nullptr;
    }
    MWinButton::DestroyGraphicsObjects();
}

bool MWinGraph::SetMarks(double hmin, double hmax, int hcount, double vmin, double vmax, int vcount)
{
    // A line or area needs two points to span one segment, whereas a single bar can stand alone.
    const int least = m_mode == MWIN_GRAPH_BARS ? 1 : 2;
    if (hcount < least || vcount < least || hmax < hmin || vmax < vmin)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return false;
    }
    // The new array is filled on the side and swapped in only on success, so running out of memory
    // leaves the old marks, values and ranges untouched.
    std::vector<double> values;
    try
    {
        values.assign((size_t)hcount, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    m_values.swap(values);
    m_hmin = hmin;
    m_hmax = hmax;
    m_hcount = hcount;
    m_vmin = vmin;
    m_vmax = vmax;
    m_vcount = vcount;
    PositionUpdated();
    return true;
}

bool MWinGraph::SetMarkValue(int n, double value)
{
    if (!HasMarks())
    {
        DebugError(ENG_FN, "Marks not setup");
        return false;
    }
    if (n < 0 || n >= m_hcount)
    {
        DebugError(ENG_FN, "Invalid horz mark num %d", n);
        return false;
    }
    // The test is written as a negation so that NaN, which fails both comparisons, is caught too.
    // With a range of 0 to 100, 130 becomes 100, while -5 and NaN become 0.
    if (!(value >= m_vmin && value <= m_vmax))
    {
        DebugError(ENG_FN, "Warning - Invalid vert val %f - cropping", value);
        value = value > m_vmax ? m_vmax : m_vmin;
    }
    m_values[(size_t)n] = value;
    PositionUpdated();
    return true;
}

// A refused mode does not stop the rest: the other settings are still applied. Zero counts as a
// real value, so a margin of 0 removes the margin.
void MWinGraph::SetStyle(int mode, int axes, int tick_mode, float margin, float line, float axis, float tick_thickness,
                         float tick_length, float bar_gap)
{
    if (mode >= 0 && mode <= 2)
    {
        // A line or an area needs two points: marks made for bars may hold one.
        if (mode != MWIN_GRAPH_BARS && HasMarks() && (m_hcount < 2 || m_vcount < 2))
            DebugError(ENG_FN, "Invalid Parameters");
        else
            m_mode = mode;
    }
    if (axes >= 0) m_axes = (EngInt8)(axes != 0);
    if (tick_mode >= 0) m_tick_mode = tick_mode;
    if (margin >= 0) m_margin = margin;
    if (line >= 0) m_line = line;
    if (axis >= 0) m_axis = axis;
    if (tick_thickness >= 0) m_tick_thickness = tick_thickness;
    if (tick_length >= 0) m_tick_length = tick_length;
    if (bar_gap >= 0) m_bar_gap = bar_gap;
    PositionUpdated();
}

void MWinGraph::SetColours(float ar, float ag, float ab, float tr, float tg, float tb, float dr, float dg, float db)
{
    auto set = [](float* colour, float r, float g, float b)
    {
        if (r < 0) return;
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
    };
    set(m_axes_colour, ar, ag, ab);
    set(m_ticks_colour, tr, tg, tb);
    set(m_data_colour, dr, dg, db);
    PositionUpdated();
}

void MWinGraph::SetTexts(const char* top, const char* bottom, const char* left, const char* right)
{
    // Four nulls free the buffer. With at least one text given, the null ones are stored as empty
    // strings, so a call replaces all four texts and cannot update just one.
    if (!top && !bottom && !left && !right)
    {
        delete[] m_texts;
        m_texts = nullptr;
        RequestRedraw();
        return;
    }
    if (!m_texts)
    {
        // One block holds the four texts at fixed steps of 32 characters, so text 2 starts at
        // offset 64.
        m_texts = new (std::nothrow) char[4 * k_text_size];
        if (!m_texts)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return;
        }
    }
    const char* texts[4] = {top, bottom, left, right};
    for (int i = 0; i < 4; i++)
        EngSafeStrcpy(m_texts + i * k_text_size, texts[i] ? texts[i] : "", k_text_size);
    RequestRedraw();
}

void MWinGraph::SetBarRange(float start, float end)
{
    // An end of 0 or below returns the bars to the full slot width; the stored start and end are
    // then ignored.
    if (end > 0)
    {
        m_bar_range = 1;
        m_bar_start = start;
        m_bar_end = end;
    }
    else
        m_bar_range = 0;
    PositionUpdated();
}

double MWinGraph::GetMarkValue(int n) const
{
    return n >= 0 && n < (int)m_values.size() ? m_values[(size_t)n] : 0;
}

float MWinGraph::GetTickOffsetX(int n) const
{
    return n >= 0 && n < (int)m_tick_x.size() ? m_tick_x[(size_t)n] : 0;
}

float MWinGraph::GetTickOffsetY(int k) const
{
    return k >= 0 && k < (int)m_tick_y.size() ? m_tick_y[(size_t)k] : 0;
}

const char* MWinGraph::GetAxisText(int which) const
{
    return m_texts && which >= 0 && which < 4 ? m_texts + which * k_text_size : "";
}

void MWinGraph::GetTextPoint(int which, float* x, float* y) const
{
    if (which < 0 || which > 3) which = 0;
    if (x) *x = m_text_points[which][0];
    if (y) *y = m_text_points[which][1];
}

const EngTriangleList* MWinGraph::GetList(int which) const
{
    return which >= 0 && which < 4 ? m_lists[which] : nullptr;
}

// Five values give five bars, but only four segments in line or area mode, where each one joins
// two neighbours. The tick positions number one more than this result.
int MWinGraph::Segments() const
{
    if (!HasMarks()) return 0;
    return m_mode == MWIN_GRAPH_BARS ? m_hcount : m_hcount - 1;
}

bool MWinGraph::EnsureList(int which, EngUInt32 triangles)
{
    EngTriangleList*& list = m_lists[which];
    // A list with the right triangle count is kept and its vertices are overwritten by the caller;
    // only a change of count forces it to be created again.
    if (list && list->IsCreated() && list->GetNumTriangles() == triangles) return true;
    if (!list)
    {
        list = new (std::nothrow) EngTriangleList();
        if (!list)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return false;
        }
    }
    else
        list->Destroy();
    return list->Create(ETLT_POS_COL, nullptr, triangles) != 0;
}

// Two triangles covering the rectangle, in layout units.
void MWinGraph::Rectangle(EngTriangleList* list, EngUInt32 first, float x0, float y0, float x1, float y1,
                          const float* colour)
{
    // Both triangles share the diagonal from (x1, y0) to (x0, y1) and wind the same way round.
    list->SetPositionsRatioed(first, x0, y0, 0, x1, y0, 0, x0, y1, 0);
    list->SetPositionsRatioed(first + 1, x1, y0, 0, x1, y1, 0, x0, y1, 0);
    list->SetColour(first, colour[0], colour[1], colour[2], 1);
    list->SetColour(first + 1, colour[0], colour[1], colour[2], 1);
}

void MWinGraph::PositionUpdated()
{
    RequestRedraw();
    // The tick offsets do not need a device: they follow the area and the marks.
    const float x = m_drawn.x, y = m_drawn.y, w = m_drawn.w, h = m_drawn.h;
    // The plot area runs from a to b across and from c to d downwards. A drawn area at 100, 50
    // sized 200 by 120 with margin 10 gives a = 110, b = 290, c = 60 and d = 160. With an axis
    // thickness of 2 the baseline y0 is 158, the upper edge of the horizontal axis.
    const float a = x + m_margin, c = y + m_margin, b = x + w - m_margin, d = y + h - m_margin;
    const float aw = m_axis, tt = m_tick_thickness, tl = m_tick_length;
    const float y0 = d - aw;
    const int n = Segments();

    m_tick_x.clear();
    m_tick_y.clear();
    if (n > 0)
    {
        m_tick_x.resize((size_t)n + 1);
        // Half a thickness is kept free at both ends so that the outer ticks stay inside a to b.
        // For a = 110, b = 290 and thickness 2, the first tick is centred on 111 and the last on
        // 289, stored as 111 / 320 and 289 / 320.
        for (int j = 0; j <= n; j++)
            m_tick_x[(size_t)j] = (tt / 2 + a + (b - a - tt) * (float)j / (float)n) / 320.0f;
        // One vertical mark has no spacing: its tick stays at offset 0.
        m_tick_y.assign((size_t)m_vcount, 0.0f);
        // Vertical marks count upwards from the bottom, so k = 0 lies next to d. The division by
        // the count less one is why a single mark is left out here.
        if (m_vcount > 1)
            for (int k = 0; k < m_vcount; k++)
                m_tick_y[(size_t)k] = (d - tt / 2 - (d - c - tt) * (float)k / (float)(m_vcount - 1)) / -240.0f;
    }

    // The anchors sit 3 units beyond the outer tick ends: with tick length 8, the top and bottom
    // texts are anchored 11 units left of a.
    const float points[4][2] = {{a - tl - 3, c}, {a - tl - 3, y0}, {a + aw, d + tl + 3}, {b, d + tl + 3}};
    memcpy(m_text_points, points, sizeof(m_text_points));

    // Everything above works without a device; from here on the triangle lists are written.
    if (!eng_main_device) return;
    if (!EnsureList(k_list_axes, 4) || !EnsureList(k_list_ticks, 4)) return;
    EngTriangleList* axes = m_lists[k_list_axes];
    Rectangle(axes, 0, a, c, a + aw, d, m_axes_colour);
    Rectangle(axes, 2, a, y0, b, d, m_axes_colour);
    EngTriangleList* ticks = m_lists[k_list_ticks];
    // Each template is centred on 0 along the direction it will be moved and already has its final
    // place in the other. DrawTicks shifts the first only in y and the second only in x.
    Rectangle(ticks, 0, a - tl, -tt / 2, a, tt / 2, m_ticks_colour);
    Rectangle(ticks, 2, -tt / 2, d, tt / 2, d + tl, m_ticks_colour);

    if (n <= 0)
    {
        if (m_lists[k_list_data]) m_lists[k_list_data]->Destroy();
        return;
    }
    if (!EnsureList(k_list_data, (EngUInt32)(2 * n))) return;
    EngTriangleList* data = m_lists[k_list_data];
    const double range = m_vmax - m_vmin;
    // Points are spread evenly from the inner edge of the vertical axis to b. With a = 110, axis
    // 2, b = 290 and four segments they fall at 112, 156.5, 201, 245.5 and 290.
    auto px = [&](int j) { return a + aw + (b - a - aw) * (float)j / (float)n; };
    auto py = [&](int j)
    {
        // A range with equal ends would divide by zero, so its points lie on the baseline.
        // Otherwise 25 in a range of 0 to 100, with y0 = 158 and c = 60, gives 158 - 0.25 * 98 =
        // 133.5.
        if (range == 0 || j >= m_hcount) return y0;
        return y0 - (float)((m_values[(size_t)j] - m_vmin) / range) * (y0 - c);
    };
    const float* colour = m_data_colour;
    for (int j = 0; j < n; j++)
    {
        const EngUInt32 t = (EngUInt32)(2 * j);
        const float x1 = px(j), x2 = px(j + 1);
        if (m_mode == MWIN_GRAPH_LINE)
        {
            const float y1 = py(j), y2 = py(j + 1);
            // Screen y grows downwards, hence y1 - y2 for the slope. The offset (dx, dy) is
            // perpendicular to the segment and half the line thickness long: a flat segment with
            // thickness 4 gets dx = 0 and dy = 2.
            const float r = std::atan2(y1 - y2, x2 - x1);
            const float half = m_line / 2;
            const float dx = half * std::sin(r), dy = half * std::cos(r);
            data->SetPositionsRatioed(t, x1 + dx, y1 + dy, 0, x2 + dx, y2 + dy, 0, x1 - dx, y1 - dy, 0);
            data->SetPositionsRatioed(t + 1, x2 + dx, y2 + dy, 0, x2 - dx, y2 - dy, 0, x1 - dx, y1 - dy, 0);
            data->SetColour(t, colour[0], colour[1], colour[2], 1);
            data->SetColour(t + 1, colour[0], colour[1], colour[2], 1);
        }
        else if (m_mode == MWIN_GRAPH_AREA)
        {
            const float y1 = py(j), y2 = py(j + 1);
            // The two triangles fill the shape between the segment and the baseline.
            data->SetPositionsRatioed(t, x1, y1, 0, x2, y2, 0, x1, y0, 0);
            data->SetPositionsRatioed(t + 1, x2, y2, 0, x2, y0, 0, x1, y0, 0);
            data->SetColour(t, colour[0], colour[1], colour[2], 1);
            data->SetColour(t + 1, colour[0], colour[1], colour[2], 1);
        }
        else
        {
            const float slot = x2 - x1;
            // Half the gap comes off each side of a slot. A slot from 112 to 156.5 with gap 10
            // gives a bar from 117 to 151.5.
            float g = m_bar_gap / 2;
            if (g >= slot) g = 0;
            float left = x1 + g, right = x2 - g;
            if (m_bar_range)
            {
                // The fractions are taken of the whole slot, and the half gap is then still
                // removed from each side.
                left = x1 + m_bar_start * slot + g;
                right = x1 + m_bar_end * slot - g;
            }
            Rectangle(data, t, left, py(j), right, y0, colour);
        }
    }
}

// Relies on Render having checked that the device exists. Tick mode 0 or below draws none, 1 draws
// the first and last of each row, and higher modes draw them all.
void MWinGraph::DrawTicks()
{
    EngTriangleList* ticks = m_lists[k_list_ticks];
    if (!ticks || !ticks->IsCreated() || m_tick_mode <= 0 || !HasMarks()) return;
    const int vcount = (int)m_tick_y.size(), hcount = (int)m_tick_x.size();
    ticks->StartRenderParts();
    for (int k = 0; k < vcount; k++)
    {
        if (m_tick_mode == 1 && k != 0 && k != vcount - 1) continue;
        eng_main_device->SetWorldMatrixToPosition(0, m_tick_y[(size_t)k], 0);
        ticks->RenderPart(0, 2);
    }
    for (int j = 0; j < hcount; j++)
    {
        if (m_tick_mode == 1 && j != 0 && j != hcount - 1) continue;
        eng_main_device->SetWorldMatrixToPosition(m_tick_x[(size_t)j], 0, 0);
        ticks->RenderPart(2, 2);
    }
    ticks->EndRenderParts();
    // Without this reset the data list, drawn next, would be shifted by the last tick's offset.
    eng_main_device->SetWorldMatrixToIdentity();
}

void MWinGraph::DrawTexts()
{
    if (!m_texts || !m_mwin) return;
    EngFont* font = GetFont();
    if (!font) return;
    PrepareFont();
    const float height = font->GetHeight(1);
    // The text box is 200 units wide and placed so that its right edge or its centre falls on the
    // anchor, depending on the alignment.
    const float wide = 200;
    for (int i = 0; i < 4; i++)
    {
        const char* text = m_texts + i * k_text_size;
        if (!text[0]) continue;
        const float px = m_text_points[i][0], py = m_text_points[i][1];
        switch (i)
        {
        case 0: // right-aligned, centred on its point
            m_mwin->DrawText(m_font, MWIN_TEXT_ALIGN_RIGHT, 0, px - wide, py - height / 2, wide, height, nullptr, text,
                             0, 0, 1, 0);
            break;
        case 1: // right-aligned, above its point
            m_mwin->DrawText(m_font, MWIN_TEXT_ALIGN_RIGHT, 0, px - wide, py - height, wide, height, nullptr, text, 0,
                             0, 1, 0);
            break;
        default: // centred below its point
            m_mwin->DrawText(m_font, MWIN_TEXT_ALIGN_CENTRE, 0, px - wide / 2, py, wide, height, nullptr, text, 0, 0, 1,
                             0);
            break;
        }
    }
}

void MWinGraph::Render()
{
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    DrawTexBut(GetTextureState(), &m_drawn);
    EndRender();
    if (!eng_main_device) return;
    // The lists carry positions and colours only, so the texture left from the background must not
    // stay bound while they are drawn.
    if (eng_main_device->GetDX9()) eng_main_device->GetDX9()->SetNoTexture();
    if (m_axes && m_lists[k_list_axes] && m_lists[k_list_axes]->IsCreated()) m_lists[k_list_axes]->Render();
    DrawTicks();
    // The data comes after the axes and ticks, and the texts last, so later parts lie over earlier
    // ones.
    EngTriangleList* data = m_lists[k_list_data];
    if (data && data->IsCreated() && HasMarks()) data->Render();
    DrawTexts();
}
