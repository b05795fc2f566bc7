// The device-neutral front: every operation forwards to the Direct3D 9 half
// when the renderer kind is 1 and the half exists, and otherwise does nothing.
#include "EngDevice.h"

#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"

// The device in use, or null when there is none. EngDevice::Create sets it on success and Release
// clears it, so code that reads it must allow for null, also while a device is being made again.
EngDevice* eng_main_device = nullptr;

// Sets the origin, a size of 99 by 99 and the depth range 0 to 1, then hands back its argument so
// that the call can be nested; null in gives null out.
_EngViewport* EngDeviceInitViewportStruct(_EngViewport* viewport)
{
    if (!viewport) return nullptr;
    *viewport = {0, 0, 99, 99, 0.0f, 1.0f};
    return viewport;
}

// The window is borrowed and may be null. It must outlive this object, because Release calls into
// it from the destructor.
EngDevice::EngDevice(EngWindow* window) : m_window(window) {}

EngDevice::~EngDevice()
{
    Release();
}

// The renderer kind is asked for on each call, so the forwarding methods go quiet as soon as the
// program is gone or its kind is no longer ENG_DEVICE_DX9, even if the half still exists.
EngDeviceDX9* EngDevice::GetDX9() const
{
    if (!eng_main_program || eng_main_program->GetMainDeviceType() != ENG_DEVICE_DX9) return nullptr;
    return m_dx9;
}

bool EngDevice::Create(char windowed, int width, int height, int bit_depth, int refresh_rate)
{
    // Cleared first, so that an attempt that fails leaves no main device behind.
    eng_main_device = nullptr;
    if (!eng_main_program || eng_main_program->GetMainDeviceType() != ENG_DEVICE_DX9) return false;
    // An existing half is used again. After a failed Create it stays allocated until Release or
    // the next attempt.
    if (!m_dx9) m_dx9 = new EngDeviceDX9(this);
    if (!m_dx9->Create(windowed, width, height, bit_depth, refresh_rate)) return false;
    m_created = 1;
    // Published before the cursor graphics are made, so that whatever runs during their creation
    // can already find this device.
    eng_main_device = this;
    if (m_window) m_window->CreateTextureCursorGraphics();
    return true;
}

void EngDevice::Release()
{
    // The cursor graphics go first, while the half and its back-end still exist.
    if (m_window) m_window->DestroyTextureCursorGraphics();
    // m_dx9 is tested directly and not through GetDX9, so the half is freed even when the program
    // is gone or its renderer kind has changed.
    if (m_dx9)
    {
        m_dx9->Release();
        delete m_dx9;
        m_dx9 = nullptr;
    }
    m_created = 0;
    // Another device may have become the main one since, and its pointer must stay.
    if (eng_main_device == this) eng_main_device = nullptr;
}

// Runs the call on the half, or nothing when GetDX9 gives null; the arguments are then not
// evaluated either. The do/while (0) makes it one statement, which lets it follow an unbraced if.
#define ENG_DEVICE_DO(call)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (EngDeviceDX9* dx9 = GetDX9()) dx9->call;                                                                   \
    } while (0)

void EngDevice::SetViewportFullScreen()
{
    ENG_DEVICE_DO(SetViewportFullScreen());
}
void EngDevice::SetViewportToSize(const _Dimension* pixels)
{
    ENG_DEVICE_DO(SetViewportToSize(pixels));
}
void EngDevice::SetViewportToSizeRatioed(const _Dimension* layout)
{
    ENG_DEVICE_DO(SetViewportToSizeRatioed(layout));
}
// Null is ignored here, whereas SetViewportToSizeRatioed passes it on and gets the full-screen
// area.
void EngDevice::SetViewportToSizeWithOrientationRatioed(const _Dimension* layout)
{
    if (layout) ENG_DEVICE_DO(SetViewportToSizeRatioed(layout));
}
void EngDevice::SetViewportToViewportStruct(const _EngViewport* viewport)
{
    ENG_DEVICE_DO(SetViewportToViewportStruct(viewport));
}
_EngViewport* EngDevice::GetFullScreenViewport()
{
    return GetDX9() ? GetDX9()->GetFullScreenViewport() : nullptr;
}
// The pointer leads into the half: its contents follow later viewport changes, and it is invalid
// after Release. CopyCurrentViewport gives a snapshot to keep.
_EngViewport* EngDevice::GetCurrentViewport()
{
    return GetDX9() ? GetDX9()->GetCurrentViewport() : nullptr;
}
_EngViewport* EngDevice::CopyCurrentViewport(_EngViewport* out)
{
    // On failure out is not written, so the result has to be checked before out is used.
    if (!out || !GetDX9()) return nullptr;
    *out = *GetDX9()->GetCurrentViewport();
    return out;
}
bool EngDevice::IsViewportFullScreen()
{
    return GetDX9() && GetDX9()->IsViewportFullScreen();
}
void EngDevice::SetPerspectiveFieldOfView(float degrees, char update)
{
    ENG_DEVICE_DO(SetPerspectiveFieldOfView(degrees, update));
}
void EngDevice::SetPerspectiveAspect(float aspect, char update)
{
    ENG_DEVICE_DO(SetPerspectiveAspect(aspect, update));
}
void EngDevice::SetPerspectiveAspectScaledToWindow(float aspect, char update)
{
    ENG_DEVICE_DO(SetPerspectiveAspectScaledToWindow(aspect, update));
}
void EngDevice::SetPerspectiveNearAndFar(float near_z, float far_z, char update)
{
    ENG_DEVICE_DO(SetPerspectiveNearAndFar(near_z, far_z, update));
}
void EngDevice::SetClearColour(float r, float g, float b)
{
    ENG_DEVICE_DO(SetClearColour(r, g, b));
}
void EngDevice::SetClearColourFromVector(const _Vector3d* colour)
{
    if (colour)
        SetClearColour(colour->x, colour->y, colour->z);
    else
        SetClearColour(0.0f, 0.0f, 0.0f);
}
void EngDevice::ClearScreen()
{
    ENG_DEVICE_DO(ClearScreen());
}
void EngDevice::ClearColourAndDepth()
{
    ENG_DEVICE_DO(Clear(true, true));
}
void EngDevice::ClearColour()
{
    ENG_DEVICE_DO(Clear(true, false));
}
void EngDevice::ClearDepth()
{
    ENG_DEVICE_DO(Clear(false, true));
}
void EngDevice::TurnOnLighting()
{
    ENG_DEVICE_DO(TurnOnLighting());
}
void EngDevice::TurnOffLighting()
{
    ENG_DEVICE_DO(TurnOffLighting());
}
// True means that this call turned lighting off, so the caller knows that it has to turn it on
// again. False means that there is nothing to undo.
bool EngDevice::TurnOffLightingIfOn()
{
    if (!IsLightingOn()) return false;
    TurnOffLighting();
    return true;
}
bool EngDevice::IsLightingOn()
{
    return GetDX9() && GetDX9()->IsLightingOn();
}
void EngDevice::SetZBufferOn(char on)
{
    ENG_DEVICE_DO(SetZBufferOn(on));
}
void EngDevice::SuspendZBuffer()
{
    ENG_DEVICE_DO(SuspendZBuffer());
}
void EngDevice::ResumeZBuffer()
{
    ENG_DEVICE_DO(ResumeZBuffer());
}
// True only when this call did the suspending, and the caller then owes a ResumeZBuffer. A nested
// caller gets false and leaves the resume to the outer one.
bool EngDevice::SuspendZBufferIfOn()
{
    EngDeviceDX9* dx9 = GetDX9();
    if (!dx9 || !dx9->IsZBufferUsed() || !dx9->IsZTestOn()) return false;
    dx9->SuspendZBuffer();
    return true;
}
void EngDevice::EnableBlendingType(int type)
{
    ENG_DEVICE_DO(EnableBlendingType(type));
}
void EngDevice::EnableBlending(int source, int destination)
{
    ENG_DEVICE_DO(EnableBlending(source, destination));
}
void EngDevice::DisableBlending()
{
    ENG_DEVICE_DO(DisableBlending());
}
// Without a half the three outputs keep their old values, so callers should set them beforehand.
void EngDevice::GetBlendingState(char* on, int* source, int* destination)
{
    ENG_DEVICE_DO(GetBlendingState(on, source, destination));
}
void EngDevice::SetBlendingState(char on, int source, int destination)
{
    ENG_DEVICE_DO(SetBlendingState(on, source, destination));
}
bool EngDevice::SaveOrRestoreBlendingState(char save)
{
    return GetDX9() && GetDX9()->SaveOrRestoreBlendingState(save);
}
void EngDevice::TurnOnAlphaModulation()
{
    ENG_DEVICE_DO(TurnOnAlphaModulation());
}
void EngDevice::TurnOffAlphaModulation()
{
    ENG_DEVICE_DO(TurnOffAlphaModulation());
}
// Reports the earlier state through was_off, which may be null, so that the caller can put it
// back. Without a half was_off is not written.
void EngDevice::TurnOnAlphaModulationIfOff(char* was_off)
{
    EngDeviceDX9* dx9 = GetDX9();
    if (!dx9) return;
    const bool off = !dx9->IsAlphaModulationOn();
    if (was_off) *was_off = off ? 1 : 0;
    if (off) dx9->TurnOnAlphaModulation();
}
void EngDevice::PrepareFor2D(char lighting_off)
{
    ENG_DEVICE_DO(PrepareFor2D(lighting_off));
}
void EngDevice::RestoreAfter2D()
{
    ENG_DEVICE_DO(RestoreAfter2D());
}
// True means that this call started the 2-D state and the caller must end it with RestoreAfter2D.
// Inside an outer 2-D block it gives false, and the outer caller keeps that duty.
bool EngDevice::PrepareFor2DIfNeeded(char lighting_off)
{
    if (!GetDX9() || GetDX9()->IsPreparedFor2D()) return false;
    PrepareFor2D(lighting_off);
    return true;
}
void EngDevice::PrepareFor2DAlt(char lighting_off)
{
    ENG_DEVICE_DO(PrepareFor2D(lighting_off));
}
bool EngDevice::PrepareFor2DIfNeededAlt(char lighting_off)
{
    if (!GetDX9() || GetDX9()->IsPreparedFor2D()) return false;
    PrepareFor2DAlt(lighting_off);
    return true;
}
bool EngDevice::IsPreparedFor2D()
{
    return GetDX9() && GetDX9()->IsPreparedFor2D();
}
void EngDevice::PushTransformMatrix()
{
    ENG_DEVICE_DO(PushTransformMatrix());
}
void EngDevice::PopTransformMatrix()
{
    ENG_DEVICE_DO(PopTransformMatrix());
}
bool EngDevice::BeginRendering()
{
    return GetDX9() && GetDX9()->BeginRendering();
}
// True means that a scene was opened here and the caller has to call EndRendering. False covers
// both a scene already open and one that could not be opened.
bool EngDevice::BeginRenderingIfNeeded()
{
    if (!GetDX9() || GetDX9()->IsRendering()) return false;
    return BeginRendering();
}
void EngDevice::EndRendering()
{
    ENG_DEVICE_DO(EndRendering());
}
void EngDevice::SwapBuffers()
{
    ENG_DEVICE_DO(SwapBuffers());
}
void EngDevice::SetWorldMatrixToIdentity()
{
    ENG_DEVICE_DO(SetWorldMatrix(PlatMatrixIdentity()));
}
void EngDevice::SetWorldMatrixToPosition(float x, float y, float z)
{
    ENG_DEVICE_DO(SetWorldMatrix(PlatMatrixTranslation(x, y, z)));
}
void EngDevice::SetWorldMatrixToRotation(float ax, float ay, float az)
{
    ENG_DEVICE_DO(SetWorldMatrix(PlatMatrixRotationYXZ(ax, ay, az)));
}
// The product is rotation times translation in that order. Matrix products do not commute, so
// swapping the factors would give a different placement.
void EngDevice::SetWorldMatrixToPositionAndRotation(float x, float y, float z, float ax, float ay, float az)
{
    ENG_DEVICE_DO(
        SetWorldMatrix(PlatMatrixMultiply(PlatMatrixRotationYXZ(ax, ay, az), PlatMatrixTranslation(x, y, z))));
}
// The same product with scaling put in front: scaling * (rotation * translation).
void EngDevice::SetWorldMatrixToPositionRotationAndScale(float x, float y, float z, float ax, float ay, float az,
                                                         float sx, float sy, float sz)
{
    ENG_DEVICE_DO(SetWorldMatrix(
        PlatMatrixMultiply(PlatMatrixScaling(sx, sy, sz),
                           PlatMatrixMultiply(PlatMatrixRotationYXZ(ax, ay, az), PlatMatrixTranslation(x, y, z)))));
}
void EngDevice::SetWorldMatrixFromPositionAndRotationVectors(const _Vector3d* position, const _Vector3d* angles)
{
    SetWorldMatrixFromPositionRotationAndScaleVectors(position, angles, nullptr);
}
// Each pointer may be null, and that part is then left out. The factors end up in the same order
// as in the version taking floats: with all three given, scaling * (rotation * translation).
void EngDevice::SetWorldMatrixFromPositionRotationAndScaleVectors(const _Vector3d* position, const _Vector3d* angles,
                                                                  const _Vector3d* scale)
{
    PlatMatrix m = PlatMatrixIdentity();
    if (angles) m = PlatMatrixRotationYXZ(angles->x, angles->y, angles->z);
    if (position) m = PlatMatrixMultiply(m, PlatMatrixTranslation(position->x, position->y, position->z));
    if (scale) m = PlatMatrixMultiply(PlatMatrixScaling(scale->x, scale->y, scale->z), m);
    ENG_DEVICE_DO(SetWorldMatrix(m));
}
// Reads 16 floats row by row: floats[13] goes to row 13 / 4 = 3, column 13 % 4 = 1. This is the
// order CopyWorldMatrix writes. Null sets the identity.
void EngDevice::SetWorldMatrixFromFloats(const float* floats)
{
    PlatMatrix m = PlatMatrixIdentity();
    if (floats)
        for (int i = 0; i < 16; i++)
            m.m[i / 4][i % 4] = floats[i];
    ENG_DEVICE_DO(SetWorldMatrix(m));
}
void EngDevice::SetViewMatrixLookAt(const _Vector3d* eye, const _Vector3d* target)
{
    if (!eye || !target) return;
    // World z is up. The line from eye to target must not run parallel to z, since no sideways
    // axis can then be derived from the two.
    const float e[3] = {eye->x, eye->y, eye->z}, t[3] = {target->x, target->y, target->z}, up[3] = {0, 0, 1};
    ENG_DEVICE_DO(SetViewMatrix(PlatMatrixLookAtRH(e, t, up)));
}
// A null area makes the point relative to the full-screen viewport, whatever viewport is set at
// the time.
bool EngDevice::GetWorldXYAtZFromScreenPoint(int x, int y, float z, float* wx, float* wy)
{
    return GetDX9() && GetDX9()->GetWorldXYAtZFromScreenPointInArea(nullptr, x, y, z, wx, wy);
}
void EngDevice::TurnOnCrop(float x, float y, float w, float h)
{
    ENG_DEVICE_DO(TurnOnCrop(x, y, w, h));
}
void EngDevice::TurnOnCropFromDimension(const _Dimension* d)
{
    if (d) TurnOnCrop(d->x, d->y, d->w, d->h);
}
void EngDevice::TurnOnCropInViewport(float x, float y, float w, float h)
{
    ENG_DEVICE_DO(TurnOnCropInViewport(x, y, w, h));
}
void EngDevice::TurnOnCropInViewport(const _Dimension* d)
{
    if (d) TurnOnCropInViewport(d->x, d->y, d->w, d->h);
}
bool EngDevice::IsCropOn()
{
    return GetDX9() && GetDX9()->IsCropOn();
}
void EngDevice::TurnOffCrop()
{
    ENG_DEVICE_DO(TurnOffCrop());
}
void EngDevice::ShowTwoSidedPolygons(char on)
{
    ENG_DEVICE_DO(ShowTwoSidedPolygons(on));
}
bool EngDevice::AreTwoSidedPolygonsShown()
{
    return GetDX9() && GetDX9()->AreTwoSidedPolygonsShown();
}
