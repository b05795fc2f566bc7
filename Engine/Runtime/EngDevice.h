/*
 * Declares a two-layer rendering device. A call on EngDevice goes through GetDX9 to EngDeviceDX9,
 * which records the new state in its members and passes it to the PlatRenderBackend it holds.
 * Create has to succeed before drawing has an effect, and a frame then runs from BeginRendering
 * through EndRendering to SwapBuffers. Several calls come in pairs that must balance: PrepareFor2D
 * with RestoreAfter2D, the matrix pushes with their pops, and suspending the z-buffer with
 * resuming it. The recorded state is also what SetDefaultStates draws on to bring a back-end into
 * a known condition.
 */
#pragma once
// The rendering device: EngDevice is the device-neutral front every module
// calls; EngDeviceDX9 is the half behind it that keeps the render-state cache,
// the matrices and their stacks, scenes, present, GPU sync and the lost-device
// path, drawing through a back-end (OpenGL, or the null back-end in tests).
#include "EngTypes.h"
#include "PlatRender.h"

#include "EngMath.h"

class EngWindow;
class EngDevice;
class EngDeviceDX9;

extern EngDevice* eng_main_device;

// The engine's name for the platform type, so a viewport passes to the back-end without
// conversion.
typedef PlatViewport _EngViewport;

_EngViewport* EngDeviceInitViewportStruct(_EngViewport* viewport);

// Most setters store the value even without a back-end and send it only when there is one, so the
// getters answer from the members and do not query the back-end.
class EngDeviceDX9
{
  public:
    explicit EngDeviceDX9(EngDevice* front);
    ~EngDeviceDX9();

    bool Create(char windowed, int width, int height, int bit_depth, int refresh_rate);
    bool SetupCreate(char windowed, int width, int height, int bit_depth, int refresh_rate);
    void Release();
    void SetDefaultStates();
    // Null before a successful set-up and after Release. The half owns the object, so callers must
    // not delete it or hold on to it.
    PlatRenderBackend* GetBackend() const { return m_backend; }

    void SetViewportFullScreen();
    void SetViewportToSize(const _Dimension* pixels);
    void SetViewportToSizeRatioed(const _Dimension* layout);
    void SetViewportToViewportStruct(const _EngViewport* viewport);
    _EngViewport* GetFullScreenViewport() { return &m_full_viewport; }
    // Picks between two stored viewports by m_viewport_full, so a pointer fetched earlier may no
    // longer be the current one after a viewport change.
    _EngViewport* GetCurrentViewport() { return m_viewport_full ? &m_full_viewport : &m_viewport; }
    bool IsViewportFullScreen() const { return m_viewport_full != 0; }
    void RebuildFullViewport();

    // With update 0 the value is only stored. Several perspective values can be changed this way
    // and sent together by a last call with update set.
    void SetPerspectiveFieldOfView(float degrees, char update);
    void SetPerspectiveAspect(float aspect, char update);
    void SetPerspectiveAspectScaledToWindow(float aspect, char update);
    void SetPerspectiveNearAndFar(float near_z, float far_z, char update);
    void UpdatePerspectiveProjection();
    // Replaces the projection directly; the next UpdatePerspectiveProjection overwrites it with
    // one built from the field of view, aspect, near and far values.
    void SetProjectionMatrix(const PlatMatrix* matrix);
    void UpdateViewMatrix();
    void DoSetTransformMatrix();
    const PlatMatrix& GetProjectionMatrix() const { return m_projection; }
    const PlatMatrix& GetViewMatrix() const { return m_view; }
    const PlatMatrix& GetWorldMatrix() const { return m_world; }
    void CopyWorldMatrix(float out[16]) const;

    void SetClearColour(float r, float g, float b);
    // Packed as 0xAARRGGBB with alpha 255 once SetClearColour has run.
    EngUInt32 GetClearColour() const { return m_clear_colour; }
    void ClearScreen();
    void Clear(bool colour, bool depth);

    void TurnOnLighting();
    void TurnOffLighting();
    bool IsLightingOn() const { return m_lighting != 0; }
    void SetZBufferOn(char on);
    void SuspendZBuffer();
    void ResumeZBuffer();
    bool IsZTestOn() const { return m_z_test != 0; }
    bool IsZBufferUsed() const { return m_z_buffer_used != 0; }

    void EnableBlendingType(int type);
    void EnableBlending(int source, int destination);
    void DisableBlending();
    void GetBlendingState(char* on, int* source, int* destination) const;
    void SetBlendingState(char on, int source, int destination);
    // There is one slot, not a stack, so a save must be followed by its restore before the next
    // save.
    bool SaveOrRestoreBlendingState(char save);

    void TurnOnAlphaModulation();
    void TurnOffAlphaModulation();
    bool IsAlphaModulationOn() const { return m_alpha_modulation != 0; }
    void SetSpecular(char on);
    void SetMaterialToDefault();
    void SetNoTexture();
    // A negative quality keeps the stored one and only sends it again.
    void SetTextureQuality(char quality);

    void PrepareFor2D(char lighting_off);
    void RestoreAfter2D();
    bool IsPreparedFor2D() const { return m_2d != 0; }

    void PushTransformMatrix();
    void PopTransformMatrix();
    // Saves projection, view and world together on a stack of its own, apart from the world-only
    // one used by PushTransformMatrix.
    void PushAllMatrices();
    void PopAllMatrices();
    void SetWorldMatrix(const PlatMatrix& matrix);
    void SetViewMatrix(const PlatMatrix& matrix);

    bool BeginRendering();
    void EndRendering();
    bool IsRendering() const { return m_rendering != 0; }
    void SwapBuffers();
    // Does nothing when the program's sync method is negative.
    void SyncWithGPU();
    bool IsLost() const { return m_lost != 0; }

    // Takes layout units of the whole screen; TurnOnCropInViewport scales them into the current
    // viewport instead.
    void TurnOnCrop(float x, float y, float w, float h);
    void TurnOnCropInViewport(float x, float y, float w, float h);
    bool IsCropOn() const { return m_crop != 0; }
    void TurnOffCrop();
    void ShowTwoSidedPolygons(char on);
    bool AreTwoSidedPolygonsShown() const { return m_two_sided != 0; }

    bool GetWorldXYAtZFromScreenPointInArea(const _Dimension* area, int x, int y, float z, float* wx, float* wy);

  private:
    // Not owned; it is used to reach the window when a lost device has to be made again.
    EngDevice* m_front;
    PlatRenderBackend* m_backend = nullptr;
    char m_initialised = 0;
    // Set when a present reports the loss. While it is set, BeginRendering opens no scene.
    char m_lost = 0;
    // Engine time of the first present that reported the loss; 0.0 means that none is recorded.
    double m_loss_time = 0.0;
    _EngViewport m_full_viewport;
    _EngViewport m_viewport;
    PlatMaterial m_material;
    // The same angle twice, and SetPerspectiveFieldOfView keeps them in step. The projection is
    // built from the radians.
    float m_fov_degrees = 45.0f, m_fov_radians = 45.0f * 0.017453292f;
    float m_aspect = 1.0f, m_inverse_aspect = 1.0f;
    float m_near = 0.01f, m_far = 100.0f;
    // Whether depth testing is wanted at all, as opposed to m_z_test, which is whether it is on at
    // the moment. Suspending clears only m_z_test, and resuming works only while this is set.
    char m_z_buffer_used = 1;
    char m_specular = 0, m_local_viewer = 1;
    char m_alpha_modulation = 0;
    char m_texture_quality = 1;
    char m_2d = 0;
    // The lighting state at PrepareFor2D, put back by RestoreAfter2D.
    char m_2d_lighting = 0;
    char m_lighting = 1;
    char m_z_test = 1;
    char m_two_sided = 0;
    EngUInt32 m_clear_colour = 0;
    char m_rendering = 0;
    // Chooses m_full_viewport over m_viewport as the current one.
    char m_viewport_full = 1;
    // Number of entries in use on each stack, from 0 to 10; also the index of the next free entry.
    int m_all_level = 0, m_world_level = 0;
    PlatMatrix m_projection_stack[10], m_view_stack[10], m_world_stack[10];
    PlatMatrix m_world_only_stack[10];
    // The factors last requested; -1 stands for none yet and makes the next EnableBlending send
    // its pair.
    int m_blend_source = -1, m_blend_destination = -1;
    char m_blending = 0;
    char m_crop = 0;
    PlatMatrix m_projection, m_view, m_world, m_identity;
    // The one saved blending slot.
    char m_blend_saved = 0, m_saved_on = 0;
    int m_saved_source = 0, m_saved_destination = 0;
    // Lets SyncWithGPU switch methods at most once in the life of this object.
    int m_sync_method_failures = 0;
};

// Holds no render state of its own. When there is no half, calls do nothing and queries give false
// or null, so callers need not check for a device first.
class EngDevice
{
  public:
    explicit EngDevice(EngWindow* window);
    ~EngDevice();

    bool Create(char windowed, int width, int height, int bit_depth, int refresh_rate);
    void Release();
    // Tells whether a Create has succeeded since the last Release, which is more than having a
    // half: a failed Create leaves one allocated.
    bool IsCreated() const { return m_created != 0; }
    EngWindow* GetWindow() const { return m_window; }
    // The half, or null unless the renderer kind is 1 and it exists.
    EngDeviceDX9* GetDX9() const;

    void SetViewportFullScreen();
    void SetViewportToSize(const _Dimension* pixels);
    void SetViewportToSizeRatioed(const _Dimension* layout);
    void SetViewportToSizeWithOrientationRatioed(const _Dimension* layout);
    void SetViewportToViewportStruct(const _EngViewport* viewport);
    _EngViewport* GetFullScreenViewport();
    _EngViewport* GetCurrentViewport();
    _EngViewport* CopyCurrentViewport(_EngViewport* out);
    bool IsViewportFullScreen();
    void SetPerspectiveFieldOfView(float degrees, char update);
    void SetPerspectiveAspect(float aspect, char update);
    void SetPerspectiveAspectScaledToWindow(float aspect, char update);
    void SetPerspectiveNearAndFar(float near_z, float far_z, char update);
    void SetClearColour(float r, float g, float b);
    void SetClearColourFromVector(const _Vector3d* colour);
    void ClearScreen();
    void ClearColourAndDepth();
    void ClearColour();
    void ClearDepth();
    void TurnOnLighting();
    void TurnOffLighting();
    bool TurnOffLightingIfOn();
    bool IsLightingOn();
    void SetZBufferOn(char on);
    void SuspendZBuffer();
    void ResumeZBuffer();
    bool SuspendZBufferIfOn();
    void EnableBlendingType(int type);
    void EnableBlending(int source, int destination);
    void DisableBlending();
    void GetBlendingState(char* on, int* source, int* destination);
    void SetBlendingState(char on, int source, int destination);
    bool SaveOrRestoreBlendingState(char save);
    void TurnOnAlphaModulation();
    void TurnOffAlphaModulation();
    void TurnOnAlphaModulationIfOff(char* was_off);
    void PrepareFor2D(char lighting_off);
    void RestoreAfter2D();
    bool PrepareFor2DIfNeeded(char lighting_off);
    // 2-D drawing for the UI and other layout-space drawing: the same set-up
    // as PrepareFor2D, in which quads positioned in 640x480 layout units
    // ("ratioed": layout (0, 0) at (-1, +1), (640, 480) at (+1, -1)) cover the
    // whole viewport. RestoreAfter2D ends it.
    void PrepareFor2DAlt(char lighting_off);
    bool PrepareFor2DIfNeededAlt(char lighting_off);
    bool IsPreparedFor2D();
    void PushTransformMatrix();
    void PopTransformMatrix();
    bool BeginRendering();
    bool BeginRenderingIfNeeded();
    void EndRendering();
    void SwapBuffers();
    void SetWorldMatrixToIdentity();
    void SetWorldMatrixToPosition(float x, float y, float z);
    void SetWorldMatrixToRotation(float ax, float ay, float az);
    void SetWorldMatrixToPositionAndRotation(float x, float y, float z, float ax, float ay, float az);
    void SetWorldMatrixToPositionRotationAndScale(float x, float y, float z, float ax, float ay, float az, float sx,
                                                  float sy, float sz);
    void SetWorldMatrixFromPositionAndRotationVectors(const _Vector3d* position, const _Vector3d* angles);
    void SetWorldMatrixFromPositionRotationAndScaleVectors(const _Vector3d* position, const _Vector3d* angles,
                                                           const _Vector3d* scale);
    void SetWorldMatrixFromFloats(const float* floats);
    void SetViewMatrixLookAt(const _Vector3d* eye, const _Vector3d* target);
    bool GetWorldXYAtZFromScreenPoint(int x, int y, float z, float* wx, float* wy);
    void TurnOnCrop(float x, float y, float w, float h);
    void TurnOnCropFromDimension(const _Dimension* d);
    void TurnOnCropInViewport(float x, float y, float w, float h);
    void TurnOnCropInViewport(const _Dimension* d);
    bool IsCropOn();
    void TurnOffCrop();
    void ShowTwoSidedPolygons(char on);
    bool AreTwoSidedPolygonsShown();

  private:
    char m_created = 0;
    EngWindow* m_window;
    // Owned: made by Create, deleted by Release.
    EngDeviceDX9* m_dx9 = nullptr;
};
