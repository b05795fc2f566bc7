// The null back-end: keeps everything in memory, records the states and calls
// it receives, and can be told to fail a creation, lose the device at a
// present or fail the GPU synchronisation. Of the calls and draws it keeps
// those of the frame on screen (up to its present) and of the frame being
// drawn: a program that runs for hours would otherwise hold every call it
// ever made.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "PlatRender.h"

namespace
{
// Stands in for a real renderer by writing each drawing request into one shared record that tests
// read and adjust. The setters, draws and presents of NullBackend go through Call, which adds a
// line of text to the record, and most then store the state they were given. A present closes the
// frame and drops the one before it, using the offsets kept beside the record. The free functions
// at the end pick which back-end gets created and let a test fetch, reset or search the record.
// The record is global, so it outlives any back-end and is shared by all of them.
PlatNullRenderRecord g_record;

// Where the frame being drawn begins in the record's calls and draws, and how
// long those were after the back-end last added to them: a record emptied by
// a test since then starts its frame afresh.
size_t g_frame_calls = 0, g_frame_draws = 0;
// Sizes the back-end left behind; a list now shorter than this was cut from outside.
size_t g_calls_known = 0, g_draws_known = 0;

// Must run before anything is added to the lists, since new entries could hide that they had
// shrunk. Draws rely on the Call at the start of DrawPrimitive for this.
void NoticeCleared()
{
    if (g_record.calls.size() < g_calls_known) g_frame_calls = 0;
    // A test may empty just one of these lists, so each is compared. The world and scissor lists
    // need no check because DrawPrimitive resizes them to match.
    if (g_record.drawn.size() < g_draws_known || g_record.drawn_formats.size() < g_draws_known ||
        g_record.drawn_textures.size() < g_draws_known)
        g_frame_draws = 0;
}

// The count is capped at the list's size, so an offset larger than a shortened list empties it
// instead of running past its end.
template <typename T> void DropFront(std::vector<T>& list, size_t count)
{
    list.erase(list.begin(), list.begin() + (long)(count < list.size() ? count : list.size()));
}

// The frame just presented is the one on screen now: what came before it goes.
void FramePresented()
{
    // Offsets have to be corrected before they are used to drop entries, or a list emptied by a
    // test would lose part of the new frame.
    NoticeCleared();
    DropFront(g_record.calls, g_frame_calls);
    DropFront(g_record.drawn, g_frame_draws);
    DropFront(g_record.drawn_formats, g_frame_draws);
    DropFront(g_record.drawn_textures, g_frame_draws);
    DropFront(g_record.drawn_worlds, g_frame_draws);
    DropFront(g_record.drawn_scissors, g_frame_draws);
    // The end of the kept frame becomes the start of the next. If frame one made 5 calls and frame
    // two 3, the second present drops the first 5, keeps 3 and sets the offset to 3.
    g_frame_calls = g_calls_known = g_record.calls.size();
    g_frame_draws = g_draws_known = g_record.drawn.size();
}

void Call(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Call(const char* format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    // Text beyond 159 characters is cut off, leaving room for the terminating zero.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    NoticeCleared();
    g_record.calls.push_back(line);
    g_calls_known = g_record.calls.size();
}

class NullBackend : public PlatRenderBackend
{
  public:
    EngUInt32 GetWindowFlags() const override { return 0; }
    void PrepareWindowAttributes(int) override {}

    bool Create(SDL_Window*, int width, int height, int aa_samples) override
    {
        Call("Create %d %d %d", width, height, aa_samples);
        // The attempt is already logged, but a refusal leaves the size and the created flag as
        // they were. With a limit of 4 samples, a request for 8 fails and one for 4 passes.
        if (g_record.fail_create || aa_samples > g_record.max_create_samples) return false;
        g_record.created = true;
        g_record.width = width;
        g_record.height = height;
        g_record.aa_samples = aa_samples;
        return true;
    }
    void Release() override
    {
        Call("Release");
        g_record.created = false;
        // The handle counter is not rewound, so handles given out later by this back-end differ
        // from the ones forgotten here.
        m_textures.clear();
    }
    int GetBackBufferWidth() const override { return g_record.width; }
    int GetBackBufferHeight() const override { return g_record.height; }

    void SetViewport(const PlatViewport& v) override
    {
        Call("SetViewport %d %d %d %d", v.x, v.y, v.width, v.height);
        g_record.viewport = v;
    }
    void SetTransform(PlatTransform which, const PlatMatrix& matrix) override
    {
        Call("SetTransform %d", (int)which);
        g_record.transforms[which] = matrix;
    }
    void SetLighting(bool on) override
    {
        Call("SetLighting %d", on);
        g_record.lighting = on;
    }
    void SetDepthTest(bool on) override
    {
        Call("SetDepthTest %d", on);
        g_record.depth_test = on;
    }
    void SetBlending(bool on) override
    {
        Call("SetBlending %d", on);
        g_record.blending = on;
    }
    void SetBlendFactors(int source, int destination) override
    {
        Call("SetBlendFactors %d %d", source, destination);
        g_record.blend_source = source;
        g_record.blend_destination = destination;
    }
    void SetCullMode(int mode) override
    {
        Call("SetCullMode %d", mode);
        g_record.cull = mode;
    }
    void SetScissor(bool on, int left, int top, int right, int bottom) override
    {
        Call("SetScissor %d %d %d %d %d", on, left, top, right, bottom);
        g_record.scissor = on;
        const int rect[4] = {left, top, right, bottom};
        // Switching the scissor off keeps the last rectangle in the record; DrawPrimitive looks at
        // the flag before using it.
        if (on) memcpy(g_record.scissor_rect, rect, sizeof(rect));
    }
    void SetSpecular(bool on, bool local_viewer) override { Call("SetSpecular %d %d", on, local_viewer); }
    void SetMaterial(const PlatMaterial&) override { Call("SetMaterial"); }
    void SetAmbient(EngUInt32 argb) override
    {
        Call("SetAmbient %08X", argb);
        g_record.ambient = argb;
    }
    void SetLight(int index, const PlatLight* light) override
    {
        Call("SetLight %d %d", index, light != nullptr);
        // An index outside 0 to 7 appears in the call log but touches no light state.
        if (index < 0 || index > 7) return;
        g_record.light_on[index] = light != nullptr;
        // A null light only clears the flag, and the last values stay readable.
        if (light) g_record.lights[index] = *light;
    }
    void SetMultisample(bool on) override { Call("SetMultisample %d", on); }
    void SetAlphaModulation(bool on) override
    {
        Call("SetAlphaModulation %d", on);
        g_record.alpha_modulation = on;
    }
    void SetTextureFilter(bool linear) override { Call("SetTextureFilter %d", linear); }

    PlatTextureHandle CreateTexture(int width, int height, const EngUInt32* argb) override
    {
        Call("CreateTexture %d %d", width, height);
        // The counter is raised first, so the first handle is 1 and 0 is left free.
        m_textures[++m_next_texture] = {width, height};
        g_record.texture_sums[m_next_texture] = Digest(width, height, argb);
        return m_next_texture;
    }
    bool UpdateTexture(PlatTextureHandle texture, int width, int height, const EngUInt32* argb) override
    {
        Call("UpdateTexture %u %d %d", texture, width, height);
        auto it = m_textures.find(texture);
        // An update must supply pixels, name a live texture and match its created size exactly;
        // otherwise the old digest stays.
        const bool ok = argb && it != m_textures.end() && it->second.first == width && it->second.second == height;
        if (ok) g_record.texture_sums[texture] = Digest(width, height, argb);
        return ok;
    }
    void DestroyTexture(PlatTextureHandle texture) override
    {
        Call("DestroyTexture %u", texture);
        m_textures.erase(texture);
        g_record.texture_sums.erase(texture);
    }
    void SetTexture(PlatTextureHandle texture) override
    {
        Call("SetTexture %u", texture);
        g_record.texture = texture;
    }

    void Clear(bool colour, bool depth, EngUInt32 argb, float z) override
    {
        Call("Clear %d %d %08X %.2f", colour, depth, argb, z);
        if (colour) g_record.last_clear = argb;
        g_record.clears++;
    }
    bool BeginScene() override
    {
        Call("BeginScene");
        g_record.scenes++;
        return true;
    }
    void EndScene() override { Call("EndScene"); }
    void DrawPrimitive(PlatPrimitive type, int count, const PlatVertex* vertices, int format) override
    {
        Call("DrawPrimitive %d %d %X", (int)type, count, format);
        g_record.draws++;
        // A triangle list uses three vertices per primitive, other types share them: 4 primitives
        // take 12 vertices in a list and 6 otherwise.
        int vertex_count = type == PLAT_PRIMITIVE_TRIANGLE_LIST ? count * 3 : count + 2;
        // Without vertices or primitives the draw is still recorded, with an empty vertex list, so
        // the parallel lists keep one entry per draw.
        if (!vertices || count < 1) vertex_count = 0;
        g_record.drawn.emplace_back(vertices, vertices + vertex_count);
        g_record.drawn_formats.push_back(format);
        g_record.drawn_textures.push_back(g_record.texture);
        // A test that empties the draws alone finds their world matrices
        // still lined up with them.
        g_record.drawn_worlds.resize(g_record.drawn.size() - 1, PlatMatrixIdentity());
        g_record.drawn_worlds.push_back(g_record.transforms[PLAT_TRANSFORM_WORLD]);
        // Cuts surplus entries or fills gaps with the whole back buffer, so that the rectangle
        // pushed next gets the same index as this draw.
        g_record.drawn_scissors.resize(g_record.drawn.size() - 1, PlatRect{0, 0, g_record.width, g_record.height});
        const int* r = g_record.scissor_rect;
        g_record.drawn_scissors.push_back(g_record.scissor ? PlatRect{r[0], r[1], r[2], r[3]}
                                                           : PlatRect{0, 0, g_record.width, g_record.height});
        g_draws_known = g_record.drawn.size();
    }
    PlatPresentResult Present() override
    {
        Call("Present");
        // Comes after the Call, so "Present" is the last entry of the frame it ends.
        FramePresented();
        g_record.presents++;
        // The request works once, but the lost level it sets stays: later presents also report a
        // loss until the record's level is changed from outside.
        if (g_record.lose_at_present)
        {
            g_record.lose_at_present = false;
            g_record.cooperative = PLAT_COOPERATIVE_LOST;
        }
        return g_record.cooperative == PLAT_COOPERATIVE_OK ? PLAT_PRESENT_OK : PLAT_PRESENT_LOST;
    }
    bool PresentAreas(const std::vector<PlatRect>& areas) override
    {
        // A refusal leaves no log entry and does not end the frame, so a full Present can still
        // follow as part of it.
        if (!g_record.take_areas) return false;
        Call("PresentAreas %d", (int)areas.size());
        FramePresented();
        g_record.area_presents.push_back(areas);
        return true;
    }
    PlatCooperativeLevel TestCooperativeLevel() override { return g_record.cooperative; }
    bool SyncWithGPU(int method) override
    {
        Call("SyncWithGPU %d", method);
        g_record.syncs++;
        return !g_record.fail_sync;
    }
    void ReleaseSync() override { Call("ReleaseSync"); }
    // The kept picture is only counted: nothing is drawn here.
    bool SaveStill() override
    {
        Call("SaveStill");
        g_record.still_saves++;
        return true;
    }
    bool DrawStill() override
    {
        Call("DrawStill");
        g_record.still_draws++;
        return true;
    }
    bool DrawStillArea(const PlatRect& area) override
    {
        Call("DrawStillArea %d %d %d %d", area.left, area.top, area.right, area.bottom);
        g_record.still_area_draws++;
        return true;
    }
    bool ReadPixel(int, int, EngUInt8 rgba[4]) override
    {
        // Every position gives the last clear colour, reordered from ARGB to RGBA: 0x80FF2010
        // becomes FF, 20, 10, 80.
        rgba[0] = (EngUInt8)(g_record.last_clear >> 16);
        rgba[1] = (EngUInt8)(g_record.last_clear >> 8);
        rgba[2] = (EngUInt8)g_record.last_clear;
        rgba[3] = (EngUInt8)(g_record.last_clear >> 24);
        return true;
    }

  private:
    // FNV-1a over the texels.
    static EngUInt32 Digest(int width, int height, const EngUInt32* argb)
    {
        // Zero stands for a texture with no pixels or no area.
        if (!argb || width <= 0 || height <= 0) return 0;
        EngUInt32 h = 2166136261u;
        for (long i = 0, n = (long)width * height; i < n; i++)
        {
            // Each step mixes in a whole 32-bit texel, not a byte. The dimensions are left out, so
            // the same texels as 2 by 8 or 4 by 4 give the same digest.
            h ^= argb[i];
            h *= 16777619u;
        }
        return h;
    }

    std::map<PlatTextureHandle, std::pair<int, int>> m_textures; // width, height
    PlatTextureHandle m_next_texture = 0;
};

// CRIBBAGE_RENDERER=null chooses the null back-end (the tests' default).
PlatRenderKind InitialKind()
{
    const char* kind = getenv("CRIBBAGE_RENDERER");
    // The match is exact and case-sensitive; an unset variable or any other value selects OpenGL.
    return kind && strcmp(kind, "null") == 0 ? PLAT_RENDER_NULL : PLAT_RENDER_OPENGL;
}
// Read once during static initialisation, so changing the variable later has no effect;
// PlatRenderSetKind is the way to switch at run time.
PlatRenderKind g_kind = InitialKind();
} // namespace

PlatRenderBackend* PlatRenderCreateOpenGLBackend();

// Affects only back-ends created afterwards; existing ones carry on.
void PlatRenderSetKind(PlatRenderKind kind)
{
    g_kind = kind;
}
PlatRenderKind PlatRenderGetKind()
{
    return g_kind;
}

PlatRenderBackend* PlatRenderCreateBackend()
{
    if (g_kind == PLAT_RENDER_NULL) return PlatRenderWrapForRest(new NullBackend());
    return PlatRenderWrapForRest(PlatRenderCreateOpenGLBackend());
}

// The pointer stays valid across PlatNullRenderReset, which assigns to the same object.
PlatNullRenderRecord* PlatNullRenderGetRecord()
{
    return &g_record;
}

void PlatNullRenderReset()
{
    // Only the record is replaced: a live back-end keeps its own textures and handle counter.
    g_record = PlatNullRenderRecord();
    g_frame_calls = g_frame_draws = g_calls_known = g_draws_known = 0;
    for (PlatMatrix& m : g_record.transforms)
        m = PlatMatrixIdentity();
}

// Matches by prefix, so "SetTexture" also counts "SetTextureFilter" lines, while "SetTexture "
// with a space does not. Calls dropped at a present are no longer counted, an empty prefix counts
// everything, and null is not allowed.
int PlatNullRenderCountCalls(const char* prefix)
{
    int count = 0;
    const size_t length = strlen(prefix);
    for (const std::string& call : g_record.calls)
        if (call.compare(0, length, prefix) == 0) count++;
    return count;
}
