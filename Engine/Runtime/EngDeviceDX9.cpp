// The device's half: the render-state cache (states are sent only when they
// change), matrices and their stacks, 2-D drawing, scenes, present, GPU sync
// and the lost-device path.
#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDim.h"
#include "EngTextureDX9.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"

namespace
{
// Source and destination factors of the blending types 0..18.
const int k_blend_types[19][2] = {
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_DESTCOLOR},
    {PLAT_BLEND_ONE, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_SRCCOLOR, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_SRCCOLOR, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_INVSRCCOLOR, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_ONE, PLAT_BLEND_INVSRCALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_ONE},
    {PLAT_BLEND_SRCCOLOR, PLAT_BLEND_INVSRCALPHA},
    {PLAT_BLEND_ONE, PLAT_BLEND_ONE},
    {PLAT_BLEND_INVSRCALPHA, PLAT_BLEND_ONE},
    {PLAT_BLEND_INVSRCCOLOR, PLAT_BLEND_ONE},
    {PLAT_BLEND_SRCCOLOR, PLAT_BLEND_ONE},
    {PLAT_BLEND_ZERO, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_INVSRCALPHA, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_SRCCOLOR, PLAT_BLEND_ONE},
    {PLAT_BLEND_ONE, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_DESTCOLOR, PLAT_BLEND_ONE},
};
// Must match the size of the stack arrays in the class, because the push methods check their level
// against it before writing.
const int k_stack_size = 10;
// The device that has said "Crop is not on." already; a new device may say it once again.
const void* g_crop_off_reported = nullptr;
} // namespace

EngDeviceDX9::EngDeviceDX9(EngDevice* front) : m_front(front)
{
    // The report is remembered by address, and a new object can get the address of a deleted one.
    // Without this reset it could be taken for the device that has already reported.
    g_crop_off_reported = nullptr;
    // Filled before the next line, which copies it into the three current matrices.
    m_identity = PlatMatrixIdentity();
    m_projection = m_view = m_world = m_identity;
    // A starting size for use until RebuildFullViewport takes the real one from the back buffer or
    // the screen.
    m_full_viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    m_viewport = m_full_viewport;
    m_material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
}

EngDeviceDX9::~EngDeviceDX9()
{
    Release();
}

bool EngDeviceDX9::Create(char windowed, int width, int height, int bit_depth, int refresh_rate)
{
    if (!SetupCreate(windowed, width, height, bit_depth, refresh_rate)) return false;
    SetDefaultStates();
    return true;
}

// Can be called again, as the destructor does after EngDevice::Release: with no back-end left it
// returns at once.
void EngDeviceDX9::Release()
{
    if (!m_backend) return;
    // The sync object, the dimmer and the textures are dealt with while the back-end still exists;
    // it is released and deleted last.
    m_backend->ReleaseSync();
    EngDimDestroy(); // the screen dimmer's quad belongs to this device
    EngTextureDX9_DeviceReleased();
    m_backend->Release();
    delete m_backend;
    m_backend = nullptr;
    m_initialised = 0;
}

void EngDeviceDX9::RebuildFullViewport()
{
    int width = eng_screen_width, height = eng_screen_height;
    // The back buffer's size wins when it is known. Otherwise the screen size stands in, for
    // instance before there is a back-end.
    if (m_backend && m_backend->GetBackBufferWidth() > 0)
    {
        width = m_backend->GetBackBufferWidth();
        height = m_backend->GetBackBufferHeight();
    }
    m_full_viewport = {0, 0, width, height, 0.0f, 1.0f};
    // Sent only while the full viewport is current, so that a smaller one set by a caller is not
    // replaced.
    if (m_viewport_full && m_backend) m_backend->SetViewport(m_full_viewport);
}

// Resets the per-frame state, the stacks and the matrices, and sends everything to the back-end.
// Field of view, aspect, near and far, z-buffer use, specular, alpha modulation, texture quality
// and blending keep their stored values and are sent again.
void EngDeviceDX9::SetDefaultStates()
{
    m_lost = 0;
    m_loss_time = 0.0;
    m_2d = 0;
    m_two_sided = 0;
    m_rendering = 0;
    m_all_level = m_world_level = 0;
    m_lighting = 1;
    m_z_test = 1;
    m_viewport_full = 1;
    m_material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    m_projection = m_view = m_world = m_identity;
    if (!m_backend) return;
    m_backend->SetTransform(PLAT_TRANSFORM_VIEW, m_view);
    m_backend->SetTransform(PLAT_TRANSFORM_WORLD, m_world);
    UpdatePerspectiveProjection();
    SetMaterialToDefault();
    SetNoTexture();
    SetTextureQuality(-1);
    // Sent directly, because TurnOnLighting would see m_lighting already at 1 and send nothing.
    m_backend->SetLighting(true);
    m_backend->SetCullMode(PLAT_CULL_CCW);
    RebuildFullViewport();
    m_backend->SetViewport(m_full_viewport);
    // Depth testing follows the stored wish, and m_z_test is then set to match, which ends any
    // suspension.
    m_backend->SetDepthTest(m_z_buffer_used != 0);
    m_z_test = m_z_buffer_used;
    SetSpecular(m_specular);
    m_backend->SetAlphaModulation(m_alpha_modulation != 0);
    // Blending that was on is switched on again with the same factors. The cache is first set to
    // "none" and "off", since EnableBlending would otherwise find nothing changed and leave the
    // back-end without them.
    if (m_blending && m_blend_source >= 0)
    {
        const int source = m_blend_source, destination = m_blend_destination;
        m_blend_source = m_blend_destination = -1;
        m_blending = 0;
        EnableBlending(source, destination);
    }
    else
    {
        m_backend->SetBlending(false);
        m_blending = 0;
        m_blend_source = m_blend_destination = -1;
    }
}

// The full size is also copied into m_viewport, so both stored viewports agree from here on.
void EngDeviceDX9::SetViewportFullScreen()
{
    m_viewport_full = 1;
    m_viewport = m_full_viewport;
    if (m_backend) m_backend->SetViewport(m_full_viewport);
}

void EngDeviceDX9::SetViewportToSize(const _Dimension* pixels)
{
    if (!pixels)
    {
        // Null gives the full area but clears the flag afterwards: the copy in m_viewport is then
        // the current one, and a later RebuildFullViewport does not resize it.
        SetViewportFullScreen();
        m_viewport_full = 0;
        return;
    }
    float w = pixels->w, h = pixels->h;
    // In a window the back buffer may differ in size from the screen values. With a 1280 wide back
    // buffer and a screen width of 640, a width of 320 becomes 320 * 1280 / 640 = 640.
    if (eng_screen_windowed && eng_screen_width > 0 && eng_screen_height > 0)
    {
        w *= (float)m_full_viewport.width / (float)eng_screen_width;
        h *= (float)m_full_viewport.height / (float)eng_screen_height;
    }
    _EngViewport v = {(int)pixels->x, (int)pixels->y, (int)w, (int)h, 0.0f, 1.0f};
    SetViewportToViewportStruct(&v);
}

// Turns layout units into pixels. At a scale of 2 on both axes, a layout box at (10, 20) sized 100
// by 50 becomes (20, 40) sized 200 by 100.
void EngDeviceDX9::SetViewportToSizeRatioed(const _Dimension* layout)
{
    if (!layout)
    {
        SetViewportToSize(nullptr);
        return;
    }
    _Dimension pixels = {(float)EngRoundFloat(layout->x * eng_scale_to_pixels_x),
                         (float)EngRoundFloat(layout->y * eng_scale_to_pixels_y),
                         (float)EngRoundFloat(layout->w * eng_scale_to_pixels_x),
                         (float)EngRoundFloat(layout->h * eng_scale_to_pixels_y)};
    SetViewportToSize(&pixels);
}

// Null changes nothing. Any other viewport, even one of full size, counts as not full-screen
// afterwards.
void EngDeviceDX9::SetViewportToViewportStruct(const _EngViewport* viewport)
{
    if (!viewport) return;
    m_viewport = *viewport;
    m_viewport_full = 0;
    if (m_backend) m_backend->SetViewport(m_viewport);
}

void EngDeviceDX9::SetPerspectiveFieldOfView(float degrees, char update)
{
    m_fov_degrees = degrees;
    m_fov_radians = degrees * 0.017453292f;
    if (update) UpdatePerspectiveProjection();
}

void EngDeviceDX9::SetPerspectiveAspect(float aspect, char update)
{
    // A zero or negative aspect is refused and the old one stays, which also keeps the division
    // below away from zero.
    if (aspect <= 0.0f)
    {
        DebugError(ENG_FN, "Bad Aspect [%6.3f]", aspect);
        return;
    }
    m_aspect = aspect;
    m_inverse_aspect = 1.0f / aspect;
    if (update) UpdatePerspectiveProjection();
}

// The update flag is not used: the projection is rebuilt on each call, provided the scaled aspect
// is accepted.
void EngDeviceDX9::SetPerspectiveAspectScaledToWindow(float aspect, char)
{
    // On the desktop the picture widens with the window, never narrower than 1.28.
    float ratio = eng_screen_height > 0 ? (float)eng_screen_width / (float)eng_screen_height : 1.0f;
    // A 1280 by 1024 screen has ratio 1.25 and is raised to 1.28, so its aspect passes through
    // unchanged.
    if (ratio < 1.28f) ratio = 1.28f;
    // The aspect is meant for a 1.28 picture and is stretched by the real ratio: 1.28 on a 1920 by
    // 1080 screen gives 1.28 / 1.28 * 1.778 = 1.778.
    SetPerspectiveAspect(aspect / 1.28f * ratio, 1);
}

void EngDeviceDX9::SetPerspectiveNearAndFar(float near_z, float far_z, char update)
{
    m_near = near_z;
    m_far = far_z;
    if (update) UpdatePerspectiveProjection();
}

void EngDeviceDX9::UpdatePerspectiveProjection()
{
    m_projection = PlatMatrixPerspectiveFovRH(m_fov_radians, m_aspect, m_near, m_far);
    if (m_backend) m_backend->SetTransform(PLAT_TRANSFORM_PROJECTION, m_projection);
}

void EngDeviceDX9::SetProjectionMatrix(const PlatMatrix* matrix)
{
    // Null stands for the identity, which PrepareFor2D relies on.
    m_projection = matrix ? *matrix : m_identity;
    if (m_backend) m_backend->SetTransform(PLAT_TRANSFORM_PROJECTION, m_projection);
}

void EngDeviceDX9::UpdateViewMatrix()
{
    if (m_backend) m_backend->SetTransform(PLAT_TRANSFORM_VIEW, m_view);
}

void EngDeviceDX9::DoSetTransformMatrix()
{
    if (m_backend) m_backend->SetTransform(PLAT_TRANSFORM_WORLD, m_world);
}

void EngDeviceDX9::SetWorldMatrix(const PlatMatrix& matrix)
{
    m_world = matrix;
    DoSetTransformMatrix();
}

void EngDeviceDX9::SetViewMatrix(const PlatMatrix& matrix)
{
    m_view = matrix;
    UpdateViewMatrix();
}

// Writes the 16 values row by row, the order SetWorldMatrixFromFloats reads; a null out is
// ignored.
void EngDeviceDX9::CopyWorldMatrix(float out[16]) const
{
    if (out) memcpy(out, &m_world.m[0][0], sizeof(float) * 16);
}

void EngDeviceDX9::SetClearColour(float r, float g, float b)
{
    // Expects 0 to 1: 1.0 gives 255, and 0.5 gives 127 because the fraction is cut off. Only the
    // low byte is kept, so values outside the range do not clamp.
    auto channel = [](float value) { return (EngUInt32)(value * 255.0f) & 0xFF; };
    m_clear_colour = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void EngDeviceDX9::ClearScreen()
{
    // Depth is cleared only while depth testing is in force. With the z-buffer suspended, as in
    // 2-D drawing, only the colour is cleared.
    Clear(true, m_z_buffer_used && m_z_test);
}

void EngDeviceDX9::Clear(bool colour, bool depth)
{
    if (m_backend) m_backend->Clear(colour, depth, m_clear_colour, 1.0f);
}

void EngDeviceDX9::TurnOnLighting()
{
    // Lighting is sent only on a change, so m_lighting must match the back-end; code that sets
    // lighting there directly has to update it as well.
    if (m_lighting) return;
    m_lighting = 1;
    if (m_backend) m_backend->SetLighting(true);
}

void EngDeviceDX9::TurnOffLighting()
{
    if (!m_lighting) return;
    m_lighting = 0;
    if (m_backend) m_backend->SetLighting(false);
}

void EngDeviceDX9::SetZBufferOn(char on)
{
    m_z_buffer_used = on ? 1 : 0;
    // Both flags are set together, so this call also ends a suspension.
    m_z_test = m_z_buffer_used;
    if (m_backend) m_backend->SetDepthTest(on != 0);
}

void EngDeviceDX9::SuspendZBuffer()
{
    // A second suspend does nothing. Suspensions are not counted, so the first ResumeZBuffer turns
    // testing back on.
    if (!m_z_buffer_used || !m_z_test) return;
    m_z_test = 0;
    if (m_backend) m_backend->SetDepthTest(false);
}

void EngDeviceDX9::ResumeZBuffer()
{
    if (!m_z_buffer_used || m_z_test) return;
    m_z_test = 1;
    if (m_backend) m_backend->SetDepthTest(true);
}

void EngDeviceDX9::EnableBlendingType(int type)
{
    // Types outside the table are refused and the current blending stays as it is.
    if (type < 0 || type > 18)
    {
        DebugError(ENG_FN, "Invalid Blending Type %d", type);
        return;
    }
    EnableBlending(k_blend_types[type][0], k_blend_types[type][1]);
}

void EngDeviceDX9::EnableBlending(int source, int destination)
{
    // Factors are sent only when the pair differs from the last one. Switching blending off and on
    // again with the same pair therefore sends just the on state.
    if (m_backend && (source != m_blend_source || destination != m_blend_destination))
        m_backend->SetBlendFactors(source, destination);
    m_blend_source = source;
    m_blend_destination = destination;
    if (!m_blending)
    {
        m_blending = 1;
        if (m_backend) m_backend->SetBlending(true);
    }
}

void EngDeviceDX9::DisableBlending()
{
    // The factors stay recorded, since the back-end still holds them.
    if (!m_blending) return;
    m_blending = 0;
    if (m_backend) m_backend->SetBlending(false);
}

void EngDeviceDX9::GetBlendingState(char* on, int* source, int* destination) const
{
    if (on) *on = m_blending;
    if (source) *source = m_blend_source;
    if (destination) *destination = m_blend_destination;
}

// When on is 0 the source and destination are ignored and the recorded factors remain.
void EngDeviceDX9::SetBlendingState(char on, int source, int destination)
{
    if (on)
        EnableBlending(source, destination);
    else if (m_blending)
        DisableBlending();
}

bool EngDeviceDX9::SaveOrRestoreBlendingState(char save)
{
    if (save)
    {
        // A second save is refused, so the state saved first is not overwritten.
        if (m_blend_saved)
        {
            DebugError(ENG_FN, "Already saved");
            return false;
        }
        GetBlendingState(&m_saved_on, &m_saved_source, &m_saved_destination);
        m_blend_saved = 1;
        return true;
    }
    if (!m_blend_saved)
    {
        DebugError(ENG_FN, "Not saved");
        return false;
    }
    // The slot is freed as it is restored, so each save can be restored once.
    m_blend_saved = 0;
    SetBlendingState(m_saved_on, m_saved_source, m_saved_destination);
    return true;
}

void EngDeviceDX9::TurnOnAlphaModulation()
{
    // Sent on each call, without the check for a change that lighting and blending have.
    m_alpha_modulation = 1;
    if (m_backend) m_backend->SetAlphaModulation(true);
}

void EngDeviceDX9::TurnOffAlphaModulation()
{
    m_alpha_modulation = 0;
    if (m_backend) m_backend->SetAlphaModulation(false);
}

void EngDeviceDX9::SetSpecular(char on)
{
    m_specular = on ? 1 : 0;
    // The second argument follows m_local_viewer only while specular is on; with it off, true is
    // passed.
    if (m_backend) m_backend->SetSpecular(on != 0, on ? m_local_viewer != 0 : true);
}

void EngDeviceDX9::SetMaterialToDefault()
{
    if (m_backend) m_backend->SetMaterial(m_material);
}

void EngDeviceDX9::SetNoTexture()
{
    if (m_backend) m_backend->SetTexture(0);
}

void EngDeviceDX9::SetTextureQuality(char quality)
{
    // Any positive value is stored as 1, and a negative one leaves the stored quality, which is
    // how SetDefaultStates sends it again.
    if (quality >= 0) m_texture_quality = quality ? 1 : 0;
    if (m_backend) m_backend->SetTextureFilter(m_texture_quality != 0);
}

void EngDeviceDX9::PrepareFor2D(char lighting_off)
{
    // 2-D blocks do not nest. A second call would save the 2-D matrices and lighting as if they
    // were the 3-D ones, so it is refused.
    if (m_2d)
    {
        DebugError(ENG_FN, "Already Called");
        return;
    }
    // Has to come before the matrices are replaced, because RestoreAfter2D takes the 3-D ones back
    // from this stack.
    PushAllMatrices();
    m_2d_lighting = m_lighting;
    // With projection, view and world all set to the identity, vertex positions are used as clip
    // coordinates, from -1 to +1 across the viewport.
    SetProjectionMatrix(nullptr);
    m_view = m_identity;
    UpdateViewMatrix();
    m_world = m_identity;
    DoSetTransformMatrix();
    if (lighting_off) TurnOffLighting();
    SuspendZBuffer();
    m_2d = 1;
}

void EngDeviceDX9::RestoreAfter2D()
{
    if (!m_2d)
    {
        DebugError(ENG_FN, "Not prepared");
        return;
    }
    ResumeZBuffer();
    PopAllMatrices();
    // Goes by the state recorded at the start, so lighting changes made within the 2-D block are
    // undone too.
    if (m_2d_lighting)
        TurnOnLighting();
    else
        TurnOffLighting();
    m_2d = 0;
}

void EngDeviceDX9::PushTransformMatrix()
{
    if (m_world_level < 0)
    {
        DebugError(ENG_FN, "Stack level %d", m_world_level);
        m_world_level = 0;
    }
    // Ten pushes fit, at levels 0 to 9. The eleventh is reported and stores nothing.
    if (m_world_level >= k_stack_size)
    {
        DebugError(ENG_FN, "Too many pushes");
        return;
    }
    // Only a copy is stored; m_world stays current, so a caller can go on from it.
    m_world_only_stack[m_world_level++] = m_world;
}

void EngDeviceDX9::PopTransformMatrix()
{
    if (m_world_level <= 0)
    {
        DebugError(ENG_FN, "Not pushed");
        return;
    }
    m_world = m_world_only_stack[--m_world_level];
    // The back-end must be told too, or it would go on drawing with the matrix from before the
    // pop.
    DoSetTransformMatrix();
}

void EngDeviceDX9::PushAllMatrices()
{
    // Reported when all matrices are pushed between a PushTransformMatrix and its pop. The push
    // still goes ahead, as the two stacks are separate.
    if (m_world_level != 0) DebugError(ENG_FN, "Transform matrix stack level not 0 (%d)", m_world_level);
    if (m_all_level < 0)
    {
        DebugError(ENG_FN, "Stack level %d", m_all_level);
        m_all_level = 0;
    }
    if (m_all_level >= k_stack_size)
    {
        DebugError(ENG_FN, "Too many pushes");
        return;
    }
    m_projection_stack[m_all_level] = m_projection;
    m_view_stack[m_all_level] = m_view;
    m_world_stack[m_all_level] = m_world;
    m_all_level++;
}

void EngDeviceDX9::PopAllMatrices()
{
    if (m_all_level <= 0)
    {
        DebugError(ENG_FN, "Not pushed");
        return;
    }
    // The level is lowered first, as it points at the next free entry; each matrix is then both
    // stored and sent.
    m_all_level--;
    SetProjectionMatrix(&m_projection_stack[m_all_level]);
    m_view = m_view_stack[m_all_level];
    UpdateViewMatrix();
    m_world = m_world_stack[m_all_level];
    DoSetTransformMatrix();
}

// True means that a scene is open and EndRendering has to follow. On a false result the caller
// should skip drawing for this frame.
bool EngDeviceDX9::BeginRendering()
{
    if (!m_backend) return false;
    if (!m_lost)
    {
        // A scene left open is closed first, so that the back-end does not get two begins in a
        // row.
        if (m_rendering)
        {
            DebugError(ENG_FN, "Already rendering");
            EndRendering();
        }
        if (!m_backend->BeginScene()) return false;
        m_rendering = 1;
        return true;
    }
    // A lost device is never reset: once it can be made again, and a while
    // after the loss, the window destroys and creates it on its next tick.
    EngWindow* window = m_front ? m_front->GetWindow() : nullptr;
    // Three things are needed: the back-end no longer reports the loss, there is a window to do
    // the work, and the waiting time is over. A loss recorded at 12.0 is due at 17.0.
    if (m_backend->TestCooperativeLevel() != PLAT_COOPERATIVE_LOST && window && m_front && EngDue(m_loss_time + 5.0))
    {
        DebugNote("Re-creating device that was lost.");
        // Clearing both marks the loss as handled, so the window is asked only once for it.
        m_loss_time = 0.0;
        m_lost = 0;
        window->SetLostDevice();
    }
    // No scene is opened in this frame, even when the new device has just been requested.
    return false;
}

void EngDeviceDX9::EndRendering()
{
    if (!m_rendering)
    {
        DebugError(ENG_FN, "Not rendering");
        return;
    }
    // Cleared before the back-end is called, so a second EndRendering is reported and does not
    // reach EndScene.
    m_rendering = 0;
    if (m_backend) m_backend->EndScene();
}

void EngDeviceDX9::SwapBuffers()
{
    if (!m_backend) return;
    switch (m_backend->Present())
    {
    case PLAT_PRESENT_OK:
        break;
    case PLAT_PRESENT_LOST:
        DebugNote("Warning: Device Lost...");
        m_lost = 1;
        // Only the first lost present sets the time. Later ones would otherwise keep pushing the
        // moment of re-creation further away.
        if (m_loss_time == 0.0) m_loss_time = eng_main_time;
        break;
    case PLAT_PRESENT_INTERNAL_ERROR:
        DebugError(ENG_FN, "Internal Driver Error");
        break;
    default:
        DebugError(ENG_FN, "Unexpected error.");
        break;
    }
}

void EngDeviceDX9::SyncWithGPU()
{
    if (!m_backend || !eng_main_program) return;
    const int method = eng_main_program->GetSyncWithGPUMethod();
    // A negative method means no syncing; the last branch below stores -1 to bring that about.
    if (method < 0) return;
    if (m_backend->SyncWithGPU(method)) return;
    // What the failed method made is released before another one is tried on a later call.
    m_backend->ReleaseSync();
    DebugError(ENG_FN, "Sync method %d failed", method);
    // Switch to the other method once when allowed; after that, no sync. The
    // permission is spent with the switch: this object is made anew with every
    // device, so a count kept here would allow a switch per device.
    if (eng_main_program->GetTryOtherSync() && m_sync_method_failures == 0)
    {
        m_sync_method_failures++;
        const int other = method == 0 ? 1 : 0;
        DebugNote("EngDeviceDX9::SyncWithGPU - Trying method %d ...", other);
        eng_main_program->SetSyncWithGPUMethod(1, other, 0);
    }
    else
        eng_main_program->SetSyncWithGPUMethod(0, -1, 0);
}

void EngDeviceDX9::TurnOnCrop(float x, float y, float w, float h)
{
    const float sx = eng_scale_to_pixels_x, sy = eng_scale_to_pixels_y;
    const int left = EngRoundFloat(x * sx), top = EngRoundFloat(y * sy);
    // The far edges are the near edge plus the rounded size. At a scale of 2, x = 10 and w = 100
    // give left = 20 and right = 20 + 200 = 220.
    const int right = left + EngRoundFloat(w * sx), bottom = top + EngRoundFloat(h * sy);
    m_crop = 1;
    if (m_backend) m_backend->SetScissor(true, left, top, right, bottom);
}

void EngDeviceDX9::TurnOnCropInViewport(float x, float y, float w, float h)
{
    // With the full viewport current there is nothing to scale into, so the plain crop does the
    // work.
    if (m_viewport_full)
    {
        TurnOnCrop(x, y, w, h);
        return;
    }
    // The share of the screen that the viewport takes on each axis; 1 when the screen size is not
    // known, which avoids dividing by zero.
    const float fx = eng_screen_width > 0 ? (float)m_viewport.width / (float)eng_screen_width : 1.0f;
    const float fy = eng_screen_height > 0 ? (float)m_viewport.height / (float)eng_screen_height : 1.0f;
    const float sx = eng_scale_to_pixels_x * fx, sy = eng_scale_to_pixels_y * fy;
    // Example: screen width 1280, layout scale 2, viewport at x = 640 and 640 wide. Then fx = 0.5
    // and sx = 1, so x = 100 with w = 200 crops from 740 to 940.
    const int left = m_viewport.x + (int)(x * sx), top = m_viewport.y + (int)(y * sy);
    const int right = left + (int)(w * sx), bottom = top + (int)(h * sy);
    m_crop = 1;
    if (m_backend) m_backend->SetScissor(true, left, top, right, bottom);
}

void EngDeviceDX9::TurnOffCrop()
{
    // A caller that turns off a crop it did not turn on does so every frame:
    // said once, it does not bury the rest of the log.
    if (!m_crop && g_crop_off_reported != this)
    {
        DebugError(ENG_FN, "Crop is not on.");
        g_crop_off_reported = this;
    }
    // Runs whether or not a crop was on, so the back-end's scissor is off after each call.
    m_crop = 0;
    if (m_backend) m_backend->SetScissor(false, 0, 0, 0, 0);
}

void EngDeviceDX9::ShowTwoSidedPolygons(char on)
{
    // Reduced to 0 or 1 first, so that any non-zero value compares equal to a stored 1.
    on = on ? 1 : 0;
    if (on == m_two_sided)
    {
        DebugError(ENG_FN, "Flag already set to %d", (int)on);
        return;
    }
    m_two_sided = on;
    // Both sides are shown by culling nothing; turning the flag off returns to the culling that
    // SetDefaultStates sets.
    if (m_backend) m_backend->SetCullMode(on ? PLAT_CULL_NONE : PLAT_CULL_CCW);
}

// Casts a ray from the eye through the screen point and finds where it meets the horizontal plane
// at height z. It uses the current projection and view, so it has to run while the 3-D matrices
// are set and not inside a 2-D block. On false wx and wy are not written; either may be null.
bool EngDeviceDX9::GetWorldXYAtZFromScreenPointInArea(const _Dimension* area, int x, int y, float z, float* wx,
                                                      float* wy)
{
    float px = (float)x, py = (float)y, width, height;
    if (area)
    {
        // Points on the edges count as inside. The point is then made relative to the area, whose
        // size takes the place of the viewport's.
        if (px < area->x || py < area->y || px > area->x + area->w || py > area->y + area->h) return false;
        px -= area->x;
        py -= area->y;
        width = area->w;
        height = area->h;
    }
    else
    {
        width = (float)m_full_viewport.width;
        height = (float)m_full_viewport.height;
    }
    // The two projection entries and the sizes are divisors in the next step.
    if (width <= 0 || height <= 0 || m_projection.m[0][0] == 0.0f || m_projection.m[1][1] == 0.0f) return false;
    // Undoes the projection. In a 640 by 480 view, the point (480, 120) maps to 2 * 480 / 640 - 1
    // = 0.5 and -(2 * 120 / 480 - 1) = 0.5, each then divided by its projection scale. Screen y
    // grows downwards, hence the minus; z is -1 because a right-handed view looks along -z.
    const float direction_view[3] = {(2.0f * px / width - 1.0f) / m_projection.m[0][0],
                                     -(2.0f * py / height - 1.0f) / m_projection.m[1][1], -1.0f};
    PlatMatrix inverse;
    if (!PlatMatrixInverse(m_view, &inverse)) return false;
    float origin[3], direction[3];
    const float zero[3] = {0, 0, 0};
    // The view's origin taken back into the world is the eye position. The direction goes through
    // the normal transform instead, so that the eye's position is not added to it.
    PlatMatrixTransformPoint(inverse, zero, origin, false);
    PlatMatrixTransformNormal(inverse, direction_view, direction);
    // A ray that runs level with the plane does not meet it at a single point, and dividing by
    // this value would blow up.
    if (fabsf(direction[2]) < 1e-9f) return false;
    // The number of ray steps from the eye to the plane. From height 10 with a direction z of
    // -0.5, the plane z = 0 is reached at t = (0 - 10) / -0.5 = 20.
    const float t = (z - origin[2]) / direction[2];
    if (wx) *wx = origin[0] + t * direction[0];
    if (wy) *wy = origin[1] + t * direction[1];
    return true;
}
