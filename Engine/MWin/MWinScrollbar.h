#pragma once
// Scrollbars: a double-precision position between a minimum and a maximum,
// changed by dragging the thumb, clicking beside it (a big step), the wheel
// and the keys (small and big steps). The horizontal one is the slider of the
// option screens and can show its value after its caption and map its thumb
// on a logarithmic curve; the vertical one is the scroll bar of tab panels and
// script buttons. Both write their position to a bound variable and raise the
// button's callback with the position and whether the thumb is being dragged.
#include "MWinButton.h"

// What both scrollbars share; the axis decides along which side of the drawn
// area the thumb runs.
class MWinScrollbar : public MWinButton
{
  public:
    ~MWinScrollbar() override;

    void Render() override;
    char HandleMouseButtonPressed(char button, char pressed, char extra) override;
    char HandleDoubleClick(char button) override;
    void CancelPress() override;
    char HandleMouseMove() override;
    char HandleMouseWheel(int count) override;
    char HandleKeyDown(int key) override;
    char IsCapturingInput() override;
    void MouseLeft() override;

    // Ignored when min > max; a big step of 0 or less becomes a tenth of the
    // range, a small one a hundredth. The position becomes min.
    void SetRange(double min, double max, double big, double small);
    void SetRange(float min, float max, float big, float small);
    void SetRangeInt(int min, int max, int big, int small);
    // Clamps; an unchanged position (without force) only raises the callback.
    void SetPosDouble(double position, char dragging, char force, char notify);
    void SetPos(float position, char notify) { SetPosDouble(position, 0, 0, notify); }
    void SetPosInt(int position, char notify) { SetPosDouble(position, 0, 0, notify); }
    void SetPosUInt(unsigned position, char notify) { SetPosDouble(position, 0, 0, notify); }
    // -1 for a button that is not a scrollbar of this class's kind.
    double GetPos() const;
    float GetPosFloat() const { return (float)GetPos(); }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetBigStep() const { return m_big; }
    double GetSmallStep() const { return m_small; }
    // Binds a float variable and sets the position to multiplier * value.
    bool RegisterFloatVariable(float* variable, float multiplier, char notify);
    // The position from the bound char, int or float variable (times its multiplier).
    void UpdateFromRegisteredVariable(char notify);
    char IsMouseOverThumb();
    // The thumb's rectangle and the track in drawn (design) units.
    _Dimension GetThumbArea();
    _Dimension CaptionArea(const _Dimension& thumb);
    // The position for a thumb centred on the given mouse coordinate along the axis.
    double PositionFromMouse(float mouse);

  protected:
    MWinScrollbar(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
                  const char* caption, float x, float y, float w, float h);
    bool IsOwnKind(const char* caller) const;
    virtual void WriteValueText() {}
    virtual double ThumbOffset() const { return m_pos - m_min; }
    virtual double MapFromTrack(double p) const { return p; }
    void SmallStep(int direction);
    void BigStep(int direction);
    void EndDrag();
    void WriteBoundVariable();
    // Thumb size along and across the axis, track start and length.
    void Track(float* thumb_along, float* thumb_across, float* start, float* length);

    bool m_vertical;
    double m_pos = 0, m_min = 0, m_max = 100, m_big = 10, m_small = 1;
    EngUInt8 m_changed_while_dragging = 0;
    float m_grab_offset = 0;
};

class MWinHorzScrollbar : public MWinScrollbar
{
  public:
    MWinHorzScrollbar(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption, float x,
                      float y, float w, float h);

    // Only the natural curve is offered; another base is stored and reported.
    void UseLogScale(char on, float base);
    char IsLogScale() const { return m_log; }
    // Writes the value after the caption's first characters (all of them with
    // keep_caption), with places decimals, times the multiplier (1 when 0).
    void SetAutoTextFloat(char on, int places, char keep_caption, float multiplier, char brackets);
    bool RegisterCharVariable(char* variable, char notify);

  protected:
    void WriteValueText() override;
    double ThumbOffset() const override;
    double MapFromTrack(double p) const override;

    EngUInt8 m_log = 0;
    float m_log_base = 1;
    EngUInt8 m_text_mode = 0;
    EngInt32 m_prefix_length = 0;
    float m_text_multiplier = 1;
    EngUInt8 m_brackets = 0;
};

class MWinVertScrollbar : public MWinScrollbar
{
  public:
    MWinVertScrollbar(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption, float x,
                      float y, float w, float h);
};
