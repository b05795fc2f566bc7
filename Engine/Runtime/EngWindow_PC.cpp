// The window's operating-system half over SDL2: the window itself, the
// message pump and the window procedure that turns SDL's events into the
// engine's input events, with the Windows conventions the engine expects
// (virtual-key codes, control characters from key events, double clicks,
// wheel lines, system keys).
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngWindow_PC.h"
#include "PlatCodePage.h"
#include "PlatDisplay.h"
#include "PlatInput.h"

namespace
{
// Windows scrolls three lines per wheel notch unless the user changed it;
// this platform has no such setting.
const int k_wheel_scroll_lines = 3;
const double k_double_click_up_window = 0.1;

bool StartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The frame handles interrupt and termination itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Like a window without capture: a release outside is found by the poll.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
} // namespace

char EngWindow::CreateOSWindow_PC(_EngCreateWindowParms* parms)
{
    const char* failure = nullptr;
    if (m_handle || (eng_main_window && eng_main_window != this))
    {
        DebugError(ENG_FN, "More than one window not supported");
        return 0;
    }
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    char reason[256];
    if (!StartVideo())
        failure = "Register Class Failed";
    else if (!PlatDisplayDriverShowsWindows(reason, (int)sizeof(reason)))
    {
        // The display went away after the check at start: a window on the
        // driver SDL fell back to would never be seen.
        char text[320];
        PlatDisplayFormatNoWindow(reason, text, (int)sizeof(text));
        fprintf(stderr, "%s\n", text);
        DebugError(ENG_FN, "%s", text);
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    else
    {
        if (started) m_video_started_here = true;
        const bool windowed = parms->windowed != 0;
        int width = parms->width > 0 ? parms->width : 640;
        int height = parms->height > 0 ? parms->height : 480;
        int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
        Uint32 flags = SDL_WINDOW_SHOWN;
        // The renderer may need to choose the window's pixel format. Only
        // sample counts the renderer can make are asked for: a saved setting
        // from another machine or driver must not keep the window from opening.
        PlatRenderBackend* backend = PlatRenderCreateBackend();
        flags |= backend->GetWindowFlags();
        // The renderer is asked before the window exists: the question makes
        // windows of its own, which must not come between a window and the
        // device made for it. It is asked only when samples are wanted, as
        // it costs a context per sample count.
        int samples = parms->aa_type > 1 ? parms->aa_type : 0;
        if (samples)
        {
            const std::vector<int>& offered = PlatDisplayGetSampleCounts();
            if (std::find(offered.begin(), offered.end(), samples) == offered.end())
            {
                DebugNote("Anti-aliasing with %d samples is not available; the window is made without it", samples);
                samples = 0;
            }
        }
        backend->PrepareWindowAttributes(samples);
        if (windowed)
        {
            flags |= SDL_WINDOW_RESIZABLE;
            int left, top, area_width, area_height;
            EngMiscGetDesktopArea_PC(&left, &top, &area_width, &area_height, 1);
            if (width > area_width) width = area_width;
            if (height > area_height) height = area_height;
            if (parms->x < 0 || parms->y < 0)
            {
                x = left + area_width / 2 - width / 2;
                y = top + area_height / 2 - height / 2;
            }
            else
            {
                x = parms->x;
                y = parms->y;
            }
        }
        else
            flags |= SDL_WINDOW_FULLSCREEN;
        char title[255 * 3 + 1];
        PlatAnsiToUtf8(m_title, -1, title, sizeof(title));
        SDL_Window* created = SDL_CreateWindow(title, x, y, width, height, flags);
        if (!created && samples)
        {
            DebugError(ENG_FN, "Could not create the window with %d samples (%s); creating it without", samples,
                       SDL_GetError());
            samples = 0;
            backend->PrepareWindowAttributes(0);
            created = SDL_CreateWindow(title, x, y, width, height, flags);
        }
        delete backend;
        m_window_samples = samples;
        if (created)
        {
            m_handle = new (std::nothrow) EngWindowHandle_PC{created};
            if (!m_handle) SDL_DestroyWindow(created);
        }
        if (!m_handle)
            failure = "CreateWindow() Failed";
        else if (!windowed)
        {
            SDL_DisplayMode mode = {SDL_PIXELFORMAT_UNKNOWN, width, height, parms->refresh_rate, nullptr};
            SDL_DisplayMode closest;
            if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(m_handle->sdl), &mode, &closest))
                SDL_SetWindowDisplayMode(m_handle->sdl, &closest);
        }
    }
    if (failure)
    {
        DebugError(ENG_FN, "%s (%s)", failure, SDL_GetError());
        EngMiscShowPopupMessage(3, "CreateWindow", failure);
        return 0;
    }
    int width = parms->width, height = parms->height;
    if (parms->windowed) GetClientSize_PC(&width, &height);
    UpdateScreenValues(width, height, parms->windowed, parms->bit_depth, parms->refresh_rate);
    m_active = 1;
    m_minimised = 0;
    m_maximise_state = 0;
    m_size_pending = false;
    // The pointer starts outside until it moves over the window; where it is
    // now is no move.
    PlatGlobalMouse mouse = PlatGetGlobalMouse();
    int left = 0, top = 0;
    GetClientOrigin_PC(&left, &top);
    m_mouse_left_x = mouse.x - left;
    m_mouse_left_y = mouse.y - top;
    m_created = 1;
    return 1;
}

void EngWindow::DestroyOSWindow_PC()
{
    if (m_handle)
    {
        SaveWindowRect_PC();
        SDL_DestroyWindow(m_handle->sdl);
        delete m_handle;
        m_handle = nullptr;
    }
    // A window re-creation keeps the video system for the next window.
    if (m_video_started_here && !m_recreating_window)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_video_started_here = false;
    }
}

bool EngWindow::PrepareWindowForMode_PC()
{
    if (!m_handle) return false;
    const Uint32 flags = SDL_GetWindowFlags(m_handle->sdl);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (eng_screen_windowed && full) return SDL_SetWindowFullscreen(m_handle->sdl, 0) == 0;
    if (!eng_screen_windowed && !full) return SDL_SetWindowFullscreen(m_handle->sdl, SDL_WINDOW_FULLSCREEN) == 0;
    return true;
}

void EngWindow::GetClientSize_PC(int* width, int* height)
{
    int w = eng_screen_width, h = eng_screen_height;
    if (m_handle) SDL_GetWindowSize(m_handle->sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void EngWindow::GetClientOrigin_PC(int* left, int* top)
{
    int x = 0, y = 0;
    if (m_handle) SDL_GetWindowPosition(m_handle->sdl, &x, &y);
    if (left) *left = x;
    if (top) *top = y;
}

void EngWindow::SaveWindowRect_PC()
{
    if (!m_handle || !eng_screen_windowed) return;
    int x, y, w, h;
    SDL_GetWindowPosition(m_handle->sdl, &x, &y);
    SDL_GetWindowSize(m_handle->sdl, &w, &h);
    m_window_rect[0] = x;
    m_window_rect[1] = y;
    m_window_rect[2] = x + w;
    m_window_rect[3] = y + h;
    m_window_rect_valid = 1;
}

void EngWindow::Minimize(char minimise)
{
    if (!m_handle)
    {
        DebugError(ENG_FN, "No hwnd");
        return;
    }
    const bool minimised = (SDL_GetWindowFlags(m_handle->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    if (minimise && minimised)
        DebugError(ENG_FN, "Already minimized");
    else if (!minimise && !minimised)
        DebugError(ENG_FN, "Not minimized");
    else if (minimise)
        SDL_MinimizeWindow(m_handle->sdl);
    else
        SDL_RestoreWindow(m_handle->sdl);
}

void EngWindow::ShowWindow(char show)
{
    if (!m_handle) return;
    if (show)
    {
        SDL_ShowWindow(m_handle->sdl);
        SDL_RaiseWindow(m_handle->sdl);
    }
    else
        SDL_HideWindow(m_handle->sdl);
}

bool EngWindow::GetWindowPos(int* x, int* y)
{
    if (!eng_screen_windowed)
    {
        DebugError(ENG_FN, "Not running in windowed mode");
        if (x) *x = 0;
        if (y) *y = 0;
        return false;
    }
    if (m_handle) SaveWindowRect_PC();
    if (!m_window_rect_valid)
    {
        if (x) *x = -1;
        if (y) *y = -1;
        return false;
    }
    if (x) *x = m_window_rect[0];
    if (y) *y = m_window_rect[1];
    return true;
}

void EngWindow::GetMousePos(int* x, int* y)
{
    if (!m_handle) return;
    PlatGlobalMouse mouse = PlatGetGlobalMouse();
    int left = 0, top = 0;
    if (eng_screen_windowed) GetClientOrigin_PC(&left, &top);
    if (x) *x = mouse.x - left;
    if (y) *y = mouse.y - top;
}

void EngWindow::SetMousePos(float x, float y)
{
    if (!m_handle) return;
    int width = eng_screen_width, height = eng_screen_height;
    GetClientSize_PC(&width, &height);
    SDL_WarpMouseInWindow(m_handle->sdl, (int)(x * (float)width / 640.0f), (int)(y * (float)height / 480.0f));
}

void EngWindow::ShowMouseCursor()
{
    m_system_cursor_wanted = 1;
    if (m_cursor_on || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(SDL_ENABLE);
}

void EngWindow::HideMouseCursor()
{
    m_system_cursor_wanted = 0;
    if (m_cursor_on || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(SDL_DISABLE);
}

int EngWindow::ProcessOneMessage_PC()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    EngWindowEvent_PC event;
    if (!SDL_PollEvent(&event.sdl)) return 1;
    if (event.sdl.type == SDL_QUIT)
    {
        m_program->QuitMainLoopQuietly();
        return 0;
    }
    HandleEvent_PC(&event);
    return 2;
}

int EngWindow::ProcessWaitingMessages_PC()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    EngWindowEvent_PC event;
    SDL_PumpEvents();
    // Every message waiting now is handled in this pass, each in the order it
    // came and against what the ones before it left (a click's focus before
    // the keys typed after it). Those that arrive meanwhile wait for the next
    // pass, so that a flood of pointer moves still leaves the pass its frame.
    const int waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The mouse buttons pressed in this pass. A click reaches its button's
    // callback through the toolkit's one message slot on the next tick: a
    // second press of a button begins the next pass, so that no click waits
    // behind another for a slot that is taken.
    Uint32 buttons_pressed = 0;
    for (int taken = 0; taken < waiting; taken++)
    {
        if (SDL_PeepEvents(&event.sdl, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) break;
        if (event.sdl.type == SDL_MOUSEBUTTONDOWN)
        {
            const Uint32 button = 1u << (event.sdl.button.button & 31);
            if (buttons_pressed & button) break;
            buttons_pressed |= button;
        }
        if (SDL_PeepEvents(&event.sdl, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) break;
        if (event.sdl.type == SDL_QUIT)
        {
            m_program->QuitMainLoopQuietly();
            return 0;
        }
        HandleEvent_PC(&event);
        // An end or a new window or device is for the frame to see first.
        if (m_program->IsQuitRequested()) return 0;
        if (m_res_change_pending || m_lost_device) break;
    }
    return 1;
}

int EngWindow::ProcessMessagesIgnoringInput_PC()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 1;
    EngWindowEvent_PC event;
    while (SDL_PollEvent(&event.sdl))
    {
        switch (event.sdl.type)
        {
        case SDL_QUIT:
            m_program->QuitMainLoopQuietly();
            return 0;
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            break;
        default:
            HandleEvent_PC(&event);
            break;
        }
    }
    return 1;
}

int EngWindow::HandleEvent_PC(const EngWindowEvent_PC* native)
{
    if (!native) return 0;
    const SDL_Event* event = &native->sdl;
    switch (event->type)
    {
    case SDL_WINDOWEVENT:
        HandleWindowEvent_PC(native);
        return 0;
    case SDL_MOUSEMOTION:
    {
        const int x = event->motion.x, y = event->motion.y;
        int width, height;
        GetClientSize_PC(&width, &height);
        const bool inside = x >= 0 && y >= 0 && x < width && y < height;
        if (!inside && !m_mouse_outside) MouseLeft_PC();
        if (inside && m_mouse_outside)
        {
            m_mouse_outside = 0;
            const EngUInt32 buttons = PlatGetGlobalMouse().buttons;
            eng_key_states[PLAT_VK_LBUTTON] = (buttons & SDL_BUTTON_LMASK) ? 2 : 0;
            eng_key_states[PLAT_VK_RBUTTON] = (buttons & SDL_BUTTON_RMASK) ? 2 : 0;
            eng_key_states[PLAT_VK_MBUTTON] = (buttons & SDL_BUTTON_MMASK) ? 2 : 0;
            if (m_cursor_on) SDL_ShowCursor(SDL_DISABLE);
        }
        if (!inside)
        {
            // A drag outside: the poll reports moves from here on.
            m_mouse_left_x = x;
            m_mouse_left_y = y;
        }
        else
            MoveTextureCursor(x, y);
        SendMouseMove(x, y);
        return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
        HandleMouseButton_PC(native, true);
        return 1;
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton_PC(native, false);
        return 1;
    case SDL_MOUSEWHEEL:
    {
        float notches = event->wheel.preciseY;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        const int delta = (int)lroundf(notches * 120.0f);
        SendInput(ENG_INPUT_WHEEL, (delta / 120) * k_wheel_scroll_lines, 2, false);
        return 1;
    }
    case SDL_KEYDOWN:
        HandleKey_PC(native, true);
        return 1;
    case SDL_KEYUP:
        HandleKey_PC(native, false);
        return 1;
    case SDL_TEXTINPUT:
    {
        // Alt with a key is a system key and types nothing; Ctrl with a key
        // types only the control character made from the key event.
        if (m_left_alt_down || m_ctrl_down) return 0;
        char text[sizeof(event->text.text)];
        const int length = PlatUtf8ToAnsi(event->text.text, -1, text, sizeof(text), '?', nullptr);
        for (int i = 0; i < length; i++)
        {
            const int code = (unsigned char)text[i];
            if (code < 32 || code == 127) continue; // control characters come from key events
            SendInput(ENG_INPUT_CHARACTER, code, 0, false);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void EngWindow::MouseLeft_PC()
{
    if (m_mouse_outside) return;
    m_mouse_outside = 1;
    PlatGlobalMouse mouse = PlatGetGlobalMouse();
    int left = 0, top = 0;
    GetClientOrigin_PC(&left, &top);
    m_mouse_left_x = mouse.x - left;
    m_mouse_left_y = mouse.y - top;
    m_left_down_when_left = eng_key_states[PLAT_VK_LBUTTON] == 2 ? 1 : 0;
    m_cursor_outside = 1;
    if (m_cursor_on && m_system_cursor_wanted) SDL_ShowCursor(SDL_ENABLE);
}

void EngWindow::ShowSystemCursor_PC(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void EngWindow::HandleMouseButton_PC(const EngWindowEvent_PC* native, bool down)
{
    const SDL_Event* event = &native->sdl;
    const SDL_MouseButtonEvent& button = event->button;
    int index;
    int vk;
    switch (button.button)
    {
    case SDL_BUTTON_LEFT:
        index = 0;
        vk = PLAT_VK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        index = 1;
        vk = PLAT_VK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        index = 2;
        vk = PLAT_VK_MBUTTON;
        break;
    default:
        return;
    }
    int width, height;
    GetClientSize_PC(&width, &height);
    const bool inside = button.x >= 0 && button.y >= 0 && button.x < width && button.y < height;
    // A pointer that jumps (a touch, a warped pointer) reports no motion
    // before its click, and what lies under a pointer that stood still may
    // have changed since its last move: the click's own position is sent as a
    // move first, so what it lands on is hovered when the click arrives.
    if (inside && (down || button.x != m_pointer_x || button.y != m_pointer_y))
    {
        EngWindowEvent_PC motion;
        memset(&motion, 0, sizeof(motion));
        motion.sdl.type = SDL_MOUSEMOTION;
        motion.sdl.motion.windowID = button.windowID;
        motion.sdl.motion.x = button.x;
        motion.sdl.motion.y = button.y;
        HandleEvent_PC(&motion);
    }
    if (index == 0 && !down)
    {
        if (!inside)
        {
            // Released outside after a drag: only the flag tells.
            eng_key_states[vk] = 0;
            m_left_down_when_left = 0;
            m_released_outside = 1;
            return;
        }
        if (m_double_click_time > 0.0 && eng_main_time - m_double_click_time < k_double_click_up_window)
        {
            eng_key_states[vk] = 0;
            m_double_click_time = 0.0;
            return;
        }
    }
    // The second press of a double click arrives as the double click alone,
    // and only for the left button of a window that asked for double clicks.
    if (index == 0 && down && m_double_clicks && button.clicks >= 2 && button.clicks % 2 == 0)
    {
        SendInput(ENG_INPUT_DOUBLE_CLICK, 0, 0, false);
        m_double_click_time = eng_main_time;
        return;
    }
    eng_key_states[vk] = down ? 2 : 0;
    SendInput(ENG_INPUT_MOUSE_BUTTON, index, down ? 1 : 0, false);
}

void EngWindow::HandleKey_PC(const EngWindowEvent_PC* native, bool down)
{
    const SDL_Event* event = &native->sdl;
    const SDL_Keysym& key = event->key.keysym;
    // A key-down of a key already down is a repeat, flagged by the system or
    // not: the program keeps a held key with whoever took its first press.
    bool repeat = down && event->key.repeat != 0;
    if (key.scancode > SDL_SCANCODE_UNKNOWN && key.scancode < (int)m_keys_down.size())
    {
        repeat = repeat || (down && m_keys_down[key.scancode]);
        m_keys_down[key.scancode] = down;
    }
    if (key.sym == SDLK_LALT) m_left_alt_down = down;
    if (key.sym == SDLK_LCTRL || key.sym == SDLK_RCTRL) m_ctrl_down = down;
    const int vk = PlatKeyToVirtualKey(key.sym, (key.mod & KMOD_NUM) != 0);
    if (vk == 0) return;
    const bool alt = (key.mod & KMOD_ALT) != 0 || vk == PLAT_VK_MENU;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool held_system_key = vk == PLAT_VK_MENU || vk == PLAT_VK_F10 || vk == PLAT_VK_F11 || vk == PLAT_VK_F12;
    // Keys with Alt held, Alt itself and F10 are system keys: the program sees
    // none of them; Alt+Enter switches between window and full screen.
    const bool system_key = alt || vk == PLAT_VK_F10;
    if (system_key)
    {
        if (down && vk == PLAT_VK_RETURN)
        {
            if (!repeat && !ToggleFullscreenMode()) DebugExitError(ENG_FN, "Toggle fullscreen/window mode failed");
            return;
        }
        if (held_system_key) eng_key_states[vk] = down ? 2 : 0;
        return;
    }
    eng_key_states[vk] = down ? 2 : 0;
    SendInput(down ? ENG_INPUT_KEY_DOWN : ENG_INPUT_KEY_UP, vk, repeat ? 1 : 0, false);
    if (!down) return;
    const int character = PlatControlCharacterForKey(vk, ctrl, false);
    if (character) SendInput(ENG_INPUT_CHARACTER, character, 0, false);
}

void EngWindow::HandleWindowEvent_PC(const EngWindowEvent_PC* native)
{
    const SDL_Event* event = &native->sdl;
    if (m_handle && event->window.windowID != SDL_GetWindowID(m_handle->sdl)) return;
    switch (event->window.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        SaveWindowRect_PC();
        m_program->SetQuitFlag(1);
        if (!m_recreating_window) m_program->QuitMainLoop();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetActivation(1);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetActivation(0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        SetActivation(0);
        if (m_minimised) break;
        m_minimised = 1;
        m_program->MinimisedCB(1);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    {
        SetActivation(1);
        const bool was_minimised = m_minimised != 0;
        m_maximise_state = 2;
        m_minimised = 0;
        if (was_minimised) m_program->MinimisedCB(0);
        CheckResize(true);
        m_maximise_state = 1;
        break;
    }
    case SDL_WINDOWEVENT_RESTORED:
    {
        SetActivation(1);
        const bool was_maximised = m_maximise_state != 0;
        const bool was_minimised = m_minimised != 0;
        m_maximise_state = 0;
        m_minimised = 0;
        if (was_maximised) CheckResize(false);
        if (was_minimised) m_program->MinimisedCB(0);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
        SaveWindowRect_PC();
        m_size_pending = true;
        m_size_pending_since = eng_main_time;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        m_program->WindowNeedsPaint();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        MouseLeft_PC();
        break;
    default:
        break;
    }
}

// The device's frame steps, called by the frame.
void EngWindow::ClearFrame(float r, float g, float b)
{
    if (!eng_main_device) return;
    const bool opened = eng_main_device->BeginRenderingIfNeeded();
    eng_main_device->SetClearColour(r, g, b);
    eng_main_device->ClearColourAndDepth();
    if (opened) eng_main_device->EndRendering();
}

void EngWindow::SyncWithGPU(int, char)
{
    if (m_device && m_device->GetDX9()) m_device->GetDX9()->SyncWithGPU();
}

void EngWindow::Present()
{
    if (m_device) m_device->SwapBuffers();
}
