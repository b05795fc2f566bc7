/*
 * Runs a small window whose controls live in a table, are drawn by this code and are found under
 * the pointer by it. CreateMainWindow has to succeed before controls can be added, and the index
 * returned for a control names it from then on. ProcessAnyWindowsMessages takes one event a call,
 * fed ones before native ones; HandleEvent turns it into changed state and callbacks, and m_dirty
 * asks for a Redraw. m_open_list and m_pressed hold a control's index or -1. Quitting or
 * destroying sets m_quit, which ends the pump.
 */
#include "SWin.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatClock.h"
#include "PlatNativeWindow.h"

namespace
{
// While on is set, these values replace the desktop's size and DPI. With no_window no native
// window is made, yet the controls and events still work, measured by the plain text sizes below.
struct TestSystem
{
    bool on = false;
    int work_width = 0, work_height = 0;
    float dpi = 0;
    bool no_window = false;
};
TestSystem g_test_system;

// Windows counted so far: each window's class had a name of its own.
int g_class_counter = 0;

// In window pixels, not multiplied by m_scale. Wrapping, the click test and the drawing of an edit
// box all use it and have to agree.
const int k_scrollbar_width = 16;
const char* k_font_file = "Data\\Main\\0100.dat";
// Text width per character where no font measures it.
const int k_plain_char_width = 7;
// Both plain sizes are for scale 1; TextWidth and LineHeight multiply them by m_scale.
const int k_plain_line_height = 16;

// Has no failure result: an unknown desktop becomes 1280 by 1024 and an unknown DPI becomes scale
// 1. A DPI of 144 gives 1.5.
void DesktopAndScale(int* work_w, int* work_h, float* scale)
{
    int w = 0, h = 0;
    float dpi = 0;
    if (g_test_system.on)
    {
        w = g_test_system.work_width;
        h = g_test_system.work_height;
        dpi = g_test_system.dpi;
    }
    else
    {
        if (!PlatNativeGetWorkArea(&w, &h)) w = h = 0;
        if (!PlatNativeGetDpi(&dpi)) dpi = 0;
    }
    if (w <= 0 || h <= 0)
    {
        w = 1280;
        h = 1024;
    }
    *work_w = w;
    *work_h = h;
    *scale = dpi > 0 ? dpi / 96.0f : 1.0f;
}

// Fits a rectangle into an area of width W and height H: no larger than it, a
// negative x or y centres it on that axis, and a rectangle sticking out on the
// right or at the bottom moves in.
void Fit(float W, float H, float* x, float* y, float* w, float* h)
{
    // The size is cut first, so neither centring nor moving in can give a negative place. In a
    // width of 1280, w 1400 becomes 1280 and an x of 50 then becomes 0.
    if (*w > W) *w = W;
    if (*h > H) *h = H;
    if (*x < 0) *x = (W - *w) / 2;
    if (*y < 0) *y = (H - *h) / 2;
    if (*x + *w > W) *x = W - *w;
    if (*y + *h > H) *y = H - *h;
}

bool Inside(const _SWinButton& b, int x, int y)
{
    // The right and bottom edges are outside, so controls that touch never both match: x 10 with
    // width 20 covers 10 to 29.
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

bool IsPush(_SWinButtonType kind)
{
    return kind == SWIN_BUTTON_PUSH || kind == SWIN_BUTTON_DEFAULT_PUSH;
}
} // namespace

// Takes effect at the next CreateMainWindow; a window that already exists keeps its scale and
// size.
void SWinSetSystemForTests(bool on, int work_width, int work_height, float dpi, bool no_window)
{
    g_test_system.on = on;
    g_test_system.work_width = work_width;
    g_test_system.work_height = work_height;
    g_test_system.dpi = dpi;
    g_test_system.no_window = no_window;
}

// The table gets its full size here and AddButtonToWindow fills it without growing it, so a
// reference to one control stays good while others are added.
SWin::SWin(int max_buttons) : m_buttons((size_t)(max_buttons > 0 ? max_buttons : SWIN_MAX_BUTTONS)) {}

// The test keeps DestroyMainWindow from logging an error for a window that was never made or is
// already gone. The native object outlives the window and is freed only here.
SWin::~SWin()
{
    if (m_created) DestroyMainWindow();
    delete m_native;
}

// Makes the window and resets the control table, so indices from an earlier window no longer
// count. If the native window cannot be created, m_created stays 0 and the call can be repeated.
bool SWin::CreateMainWindow(const _SWinCreateInfo* info)
{
    if (!info)
    {
        DebugError(ENG_FN, "No info specified");
        return false;
    }
    if (m_created)
    {
        DebugError(ENG_FN, "Window already created");
        return false;
    }
    int work_w, work_h;
    DesktopAndScale(&work_w, &work_h, &m_scale);
    float x = (float)info->x, y = (float)info->y, w = (float)info->width, h = (float)info->height;
    Fit((float)work_w, (float)work_h, &x, &y, &w, &h);
    if (m_scale > 1)
    {
        // The rectangle was fitted in 96-DPI units and now grows about the middle of the desktop,
        // so a centred window stays centred. On a desktop 1920 wide at scale 1.5, x 760 and width
        // 400 become x 660 and width 600.
        const float cx = (float)work_w / 2, cy = (float)work_h / 2;
        w *= m_scale;
        h *= m_scale;
        x = cx - (cx - x) * m_scale;
        y = cy - (cy - y) * m_scale;
    }
    // Colour parts from 0 to 1 become 0 to 255, 0.5 giving 127; the loop below clamps values
    // outside that range.
    m_background[0] = (int)(info->r * 255);
    m_background[1] = (int)(info->g * 255);
    m_background[2] = (int)(info->b * 255);
    for (int& c : m_background)
        c = c < 0 ? 0 : c > 255 ? 255 : c;
    m_class_number = g_class_counter++;
    m_window_x = (int)x;
    m_window_y = (int)y;
    m_window_w = (int)w;
    m_window_h = (int)h;
    char title[SWIN_TITLE_SIZE];
    EngSafeStrcpy(title, info->title, sizeof(title));
    if (!(g_test_system.on && g_test_system.no_window))
    {
        // The object is reused when a window is created again after DestroyMainWindow.
        if (!m_native) m_native = new PlatNativeWindow();
        if (!m_native->Create(title, m_window_x, m_window_y, m_window_w, m_window_h))
        {
            DebugError(ENG_FN, "CreateWindow() Failed: %s", m_native->GetLastError());
            return false;
        }
        m_native->SetFont(k_font_file, (int)(m_text_height * m_scale));
    }
    m_client_x = 0;
    m_client_y = 0;
    m_client_w = w;
    m_client_h = h;
    m_quit = 0;
    // Controls are numbered from 0 again, and events fed before this point are thrown away, so
    // they have to be fed after the window is created.
    m_num_buttons = 0;
    m_pressed = m_open_list = m_open_hover = -1;
    m_fed.clear();
    m_created = 1;
    m_dirty = true;
    return true;
}

// Returns the new control's index, or -1 with an error logged when there is no window, the table
// is full or the kind is unknown. It needs the window because the rectangle is fitted to the
// client area and scaled by m_scale.
int SWin::AddButtonToWindow(_SWinButtonType kind, int x, int y, int width, int height, const char* text)
{
    if (!m_created)
    {
        DebugError(ENG_FN, "No window");
        return -1;
    }
    if (m_num_buttons >= (int)m_buttons.size())
    {
        DebugError(ENG_FN, "Too many buttons");
        return -1;
    }
    switch (kind)
    {
    case SWIN_BUTTON_GROUP_BOX:
    case SWIN_BUTTON_STATIC:
    case SWIN_BUTTON_PUSH:
    case SWIN_BUTTON_EDIT:
    case SWIN_BUTTON_ENTRY:
    case SWIN_BUTTON_LIST:
    case SWIN_BUTTON_PICTURE:
    case SWIN_BUTTON_RADIO:
    case SWIN_BUTTON_DEFAULT_PUSH:
        break;
    default:
        DebugError(ENG_FN, "Unknown button type %d", (int)kind);
        return -1;
    }
    // The rectangle is given in 96-DPI pixels: fitted to the client area in
    // those units, then scaled.
    const float s = m_scale > 0 ? m_scale : 1;
    float fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    Fit(m_client_w / s, m_client_h / s, &fx, &fy, &fw, &fh);
    _SWinButton& b = m_buttons[m_num_buttons];
    b = _SWinButton();
    b.kind = kind;
    if (kind == SWIN_BUTTON_PICTURE)
    {
        // A picture stands at its real size at the unscaled rectangle.
        b.x = x;
        b.y = y;
        b.width = width;
        b.height = height;
    }
    else
    {
        // Adding 0.5 rounds to the nearest pixel: x 25 at scale 1.5 is 37.5 and becomes 38.
        b.x = (int)(fx * s + 0.5f);
        b.y = (int)(fy * s + 0.5f);
        b.width = (int)(fw * s + 0.5f);
        b.height = (int)(fh * s + 0.5f);
    }
    b.callback = nullptr;
    // For a list -1 means that nothing is chosen, as 0 is its first entry.
    b.list_selection = kind == SWIN_BUTTON_LIST ? -1 : 0;
    // An entry takes up an index but is not drawn or hit by the pointer, and the text calls refuse
    // it.
    b.has_control = kind != SWIN_BUTTON_ENTRY;
    b.text = text ? text : ""; // a picture's text names its file
    b.align =
        kind == SWIN_BUTTON_PUSH || kind == SWIN_BUTTON_DEFAULT_PUSH ? SWIN_TEXT_ALIGN_CENTRE : SWIN_TEXT_ALIGN_LEFT;
    b.enabled = true;
    // A control starts as a group of its own, and a radio button directly after another radio
    // joins that one's group. Radios at 3 and 4 share group 3; with a static text at 5, a radio at
    // 6 starts group 6. The order of adding therefore decides the groups.
    b.group = m_num_buttons;
    if (kind == SWIN_BUTTON_RADIO && m_num_buttons > 0 && m_buttons[m_num_buttons - 1].kind == SWIN_BUTTON_RADIO)
        b.group = m_buttons[m_num_buttons - 1].group;
    m_dirty = true;
    return m_num_buttons++;
}

int SWin::AddPushButton(int x, int y, int width, int height, const char* caption, SWinPushButtonCB callback)
{
    const int index = AddButtonToWindow(SWIN_BUTTON_PUSH, x, y, width, height, caption);
    if (index >= 0) m_buttons[index].callback = callback;
    return index;
}

// The pointer leads into the table itself, so it shows later changes and must not be freed.
const _SWinButton* SWin::GetButton(int index) const
{
    return ValidIndex(index) ? &m_buttons[index] : nullptr;
}

bool SWin::PushButtonSetCallback(int index, SWinPushButtonCB callback)
{
    if (!m_created || !ValidIndex(index)) return false;
    if (!IsPush(m_buttons[index].kind))
    {
        DebugError(ENG_FN, "Not a push button");
        return false;
    }
    // Null is allowed and makes a click do nothing, since both places that run the callback test
    // it first.
    m_buttons[index].callback = callback;
    return true;
}

// A null text counts as empty. For a picture this changes the file that is drawn.
bool SWin::SetButtonText(int index, const char* text)
{
    if (!ValidIndex(index)) return false;
    if (!m_created || !m_buttons[index].has_control)
    {
        DebugError(ENG_FN, "No window");
        return false;
    }
    m_buttons[index].text = text ? text : "";
    // The old scroll position could lie past the end of the new text.
    m_buttons[index].scroll = 0;
    m_dirty = true;
    return true;
}

// A text too long for the buffer is cut to fit. Without a window or control the buffer is emptied,
// but with a bad index it is left untouched, so the result has to be checked before the buffer is
// read.
bool SWin::GetButtonText(int index, char* buffer, int size)
{
    if (!ValidIndex(index) || !buffer || size <= 0) return false;
    if (!m_created || !m_buttons[index].has_control)
    {
        DebugError(ENG_FN, "No window");
        buffer[0] = 0;
        return false;
    }
    EngSafeStrcpy(buffer, m_buttons[index].text.c_str(), size);
    return true;
}

bool SWin::SetButtonTextAlign(int index, _SWinTextAlign align)
{
    if (!m_created || !ValidIndex(index) || align < SWIN_TEXT_ALIGN_LEFT || align > SWIN_TEXT_ALIGN_RIGHT) return false;
    _SWinButton& b = m_buttons[index];
    // The alignment adds to the style: left adds nothing and clears nothing.
    if (align != SWIN_TEXT_ALIGN_LEFT) b.align = align;
    // The stored text is shortened here, not just its display, and this happens for left alignment
    // too.
    if (b.text.size() > 255) b.text.resize(255);
    m_dirty = true;
    return true;
}

bool SWin::ListAddString(int index, const char* text)
{
    if (!ValidIndex(index) || m_buttons[index].kind != SWIN_BUTTON_LIST) return false;
    // Goes to the end, so the numbers of existing entries and the selection stay right. Duplicates
    // are kept.
    m_buttons[index].entries.push_back(text ? text : "");
    m_dirty = true;
    return true;
}

bool SWin::ListClear(int index)
{
    if (!ValidIndex(index) || m_buttons[index].kind != SWIN_BUTTON_LIST) return false;
    m_buttons[index].entries.clear();
    // The selection is an entry number and would point at an entry that no longer exists.
    m_buttons[index].list_selection = -1;
    m_buttons[index].scroll = 0;
    m_dirty = true;
    return true;
}

// Takes -1 for no selection. on_select is not called: it reports only what the user picks.
bool SWin::ListSetSelection(int index, int selection)
{
    if (!ValidIndex(index) || m_buttons[index].kind != SWIN_BUTTON_LIST) return false;
    if (selection < -1 || selection >= (int)m_buttons[index].entries.size()) return false;
    m_buttons[index].list_selection = selection;
    m_dirty = true;
    return true;
}

// A result of -1 can mean nothing chosen, a bad index or a control that is not a list.
int SWin::ListGetSelection(int index) const
{
    return ValidIndex(index) && m_buttons[index].kind == SWIN_BUTTON_LIST ? m_buttons[index].list_selection : -1;
}

// Any kind of control accepts it, but only lists and radio buttons call it. A list passes the
// chosen entry; a radio button passes 1 when a click checks it, and the one that loses its mark
// reports nothing.
bool SWin::SetSelectionCallback(int index, SWinSelectionCB callback)
{
    if (!ValidIndex(index)) return false;
    m_buttons[index].on_select = callback;
    return true;
}

bool SWin::RadioSetChecked(int index)
{
    if (!ValidIndex(index) || m_buttons[index].kind != SWIN_BUTTON_RADIO) return false;
    // Setting and clearing in one pass leaves exactly one radio of the group checked. No callback
    // runs, so HandleEvent calls on_select itself.
    for (int i = 0; i < m_num_buttons; i++)
        if (m_buttons[i].kind == SWIN_BUTTON_RADIO && m_buttons[i].group == m_buttons[index].group)
            m_buttons[i].checked = i == index;
    m_dirty = true;
    return true;
}

bool SWin::IsChecked(int index) const
{
    return ValidIndex(index) && m_buttons[index].checked;
}

bool SWin::EnableButton(int index, bool enabled)
{
    if (!ValidIndex(index)) return false;
    m_buttons[index].enabled = enabled;
    // An open list takes the next press whatever its enabled state, so it has to be closed here or
    // the disabled list could still be changed.
    if (!enabled && m_open_list == index) m_open_list = -1;
    m_dirty = true;
    return true;
}

bool SWin::IsEnabled(int index) const
{
    return ValidIndex(index) && m_buttons[index].enabled;
}

void SWin::GetWindowRect(int* x, int* y, int* width, int* height) const
{
    if (x) *x = m_window_x;
    if (y) *y = m_window_y;
    if (width) *width = m_window_w;
    if (height) *height = m_window_h;
}

void SWin::GetClientArea(float* x, float* y, float* width, float* height) const
{
    if (x) *x = m_client_x;
    if (y) *y = m_client_y;
    if (width) *width = m_client_w;
    if (height) *height = m_client_h;
}

// ---------------------------------------------------------------- the pump

void SWin::FeedEvent(const _SWinEvent& event)
{
    // Fed events wait in order and are handled one per pump call, ahead of native ones.
    m_fed.push_back(event);
}

// Returns 0 when the loop should end, 1 when there was nothing to do and 2 after handling an
// event. A caller can go on while it gets 2 and wait on 1. Painting is done here too, so a changed
// control shows only once the pump is called.
int SWin::ProcessAnyWindowsMessages()
{
    if (!m_created)
    {
        DebugError(ENG_FN, "No window");
        return 0;
    }
    if (m_quit) return 0;
    _SWinEvent event;
    memset(&event, 0, sizeof(event));
    bool have = false;
    if (!m_fed.empty())
    {
        event = m_fed.front();
        m_fed.erase(m_fed.begin());
        have = true;
    }
    else if (m_native)
    {
        PlatNativeEvent native;
        if (m_native->GetEvent(&native))
        {
            // The kind is copied as it is, so the native kinds have to match the SWIN_EVENT_
            // values that HandleEvent switches on.
            event.kind = native.kind;
            event.x = native.x;
            event.y = native.y;
            event.button = native.button;
            event.wheel = native.wheel;
            event.key = native.key;
            have = true;
        }
    }
    if (!have)
    {
        if (m_dirty) Redraw(true);
        return 1;
    }
    HandleEvent(event);
    // The event or a callback may have destroyed the window, hence the second look at m_created.
    // The result is still 2, and the next call returns 0.
    if (m_created && m_dirty) Redraw(true);
    return 2;
}

// Returns at once when a fed event is waiting or the loop is ending. Without a native window
// nothing can cut the wait short, so it sleeps for the whole time.
void SWin::WaitForEventMs(int milliseconds)
{
    if (!m_fed.empty() || m_quit) return;
    if (m_native && m_native->IsCreated())
        m_native->WaitForEventMs(milliseconds);
    else
        PlatClockSleepMs(milliseconds);
}

// Only raises the flag that makes the pump return 0; the window stays until DestroyMainWindow or
// the destructor.
bool SWin::QuitWindowLoop()
{
    if (!m_created)
    {
        DebugError(ENG_FN, "No window");
        return false;
    }
    m_quit = 1;
    return true;
}

// Also runs from inside HandleEvent and may be called by a callback, so code that goes on after
// either has to test m_created. The control table is left as it is until the next
// CreateMainWindow.
bool SWin::DestroyMainWindow()
{
    if (!m_created)
    {
        DebugError(ENG_FN, "No window");
        return false;
    }
    if (m_native) m_native->Destroy();
    // As the window's destruction reports: quitting, no window.
    m_quit = 1;
    m_created = 0;
    m_open_list = m_pressed = -1;
    return true;
}

// ---------------------------------------------------------------- events

int SWin::ButtonAt(int x, int y) const
{
    // Goes from the last control because Redraw paints in index order, so the last one lies on
    // top. Group boxes and pictures let the pointer through to what they surround. Disabled
    // controls are found too, and callers test enabled themselves.
    for (int i = m_num_buttons - 1; i >= 0; i--)
    {
        const _SWinButton& b = m_buttons[i];
        if (!b.has_control || b.kind == SWIN_BUTTON_GROUP_BOX || b.kind == SWIN_BUTTON_PICTURE) continue;
        if (Inside(b, x, y)) return i;
    }
    return -1;
}

// A negative count measures the whole text, and one beyond its end is cut to its length. Without a
// native window, 10 characters at scale 1.5 give 10 * 7 * 1.5 = 105.
int SWin::TextWidth(const char* text, int count)
{
    if (m_native && m_native->IsCreated()) return m_native->TextWidth(text, count);
    int n = text ? (int)strlen(text) : 0;
    if (count >= 0 && count < n) n = count;
    return (int)(n * k_plain_char_width * m_scale);
}

int SWin::LineHeight() const
{
    if (m_native && m_native->IsCreated()) return m_native->LineHeight();
    return (int)(k_plain_line_height * m_scale);
}

int SWin::VisibleLines(const _SWinButton& button) const
{
    // The 4 is the 2 pixels left free at top and bottom: a height of 100 with lines of 16 shows 96
    // / 16 = 6. A line height of 0 would divide by zero, so 1 takes its place.
    const int lines = (button.height - 4) / (LineHeight() > 0 ? LineHeight() : 1);
    return lines > 0 ? lines : 1;
}

std::vector<std::string> SWin::GetWrappedLines(int index)
{
    std::vector<std::string> lines;
    if (!ValidIndex(index)) return lines;
    const _SWinButton& b = m_buttons[index];
    // Leaves out the scroll bar and a small margin: a box 224 wide wraps at 224 - 16 - 8 = 200.
    const int width = b.width - k_scrollbar_width - 8;
    const std::string& text = b.text;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        // Empty paragraphs are kept as empty lines. An empty text gives one line, and a text that
        // ends in a line break gives an empty last one.
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        // Words go on while they fit; a word longer than a line is cut.
        while ((int)paragraph.size() > 0 && TextWidth(paragraph.c_str(), -1) > width)
        {
            int fit = 0;
            while (fit < (int)paragraph.size() && TextWidth(paragraph.c_str(), fit + 1) <= width)
                fit++;
            // Steps back from the last fitting character to a space. With room for 6 characters,
            // "one two three" has its sixth inside "two", so the cut goes back to 3 and the line
            // is "one".
            int cut = fit;
            while (cut > 0 && paragraph[(size_t)cut] != ' ')
                cut--;
            // At least one character is taken even when none fits; otherwise the paragraph would
            // never get shorter and the loop would not end.
            if (cut == 0) cut = fit > 0 ? fit : 1;
            lines.push_back(paragraph.substr(0, (size_t)cut));
            size_t next = (size_t)cut;
            // Spaces at the break are dropped so that the next line does not begin with them.
            while (next < paragraph.size() && paragraph[next] == ' ')
                next++;
            paragraph.erase(0, next);
        }
        lines.push_back(paragraph);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// A positive count moves down the text. The index is not checked here, so the caller must pass a
// valid one.
void SWin::ScrollTextBox(int index, int lines)
{
    _SWinButton& b = m_buttons[index];
    const int total = (int)GetWrappedLines(index).size();
    int top = b.scroll + lines;
    const int most = total - VisibleLines(b);
    // A text shorter than the box makes the upper limit negative, so the limit of 0 has to come
    // second. With 20 lines and 6 visible, the top line goes no further than 14.
    if (top > most) top = most;
    if (top < 0) top = 0;
    if (top != b.scroll)
    {
        b.scroll = top;
        m_dirty = true;
    }
}

// Gives the open list's rectangle and its number of rows. Events and drawing both use it, so a
// click lands on the row that is seen. With 100 pixels below the control and rows of 20, ten
// entries show 5 rows. One row is kept even when the list is empty or has no room.
void SWin::OpenListArea(const _SWinButton& b, int* x, int* y, int* w, int* h, int* rows) const
{
    const int line = LineHeight() + 4;
    *x = b.x;
    *y = b.y + b.height;
    *w = b.width;
    // The open list reaches at most to the bottom of the window.
    int room = (int)m_client_h - *y;
    int count = (int)b.entries.size();
    if (count * line > room) count = room / line;
    if (count < 1) count = 1;
    *rows = count;
    *h = count * line;
}

// Presses the first enabled default button by index and ignores further ones.
void SWin::PressDefault()
{
    for (int i = 0; i < m_num_buttons; i++)
        if (m_buttons[i].kind == SWIN_BUTTON_DEFAULT_PUSH && m_buttons[i].enabled)
        {
            // Set before the callback so that it already holds while the callback runs. Nothing is
            // touched after the callback, which may destroy the window.
            m_last_clicked = i;
            if (m_buttons[i].callback) m_buttons[i].callback(this);
            return;
        }
}

void SWin::HandleEvent(const _SWinEvent& event)
{
    switch (event.kind)
    {
    case SWIN_EVENT_CLOSE:
        DestroyMainWindow();
        return;
    case SWIN_EVENT_EXPOSED:
        m_dirty = true;
        return;
    case SWIN_EVENT_KEY_UP:
        // Key 27 closes the window when it is let go, while key 13 acts when it goes down and is
        // ignored while a list is open.
        if (event.key == 27) DestroyMainWindow();
        return;
    case SWIN_EVENT_KEY_DOWN:
        if (event.key == 13 && m_open_list < 0) PressDefault();
        return;
    case SWIN_EVENT_MOUSE_MOVE:
    {
        const int over = ButtonAt(event.x, event.y);
        for (int i = 0; i < m_num_buttons; i++)
        {
            // A disabled control does not light up. The window is marked dirty only when a hover
            // changes, so moving about inside one control causes no repaint.
            const bool hover = i == over && m_buttons[i].enabled;
            if (m_buttons[i].hover != hover)
            {
                m_buttons[i].hover = hover;
                m_dirty = true;
            }
        }
        if (m_open_list >= 0)
        {
            const _SWinButton& b = m_buttons[m_open_list];
            int x, y, w, h, rows;
            OpenListArea(b, &x, &y, &w, &h, &rows);
            int hover = -1;
            // The row under the pointer is added to the scroll position: 45 pixels down with rows
            // of 20 is row 2, and with scroll 3 that means entry 5.
            if (event.x >= x && event.x < x + w && event.y >= y && event.y < y + h)
                hover = b.scroll + (event.y - y) / (LineHeight() + 4);
            if (hover >= (int)b.entries.size()) hover = -1;
            if (hover != m_open_hover)
            {
                m_open_hover = hover;
                m_dirty = true;
            }
        }
        return;
    }
    case SWIN_EVENT_WHEEL:
    {
        // An open list takes the wheel wherever the pointer is and moves one entry per step; an
        // edit box has to be under the pointer and moves three lines.
        if (m_open_list >= 0)
        {
            _SWinButton& b = m_buttons[m_open_list];
            int x, y, w, h, rows;
            OpenListArea(b, &x, &y, &w, &h, &rows);
            int top = b.scroll - event.wheel;
            const int most = (int)b.entries.size() - rows;
            if (top > most) top = most;
            if (top < 0) top = 0;
            b.scroll = top;
            m_dirty = true;
            return;
        }
        const int over = ButtonAt(event.x, event.y);
        if (over >= 0 && m_buttons[over].kind == SWIN_BUTTON_EDIT) ScrollTextBox(over, -3 * event.wheel);
        return;
    }
    case SWIN_EVENT_MOUSE_DOWN:
    {
        if (event.button != 0) return;
        if (m_open_list >= 0)
        {
            // A click in the open list chooses; anywhere else closes it.
            _SWinButton& b = m_buttons[m_open_list];
            // The index is kept because the list is closed before on_select runs, so the callback
            // finds no list open.
            const int list = m_open_list;
            int x, y, w, h, rows;
            OpenListArea(b, &x, &y, &w, &h, &rows);
            m_open_list = -1;
            m_dirty = true;
            if (event.x >= x && event.x < x + w && event.y >= y && event.y < y + h)
            {
                const int entry = b.scroll + (event.y - y) / (LineHeight() + 4);
                // Choosing the entry that is already selected just closes the list, without a
                // callback.
                if (entry >= 0 && entry < (int)b.entries.size() && entry != b.list_selection)
                {
                    b.list_selection = entry;
                    if (b.on_select) b.on_select(this, list, entry);
                }
            }
            // The press that closes a list is used up, so a button under the pointer needs a
            // second click.
            return;
        }
        const int over = ButtonAt(event.x, event.y);
        if (over < 0 || !m_buttons[over].enabled) return;
        _SWinButton& b = m_buttons[over];
        if (IsPush(b.kind))
        {
            // A press only arms the button; its callback waits for the release.
            b.pressed = true;
            m_pressed = over;
            m_dirty = true;
        }
        else if (b.kind == SWIN_BUTTON_LIST)
        {
            m_open_list = over;
            m_open_hover = b.list_selection;
            int x, y, w, h, rows;
            OpenListArea(b, &x, &y, &w, &h, &rows);
            // The open list starts where the selection shows.
            b.scroll = b.list_selection - rows / 2;
            // The selection is put near the middle and then limited to the ends. With 20 entries
            // and 5 rows, selection 10 gives 8, selection 19 gives 17 and is cut to 15, and no
            // selection gives 0.
            if (b.scroll > (int)b.entries.size() - rows) b.scroll = (int)b.entries.size() - rows;
            if (b.scroll < 0) b.scroll = 0;
            m_dirty = true;
        }
        else if (b.kind == SWIN_BUTTON_RADIO)
        {
            if (!b.checked)
            {
                RadioSetChecked(over);
                // Runs after the group has been updated, so the callback sees the new state. A
                // radio that is already checked does nothing.
                if (b.on_select) b.on_select(this, over, 1);
            }
        }
        else if (b.kind == SWIN_BUTTON_EDIT && event.x >= b.x + b.width - k_scrollbar_width)
        {
            // The scroll bar: above the middle a page up, below it a page down.
            const int page = VisibleLines(b);
            ScrollTextBox(over, event.y < b.y + b.height / 2 ? -page : page);
        }
        return;
    }
    case SWIN_EVENT_MOUSE_UP:
    {
        if (event.button != 0 || m_pressed < 0) return;
        const int index = m_pressed;
        // Disarmed before the callback runs, so an event handled from inside it cannot release the
        // same button again.
        m_pressed = -1;
        _SWinButton& b = m_buttons[index];
        b.pressed = false;
        m_dirty = true;
        // A click counts when the button is let go over the button.
        if (Inside(b, event.x, event.y) && b.enabled && b.callback)
        {
            m_last_clicked = index;
            b.callback(this);
        }
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- drawing

void SWin::DrawTextIn(const std::string& text, int x, int y, int w, int h, int align, bool enabled)
{
    if (!m_native || text.empty()) return;
    const int width = m_native->TextWidth(text.c_str(), -1);
    int tx = x;
    if (align == SWIN_TEXT_ALIGN_CENTRE) tx = x + (w - width) / 2;
    if (align == SWIN_TEXT_ALIGN_RIGHT) tx = x + w - width;
    const int ty = y + (h - m_native->LineHeight()) / 2;
    // Text stands out from the window colour: dark on light, light on dark.
    const int lightness = (m_background[0] * 3 + m_background[1] * 6 + m_background[2]) / 10;
    // The weights 3, 6 and 1 add up to 10, so lightness stays within 0 to 255. A pure blue window
    // gives 255 / 10 = 25 and so light text. Disabled text is mid grey on both.
    int c = lightness > 110 ? 0 : 240;
    if (!enabled) c = 128;
    // Left-aligned texts may run on past their box, as far as the window.
    m_native->SetClip(x, y, align == SWIN_TEXT_ALIGN_LEFT ? (int)m_client_w - x : w, h);
    m_native->DrawText(tx, ty, text.c_str(), -1, c, c, c);
    // The clip would otherwise cut off whatever is drawn next.
    m_native->ClearClip();
}

// Uses m_native without a test; Redraw calls it only after making sure that the native window
// exists.
void SWin::DrawButton(int index)
{
    const _SWinButton& b = m_buttons[index];
    PlatNativeWindow* n = m_native;
    const int line = n->LineHeight();
    switch (b.kind)
    {
    case SWIN_BUTTON_GROUP_BOX:
    {
        // The frame starts half a line down so that its top edge runs behind the middle of the
        // title. The fill in the window colour then breaks the edge where the title stands.
        const int top = b.y + line / 2;
        n->OutlineRect(b.x, top, b.width, b.height - line / 2, 160, 160, 160);
        if (!b.text.empty())
        {
            const int w = n->TextWidth(b.text.c_str(), -1) + 8;
            n->FillRect(b.x + 8, b.y, w, line, m_background[0], m_background[1], m_background[2]);
            DrawTextIn(b.text, b.x + 12, b.y, w, line, SWIN_TEXT_ALIGN_LEFT, true);
        }
        break;
    }
    case SWIN_BUTTON_STATIC:
        DrawTextIn(b.text, b.x, b.y, b.width, b.height, b.align, b.enabled);
        break;
    case SWIN_BUTTON_PUSH:
    case SWIN_BUTTON_DEFAULT_PUSH:
    {
        // The first match wins, so a disabled button looks disabled even while it is pressed or
        // under the pointer.
        const int face = !b.enabled ? 215 : b.pressed ? 190 : b.hover ? 236 : 225;
        n->FillRect(b.x, b.y, b.width, b.height, face, face, face);
        if (b.kind == SWIN_BUTTON_DEFAULT_PUSH || b.hover)
            n->OutlineRect(b.x, b.y, b.width, b.height, 40, 100, 200);
        else
            n->OutlineRect(b.x, b.y, b.width, b.height, 120, 120, 120);
        if (b.kind == SWIN_BUTTON_DEFAULT_PUSH)
            n->OutlineRect(b.x + 1, b.y + 1, b.width - 2, b.height - 2, 40, 100, 200);
        const int shift = b.pressed ? 1 : 0;
        const int c = b.enabled ? 0 : 140;
        const int width = n->TextWidth(b.text.c_str(), -1);
        int tx = b.x + (b.width - width) / 2;
        if (b.align == SWIN_TEXT_ALIGN_LEFT && b.kind != SWIN_BUTTON_PUSH) tx = b.x + 6;
        n->SetClip(b.x + 2, b.y + 2, b.width - 4, b.height - 4);
        n->DrawText(tx + shift, b.y + (b.height - line) / 2 + shift, b.text.c_str(), -1, c, c, c);
        n->ClearClip();
        break;
    }
    case SWIN_BUTTON_EDIT:
    {
        n->FillRect(b.x, b.y, b.width, b.height, 255, 255, 255);
        n->OutlineRect(b.x, b.y, b.width, b.height, 120, 120, 120);
        // Wrapped anew at each paint, so changed text needs no stored lines to be kept up to date.
        const std::vector<std::string> lines = GetWrappedLines(index);
        const int visible = VisibleLines(b);
        n->SetClip(b.x + 2, b.y + 2, b.width - k_scrollbar_width - 4, b.height - 4);
        for (int i = 0; i < visible && b.scroll + i < (int)lines.size(); i++)
            n->DrawText(b.x + 4, b.y + 2 + i * line, lines[(size_t)(b.scroll + i)].c_str(), -1, 0, 0, 0);
        n->ClearClip();
        // The scroll bar: a track and a thumb as long as the shown share.
        const int bx = b.x + b.width - k_scrollbar_width;
        n->FillRect(bx, b.y + 1, k_scrollbar_width - 1, b.height - 2, 235, 235, 235);
        const int total = (int)lines.size();
        if (total > visible)
        {
            const int track = b.height - 4;
            // With a track of 96 and 6 of 24 lines visible the thumb is 24 long. At scroll 9 of 18
            // it stands (96 - 24) * 9 / 18 = 36 down the track. The least length keeps it visible
            // for long texts.
            int thumb = track * visible / total;
            if (thumb < 12) thumb = 12;
            const int top = b.y + 2 + (track - thumb) * b.scroll / (total - visible);
            n->FillRect(bx + 2, top, k_scrollbar_width - 5, thumb, 170, 170, 170);
        }
        break;
    }
    case SWIN_BUTTON_LIST:
    {
        const int face = b.enabled ? 255 : 230;
        n->FillRect(b.x, b.y, b.width, b.height, face, face, face);
        n->OutlineRect(b.x, b.y, b.width, b.height, b.hover ? 40 : 120, b.hover ? 100 : 120, b.hover ? 200 : 120);
        if (b.list_selection >= 0 && b.list_selection < (int)b.entries.size())
        {
            const int c = b.enabled ? 0 : 140;
            // The clip ends one control height short of the right edge, which leaves a square for
            // the arrow.
            n->SetClip(b.x + 2, b.y + 2, b.width - b.height - 4, b.height - 4);
            n->DrawText(b.x + 6, b.y + (b.height - line) / 2, b.entries[(size_t)b.list_selection].c_str(), -1, c, c, c);
            n->ClearClip();
        }
        // The arrow: a small triangle of lines.
        const int ax = b.x + b.width - b.height / 2, ay = b.y + b.height / 2 - 2;
        // Each row is a pixel shorter at both ends, from 4 either side of ax down to a point, so
        // the arrow points down.
        for (int i = 0; i < 5; i++)
            n->Line(ax - 4 + i, ay + i, ax + 4 - i, ay + i, 60, 60, 60);
        break;
    }
    case SWIN_BUTTON_PICTURE:
        n->DrawPicture(b.text.c_str(), b.x, b.y, b.width, b.height);
        break;
    case SWIN_BUTTON_RADIO:
    {
        const int size = line - 4 > 8 ? line - 4 : 8;
        const int bx = b.x, by = b.y + (b.height - size) / 2;
        n->FillRect(bx, by, size, size, 255, 255, 255);
        n->OutlineRect(bx, by, size, size, b.hover ? 40 : 120, b.hover ? 100 : 120, b.hover ? 200 : 120);
        // The mark is inset by a quarter on each side: a box of 12 gets 3 free, 6 filled and 3
        // free.
        if (b.checked) n->FillRect(bx + size / 4, by + size / 4, size - size / 2, size - size / 2, 30, 30, 30);
        DrawTextIn(b.text, bx + size + 6, b.y, b.width - size - 6, b.height, SWIN_TEXT_ALIGN_LEFT, b.enabled);
        break;
    }
    default:
        break;
    }
}

void SWin::Redraw(bool present)
{
    // Cleared even when there is nothing to draw on, or the pump would come back here on each call
    // without a native window.
    m_dirty = false;
    if (!m_created || !m_native || !m_native->IsCreated()) return;
    m_native->Clear(m_background[0], m_background[1], m_background[2]);
    for (int i = 0; i < m_num_buttons; i++)
        if (m_buttons[i].has_control) DrawButton(i);
    // Drawn after all controls so that it covers those beneath it.
    if (m_open_list >= 0)
    {
        const _SWinButton& b = m_buttons[m_open_list];
        int x, y, w, h, rows;
        OpenListArea(b, &x, &y, &w, &h, &rows);
        m_native->FillRect(x, y, w, h, 255, 255, 255);
        m_native->OutlineRect(x, y, w, h, 60, 60, 60);
        // Has to equal the row height in OpenListArea and HandleEvent, or the lit row would drift
        // away from the pointer.
        const int line = m_native->LineHeight() + 4;
        for (int i = 0; i < rows && b.scroll + i < (int)b.entries.size(); i++)
        {
            const int entry = b.scroll + i;
            const bool lit = entry == m_open_hover;
            if (lit) m_native->FillRect(x + 1, y + i * line, w - 2, line, 40, 100, 200);
            const int c = lit ? 255 : 0;
            m_native->DrawText(x + 6, y + i * line + 2, b.entries[(size_t)entry].c_str(), -1, c, c, c);
        }
    }
    if (present) m_native->Present();
}
