#pragma once
// The program's one window: it creates the operating-system window from the
// application's parameters, turns window messages into the engine's input
// events, keeps the key-state table, and runs the device life cycle, calling
// the frame's hooks around every creation and destruction of the device.
#include <bitset>

#include "EngTypes.h"

class EngProgram;
class EngWindow;
class EngDevice;
class EngTexture;
// The operating-system window and one of its queued events belong to the
// window's _PC half (EngWindow_PC.h); the rest of the engine passes pointers.
struct EngWindowHandle_PC;
struct EngWindowEvent_PC;
enum _EngDeviceType : EngInt32;

struct _EngCreateWindowParms
{
    int x, y;
    int width, height;
    int bit_depth;
    int windowed;
    int refresh_rate;
    int extra;
    int aa_type;
    int aa_quality;
    int double_clicks;
    int cursor_resource;
    char class_name[256];
};

struct _EngWindowResChangeSettings
{
    char valid;
    char windowed;
    int width, height;
    int bit_depth;
    int x, y;
    int refresh_rate;
    int extra;
    int aa_type;
    int aa_quality;
};

typedef void (*EngWindowResChangeDoneCB)(void* context);

// Input event kinds handed to EngProgram::InputEventCB (type, a, b).
enum _EngInputEvent : int
{
    ENG_INPUT_MOUSE_MOVE = 1,   // x, y in client pixels, each as the bits of a float
    ENG_INPUT_MOUSE_BUTTON = 2, // button 0 left, 1 right, 2 middle; 1 down, 0 up
    ENG_INPUT_DOUBLE_CLICK = 3, // 0, 0
    ENG_INPUT_WHEEL = 4,        // lines, 2
    ENG_INPUT_KEY_DOWN = 5,     // virtual-key code, 1 for a repeat (the key already down), else 0
    ENG_INPUT_KEY_UP = 6,       // virtual-key code, 0
    ENG_INPUT_CHARACTER = 7,    // character code (0..255), 0
};

extern EngWindow* eng_main_window;
extern char eng_main_window_was_created; // a main window has ever been created
extern int eng_screen_width;
extern int eng_screen_height;
extern char eng_screen_windowed;
extern int eng_screen_bit_depth;
extern int eng_screen_refresh_rate;
extern int eng_screen_aa_type;
extern int eng_screen_aa_quality;
// The display scale factor, at least 1: sizes of screen decorations are
// multiplied by it. The design space already follows the window's pixels
// here, so it stays 1.
extern float EngScreenScaleFactor;
extern float eng_scale_to_pixels_x;
extern float eng_scale_to_pixels_y;
extern float eng_scale_to_layout_x;
extern float eng_scale_to_layout_y;
extern float eng_aspect_ratio;
extern float eng_inverse_aspect_ratio;
extern float eng_aspect_correction;
extern float eng_portrait_factor_x;
extern float eng_portrait_factor_y;
// The UI's layout scale factors, by which the toolkit enlarges its windows and
// texts beyond the 640x480 layout. This window keeps them at 1: the device
// already scales the whole layout to the window.
extern float eng_layout_scale_x;
extern float eng_layout_scale_y;
extern char eng_key_states[256];

class EngWindow
{
  public:
    EngWindow(EngProgram* program, const char* title);
    ~EngWindow();

    char Create(_EngCreateWindowParms* parms);
    char CreateGraphicsDevice();
    char DoCreateGraphicsDevice(char create_device);
    void DoDestroyGraphicsDevice(char release_device);
    void DestroyGraphicsDevice();
    void Close();
    char DoRecreateDevice(_EngDeviceType kind);
    void ChangeDeviceResolutionOnNextTick(_EngWindowResChangeSettings* settings, EngWindowResChangeDoneCB done,
                                          void* context);
    // The change waiting for the next tick; false when none waits.
    bool GetPendingResolutionChange(_EngWindowResChangeSettings* out) const
    {
        if (!m_res_change_pending) return false;
        if (out) *out = m_res_change;
        return true;
    }
    bool ToggleFullscreenMode();
    void SetToggleFullscreenModeSettings(int windowed_width, int windowed_height, int windowed_bit_depth,
                                         int windowed_refresh_rate, int windowed_x, int windowed_y, int full_width,
                                         int full_height, int full_bit_depth, int full_refresh_rate);
    void Minimize(char minimise);
    void ShowWindow(char show);
    bool GetWindowPos(int* x, int* y);
    void GetMousePos(int* x, int* y);
    void SetMousePos(float x, float y);
    void ShowMouseCursor();
    void HideMouseCursor();
    char SetupTextureCursor_PC(const char* file_name, char file_type, char alpha_type, int width, int height,
                               char aspect, int hot_x, int hot_y);

    // Called by the frame before each pass and as its wait ends: pending
    // re-creations, then every message waiting (see ProcessWaitingMessages_PC).
    void Tick();
    int ProcessOneMessage_PC();
    // Every message waiting is taken in the order it came, so that a pass
    // sees all the input that came before it (a busy machine delays typing by
    // a frame, not by one message a frame). A key pressed and let go among
    // them reaches the program as its two events; who wants to know of a
    // press in the pass asks the toolkit, not the key-state table. 0 when the
    // program is to end, else 1.
    int ProcessWaitingMessages_PC();
    int ProcessMessagesIgnoringInput_PC();
    // After every TickCB: a drag outside the window and its release there.
    void PollMouse();
    // Draws the texture cursor over the frame (after the program's render hook).
    void RenderTextureCursor_PC();
    // The cursor's texture lives with the device: loaded after each creation, released before each release.
    void CreateTextureCursorGraphics();
    void DestroyTextureCursorGraphics();
    // The window procedure: one queued event. Returns the procedure's result.
    int HandleEvent_PC(const EngWindowEvent_PC* event);

    bool HasDevice() const;
    EngDevice* GetDevice() const { return m_device; }
    bool IsMinimised() const { return m_minimised != 0; }
    bool IsCreated() const { return m_created != 0; }
    bool IsActive() const { return m_active != 0; }
    char IsMouseOutside() const { return m_mouse_outside; }
    // The UI reads and clears the released-outside flag.
    char GetReleasedOutside() const { return m_released_outside; }
    void ClearReleasedOutside() { m_released_outside = 0; }
    void SetLostDevice() { m_lost_device = 1; }
    const char* GetTitle() const { return m_title; }
    const _EngCreateWindowParms& GetParms() const { return m_parms; }
    EngWindowHandle_PC* GetHandle_PC() const { return m_handle; }
    bool IsTextureCursorOn() const { return m_cursor_on != 0; }
    bool IsSystemCursorWanted() const { return m_system_cursor_wanted != 0; }

    // Frame drawing steps that belong to the device.
    void ClearFrame(float r, float g, float b);
    void SyncWithGPU(int method, char try_other);
    void Present();

    // Test support: how long a size must stay unchanged before it counts as final.
    static constexpr double k_resize_settle_seconds = 0.25;

    // Screen values after creation, resize or mode change (values not above 0 keep the current ones).
    void UpdateScreenValues(int width, int height, int windowed, int bit_depth, int refresh_rate);

    // Whether a second press soon after a first reaches the program as a double click.
    char DeliversDoubleClicks() const { return m_double_clicks; }

  private:
    // After a re-creation that found no window: the program's forced exit
    // (which deletes this window) and true.
    bool EndIfWindowLost();
    char CreateOSWindow_PC(_EngCreateWindowParms* parms);
    void DestroyOSWindow_PC();
    bool PrepareWindowForMode_PC();
    void GetClientSize_PC(int* width, int* height);
    void GetClientOrigin_PC(int* left, int* top);
    void SaveWindowRect_PC();
    void SetActivation(char active);
    void CheckResize(bool force);
    bool DoWindowRecreation(const _EngWindowResChangeSettings& target, bool toggle);
    void SendInput(int type, int a, int b, bool mouse_move);
    void SendMouseMove(int x, int y);
    void HandleKey_PC(const EngWindowEvent_PC* event, bool down);
    void HandleWindowEvent_PC(const EngWindowEvent_PC* event);
    void HandleMouseButton_PC(const EngWindowEvent_PC* event, bool down);
    void MouseLeft_PC();
    void ShowSystemCursor_PC(bool show);
    void MoveTextureCursor(int x, int y);
    bool m_left_alt_down = false;
    bool m_ctrl_down = false;
    // The keys down now, by the system's scan code.
    std::bitset<512> m_keys_down;

    EngProgram* m_program;
    char m_title[255];
    char m_active = 1;
    char m_recreating_device = 0;
    char m_lost_device = 0;
    char m_recreating_window = 0;
    // A re-creation found no window to open (the display went away): the
    // next tick ends the program.
    bool m_window_lost = false;
    int m_toggle_targets[10];
    char m_system_cursor_wanted = 1;
    char m_created = 0;
    char m_double_clicks = 0;
    _EngWindowResChangeSettings m_res_change;
    char m_res_change_pending = 0;
    EngWindowResChangeDoneCB m_res_change_done = nullptr;
    void* m_res_change_context = nullptr;
    EngDevice* m_device = nullptr;
    EngWindowHandle_PC* m_handle = nullptr;
    int m_window_samples = 0; // multisample count the window was made with
    bool m_video_started_here = false;
    char m_maximise_state = 0;
    char m_mouse_outside = 1;
    int m_mouse_left_x = 0, m_mouse_left_y = 0;
    int m_pointer_x = -1, m_pointer_y = -1; // the last position sent as a move
    char m_left_down_when_left = 0;
    char m_released_outside = 0;
    int m_window_rect[4] = {0, 0, 0, 0};
    char m_window_rect_valid = 0;
    double m_double_click_time = 0.0;
    char m_minimised = 0;
    _EngCreateWindowParms m_parms;
    // A size that SDL reported and that has not settled yet (no end-of-resize message).
    bool m_size_pending = false;
    double m_size_pending_since = 0.0;
    // Texture cursor: settings, then what drawing it needs (layout units).
    char m_cursor_on = 0;
    char m_cursor_file[128];
    char m_cursor_file_type = 0;
    char m_cursor_alpha_type = 0;
    int m_cursor_width = 0, m_cursor_height = 0;
    char m_cursor_aspect = 0;
    int m_cursor_hot_x = 0, m_cursor_hot_y = 0;
    float m_cursor_draw_width = 0.0f, m_cursor_draw_height = 0.0f;
    float m_cursor_hot_scaled_x = 0.0f, m_cursor_hot_scaled_y = 0.0f;
    float m_cursor_x = 0.0f, m_cursor_y = 0.0f;
    char m_cursor_outside = 1;
    EngTexture* m_cursor_texture = nullptr;
};
