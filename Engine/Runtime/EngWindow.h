#pragma once
// The program's one window and the device life cycle around it: it creates and
// destroys the graphics device and calls the frame's hooks around every
// creation and destruction.
#include "EngTypes.h"

class EngProgram;
class EngWindow;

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

extern EngWindow* eng_main_window;
extern char eng_main_window_was_created; // a main window has ever been created
extern int eng_screen_width;
extern int eng_screen_height;
extern char eng_screen_windowed;
extern int eng_screen_bit_depth;
extern int eng_screen_refresh_rate;
extern int eng_screen_aa_type;
extern int eng_screen_aa_quality;
extern float eng_scale_to_pixels_x;
extern float eng_scale_to_pixels_y;
extern float eng_scale_to_layout_x;
extern float eng_scale_to_layout_y;
extern float eng_aspect_ratio;
extern float eng_inverse_aspect_ratio;
extern float eng_aspect_correction;
extern float eng_portrait_factor_x;
extern float eng_portrait_factor_y;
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

    // Called by the frame before each message: pending re-creations, then one message.
    void Tick();
    int ProcessOneMessage_PC();
    int ProcessMessagesIgnoringInput_PC();
    void PollMouse();
    void RenderTextureCursor();
    void ShowMouseCursor();
    void HideMouseCursor();

    bool HasDevice() const { return m_device_exists; }
    bool IsMinimised() const { return m_minimised != 0; }
    bool IsCreated() const { return m_created != 0; }
    const char* GetTitle() const { return m_title; }
    const _EngCreateWindowParms& GetParms() const { return m_parms; }

    // Frame drawing steps that belong to the device.
    void ClearFrame(float r, float g, float b);
    void SyncWithGPU(int method, char try_other);
    void Present();

private:
    void UpdateScreenValues(int width, int height, int windowed, int bit_depth, int refresh_rate);

    EngProgram* m_program;
    char m_title[255];
    char m_created = 0;
    char m_minimised = 0;
    bool m_device_exists = false;
    bool m_have_device_front = false;
    char m_recreating_window = 0;
    char m_mouse_outside = 1;
    _EngCreateWindowParms m_parms;
};
