#pragma once
// Turns mouse or finger drags over an area into a scroll position on one or
// two axes: a drag threshold, optional overscroll that springs back, and
// momentum after release on touch devices. Owners turn it on only on touch
// devices, feed it the mouse events that reach them, tick it once a frame and
// read the position back; on the desktop it stays off.
#include "EngMath.h"
#include "EngTypes.h"

enum _EngScrollerState : EngInt8
{
    ENG_SCROLLER_IDLE = 0,
    ENG_SCROLLER_PRESSED = 2,  // pressed inside the area
    ENG_SCROLLER_TRACKING = 3, // pressed and moved, not yet past the threshold
    ENG_SCROLLER_DRAGGING = 4,
};

struct _EngScrollerAxis
{
    EngUInt8 enabled;
    float position;
    float minimum, maximum, range; // range = maximum - minimum, 1 when that is 0
    float speed;                   // position change for a drag across the whole area
    float drag_start_position;
    EngInt8 state;
    float press_mouse, last_sample, previous_sample;
    double last_sample_time, previous_sample_time;
    float velocity; // mouse units per second divided by the range
    double sample_interval;
    float overscroll_limit;
    float decay, spring_rate; // per second
    float threshold;
    EngUInt8 overscroll_allowed;
    float last_mouse; // -9999 after a reset
};

class EngScroller
{
  public:
    EngScroller();
    ~EngScroller();

    // area null: 0, 0, 640, 480; an empty area turns the scroller off.
    void TurnOn(const _Dimension* area, char lock, char xEnabled, float xPosition, float xMinimum, float xMaximum,
                float xSpeed, float xThreshold, char xOverscrollAllowed, char yEnabled, float yPosition, float yMinimum,
                float yMaximum, float ySpeed, float yThreshold, char yOverscrollAllowed, float decay);
    void TurnOff() { m_on = 0; }
    char IsOn() const { return m_on; }
    // The owner moved the content by other means.
    void SetPosX(float position);
    void SetPosY(float position);
    float GetPosX() const { return m_axes[0].position; }
    float GetPosY() const { return m_axes[1].position; }
    const _EngScrollerAxis* GetAxis(int axis) const { return axis == 0 || axis == 1 ? &m_axes[axis] : nullptr; }

    char HandleMouseButton(char button, char pressed, float mouseX, float mouseY, char cancel, char tapsAllowed);
    char HandleMouseMove(float mouseX, float mouseY, char ignore);
    char HandleDoubleClick(char button, float x, float y);
    // Once a frame; busy while a tap is pending.
    bool Tick();

    // A tap is counted and kept while pending (0.3 s); nothing is told of it.
    int GetTapCount() const { return m_tap_count; }
    char IsTapPending() const { return m_tap_time != 0.0; }
    float GetTapX() const { return m_tap_x; }
    float GetTapY() const { return m_tap_y; }

  private:
    void Reset(int axis);
    void ResetAll();
    char ButtonAxis(int axis, char pressed);
    char MoveAxis(int axis);
    void TickAxis(int axis);
    bool IsMouseInArea() const;
    void AddReleaseVelocity(int axis);
    void TakeSample(int axis, float mouse, bool only_when_moved);
    float Mouse(int axis) const { return axis == 0 ? m_mouse_x : m_mouse_y; }
    float AreaSize(int axis) const { return axis == 0 ? m_area.w : m_area.h; }
    bool OtherAxisDragging(int axis) const;

    EngUInt8 m_on = 0;
    _Dimension m_area = {0, 0, 640, 480};
    EngUInt8 m_lock = 0;
    _EngScrollerAxis m_axes[2];
    float m_mouse_x = 0, m_mouse_y = 0;
    EngUInt8 m_pressed = 0;
    double m_press_time = 0;
    double m_tap_time = 0;
    int m_tap_count = 0;
    float m_tap_x = 0, m_tap_y = 0;
};
