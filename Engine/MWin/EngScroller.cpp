/*
 * Turns mouse presses and moves into scroll positions on two axes, with taps, gliding and a spring
 * back from beyond the ends. Each axis goes from idle to pressed, to tracking on the first move,
 * and to dragging once the threshold is passed; a release makes it idle again. Button and move
 * handlers change the states and take mouse samples, and a release turns the last two samples into
 * a velocity. Tick then applies that velocity and the spring, so it must run each frame. TurnOn
 * has to come first, since the handlers and Tick do nothing while the scroller is off.
 */
#include "EngScroller.h"

#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"

namespace
{
const double k_tap_time = 0.2;    // a release this soon after the press, without a drag, is a tap
const double k_tap_pending = 0.3; // how long a tap stays pending
// Samples lie more than this many seconds apart, so the release speed is not worked out from a
// tiny time step.
const double k_sample_interval = 0.005;
// How far a glide may run past either end, in units of position.
const float k_overscroll_limit = 100;
// Marks last_mouse as holding no known mouse place.
const float k_unseen = -9999;
} // namespace

EngScroller::EngScroller()
{
    memset(m_axes, 0, sizeof(m_axes));
}

EngScroller::~EngScroller()
{
    m_on = 0;
}

void EngScroller::TurnOn(const _Dimension* area, char lock, char xEnabled, float xPosition, float xMinimum,
                         float xMaximum, float xSpeed, float xThreshold, char xOverscrollAllowed, char yEnabled,
                         float yPosition, float yMinimum, float yMaximum, float ySpeed, float yThreshold,
                         char yOverscrollAllowed, float decay)
{
    const _Dimension whole = {0, 0, 640, 480};
    if (!area) area = &whole;
    // An empty area would later be a divisor in the drag and glide sums, so the scroller stays off
    // instead.
    if (area->w <= 0 || area->h <= 0)
    {
        DebugError(ENG_FN, "Invalid Dimension");
        m_on = 0;
        return;
    }
    m_area = *area;
    m_lock = lock ? 1 : 0;
    const char enabled[2] = {xEnabled, yEnabled};
    const float position[2] = {xPosition, yPosition}, minimum[2] = {xMinimum, yMinimum},
                maximum[2] = {xMaximum, yMaximum}, speed[2] = {xSpeed, ySpeed}, threshold[2] = {xThreshold, yThreshold};
    const char overscroll[2] = {xOverscrollAllowed, yOverscrollAllowed};
    for (int i = 0; i < 2; i++)
    {
        _EngScrollerAxis& a = m_axes[i];
        memset(&a, 0, sizeof(a));
        a.enabled = enabled[i] ? 1 : 0;
        a.position = position[i];
        a.minimum = minimum[i];
        a.maximum = maximum[i];
        a.range = maximum[i] - minimum[i];
        // The release velocity is divided by the range, so equal ends must not give 0.
        if (a.range == 0) a.range = 1;
        a.speed = speed[i];
        // A negative threshold asks for the default of 3.
        a.threshold = threshold[i] < 0 ? 3 : threshold[i];
        a.overscroll_allowed = overscroll[i] ? 1 : 0;
        a.state = ENG_SCROLLER_IDLE;
        a.sample_interval = k_sample_interval;
        a.overscroll_limit = k_overscroll_limit;
        a.decay = decay;
        a.spring_rate = decay * 60;
    }
    // Must be set before ResetAll, because Reset logs an error while the scroller is off.
    m_on = 1;
    ResetAll();
}

// Stops the axis and brings its position back within the ends at once, without the spring.
void EngScroller::Reset(int axis)
{
    if (!m_on) DebugError(ENG_FN, "Not on");
    _EngScrollerAxis& a = m_axes[axis];
    a.state = ENG_SCROLLER_IDLE;
    a.velocity = 0;
    a.last_mouse = k_unseen;
    if (a.position < a.minimum) a.position = a.minimum;
    if (a.position > a.maximum) a.position = a.maximum;
}

void EngScroller::ResetAll()
{
    m_tap_time = 0;
    m_pressed = 0;
    Reset(0);
    Reset(1);
}

void EngScroller::SetPosX(float position)
{
    // Reset comes first because it clamps: the new position is stored as given, and one beyond the
    // ends is drawn back by Tick.
    Reset(0);
    m_axes[0].position = position;
}

void EngScroller::SetPosY(float position)
{
    Reset(1);
    m_axes[1].position = position;
}

// The left and top edges belong to the area, the right and bottom ones do not: x 10 and width 100
// cover 10 up to but not including 110.
bool EngScroller::IsMouseInArea() const
{
    return m_area.x <= m_mouse_x && m_mouse_x < m_area.x + m_area.w && m_area.y <= m_mouse_y &&
           m_mouse_y < m_area.y + m_area.h;
}

// With the lock on, an axis that is dragging shuts the other one out of presses and moves.
bool EngScroller::OtherAxisDragging(int axis) const
{
    const _EngScrollerAxis& other = m_axes[1 - axis];
    return m_lock && other.enabled && other.state == ENG_SCROLLER_DRAGGING;
}

// ---------------------------------------------------------------- buttons

char EngScroller::HandleMouseButton(char button, char pressed, float mouseX, float mouseY, char cancel,
                                    char tapsAllowed)
{
    if (!m_on || button != 0) return 0;
    if (cancel)
    {
        ResetAll();
        return 0;
    }
    m_mouse_x = mouseX;
    m_mouse_y = mouseY;
    const double now = eng_main_time;
    if (pressed) m_press_time = now;
    // A quick release is a tap only if every enabled axis took the press and none has begun to
    // drag.
    if (m_pressed && !pressed && now - m_press_time < k_tap_time)
    {
        bool tap = true;
        for (const _EngScrollerAxis& a : m_axes)
            if (a.enabled && !(a.state >= 1 && a.state <= ENG_SCROLLER_TRACKING)) tap = false;
        if (tap)
        {
            // The press is over either way: a later move must not start a drag.
            m_pressed = 0;
            m_axes[0].state = m_axes[1].state = ENG_SCROLLER_IDLE;
            if (!tapsAllowed) return 0;
            // A tap made while the last one is still pending raises the count, so two quick taps
            // give 2. m_tap_time 0 means that none is pending.
            m_tap_count = m_tap_time == 0 ? 1 : m_tap_count + 1;
            m_tap_time = now;
            m_tap_x = mouseX;
            m_tap_y = mouseY;
            return 1;
        }
    }
    char handled = 0;
    for (int i = 0; i < 2; i++)
        if (m_axes[i].enabled && ButtonAxis(i, pressed)) handled = 1;
    // Done after ButtonAxis, whose Reset would put k_unseen back into last_mouse.
    if (pressed)
    {
        // The first move is measured from the press.
        m_axes[0].last_mouse = mouseX;
        m_axes[1].last_mouse = mouseY;
    }
    m_pressed = pressed ? 1 : 0;
    return handled;
}

char EngScroller::ButtonAxis(int axis, char pressed)
{
    _EngScrollerAxis& a = m_axes[axis];
    if (pressed)
    {
        if (OtherAxisDragging(axis)) return 0;
        // A press stops a running glide, even when it lands outside the area, because this comes
        // before the area test.
        if (a.state != ENG_SCROLLER_IDLE || a.velocity != 0) Reset(axis);
        if (!IsMouseInArea()) return 0;
        a.state = ENG_SCROLLER_PRESSED;
        a.press_mouse = Mouse(axis);
        return 1;
    }
    if (a.state != ENG_SCROLLER_IDLE)
    {
        // Must come before the state goes idle, since AddReleaseVelocity ignores an axis that is
        // not dragging.
        if (a.state == ENG_SCROLLER_DRAGGING) AddReleaseVelocity(axis);
        a.state = ENG_SCROLLER_IDLE;
        return 1;
    }
    Reset(axis);
    return 0;
}

// Replays the double click as a press and a release at the same spot, which with no time between
// them counts as a tap where the press is taken.
char EngScroller::HandleDoubleClick(char button, float x, float y)
{
    if (button != 0) return 0;
    HandleMouseButton(0, 1, x, y, 0, 1);
    return HandleMouseButton(0, 0, x, y, 0, 1);
}

// ---------------------------------------------------------------- moves

char EngScroller::HandleMouseMove(float mouseX, float mouseY, char ignore)
{
    if (!m_on || ignore) return 0;
    m_mouse_x = mouseX;
    m_mouse_y = mouseY;
    _EngScrollerAxis &x = m_axes[0], &y = m_axes[1];
    bool move_x = x.enabled != 0, move_y = y.enabled != 0;
    if (m_lock && x.enabled && y.enabled && x.state != ENG_SCROLLER_DRAGGING && y.state != ENG_SCROLLER_DRAGGING)
    {
        // The first move decides the axis.
        const float dx = std::fabs(mouseX - x.last_mouse), dy = std::fabs(mouseY - y.last_mouse);
        // Compared afresh on each move until one axis drags; equal distances go to the vertical
        // axis.
        move_x = dy < dx;
        move_y = !move_x;
    }
    char handled = 0;
    if (move_x && MoveAxis(0)) handled = 1;
    if (move_y && MoveAxis(1)) handled = 1;
    return handled;
}

// Keeps the two latest samples for the release speed. With only_when_moved a resting mouse adds
// none, so the last real movement stays on record.
void EngScroller::TakeSample(int axis, float mouse, bool only_when_moved)
{
    _EngScrollerAxis& a = m_axes[axis];
    const double now = eng_main_time;
    if (now - a.last_sample_time <= a.sample_interval) return;
    if (only_when_moved && mouse == a.last_sample) return;
    a.previous_sample = a.last_sample;
    a.previous_sample_time = a.last_sample_time;
    a.last_sample = mouse;
    a.last_sample_time = now;
}

char EngScroller::MoveAxis(int axis)
{
    _EngScrollerAxis& a = m_axes[axis];
    if (OtherAxisDragging(axis)) return 0;
    const float m = Mouse(axis);
    const double now = eng_main_time;
    switch (a.state)
    {
    case ENG_SCROLLER_PRESSED:
        // Tracking starts from where the press was, so that a move already
        // beyond the threshold drags at once.
        a.last_sample = a.previous_sample = m;
        a.last_sample_time = a.previous_sample_time = now;
        a.drag_start_position = a.position;
        a.velocity = 0;
        a.state = ENG_SCROLLER_TRACKING;
        a.last_mouse = m;
        // fall through
    case ENG_SCROLLER_TRACKING:
        // With a press at 100 and a threshold of 3, a move to 103 is still only tracked, while 104
        // starts the drag. The move counts as handled either way.
        if (std::fabs(m - a.press_mouse) <= a.threshold) return 1;
        a.state = ENG_SCROLLER_DRAGGING;
        // fall through
    case ENG_SCROLLER_DRAGGING:
    {
        const float size = AreaSize(axis);
        // Measured from the press rather than the last move, so rounding does not build up. With
        // an area size of 200 and a speed of 100, moving 50 to the right lowers the position by
        // 25.
        a.position = a.drag_start_position - (m - a.press_mouse) / size * a.speed;
        if (!a.overscroll_allowed)
        {
            if (a.position < a.minimum) a.position = a.minimum;
            if (a.position > a.maximum) a.position = a.maximum;
        }
        TakeSample(axis, m, true);
        a.last_mouse = m;
        return 1;
    }
    default:
        a.last_mouse = m;
        return 0;
    }
}

void EngScroller::AddReleaseVelocity(int axis)
{
    _EngScrollerAxis& a = m_axes[axis];
    if (EngWhichDeviceGetKind() == 0 || a.state != ENG_SCROLLER_DRAGGING) return;
    TakeSample(axis, Mouse(axis), true);
    const double dt = a.last_sample_time - a.previous_sample_time;
    const float d = a.last_sample - a.previous_sample;
    // Movement of 3 or less between the samples gives no glide. Moving 20 in 0.05 seconds with a
    // range of 200 gives 20 / 0.05 / 200 = 2.
    if (dt > 0 && std::fabs(d) > 3) a.velocity += (float)(d / dt / a.range);
}

// ---------------------------------------------------------------- tick

bool EngScroller::Tick()
{
    if (!m_on) return false;
    if (m_tap_time != 0)
    {
        // The axes stand still while a tap is pending, and the call that clears it still answers
        // true.
        if (EngDue(m_tap_time + k_tap_pending)) m_tap_time = 0;
        return true;
    }
    for (int i = 0; i < 2; i++)
        if (m_axes[i].enabled) TickAxis(i);
    return false;
}

void EngScroller::TickAxis(int axis)
{
    _EngScrollerAxis& a = m_axes[axis];
    const float dt = eng_frame_time;
    // Samples are taken here even without movement: when the mouse is held still, both samples
    // become equal and a release then starts no glide.
    if (a.state == ENG_SCROLLER_DRAGGING) TakeSample(axis, Mouse(axis), false);
    if (a.velocity != 0)
    {
        // The range cancels the division made at release, so the glide keeps the drag's pace.
        // Velocity 2, frame time 0.01, speed 100, area size 400 and range 200 move the position by
        // 1.
        a.position -= a.velocity * dt * a.speed / AreaSize(axis) * a.range;
        if (a.position > a.maximum + a.overscroll_limit)
        {
            a.position = a.maximum + a.overscroll_limit;
            a.velocity = 0;
        }
        else if (a.position < a.minimum - a.overscroll_limit)
        {
            a.position = a.minimum - a.overscroll_limit;
            a.velocity = 0;
        }
        if (a.velocity != 0)
        {
            const float before = a.velocity;
            a.velocity -= a.velocity * a.decay * dt;
            // A long frame can take off more than the whole velocity: 4 with decay 3 over 0.5
            // seconds would become -2, so a change of sign stops the glide instead of reversing
            // it.
            if (a.velocity == 0 || (a.velocity > 0) != (before > 0)) a.velocity = 0;
        }
    }
    if (a.state == ENG_SCROLLER_IDLE)
    {
        if (a.position < a.minimum)
        {
            // The added 1 keeps the step from shrinking to nothing near the end, so the position
            // does arrive. With a gap of 9, a spring rate of 6 and a frame of 1/60 second the step
            // is 1; the clamp below catches an overshoot.
            a.position += (a.minimum - a.position + 1) * a.spring_rate * dt;
            if (a.position > a.minimum) a.position = a.minimum;
        }
        else if (a.position > a.maximum)
        {
            a.position -= (a.position - a.maximum + 1) * a.spring_rate * dt;
            if (a.position < a.maximum) a.position = a.maximum;
        }
    }
}
