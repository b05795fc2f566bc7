#pragma once
// A graph: a row of values plotted as a thick line, a filled area or bars over
// an L-shaped pair of axes with tick marks and four axis texts. The plot is
// kept as triangle lists, rebuilt whenever the area, the marks, the values or
// the style change, and drawn with the device's 2-D transform; the tick marks
// are two templates moved into place for each tick.
#include "MWinButton.h"

#include <vector>

class EngTriangleList;

enum _MWinGraphPlotMode : EngInt32
{
    MWIN_GRAPH_LINE = 0,
    MWIN_GRAPH_AREA = 1,
    MWIN_GRAPH_BARS = 2,
};

class MWinGraph : public MWinButton
{
  public:
    MWinGraph(MWin* mwin, const char* id, MWinGroup* group, const char* caption, float x, float y, float w, float h);
    ~MWinGraph() override;

    void DestroyGraphicsObjects() override;
    void PositionUpdated() override;
    void Render() override;

    // Counts below 1 (bars) or 2 (line and area) or a reversed range are
    // refused; the values all become 0.
    bool SetMarks(double hmin, double hmax, int hcount, double vmin, double vmax, int vcount);
    // A value outside the vertical range is cropped to it.
    bool SetMarkValue(int n, double value);
    // Negative values (and a mode above 2) keep the current setting.
    void SetStyle(int mode, int axes, int tick_mode, float margin, float line, float axis, float tick_thickness,
                  float tick_length, float bar_gap);
    // A triple whose first component is negative keeps its colour.
    void SetColours(float ar, float ag, float ab, float tr, float tg, float tb, float dr, float dg, float db);
    // Top, bottom, left and right; each at most 31 characters, null for none.
    void SetTexts(const char* top, const char* bottom, const char* left, const char* right);
    // With end above 0 each bar covers the fraction start to end of its slot.
    void SetBarRange(float start, float end);

    int GetPlotMode() const { return m_mode; }
    int GetHorzCount() const { return m_hcount; }
    int GetVertCount() const { return m_vcount; }
    double GetMarkValue(int n) const;
    // Tick offsets in clip units (x / 320, y / -240), as drawn.
    float GetTickOffsetX(int n) const;
    float GetTickOffsetY(int k) const;
    const char* GetAxisText(int which) const;
    // The text anchor points: top, bottom, left, right.
    void GetTextPoint(int which, float* x, float* y) const;
    // The lists as last built (null before a device made them): 0 axes,
    // 2 tick templates, 3 data.
    const EngTriangleList* GetList(int which) const;

  private:
    bool HasMarks() const { return !m_values.empty(); }
    int Segments() const;
    bool EnsureList(int which, EngUInt32 triangles);
    void Rectangle(EngTriangleList* list, EngUInt32 first, float x0, float y0, float x1, float y1, const float* colour);
    void DrawTicks();
    void DrawTexts();

    double m_hmin = 0, m_hmax = 100;
    EngInt32 m_hcount = 0;
    double m_vmin = 0, m_vmax = 100;
    EngInt32 m_vcount = 4;
    float m_text_points[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // Per point its value; per tick position its x offset; per vertical mark its y offset.
    std::vector<double> m_values;
    std::vector<float> m_tick_x;
    std::vector<float> m_tick_y;
    char* m_texts = nullptr; // four texts of 32 characters
    EngInt32 m_mode = MWIN_GRAPH_LINE;
    EngInt8 m_axes = 1;
    EngInt32 m_tick_mode = 1;
    float m_margin = 0, m_line = 4, m_axis = 2, m_tick_thickness = 2, m_tick_length = 8, m_bar_gap = 0;
    EngInt32 m_bar_range = 0;
    float m_bar_start = 0, m_bar_end = 1;
    float m_axes_colour[3] = {0.6f, 0.6f, 0.6f};
    float m_ticks_colour[3] = {0.6f, 0.6f, 0.6f};
    float m_data_colour[3] = {1, 1, 1};
    EngTriangleList* m_lists[4] = {nullptr, nullptr, nullptr, nullptr};
};
