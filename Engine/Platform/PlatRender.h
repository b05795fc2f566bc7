#pragma once
// The rendering back-end beneath the engine's device: one interface with two
// back-ends, fixed-function OpenGL 2.1 through SDL2 and a recording null
// back-end for tests. Values follow the Direct3D 9 conventions the engine is
// written in (blend factors, cull modes, depth 0..1, pixel centres on whole
// coordinates, row-vector matrices, top-left origins); each back-end maps them.
#include <map>
#include <string>
#include <vector>

#include "EngTypes.h"
#include "PlatMatrix.h"

struct SDL_Window;

// Blend factors (Direct3D 9 values).
enum PlatBlend : int
{
    PLAT_BLEND_ZERO = 1,
    PLAT_BLEND_ONE = 2,
    PLAT_BLEND_SRCCOLOR = 3,
    PLAT_BLEND_INVSRCCOLOR = 4,
    PLAT_BLEND_SRCALPHA = 5,
    PLAT_BLEND_INVSRCALPHA = 6,
    PLAT_BLEND_DESTALPHA = 7,
    PLAT_BLEND_INVDESTALPHA = 8,
    PLAT_BLEND_DESTCOLOR = 9,
    PLAT_BLEND_INVDESTCOLOR = 10,
    // min(source alpha, 1 - destination alpha); a source factor only.
    PLAT_BLEND_SRCALPHASAT = 11,
};

// Cull modes (Direct3D 9 values): which on-screen winding is dropped.
enum PlatCull : int
{
    PLAT_CULL_NONE = 1,
    PLAT_CULL_CW = 2,
    PLAT_CULL_CCW = 3,
};

enum PlatTransform : int
{
    PLAT_TRANSFORM_WORLD = 0,
    PLAT_TRANSFORM_VIEW = 1,
    PLAT_TRANSFORM_PROJECTION = 2,
};

enum PlatPresentResult : int
{
    PLAT_PRESENT_OK = 0,
    PLAT_PRESENT_LOST = 1,
    PLAT_PRESENT_INTERNAL_ERROR = 2,
    PLAT_PRESENT_FAILED = 3,
};

enum PlatCooperativeLevel : int
{
    PLAT_COOPERATIVE_OK = 0,
    PLAT_COOPERATIVE_LOST = 1,      // lost and not yet recoverable
    PLAT_COOPERATIVE_CAN_RESET = 2, // lost, can be made again
};

struct PlatViewport
{
    int x, y, width, height;
    float min_z, max_z;
};

struct PlatMaterial
{
    float diffuse[4], ambient[4], specular[4], emissive[4];
    float power;
};

enum PlatLightType : int
{
    PLAT_LIGHT_POINT = 1,
    PLAT_LIGHT_SPOT = 2,
    PLAT_LIGHT_DIRECTIONAL = 3,
};

struct PlatLight
{
    int type;
    float diffuse[4], specular[4], ambient[4];
    float position[3], direction[3];
    float range, attenuation0, attenuation1, attenuation2;
};

// Vertex layout flags. Pre-transformed vertices (XYZRHW) are in back-buffer pixels.
enum PlatVertexFormat : int
{
    PLAT_FVF_XYZ = 0x002,
    PLAT_FVF_XYZRHW = 0x004,
    PLAT_FVF_NORMAL = 0x010,
    PLAT_FVF_DIFFUSE = 0x040,
    PLAT_FVF_TEX1 = 0x100,
};

// One vertex with every field; the format says which ones count.
struct PlatVertex
{
    float x, y, z, rhw;
    float nx, ny, nz;
    EngUInt32 diffuse; // ARGB
    float u, v;
};

enum PlatPrimitive : int
{
    PLAT_PRIMITIVE_TRIANGLE_LIST = 4,
    PLAT_PRIMITIVE_TRIANGLE_STRIP = 5,
    PLAT_PRIMITIVE_TRIANGLE_FAN = 6,
};

typedef EngUInt32 PlatTextureHandle; // 0 = none

// Back-buffer pixels, top-left origin, right and bottom exclusive.
struct PlatRect
{
    int left, top, right, bottom;
};

class PlatRenderBackend
{
  public:
    virtual ~PlatRenderBackend() {}

    // Called before the window is made: what the window must offer the back-end.
    virtual EngUInt32 GetWindowFlags() const = 0;
    virtual void PrepareWindowAttributes(int aa_samples) = 0;

    virtual bool Create(SDL_Window* window, int width, int height, int aa_samples) = 0;
    virtual void Release() = 0;
    virtual int GetBackBufferWidth() const = 0;
    virtual int GetBackBufferHeight() const = 0;

    virtual void SetViewport(const PlatViewport& viewport) = 0;
    virtual void SetTransform(PlatTransform which, const PlatMatrix& matrix) = 0;
    virtual void SetLighting(bool on) = 0;
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetBlending(bool on) = 0;
    virtual void SetBlendFactors(int source, int destination) = 0;
    virtual void SetCullMode(int mode) = 0;
    // Scissor rectangle in back-buffer pixels, top-left origin, right and bottom exclusive.
    virtual void SetScissor(bool on, int left, int top, int right, int bottom) = 0;
    virtual void SetSpecular(bool on, bool local_viewer) = 0;
    virtual void SetMaterial(const PlatMaterial& material) = 0;
    virtual void SetAmbient(EngUInt32 argb) = 0;
    virtual void SetLight(int index, const PlatLight* light) = 0; // null turns the light off
    virtual void SetMultisample(bool on) = 0;
    // Stage 0 alpha: diffuse x texture (on) or the texture's alpha blended by itself (off).
    virtual void SetAlphaModulation(bool on) = 0;
    virtual void SetTextureFilter(bool linear) = 0;

    // Textures: 32-bit ARGB pixels, top row first.
    virtual PlatTextureHandle CreateTexture(int width, int height, const EngUInt32* argb) = 0;
    // Replaces every pixel of a texture made with the same size; false (and
    // nothing changed) for an unknown texture or another size. Cheaper than
    // making the texture again: the driver keeps its storage.
    virtual bool UpdateTexture(PlatTextureHandle texture, int width, int height, const EngUInt32* argb) = 0;
    virtual void DestroyTexture(PlatTextureHandle texture) = 0;
    virtual void SetTexture(PlatTextureHandle texture) = 0;

    virtual void Clear(bool colour, bool depth, EngUInt32 argb, float z) = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void DrawPrimitive(PlatPrimitive type, int primitive_count, const PlatVertex* vertices, int format) = 0;
    virtual PlatPresentResult Present() = 0;
    // Presents the frame drawn where the screen already shows it but inside
    // the given places: only they are sent, and the back buffer is left as
    // drawn (it then holds what the screen shows). False where the back-end
    // cannot (nothing was shown); the frame is then presented whole.
    virtual bool PresentAreas(const std::vector<PlatRect>&) { return false; }
    virtual PlatCooperativeLevel TestCooperativeLevel() = 0;
    // Waits until the GPU finished the frame; false when the method failed.
    virtual bool SyncWithGPU(int method) = 0;
    virtual void ReleaseSync() = 0;
    // The back buffer's pixel at x, y (top-left origin) as R, G, B, A.
    virtual bool ReadPixel(int x, int y, EngUInt8 rgba[4]) = 0;

    // A frame while the screen is at rest: from BeginRestFrame the calls are
    // kept, not drawn. EndRestFrame draws them, or, when they only repeat the
    // frame on screen, draws nothing and returns true: the present is then
    // left out and the last picture stays up. Back-ends made by
    // PlatRenderCreateBackend do this; others draw every call at once.
    virtual void BeginRestFrame() {}
    virtual bool EndRestFrame() { return false; }
    // The screen may no longer show the last frame (the window was uncovered):
    // the next frame is drawn whatever it holds.
    virtual void ForgetShownFrame() {}
    // In a frame at rest, the still part of the picture (the scene) ends here
    // and what moves over it (an effect, a clock) follows. A frame whose still
    // part repeats the one last drawn is not drawn from its calls again: the
    // picture kept of it covers the back buffer and only the rest is drawn.
    // Only the first mark of a frame counts.
    virtual void MarkStillEnd() {}
    // What a back-end beneath the rest frames offers for that: a copy of the
    // back buffer as drawn so far, and the back buffer covered by that copy
    // (colour only; depth is left as it is). False when it cannot.
    virtual bool SaveStill() { return false; }
    virtual bool DrawStill() { return false; }
    // The same within one place of the back buffer only (the scissor is the
    // back-end's own again after it: set it before the next draw).
    virtual bool DrawStillArea(const PlatRect&) { return false; }
};

enum PlatRenderKind : int
{
    PLAT_RENDER_OPENGL = 0,
    PLAT_RENDER_NULL = 1,
};

// The back-end new devices use (OpenGL unless a test chose the null one).
void PlatRenderSetKind(PlatRenderKind kind);
PlatRenderKind PlatRenderGetKind();
PlatRenderBackend* PlatRenderCreateBackend();
// The given back-end, able to leave out frames at rest (it owns the given one).
PlatRenderBackend* PlatRenderWrapForRest(PlatRenderBackend* inner);

// What the null back-end saw, for tests. It lives from its creation to the
// next creation (or PlatNullRenderReset), so tests can read it after release.
// The calls and draws are those of the frame on screen, from the call after
// the present before it up to its own present, and of the frame being drawn
// since; the counts go back to the start.
struct PlatNullRenderRecord
{
    std::vector<std::string> calls; // one line per call that reached the back-end
    bool created = false;
    int width = 0, height = 0, aa_samples = 0;
    PlatViewport viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    PlatMatrix transforms[3];
    bool lighting = false, depth_test = false, blending = false, scissor = false;
    int blend_source = 0, blend_destination = 0, cull = 0;
    int scissor_rect[4] = {0, 0, 0, 0};
    bool alpha_modulation = false;
    EngUInt32 last_clear = 0;
    int clears = 0, scenes = 0, draws = 0, presents = 0, syncs = 0;
    // The still pictures kept of a frame at rest and drawn in place of its calls.
    // still_area_draws counts those covering one place of the back buffer.
    int still_saves = 0, still_draws = 0, still_area_draws = 0;
    // Whether a present of the changed places alone is taken (a window
    // system's present of parts), and the places of each one taken.
    bool take_areas = false;
    std::vector<std::vector<PlatRect>> area_presents;
    // What the "driver" offers: the multisample counts a window can be made
    // with, and the most samples a device creation accepts.
    std::vector<int> sample_counts = {2, 4, 8};
    int max_create_samples = 16;
    // Failures to inject.
    bool fail_create = false;
    bool lose_at_present = false; // the next present reports a lost device
    PlatCooperativeLevel cooperative = PLAT_COOPERATIVE_OK;
    bool fail_sync = false;
    // Drawn resources: the vertices, format, bound texture and world matrix of every draw,
    // the texture bound now, the lights and the ambient colour.
    std::vector<std::vector<PlatVertex>> drawn;
    std::vector<int> drawn_formats;
    std::vector<PlatTextureHandle> drawn_textures;
    std::vector<PlatMatrix> drawn_worlds; // the world matrix of each draw
    std::vector<PlatRect> drawn_scissors; // where each draw could reach: its scissor, else the back buffer
    PlatTextureHandle texture = 0;
    PlatLight lights[8] = {};
    bool light_on[8] = {};
    EngUInt32 ambient = 0;
    // The live textures, each with a digest of the pixels it was last given
    // (0 for none), so that a test can tell which pictures are loaded.
    std::map<PlatTextureHandle, EngUInt32> texture_sums;
};
PlatNullRenderRecord* PlatNullRenderGetRecord();
void PlatNullRenderReset();
// Counts the calls whose line starts with the given text.
int PlatNullRenderCountCalls(const char* prefix);
