// The window before it has an operating-system window: it keeps the screen
// values and runs the device life cycle with its hooks, and draws nothing.
#include "EngWindow.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"

EngWindow* eng_main_window = nullptr;
char eng_main_window_was_created = 0;
int eng_screen_width = 640;
int eng_screen_height = 480;
char eng_screen_windowed = 1;
int eng_screen_bit_depth = 32;
int eng_screen_refresh_rate = 60;
int eng_screen_aa_type = 0;
int eng_screen_aa_quality = 0;
float eng_scale_to_pixels_x = 1.0f;
float eng_scale_to_pixels_y = 1.0f;
float eng_scale_to_layout_x = 1.0f;
float eng_scale_to_layout_y = 1.0f;
float eng_aspect_ratio = 640.0f / 480.0f;
float eng_inverse_aspect_ratio = 480.0f / 640.0f;
float eng_aspect_correction = 1.0f;
float eng_portrait_factor_x = 1.0f;
float eng_portrait_factor_y = 1.0f;
char eng_key_states[256];

EngWindow::EngWindow(EngProgram* program, const char* title) : m_program(program)
{
    EngSafeStrcpy(m_title, title ? title : "", sizeof(m_title));
    memset(eng_key_states, 0, sizeof(eng_key_states));
    memset(&m_parms, 0, sizeof(m_parms));
}

EngWindow::~EngWindow() { Close(); }

char EngWindow::Create(_EngCreateWindowParms* parms)
{
    if (!parms)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    char result = m_program ? m_program->PreCreateWindowCB(parms) : 1;
    if (result < 1)
    {
        if (result == 0) DebugError(ENG_FN, "PreCreateWindowCB() failed");
        return result;
    }
    if (eng_main_window && eng_main_window != this)
    {
        DebugError(ENG_FN, "More than one window not supported");
        return 0;
    }
    m_parms = *parms;
    eng_screen_aa_type = parms->aa_type;
    eng_screen_aa_quality = parms->aa_quality;
    UpdateScreenValues(parms->width, parms->height, parms->windowed, parms->bit_depth, parms->refresh_rate);
    m_created = 1;
    eng_main_window = this;
    return 1;
}

void EngWindow::UpdateScreenValues(int width, int height, int windowed, int bit_depth, int refresh_rate)
{
    eng_screen_windowed = windowed ? 1 : 0;
    if (width > 0) eng_screen_width = width;
    if (height > 0) eng_screen_height = height;
    if (bit_depth > 0) eng_screen_bit_depth = bit_depth;
    if (refresh_rate > 0) eng_screen_refresh_rate = refresh_rate;
    const float w = (float)eng_screen_width;
    const float h = (float)eng_screen_height;
    EngMainSetScreenOrientation(eng_screen_height > eng_screen_width ? 0 : 2);
    eng_scale_to_pixels_x = w / 640.0f;
    eng_scale_to_pixels_y = h / 480.0f;
    eng_scale_to_layout_x = 640.0f / w;
    eng_scale_to_layout_y = 480.0f / h;
    eng_aspect_ratio = w / h;
    eng_inverse_aspect_ratio = h / w;
    eng_aspect_correction = h / w * 1.3333334f;
    if (eng_aspect_correction > 1.0f) eng_aspect_correction = 1.0f;
    eng_portrait_factor_x = w / h > 1.0f ? 1.0f : w / h;
    eng_portrait_factor_y = eng_portrait_factor_x;
}

char EngWindow::CreateGraphicsDevice()
{
    if (!m_program)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!m_recreating_window)
    {
        char result = m_program->PreDeviceInitCB();
        if (result < 1)
        {
            if (result == 0) DebugError(ENG_FN, "PreDeviceInitCB() failed");
            return result;
        }
    }
    m_have_device_front = true;
    char created = DoCreateGraphicsDevice(1);
    if (created < 1)
    {
        if (created == 0) DebugError(ENG_FN, "DoCreateGraphicsDevice() failed");
        return created;
    }
    if (!m_recreating_window)
    {
        char result = m_program->PostDeviceInitCB();
        if (result < 1)
        {
            if (result == 0) DebugError(ENG_FN, "PostDeviceInitCB() failed");
            return result;
        }
        m_program->SetDeviceInitialised();
    }
    return 1;
}

char EngWindow::DoCreateGraphicsDevice(char create_device)
{
    if (!m_have_device_front)
    {
        DebugError(ENG_FN, "No device");
        return 0;
    }
    if (create_device)
    {
        if (m_device_exists)
            DebugError(ENG_FN, "Device already created");
        m_device_exists = true;
    }
    char result = m_program->PreCreateGraphicsObjectsCB();
    if (result < 1)
    {
        if (result == 0) DebugError(ENG_FN, "PreCreateGraphicsObjectsCB() failed");
        return result;
    }
    if (m_program->CreateGraphicsObjectsCB() == 0)
    {
        DebugError(ENG_FN, "CreateGraphicsObjectsCB() failed");
        return 0;
    }
    result = m_program->PostCreateGraphicsObjectsCB();
    if (result < 1)
    {
        if (result == 0) DebugError(ENG_FN, "PostCreateGraphicsObjectsCB() failed");
        return result;
    }
    m_program->DeviceCreatedCB();
    return 1;
}

void EngWindow::DoDestroyGraphicsDevice(char release_device)
{
    if (!m_have_device_front)
    {
        DebugError(ENG_FN, "No device");
        return;
    }
    m_program->PreDestroyGraphicsObjectsCB();
    m_program->DestroyGraphicsObjectsCB();
    if (release_device) m_device_exists = false;
    m_program->PostDestroyDeviceCB();
}

void EngWindow::DestroyGraphicsDevice()
{
    if (!m_have_device_front) return;
    if (!m_recreating_window) m_program->DeviceDestroyingCB();
    DoDestroyGraphicsDevice(1);
    m_have_device_front = false;
    if (!m_recreating_window) m_program->DeviceDestroyedCB();
    m_mouse_outside = 1;
}

void EngWindow::Close()
{
    DestroyGraphicsDevice();
    m_created = 0;
    if (eng_main_window == this) eng_main_window = nullptr;
}

void EngWindow::Tick() { ProcessOneMessage_PC(); }

int EngWindow::ProcessOneMessage_PC() { return 1; }

int EngWindow::ProcessMessagesIgnoringInput_PC() { return 1; }

void EngWindow::PollMouse() {}

void EngWindow::RenderTextureCursor() {}

void EngWindow::ShowMouseCursor() {}

void EngWindow::HideMouseCursor() {}

void EngWindow::ClearFrame(float, float, float) {}

void EngWindow::SyncWithGPU(int, char) {}

void EngWindow::Present() {}
