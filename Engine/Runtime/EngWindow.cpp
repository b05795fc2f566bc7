// The window's platform-neutral half: the screen values, the device life cycle
// with its hooks, re-creation of window and device, activation, resizing and
// the input events. The operating-system side lives in EngWindow_PC.cpp.
#include "EngWindow.h"

#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngTexture.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngResModes.h"
#include "PlatInput.h"

// Holds the shared screen values and drives window and device through creation, loss, resizing and
// mode changes. Create opens the window, then CreateGraphicsDevice makes the device between the
// program's hooks. Later changes are mostly queued as flags and carried out by Tick, which
// rebuilds either the device alone (DoRecreateDevice) or window and device together
// (DoWindowRecreation). Two flags, m_recreating_device and m_recreating_window, mark a rebuild in
// progress, so that activation changes are ignored and, for the window, the one-time hooks are
// skipped. UpdateScreenValues keeps the global sizes and scales in step with the client area.
EngWindow* eng_main_window = nullptr;
char eng_main_window_was_created = 0;
int eng_screen_width = 640;
int eng_screen_height = 480;
char eng_screen_windowed = 1;
int eng_screen_bit_depth = 32;
int eng_screen_refresh_rate = 60;
int eng_screen_aa_type = 0;
int eng_screen_aa_quality = 0;
float EngScreenScaleFactor = 1.0f;
// These scales convert between the fixed 640x480 layout and window pixels; the to_layout pair is
// the reciprocal of the to_pixels pair. UpdateScreenValues sets them together.
float eng_scale_to_pixels_x = 1.0f;
float eng_scale_to_pixels_y = 1.0f;
float eng_scale_to_layout_x = 1.0f;
float eng_scale_to_layout_y = 1.0f;
float eng_aspect_ratio = 640.0f / 480.0f;
float eng_inverse_aspect_ratio = 480.0f / 640.0f;
float eng_aspect_correction = 1.0f;
float eng_portrait_factor_x = 1.0f;
float eng_portrait_factor_y = 1.0f;
float eng_layout_scale_x = 1.0f;
float eng_layout_scale_y = 1.0f;
char eng_key_states[256];

EngWindow::EngWindow(EngProgram* program, const char* title) : m_program(program)
{
    EngSafeStrcpy(m_title, title ? title : "", sizeof(m_title));
    memset(eng_key_states, 0, sizeof(eng_key_states));
    memset(&m_parms, 0, sizeof(m_parms));
    memset(&m_res_change, 0, sizeof(m_res_change));
    // -1 means no wish: DoWindowRecreation then keeps the value from m_parms.
    for (int& target : m_toggle_targets)
        target = -1;
    m_cursor_file[0] = 0;
}

EngWindow::~EngWindow()
{
    // Close comes first, so the program's destroy hooks run while the cursor texture object still
    // exists.
    Close();
    delete m_cursor_texture;
}

char EngWindow::Create(_EngCreateWindowParms* parms)
{
    if (!parms)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    // Hooks answer 1 to go on, 0 for a failure that is logged, and a negative value to stop
    // without a log entry; the value is handed back to the caller. This hook also runs when a
    // window is re-created.
    char result = m_program ? m_program->PreCreateWindowCB(parms) : 1;
    if (result < 1)
    {
        if (result == 0) DebugError(ENG_FN, "PreCreateWindowCB() failed");
        return result;
    }
    if (!CreateOSWindow_PC(parms)) return 0;
    // Copied only now because the hook and CreateOSWindow_PC both receive the structure by pointer
    // and may alter it. The copy is the starting point of every later re-creation.
    m_parms = *parms;
    m_double_clicks = parms->double_clicks ? 1 : 0;
    // The window may have been made with fewer samples than asked for: the
    // device is made with what the window has.
    const bool samples_kept = parms->aa_type <= 1 || m_window_samples == parms->aa_type;
    // If 8 samples were asked for and the window has 4, the type becomes 4 and the quality 0.
    // m_parms still holds the value asked for.
    eng_screen_aa_type = samples_kept ? parms->aa_type : m_window_samples;
    eng_screen_aa_quality = samples_kept ? parms->aa_quality : 0;
    eng_main_window = this;
    return 1;
}

// Sizes, depth and rate of 0 or less leave the current value alone, but windowed is taken as
// given, so callers pass eng_screen_windowed to keep it.
void EngWindow::UpdateScreenValues(int width, int height, int windowed, int bit_depth, int refresh_rate)
{
    eng_screen_windowed = windowed ? 1 : 0;
    if (width > 0) eng_screen_width = width;
    if (height > 0) eng_screen_height = height;
    if (bit_depth > 0) eng_screen_bit_depth = bit_depth;
    if (refresh_rate > 0) eng_screen_refresh_rate = refresh_rate;
    const float w = (float)eng_screen_width;
    const float h = (float)eng_screen_height;
    // Only a window taller than wide gets 0; a square one counts as 2.
    EngMainSetScreenOrientation(eng_screen_height > eng_screen_width ? 0 : 2);
    // At 1280x720 the pixel scales become 2.0 and 1.5, and the layout scales 0.5 and 0.667.
    eng_scale_to_pixels_x = w / 640.0f;
    eng_scale_to_pixels_y = h / 480.0f;
    eng_scale_to_layout_x = 640.0f / w;
    eng_scale_to_layout_y = 480.0f / h;
    eng_aspect_ratio = w / h;
    eng_inverse_aspect_ratio = h / w;
    // Narrows widths on screens wider than 4:3: 1280x720 gives 720 / 1280 x 1.3333 = 0.75.
    // Narrower screens would exceed 1 and are held at 1.
    eng_aspect_correction = h / w * 1.3333334f;
    if (eng_aspect_correction > 1.0f) eng_aspect_correction = 1.0f;
    // Stays 1 unless the window is taller than wide; 480x640 gives 0.75.
    eng_portrait_factor_x = w / h > 1.0f ? 1.0f : w / h;
    eng_portrait_factor_y = eng_portrait_factor_x;
    if (m_device && m_device->GetDX9()) m_device->GetDX9()->RebuildFullViewport();
}

// The EngDevice object can outlive its back-end device, as it does while a fullscreen program is
// inactive, so the pointer alone does not answer this.
bool EngWindow::HasDevice() const
{
    return m_device && m_device->IsCreated();
}

char EngWindow::CreateGraphicsDevice()
{
    if (!m_program)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    // The init hooks belong to the first start. A window re-creation skips them and goes through
    // the graphics-object hooks only.
    if (!m_recreating_window)
    {
        char result = m_program->PreDeviceInitCB();
        if (result < 1)
        {
            if (result == 0) DebugError(ENG_FN, "PreDeviceInitCB() failed");
            return result;
        }
    }
    if (!m_device) m_device = new EngDevice(this);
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

// Makes the device if asked to, then lets the program build its graphics objects in three hooks.
// Pass 0 to rebuild only the objects on a device that exists. The device takes its mode from the
// eng_screen values, so these must be up to date before the call.
char EngWindow::DoCreateGraphicsDevice(char create_device)
{
    if (!m_device)
    {
        DebugError(ENG_FN, "No device");
        return 0;
    }
    if (create_device)
    {
        if (m_device->IsCreated())
            DebugError(ENG_FN, "Device already created");
        else if (!m_device->Create(eng_screen_windowed, eng_screen_width, eng_screen_height, eng_screen_bit_depth,
                                   eng_screen_refresh_rate))
            return 0;
    }
    char result = m_program->PreCreateGraphicsObjectsCB();
    if (result < 1)
    {
        if (result == 0) DebugError(ENG_FN, "PreCreateGraphicsObjectsCB() failed");
        return result;
    }
    // Unlike the hooks around it, this one fails only on 0; a negative answer lets the creation go
    // on.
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
    if (!m_device)
    {
        DebugError(ENG_FN, "No device");
        return;
    }
    // The program's objects go before the device they were made on. m_device itself is not
    // deleted, so DoCreateGraphicsDevice can use it again.
    m_program->PreDestroyGraphicsObjectsCB();
    m_program->DestroyGraphicsObjectsCB();
    if (release_device) m_device->Release();
    m_program->PostDestroyDeviceCB();
}

// Ends the device for good, object included. With no device it does nothing, so the destructor's
// Close may follow an earlier one without running the hooks twice.
void EngWindow::DestroyGraphicsDevice()
{
    if (!m_device) return;
    if (!m_recreating_window) m_program->DeviceDestroyingCB();
    DoDestroyGraphicsDevice(1);
    delete m_device;
    m_device = nullptr;
    if (!m_recreating_window) m_program->DeviceDestroyedCB();
    m_mouse_outside = 1;
}

void EngWindow::Close()
{
    DestroyGraphicsDevice();
    DestroyOSWindow_PC();
    m_created = 0;
    // Another window may have become the main one since; its pointer must stay.
    if (eng_main_window == this) eng_main_window = nullptr;
}

// Rebuilds the device inside the existing window. m_recreating_device has to be cleared on every
// way out, or SetActivation would ignore all later focus changes.
char EngWindow::DoRecreateDevice(_EngDeviceType)
{
    if (!m_device)
    {
        DebugError(ENG_FN, "No device");
        return 0;
    }
    // The renderer kind is fixed once the window exists; it is passed on for
    // the device's sake only.
    m_recreating_device = 1;
    if (m_device->IsCreated()) DoDestroyGraphicsDevice(1);
    if (!PrepareWindowForMode_PC())
    {
        DebugError(ENG_FN, "Could not prepare mode");
        m_recreating_device = 0;
        return 0;
    }
    if (DoCreateGraphicsDevice(1) < 1)
    {
        DebugError(ENG_FN, "Could not re-create graphics device and/or objects");
        m_recreating_device = 0;
        return 0;
    }
    m_recreating_device = 0;
    int width = 0, height = 0;
    GetClientSize_PC(&width, &height);
    // The client area may differ from the size asked for, so it is measured again; the zeros keep
    // depth and rate.
    UpdateScreenValues(width, height, eng_screen_windowed, 0, 0);
    return 1;
}

// Copies the settings and leaves the work to Tick, so the caller's structure need not live on. A
// second request before that tick replaces the first, whose callback is then not called.
void EngWindow::ChangeDeviceResolutionOnNextTick(_EngWindowResChangeSettings* settings, EngWindowResChangeDoneCB done,
                                                 void* context)
{
    if (!settings || !settings->valid)
    {
        DebugError(ENG_FN, "Invalid parameter");
        return;
    }
    m_res_change = *settings;
    m_res_change_done = done;
    m_res_change_context = context;
    m_res_change_pending = 1;
}

void EngWindow::SetToggleFullscreenModeSettings(int windowed_width, int windowed_height, int windowed_bit_depth,
                                                int windowed_refresh_rate, int windowed_x, int windowed_y,
                                                int full_width, int full_height, int full_bit_depth,
                                                int full_refresh_rate)
{
    // The order is fixed by ToggleFullscreenMode, which reads entries 0 to 5 for windowed and 6 to
    // 9 for fullscreen.
    const int targets[10] = {windowed_width, windowed_height,  windowed_bit_depth, windowed_refresh_rate,
                             windowed_x,     windowed_y,       full_width,         full_height,
                             full_bit_depth, full_refresh_rate};
    memcpy(m_toggle_targets, targets, sizeof(m_toggle_targets));
}

bool EngWindow::ToggleFullscreenMode()
{
    _EngWindowResChangeSettings target;
    memset(&target, 0, sizeof(target));
    target.valid = 1;
    target.windowed = eng_screen_windowed ? 0 : 1;
    const int* t = m_toggle_targets;
    if (target.windowed)
    {
        target.width = t[0];
        target.height = t[1];
        target.bit_depth = t[2];
        target.refresh_rate = t[3];
        // A position that was never set is -1 and becomes 0, the left edge; the same goes for y.
        target.x = t[4] < 1 ? 0 : t[4];
        target.y = t[5] < 1 ? 0 : t[5];
    }
    else
    {
        target.width = t[6];
        target.height = t[7];
        target.bit_depth = t[8];
        target.refresh_rate = t[9];
        target.x = -1;
        target.y = -1;
    }
    target.aa_type = m_parms.aa_type;
    target.aa_quality = m_parms.aa_quality;
    target.extra = m_parms.extra;
    // The targets serve one toggle. Unless they are set again, the next one keeps the size, depth
    // and rate of m_parms.
    for (int& value : m_toggle_targets)
        value = -1;
    return DoWindowRecreation(target, true);
}

// Closes the window and opens a new one with m_parms overlaid by the target. With toggle set, the
// target's extra and anti-aliasing values are not used and those of m_parms stay.
bool EngWindow::DoWindowRecreation(const _EngWindowResChangeSettings& target, bool toggle)
{
    if (!HasDevice())
    {
        DebugError(ENG_FN, "Device not created");
        return false;
    }
    // Read before anything changes, since UpdateScreenValues overwrites the orientation it is
    // compared with at the end.
    const int orientation = EngMainGetScreenOrientation();
    // Must be set before Close, which would otherwise call the program's device-destroying and
    // device-destroyed hooks.
    m_recreating_window = 1;
    // Closing the window here sends no destroy message that would set the
    // quit flag, so it is left alone: a quit asked for meanwhile (a worker
    // thread's forced exit) must still end the loop.
    Close();

    _EngCreateWindowParms parms = m_parms;
    parms.windowed = target.windowed ? 1 : 0;
    if (target.width > 0) parms.width = target.width;
    if (target.height > 0) parms.height = target.height;
    if (target.bit_depth > 0) parms.bit_depth = target.bit_depth;
    // Here 0 is passed on as a rate of its own; only a negative value keeps the old one.
    if (target.refresh_rate >= 0) parms.refresh_rate = target.refresh_rate;
    if (parms.windowed)
    {
        parms.x = target.x;
        parms.y = target.y;
    }
    if (!toggle)
    {
        parms.extra = target.extra;
        parms.aa_type = target.aa_type;
        parms.aa_quality = target.aa_quality;
    }
    // The wish is fitted to what the display offers. Windowed mode takes over depth and rate only,
    // while fullscreen may also change width and height to those of the closest mode.
    EngResModes modes;
    bool ok = modes.IsSetup() &&
              (parms.windowed ? modes.GetWindowedModeDetails(nullptr, nullptr, &parms.bit_depth, &parms.refresh_rate)
                              : modes.GetClosestFullScreenModeToMode(&parms.width, &parms.height, &parms.bit_depth,
                                                                     &parms.refresh_rate));
    if (!ok)
    {
        DebugError(ENG_FN, "No modes.");
        m_recreating_window = 0;
        return false;
    }
    if (Create(&parms) < 1)
    {
        DebugError(ENG_FN, "Could not re-create window");
        m_recreating_window = 0;
        // Counts as lost only when no window handle exists; EndIfWindowLost then ends the program.
        m_window_lost = !m_handle;
        return false;
    }
    if (CreateGraphicsDevice() < 1)
    {
        DebugError(ENG_FN, "Could not re-create graphics device and/or objects");
        m_recreating_window = 0;
        return false;
    }
    m_recreating_window = 0;
    int width = 0, height = 0;
    GetClientSize_PC(&width, &height);
    UpdateScreenValues(width, height, parms.windowed, parms.bit_depth, parms.refresh_rate);
    if (toggle)
    {
        m_program->DeviceCreatedCB();
        if (EngMainGetScreenOrientation() != orientation) m_program->LayoutChangedCB(EngMainGetScreenOrientation());
    }
    return true;
}

bool EngWindow::EndIfWindowLost()
{
    if (!m_window_lost) return false;
    // Without a window the program would run on unseen: it ends as a failed
    // start does.
    EngProgram* program = m_program;
    // No member may be touched after this call, and a true result tells Tick to return at once for
    // the same reason.
    program->ForceExitNow("ERROR", "Could not re-create window", 0); // deletes this window
    EngMainCallExit(-1);
    return true;
}

// A lost device goes first, and a waiting resolution change is then left for the following tick.
void EngWindow::Tick()
{
    if (EndIfWindowLost()) return;
    if (m_lost_device)
    {
        // Cleared before the attempt, so a failed re-creation is not repeated on each tick.
        m_lost_device = 0;
        DoRecreateDevice(m_program->GetMainDeviceType());
    }
    else if (m_res_change_pending)
    {
        m_res_change_pending = 0;
        _EngWindowResChangeSettings change = m_res_change;
        DoWindowRecreation(change, false);
        memset(&m_res_change, 0, sizeof(m_res_change));
        EngWindowResChangeDoneCB done = m_res_change_done;
        // Cleared before the call, so the callback can queue another change with a callback of its
        // own.
        m_res_change_done = nullptr;
        if (done) done(m_res_change_context);
        if (EndIfWindowLost()) return;
    }
    // The system reports sizes while the user drags the frame and no end of
    // the drag: a size counts once it has stayed for a short while.
    if (m_size_pending && EngDue(m_size_pending_since + k_resize_settle_seconds))
    {
        m_size_pending = false;
        CheckResize(false);
    }
    ProcessWaitingMessages_PC();
}

void EngWindow::SetActivation(char active)
{
    active = active ? 1 : 0;
    if (m_program->IsQuitRequested() || m_recreating_device || m_recreating_window || active == m_active) return;
    m_active = active;
    if (active)
    {
        // A key let go while another window had the focus sends no release here, so Alt and these
        // function keys would seem held down.
        eng_key_states[PLAT_VK_MENU] = 0;
        eng_key_states[PLAT_VK_F10] = 0;
        eng_key_states[PLAT_VK_F11] = 0;
        eng_key_states[PLAT_VK_F12] = 0;
        // Undoes the fullscreen branch below, which released the device when the focus went away.
        // A windowed program keeps its device throughout.
        if (!eng_screen_windowed && !HasDevice())
        {
            const char* failure = nullptr;
            if (!PrepareWindowForMode_PC())
                failure = "Could not prepare for fullscreen mode";
            else if (DoCreateGraphicsDevice(1) < 1)
                failure = "Could not re-create graphics device and/or objects";
            if (failure)
            {
                EngProgram* program = m_program;
                program->ForceExitNow("ERROR", failure, 0); // deletes this window
                EngMainCallExit(-1);
                return;
            }
        }
    }
    else if (!eng_screen_windowed && HasDevice())
    {
        DoDestroyGraphicsDevice(1);
        Minimize(1);
    }
    m_program->ActivatedCB(active);
    m_program->RenderForTenSeconds();
}

// Adopts the client size if it changed, or regardless with force. Minimised and empty windows are
// passed over, since a size of 0 would break the divisions in UpdateScreenValues.
void EngWindow::CheckResize(bool force)
{
    if (m_minimised || !m_handle) return;
    int width = 0, height = 0;
    GetClientSize_PC(&width, &height);
    if (width < 1 || height < 1) return;
    if (!force && width == eng_screen_width && height == eng_screen_height) return;
    const int orientation = EngMainGetScreenOrientation();
    // Must precede DoRecreateDevice, which creates the device at eng_screen_width by
    // eng_screen_height.
    UpdateScreenValues(width, height, eng_screen_windowed, 0, 0);
    if (!HasDevice()) return;
    DoRecreateDevice(m_program->GetMainDeviceType());
    m_program->DeviceCreatedCB();
    m_program->RenderForTenSeconds();
    if (EngMainGetScreenOrientation() != orientation) m_program->LayoutChangedCB(EngMainGetScreenOrientation());
}

void EngWindow::SendInput(int type, int a, int b, bool mouse_move)
{
    m_program->InputEventCB(type, a, b);
    if (eng_main_program) eng_main_program->InputArrived(mouse_move ? 1 : 0);
}

// A pointer position travels through the int arguments as the bits of two
// floats, which is how the UI root reads it.
void EngWindow::SendMouseMove(int x, int y)
{
    m_pointer_x = x;
    m_pointer_y = y;
    const float fx = (float)x, fy = (float)y;
    int a, b;
    // Copies the bits without converting the value: x = 1 becomes 1.0f and travels as 0x3F800000.
    // A receiver has to copy them back into a float in the same way.
    memcpy(&a, &fx, sizeof(a));
    memcpy(&b, &fy, sizeof(b));
    SendInput(ENG_INPUT_MOUSE_MOVE, a, b, true);
}

// Follows the pointer while it is outside the window. A left button let go out there is found by
// polling and reported through m_released_outside, not as a button event.
void EngWindow::PollMouse()
{
    if (!m_mouse_outside || !m_active || !m_handle) return;
    PlatGlobalMouse mouse = PlatGetGlobalMouse();
    if (m_left_down_when_left && !(mouse.buttons & 1))
    {
        m_left_down_when_left = 0;
        eng_key_states[PLAT_VK_LBUTTON] = 0;
        m_released_outside = 1;
    }
    int left = 0, top = 0;
    GetClientOrigin_PC(&left, &top);
    // Positions left of or above the client area come out negative: a pointer at 90 with the
    // origin at 100 gives -10.
    const int x = mouse.x - left, y = mouse.y - top;
    // Only a changed position is sent, so a resting pointer causes no input.
    if (x != m_mouse_left_x || y != m_mouse_left_y)
    {
        m_mouse_left_x = x;
        m_mouse_left_y = y;
        SendMouseMove(x, y);
    }
}

void EngWindow::CreateTextureCursorGraphics()
{
    if (!m_cursor_on || !HasDevice()) return;
    if (!m_cursor_texture) m_cursor_texture = new EngTexture("cursor", 0);
    if (!m_cursor_texture->LoadFromFileUsingExt(m_cursor_file, 1, m_cursor_alpha_type,
                                                (_EngTextureFileExt)m_cursor_file_type, 0))
    {
        DebugError(ENG_FN, "Could not create texture cursor <%s>", m_cursor_file);
        m_cursor_on = 0;
        if (m_system_cursor_wanted) ShowSystemCursor_PC(true);
        return;
    }
    // Sizes are layout units; with the aspect flag the picture keeps its
    // shape on screens wider than 4:3 and in portrait.
    const float fx = m_cursor_aspect ? eng_aspect_correction : 1.0f;
    const float fy = m_cursor_aspect ? eng_portrait_factor_x : 1.0f;
    // At 1280x720 a 32x32 cursor with the aspect flag becomes 24x32 layout units, which is 48x48
    // pixels. The hot spot is scaled alike, so it stays on the same point of the picture.
    m_cursor_draw_width = (float)m_cursor_width * fx;
    m_cursor_draw_height = (float)m_cursor_height * fy;
    m_cursor_hot_scaled_x = (float)m_cursor_hot_x * fx;
    m_cursor_hot_scaled_y = (float)m_cursor_hot_y * fy;
}

void EngWindow::DestroyTextureCursorGraphics()
{
    // The object and the settings stay, so CreateTextureCursorGraphics can load the picture again
    // on the next device.
    if (m_cursor_texture) m_cursor_texture->Destroy();
}

void EngWindow::MoveTextureCursor(int x, int y)
{
    if (!m_cursor_on) return;
    m_cursor_outside = 0;
    const float width = eng_screen_width > 0 ? (float)eng_screen_width : 640.0f;
    const float height = eng_screen_height > 0 ? (float)eng_screen_height : 480.0f;
    // Converts pixels to whole layout units, then moves the picture so that its hot spot lies on
    // the pointer. At 1280 wide, x = 640 gives 320 less the hot spot.
    m_cursor_x = (float)EngRoundFloat((float)x * 640.0f / width) - m_cursor_hot_scaled_x;
    m_cursor_y = (float)EngRoundFloat((float)y * 480.0f / height) - m_cursor_hot_scaled_y;
}

// Draws the cursor and puts back each state it changed, in roughly the reverse order. The returned
// flags record what was switched here, so a pass or 2D mode already open is left open.
void EngWindow::RenderTextureCursor_PC()
{
    if (!HasDevice() || !m_cursor_on || !m_cursor_texture || !m_cursor_texture->IsCreated() ||
        !m_system_cursor_wanted || m_cursor_outside)
        return;
    EngDevice* device = m_device;
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(1);
    const bool opened = device->BeginRenderingIfNeeded();
    const bool entered_2d = device->PrepareFor2DIfNeeded(1);
    char blending = 0;
    int source = 0, destination = 0;
    device->GetBlendingState(&blending, &source, &destination);
    const bool depth_was_on = device->SuspendZBufferIfOn();
    device->PushTransformMatrix();
    // The cursor's position is final, so a world matrix left by earlier drawing must not shift it.
    device->SetWorldMatrixToIdentity();
    // The picture adds its colour and keeps as much of the frame as its alpha
    // says; with the texture's alpha modulated, a dark outline hides what is
    // under it as well as a light body does.
    device->EnableBlendingType(3);
    char modulation_was_off = 0;
    device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    m_cursor_texture->PositionRatioed(m_cursor_x, m_cursor_y, m_cursor_draw_width, m_cursor_draw_height);
    m_cursor_texture->Draw();
    if (modulation_was_off) device->TurnOffAlphaModulation();
    device->PopTransformMatrix();
    if (depth_was_on) device->ResumeZBuffer();
    device->SetBlendingState(blending, source, destination);
    if (entered_2d) device->RestoreAfter2D();
    EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(0);
    if (opened) device->EndRendering();
}

char EngWindow::SetupTextureCursor_PC(const char* file_name, char file_type, char alpha_type, int width, int height,
                                      char aspect, int hot_x, int hot_y)
{
    if (!file_name || !file_name[0] || strlen(file_name) >= 256)
    {
        DebugError(ENG_FN, "Invalid Filename");
        return 0;
    }
    EngSafeStrcpy(m_cursor_file, file_name, sizeof(m_cursor_file));
    m_cursor_file_type = file_type;
    m_cursor_alpha_type = alpha_type;
    m_cursor_width = width;
    m_cursor_height = height;
    m_cursor_aspect = aspect;
    m_cursor_hot_x = hot_x;
    m_cursor_hot_y = hot_y;
    // The system cursor goes; whether a cursor is wanted at all stays as it was.
    ShowSystemCursor_PC(false);
    m_cursor_on = 1;
    // Needs m_cursor_on set, or it returns at once. A failed load clears that flag while this
    // method still returns 1, so IsTextureCursorOn tells the outcome.
    if (HasDevice()) CreateTextureCursorGraphics();
    return 1;
}
