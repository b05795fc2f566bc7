#pragma once
// A very small kit for one plain top-level window with a few standard controls
// (group boxes, static texts, push buttons, a multi-line text box, a drop-down
// list, a picture), used where the game's own device and toolkit are not
// there: before the game's window exists or after it closed. It places and
// scales the controls for the screen's text size, calls push buttons' click
// callbacks and offers a pump that takes one event at a time without waiting,
// driven by the caller's loop.
//
// The window is a native window of its own (PlatNativeWindow). Layout and
// event handling do not need it: a kit set up with SWinSetSystemForTests
// opens none, and tests feed events in as records.
#include "EngTypes.h"

#include <string>
#include <vector>

class PlatNativeWindow;
class SWin;

#define SWIN_MAX_BUTTONS 24
#define SWIN_TITLE_SIZE 256
#define SWIN_MAX_RADIO 10

enum _SWinButtonType : EngInt32
{
    SWIN_BUTTON_GROUP_BOX = 0,
    SWIN_BUTTON_STATIC = 1,
    SWIN_BUTTON_PUSH = 2,
    SWIN_BUTTON_EDIT = 3,
    SWIN_BUTTON_ENTRY = 4,
    SWIN_BUTTON_LIST = 6,
    SWIN_BUTTON_PICTURE = 7,
    // A round choice of a group (the first of a group starts it) and the
    // push button that Return presses.
    SWIN_BUTTON_RADIO = 8,
    SWIN_BUTTON_DEFAULT_PUSH = 9,
};

enum _SWinTextAlign : EngInt32
{
    SWIN_TEXT_ALIGN_LEFT = 0,
    SWIN_TEXT_ALIGN_CENTRE = 1,
    SWIN_TEXT_ALIGN_RIGHT = 2,
};

struct _SWinCreateInfo
{
    char reserved[2];
    char title[SWIN_TITLE_SIZE];
    EngInt32 x, y, width, height; // 96-DPI pixels; -1 for x or y centres
    float r, g, b;                // background colour, 0 to 1
};

// An event of the kit's own window, as the native window reports it.
enum _SWinEventKind : EngInt32
{
    SWIN_EVENT_NONE = 0,
    SWIN_EVENT_CLOSE = 1,
    SWIN_EVENT_MOUSE_MOVE = 2,
    SWIN_EVENT_MOUSE_DOWN = 3,
    SWIN_EVENT_MOUSE_UP = 4,
    SWIN_EVENT_WHEEL = 5,
    SWIN_EVENT_KEY_DOWN = 6,
    SWIN_EVENT_KEY_UP = 7,
    SWIN_EVENT_EXPOSED = 8,
};

struct _SWinEvent
{
    EngInt32 kind;
    EngInt32 x, y;
    EngInt32 button;
    EngInt32 wheel;
    EngInt32 key; // Windows virtual-key code
};

typedef void (*SWinPushButtonCB)(SWin* swin);
typedef void (*SWinSelectionCB)(SWin* swin, int index, int selection);

struct _SWinButton
{
    _SWinButtonType kind;
    EngInt32 x, y, width, height;
    SWinPushButtonCB callback;
    EngInt32 list_selection;
    // What stands in for the system control: its text, style and state.
    bool has_control;
    std::string text;
    EngInt32 align;
    bool hover, pressed, enabled, checked;
    EngInt32 scroll; // text box: first line shown; list: first entry of the open list
    std::vector<std::string> entries;
    SWinSelectionCB on_select; // list selection or radio choice
    EngInt32 group;            // radio buttons: index of the group's first button
};

// With on, the desktop the kit sees: a work area and DPI (0: unknown);
// no_window keeps it from opening native windows.
void SWinSetSystemForTests(bool on, int work_width, int work_height, float dpi, bool no_window);

class SWin
{
  public:
    // A dialog that needs more controls than the kit's 24 asks for them.
    explicit SWin(int max_buttons = SWIN_MAX_BUTTONS);
    ~SWin();
    SWin(const SWin&) = delete;
    SWin& operator=(const SWin&) = delete;

    bool CreateMainWindow(const _SWinCreateInfo* info);
    int AddButtonToWindow(_SWinButtonType kind, int x, int y, int width, int height, const char* text);
    int AddPushButton(int x, int y, int width, int height, const char* caption, SWinPushButtonCB callback);
    bool PushButtonSetCallback(int index, SWinPushButtonCB callback);
    bool SetButtonText(int index, const char* text);
    bool GetButtonText(int index, char* buffer, int size);
    bool SetButtonTextAlign(int index, _SWinTextAlign align);
    // 0 no window or quitting; 1 nothing pending; 2 one event handled.
    int ProcessAnyWindowsMessages();
    // Between two pumps with nothing pending: asleep up to the given time,
    // ended at once by an event of the window (or a fed one), so that a
    // dialog at rest wakes a few times a second and answers input at once.
    void WaitForEventMs(int milliseconds);
    bool QuitWindowLoop();
    bool DestroyMainWindow();

    // Drop-down lists, radio buttons and enabling, for dialogs.
    bool ListAddString(int index, const char* text);
    bool ListClear(int index);
    bool ListSetSelection(int index, int selection);
    int ListGetSelection(int index) const;
    bool SetSelectionCallback(int index, SWinSelectionCB callback);
    bool RadioSetChecked(int index);
    bool IsChecked(int index) const;
    bool EnableButton(int index, bool enabled);
    bool IsEnabled(int index) const;

    // The text height in 96-DPI pixels (15 unless set), for the next window.
    void SetTextHeight(int pixels) { m_text_height = pixels; }

    // Tests feed events as the window would report them.
    void FeedEvent(const _SWinEvent& event);
    // Draws the window now (without showing it when present is false).
    void Redraw(bool present);
    PlatNativeWindow* GetNativeWindow() const { return m_native; }

    bool IsCreated() const { return m_created != 0; }
    bool IsQuitting() const { return m_quit != 0; }
    float GetScale() const { return m_scale; }
    void GetWindowRect(int* x, int* y, int* width, int* height) const;
    void GetClientArea(float* x, float* y, float* width, float* height) const;
    int GetNumButtons() const { return m_num_buttons; }
    const _SWinButton* GetButton(int index) const;
    int GetClassNumber() const { return m_class_number; }
    // The push button whose click callback runs (or ran last).
    int GetLastClicked() const { return m_last_clicked; }
    // The lines the text box shows, wrapped to its width.
    std::vector<std::string> GetWrappedLines(int index);

  private:
    bool ValidIndex(int index) const { return index >= 0 && index < m_num_buttons; }
    void HandleEvent(const _SWinEvent& event);
    int ButtonAt(int x, int y) const;
    int TextWidth(const char* text, int count);
    int LineHeight() const;
    int VisibleLines(const _SWinButton& button) const;
    void ScrollTextBox(int index, int lines);
    void DrawButton(int index);
    void DrawTextIn(const std::string& text, int x, int y, int w, int h, int align, bool enabled);
    void OpenListArea(const _SWinButton& button, int* x, int* y, int* w, int* h, int* rows) const;
    void PressDefault();

    char m_created = 0;
    float m_client_x = 0, m_client_y = 0, m_client_w = 0, m_client_h = 0;
    float m_scale = 1;
    char m_quit = 0;
    EngInt32 m_num_buttons = 0;
    std::vector<_SWinButton> m_buttons;
    PlatNativeWindow* m_native = nullptr;
    int m_window_x = 0, m_window_y = 0, m_window_w = 0, m_window_h = 0;
    int m_background[3] = {0, 0, 0};
    int m_class_number = 0;
    std::vector<_SWinEvent> m_fed;
    int m_pressed = -1;   // the push button or list the left button went down on
    int m_open_list = -1; // the drop-down list that is open
    int m_open_hover = -1;
    bool m_dirty = true;
    int m_last_clicked = -1;
    int m_text_height = 15;
};
