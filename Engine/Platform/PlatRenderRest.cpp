// Frames at rest. A still screen asks for the same picture sixty times a
// second, and on a software rasteriser each one costs as much as a moving
// one. While the program says the screen is at rest, the back-end keeps a
// frame's calls instead of drawing them; at the frame's end it compares them
// with the calls of the frame on screen and, when they repeat it, draws
// nothing and the present is left out, so the last picture stays up. Any
// difference, however small, draws the kept calls in their order, so what
// reaches the driver is exactly what it would have been.
//
// The calls alone fix the picture only together with the state they start
// from: a frame may lean on a setting left by the frame before it. So every
// setting that passes is followed, and a kept frame starts with the settings
// in force when it began. Textures are the other input the calls do not show:
// making, replacing or dropping one forgets the frame on screen.
//
// A still picture with something small moving over it (the game-over
// sparkles, the clock over the table) differs from the frame on screen at
// every step, and drawing it again from its calls costs as much as any other
// frame. The program marks where its still part ends; when a frame is drawn,
// the back buffer as it stands at the mark is copied aside (by the back-end
// beneath), and a later frame whose calls up to the mark are the same bytes
// covers the back buffer with that copy and draws only its calls after the
// mark, from the settings in force at the mark. The calls after the mark must
// leave depth alone (no depth-tested draw), since the copy holds colour only.
//
// Such a frame differs from the one on screen, drawn over the same copy, only
// where a draw after the mark differs from the other frame's. Its present
// then sends only those places, where the back-end beneath can (a caret's
// blink is a few hundred pixels of a million); the screen holds the rest.
// Such a present leaves the back buffer as it was drawn, so it holds the
// picture on screen; the next such frame is then drawn only there too: each
// place covered with the copy and the calls after the mark drawn again
// within it, held there by the scissor. Copying the whole picture under a
// blink cost a software rasteriser as much as the rest of the frame.
#include <cmath>
#include <cstring>
#include <vector>

#include "PlatRender.h"

namespace
{
enum Op : EngUInt32
{
    OP_VIEWPORT = 1,
    OP_TRANSFORM,
    OP_LIGHTING,
    OP_DEPTH_TEST,
    OP_BLENDING,
    OP_BLEND_FACTORS,
    OP_CULL,
    OP_SCISSOR,
    OP_SPECULAR,
    OP_MATERIAL,
    OP_AMBIENT,
    OP_LIGHT,
    OP_MULTISAMPLE,
    OP_ALPHA_MODULATION,
    OP_TEXTURE_FILTER,
    OP_TEXTURE,
    OP_CLEAR,
    OP_DRAW,
    OP_MARK, // followed by the settings in force there
};

struct Scissor
{
    EngInt32 v[5]; // on, left, top, right, bottom
};

// Every setting a call can leave for the next one, in 4-byte fields only, so
// that its bytes compare as its values do.
struct Settings
{
    PlatViewport viewport;
    PlatMatrix transforms[3];
    EngInt32 lighting, depth_test, blending, blend_source, blend_destination, cull;
    Scissor scissor;
    EngInt32 specular;
    PlatMaterial material;
    EngUInt32 ambient;
    EngInt32 light_on[8];
    PlatLight lights[8];
    EngInt32 multisample, alpha_modulation, texture_filter;
    PlatTextureHandle texture;
};
static_assert(sizeof(Settings) % 4 == 0, "settings are compared byte for byte");

class RestBackend : public PlatRenderBackend
{
  public:
    explicit RestBackend(PlatRenderBackend* inner) : m_inner(inner) { memset(&m_settings, 0, sizeof(m_settings)); }
    ~RestBackend() override { delete m_inner; }

    EngUInt32 GetWindowFlags() const override { return m_inner->GetWindowFlags(); }
    void PrepareWindowAttributes(int aa_samples) override { m_inner->PrepareWindowAttributes(aa_samples); }
    bool Create(SDL_Window* window, int width, int height, int aa_samples) override
    {
        Forget();
        return m_inner->Create(window, width, height, aa_samples);
    }
    void Release() override
    {
        Forget();
        m_inner->Release();
    }
    int GetBackBufferWidth() const override { return m_inner->GetBackBufferWidth(); }
    int GetBackBufferHeight() const override { return m_inner->GetBackBufferHeight(); }

    void SetViewport(const PlatViewport& viewport) override
    {
        m_settings.viewport = viewport;
        if (!Keeping()) return m_inner->SetViewport(viewport);
        Put(OP_VIEWPORT);
        Put(viewport);
    }
    void SetTransform(PlatTransform which, const PlatMatrix& matrix) override
    {
        if (which >= 0 && which < 3) m_settings.transforms[which] = matrix;
        if (!Keeping()) return m_inner->SetTransform(which, matrix);
        Put(OP_TRANSFORM);
        Put((EngInt32)which);
        Put(matrix);
    }
    void SetLighting(bool on) override { Flag(OP_LIGHTING, on, &m_settings.lighting, &PlatRenderBackend::SetLighting); }
    void SetDepthTest(bool on) override
    {
        Flag(OP_DEPTH_TEST, on, &m_settings.depth_test, &PlatRenderBackend::SetDepthTest);
    }
    void SetBlending(bool on) override { Flag(OP_BLENDING, on, &m_settings.blending, &PlatRenderBackend::SetBlending); }
    void SetBlendFactors(int source, int destination) override
    {
        m_settings.blend_source = source;
        m_settings.blend_destination = destination;
        if (!Keeping()) return m_inner->SetBlendFactors(source, destination);
        Put(OP_BLEND_FACTORS);
        Put((EngInt32)source);
        Put((EngInt32)destination);
    }
    void SetCullMode(int mode) override
    {
        m_settings.cull = mode;
        if (!Keeping()) return m_inner->SetCullMode(mode);
        Put(OP_CULL);
        Put((EngInt32)mode);
    }
    void SetScissor(bool on, int left, int top, int right, int bottom) override
    {
        m_settings.scissor = Scissor{{on ? 1 : 0, left, top, right, bottom}};
        if (!Keeping()) return m_inner->SetScissor(on, left, top, right, bottom);
        Put(OP_SCISSOR);
        Put(m_settings.scissor);
    }
    void SetSpecular(bool on, bool local_viewer) override
    {
        m_settings.specular = (on ? 1 : 0) | (local_viewer ? 2 : 0);
        if (!Keeping()) return m_inner->SetSpecular(on, local_viewer);
        Put(OP_SPECULAR);
        Put(m_settings.specular);
    }
    void SetMaterial(const PlatMaterial& material) override
    {
        m_settings.material = material;
        if (!Keeping()) return m_inner->SetMaterial(material);
        Put(OP_MATERIAL);
        Put(material);
    }
    void SetAmbient(EngUInt32 argb) override
    {
        m_settings.ambient = argb;
        if (!Keeping()) return m_inner->SetAmbient(argb);
        Put(OP_AMBIENT);
        Put(argb);
    }
    void SetLight(int index, const PlatLight* light) override
    {
        if (index >= 0 && index < 8)
        {
            m_settings.light_on[index] = light ? 1 : 0;
            if (light) m_settings.lights[index] = *light;
        }
        if (!Keeping()) return m_inner->SetLight(index, light);
        Put(OP_LIGHT);
        Put((EngInt32)index);
        Put((EngInt32)(light ? 1 : 0));
        if (light) Put(*light);
    }
    void SetMultisample(bool on) override
    {
        Flag(OP_MULTISAMPLE, on, &m_settings.multisample, &PlatRenderBackend::SetMultisample);
    }
    void SetAlphaModulation(bool on) override
    {
        Flag(OP_ALPHA_MODULATION, on, &m_settings.alpha_modulation, &PlatRenderBackend::SetAlphaModulation);
    }
    void SetTextureFilter(bool linear) override
    {
        Flag(OP_TEXTURE_FILTER, linear, &m_settings.texture_filter, &PlatRenderBackend::SetTextureFilter);
    }

    PlatTextureHandle CreateTexture(int width, int height, const EngUInt32* argb) override
    {
        TexturesChange();
        return m_inner->CreateTexture(width, height, argb);
    }
    bool UpdateTexture(PlatTextureHandle texture, int width, int height, const EngUInt32* argb) override
    {
        TexturesChange();
        return m_inner->UpdateTexture(texture, width, height, argb);
    }
    void DestroyTexture(PlatTextureHandle texture) override
    {
        TexturesChange();
        m_inner->DestroyTexture(texture);
    }
    void SetTexture(PlatTextureHandle texture) override
    {
        m_settings.texture = texture;
        if (!Keeping()) return m_inner->SetTexture(texture);
        Put(OP_TEXTURE);
        Put(texture);
    }

    void Clear(bool colour, bool depth, EngUInt32 argb, float z) override
    {
        if (!Keeping())
        {
            m_back_shown = false;
            return m_inner->Clear(colour, depth, argb, z);
        }
        Put(OP_CLEAR);
        Put((EngInt32)((colour ? 1 : 0) | (depth ? 2 : 0)));
        Put(argb);
        Put(z);
    }
    // A scene's brackets draw nothing; they pass straight through.
    bool BeginScene() override { return m_inner->BeginScene(); }
    void EndScene() override { m_inner->EndScene(); }
    void DrawPrimitive(PlatPrimitive type, int count, const PlatVertex* vertices, int format) override
    {
        if (!Keeping())
        {
            m_back_shown = false;
            return m_inner->DrawPrimitive(type, count, vertices, format);
        }
        const int n = vertices ? VertexCount(type, count) : 0;
        Put(OP_DRAW);
        Put((EngInt32)type);
        Put((EngInt32)count);
        Put((EngInt32)format);
        Put((EngInt32)n);
        if (n > 0) PutBytes(vertices, sizeof(PlatVertex) * (size_t)n);
    }

    PlatPresentResult Present() override
    {
        // Over the same still picture as the frame on screen, only what
        // either drew after the mark can differ.
        std::vector<PlatRect>& areas = m_present_areas;
        const bool drawn_in_areas = m_drawn_in_areas;
        if (drawn_in_areas) areas.swap(m_drawn_areas);
        const bool over_shown =
            drawn_in_areas ||
            (m_drawn_valid && m_shown_valid && m_drawn_on_still >= 0 && m_drawn_on_still == m_shown_on_still &&
             m_still.size() <= m_shown.size() && m_still.size() <= m_drawn.size() &&
             ChangedAreas(m_shown, m_drawn, m_still.size(), &areas));
        // What goes on screen now is the frame that was drawn last: the kept
        // calls when they were drawn, else something nobody compared.
        m_shown.swap(m_drawn);
        m_shown_valid = m_drawn_valid;
        m_drawn_valid = false;
        m_drawn.clear();
        m_shown_on_still = m_drawn_on_still;
        m_drawn_on_still = -1;
        m_drawn_in_areas = false;
        // A frame drawn only in its places is whole in the back buffer too:
        // it may go as one present as well.
        m_back_shown = over_shown && (drawn_in_areas || SmallEnough(areas)) && m_inner->PresentAreas(areas);
        if (m_back_shown) return PLAT_PRESENT_OK;
        return m_inner->Present();
    }
    PlatCooperativeLevel TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    bool SyncWithGPU(int method) override { return m_inner->SyncWithGPU(method); }
    void ReleaseSync() override { m_inner->ReleaseSync(); }
    bool ReadPixel(int x, int y, EngUInt8 rgba[4]) override
    {
        // A read needs the frame drawn so far.
        if (Keeping()) DrawKept();
        return m_inner->ReadPixel(x, y, rgba);
    }

    void BeginRestFrame() override
    {
        m_keeping = true;
        m_kept.clear();
        m_mark_at = 0;
        m_drawn_valid = false;
        m_drawn_on_still = -1;
        m_drawn_in_areas = false;
        Put(m_settings);
    }
    void MarkStillEnd() override
    {
        if (!Keeping() || m_mark_at) return;
        Put(OP_MARK);
        Put(m_settings);
        m_mark_at = m_kept.size();
    }
    bool EndRestFrame() override
    {
        if (!m_keeping)
        {
            // The frame went straight to the driver part way through.
            m_drawn_valid = false;
            return false;
        }
        m_keeping = false;
        if (m_shown_valid && m_kept.size() == m_shown.size() &&
            memcmp(m_kept.data(), m_shown.data(), m_kept.size()) == 0)
            return true;
        const bool still_usable = m_mark_at && TailLeavesDepthAlone();
        const bool over_still = still_usable && m_still_valid && m_still.size() == m_mark_at &&
                                memcmp(m_kept.data(), m_still.data(), m_mark_at) == 0;
        const bool back_shown = m_back_shown;
        m_back_shown = false;
        if (over_still && back_shown && DrawChangedAreas())
        {
            m_drawn_in_areas = true;
            m_drawn_on_still = m_still_generation;
        }
        else if (over_still && m_inner->DrawStill())
        {
            Settings at_mark;
            memcpy(&at_mark, m_kept.data() + m_mark_at - sizeof(Settings), sizeof(Settings));
            Apply(at_mark);
            Replay(m_mark_at);
            m_drawn_on_still = m_still_generation;
        }
        else
        {
            const int generation = m_still_generation;
            m_save_at_mark = still_usable;
            Replay(sizeof(Settings));
            m_save_at_mark = false;
            if (m_still_valid && m_still_generation != generation) m_drawn_on_still = m_still_generation;
        }
        m_drawn.swap(m_kept);
        m_drawn_valid = true;
        return false;
    }
    void ForgetShownFrame() override { Forget(); }

  private:
    bool Keeping() const { return m_keeping; }

    void Flag(Op op, bool on, EngInt32* setting, void (PlatRenderBackend::*set)(bool))
    {
        *setting = on ? 1 : 0;
        if (!Keeping()) return (m_inner->*set)(on);
        Put(op);
        Put((EngInt32)(on ? 1 : 0));
    }

    void Forget() { m_shown_valid = m_drawn_valid = m_still_valid = m_back_shown = m_drawn_in_areas = false; }

    // The kept frame, over the still picture the frame on screen lies over
    // and which the back buffer holds, drawn only where the two can differ:
    // each place covered with the still picture and the calls after the mark
    // drawn again within it. False (nothing drawn, or places drawn that the
    // whole frame then covers) where that does not pay or cannot be done.
    bool DrawChangedAreas()
    {
        if (!m_shown_valid || m_shown_on_still != m_still_generation || m_shown.size() < m_mark_at) return false;
        std::vector<PlatRect>& areas = m_drawn_areas;
        if (!ChangedAreas(m_shown, m_kept, m_mark_at, &areas)) return false;
        Merge(&areas);
        if (!SmallEnough(areas)) return false;
        Settings at_mark;
        memcpy(&at_mark, m_kept.data() + m_mark_at - sizeof(Settings), sizeof(Settings));
        bool drawn = true;
        for (const PlatRect& area : areas)
        {
            if (!m_inner->DrawStillArea(area))
            {
                drawn = false;
                break;
            }
            m_clip = area;
            m_clipping = true;
            Apply(at_mark);
            Replay(m_mark_at);
            m_clipping = false;
        }
        // The scissor as the calls left it.
        SendScissor(m_settings.scissor);
        return drawn;
    }

    // Places that cost little more together than apart (one within another,
    // or side by side, as a caret's place in two frames) become one: each
    // place costs a copy, the calls after the mark and a part sent.
    static void Merge(std::vector<PlatRect>* areas)
    {
        auto size = [](const PlatRect& a) { return (long long)(a.right - a.left) * (a.bottom - a.top); };
        for (bool merged = true; merged;)
        {
            merged = false;
            for (size_t i = 0; i < areas->size() && !merged; i++)
                for (size_t j = i + 1; j < areas->size() && !merged; j++)
                {
                    const PlatRect a = (*areas)[i], b = (*areas)[j];
                    const PlatRect both = {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                                           a.right > b.right ? a.right : b.right,
                                           a.bottom > b.bottom ? a.bottom : b.bottom};
                    if (size(both) > size(a) + size(b) + 256) continue;
                    (*areas)[i] = both;
                    areas->erase(areas->begin() + (long)j);
                    merged = true;
                }
        }
    }

    // A scissor the calls set, held within the place being drawn.
    void SendScissor(const Scissor& s)
    {
        if (!m_clipping) return m_inner->SetScissor(s.v[0] != 0, s.v[1], s.v[2], s.v[3], s.v[4]);
        PlatRect r = m_clip;
        if (s.v[0]) Cut(&r, PlatRect{s.v[1], s.v[2], s.v[3], s.v[4]});
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        m_inner->SetScissor(true, r.left, r.top, r.right, r.bottom);
    }

    // Whether the kept calls after the mark draw nothing with the depth test on.
    bool TailLeavesDepthAlone() const
    {
        CallWalk walk(m_kept, m_mark_at);
        while (walk.More())
            if (!walk.Next() || (walk.op == OP_DRAW && walk.s.depth_test)) return false;
        return true;
    }

    // A frame's calls from a place in them (past the settings the frame
    // started from, or past the mark), one call at a time, with the settings
    // as each call leaves them and the arguments of the last clear, draw or
    // light. The one reader of the kept calls.
    struct CallWalk
    {
        const std::vector<unsigned char>* calls;
        size_t at;    // where the next call begins
        size_t start; // where the last call read began
        EngUInt32 op = 0;
        Settings s;
        EngInt32 transform = 0;           // OP_TRANSFORM: which one
        PlatMatrix matrix = {};           // and what it was set to
        EngInt32 light = 0, light_on = 0; // OP_LIGHT: its index, on or off
        PlatLight light_set = {};         // and the light when on
        EngInt32 clear_bits = 0;          // OP_CLEAR: 1 colour, 2 depth
        EngUInt32 clear_argb = 0;
        float clear_z = 0;
        EngInt32 type = 0, count = 0, format = 0; // OP_DRAW
        EngInt32 n = 0;                           // OP_DRAW: its vertices
        size_t vertices = 0;                      // where they begin

        // The settings in force at the place stand just before it.
        CallWalk(const std::vector<unsigned char>& frame, size_t from) : calls(&frame), at(from), start(from)
        {
            memcpy(&s, frame.data() + from - sizeof(Settings), sizeof(Settings));
        }
        template <typename T> T Take()
        {
            T value;
            memcpy(&value, calls->data() + at, sizeof(value));
            at += sizeof(value);
            return value;
        }
        bool More() const { return at < calls->size(); }
        // The next call; false for one not known (only this file writes them).
        bool Next()
        {
            start = at;
            op = Take<EngUInt32>();
            switch (op)
            {
            case OP_VIEWPORT:
                s.viewport = Take<PlatViewport>();
                return true;
            case OP_TRANSFORM:
                transform = Take<EngInt32>();
                matrix = Take<PlatMatrix>();
                if (transform >= 0 && transform < 3) s.transforms[transform] = matrix;
                return true;
            case OP_LIGHTING:
                s.lighting = Take<EngInt32>();
                return true;
            case OP_DEPTH_TEST:
                s.depth_test = Take<EngInt32>();
                return true;
            case OP_BLENDING:
                s.blending = Take<EngInt32>();
                return true;
            case OP_BLEND_FACTORS:
                s.blend_source = Take<EngInt32>();
                s.blend_destination = Take<EngInt32>();
                return true;
            case OP_CULL:
                s.cull = Take<EngInt32>();
                return true;
            case OP_SCISSOR:
                s.scissor = Take<Scissor>();
                return true;
            case OP_SPECULAR:
                s.specular = Take<EngInt32>();
                return true;
            case OP_MATERIAL:
                s.material = Take<PlatMaterial>();
                return true;
            case OP_AMBIENT:
                s.ambient = Take<EngUInt32>();
                return true;
            case OP_LIGHT:
                light = Take<EngInt32>();
                light_on = Take<EngInt32>();
                if (light_on) light_set = Take<PlatLight>();
                if (light >= 0 && light < 8)
                {
                    s.light_on[light] = light_on;
                    if (light_on) s.lights[light] = light_set;
                }
                return true;
            case OP_MULTISAMPLE:
                s.multisample = Take<EngInt32>();
                return true;
            case OP_ALPHA_MODULATION:
                s.alpha_modulation = Take<EngInt32>();
                return true;
            case OP_TEXTURE_FILTER:
                s.texture_filter = Take<EngInt32>();
                return true;
            case OP_TEXTURE:
                s.texture = Take<PlatTextureHandle>();
                return true;
            case OP_CLEAR:
                clear_bits = Take<EngInt32>();
                clear_argb = Take<EngUInt32>();
                clear_z = Take<float>();
                return true;
            case OP_DRAW:
                type = Take<EngInt32>();
                count = Take<EngInt32>();
                format = Take<EngInt32>();
                n = Take<EngInt32>();
                vertices = at;
                if (n > 0) at += sizeof(PlatVertex) * (size_t)n;
                return true;
            case OP_MARK:
                at += sizeof(Settings);
                return true;
            default:
                return false;
            }
        }
    };

    // Where two frames over the same still picture can differ: the places of
    // the draws after the mark that the other frame does not make alike (the
    // same call from the same settings), each frame's own counted, in
    // back-buffer pixels with a pixel to spare around each (a multisampled
    // or filtered edge reaches that far), cut to the viewport and the
    // scissor. The calls are matched from the front and from the back, so
    // that a caret drawn in one frame and not the next leaves the calls
    // after it matched. A pixel that no unmatched draw covers is covered by
    // the same draws in both, over the same still picture, so it is the same.
    // False where that is not known: a clear not matched, a call not
    // followed, a vertex at or behind the eye.
    bool ChangedAreas(const std::vector<unsigned char>& shown, const std::vector<unsigned char>& drawn, size_t mark,
                      std::vector<PlatRect>* areas)
    {
        areas->clear();
        std::vector<size_t>* starts[2] = {&m_call_starts[0], &m_call_starts[1]};
        const std::vector<unsigned char>* frames[2] = {&shown, &drawn};
        for (int f = 0; f < 2; f++)
        {
            starts[f]->clear();
            CallWalk walk(*frames[f], mark);
            while (walk.More())
            {
                if (!walk.Next()) return false;
                starts[f]->push_back(walk.start);
            }
            starts[f]->push_back(walk.at);
        }
        const size_t counts[2] = {starts[0]->size() - 1, starts[1]->size() - 1};
        auto same = [&](size_t i, size_t j)
        {
            const size_t length = (*starts[0])[i + 1] - (*starts[0])[i];
            return length == (*starts[1])[j + 1] - (*starts[1])[j] &&
                   memcmp(shown.data() + (*starts[0])[i], drawn.data() + (*starts[1])[j], length) == 0;
        };
        size_t front = 0, back = 0;
        while (front < counts[0] && front < counts[1] && same(front, front))
            front++;
        while (back < counts[0] - front && back < counts[1] - front && same(counts[0] - 1 - back, counts[1] - 1 - back))
            back++;
        // Each frame's calls up to the matched back part: what is not in the
        // matched front part counts.
        CallWalk walks[2] = {CallWalk(shown, mark), CallWalk(drawn, mark)};
        for (int f = 0; f < 2; f++)
            for (size_t k = 0; k < counts[f] - back; k++)
            {
                walks[f].Next();
                if (k >= front && !Count(walks[f], areas)) return false;
            }
        // The matched back part: alike where the settings are alike.
        for (size_t k = 0; k < back; k++)
        {
            walks[0].Next();
            walks[1].Next();
            if (memcmp(&walks[0].s, &walks[1].s, sizeof(Settings)) == 0) continue;
            if (!Count(walks[0], areas) || !Count(walks[1], areas)) return false;
        }
        return true;
    }

    // A call that may differ between two frames: a draw's place is added.
    bool Count(const CallWalk& walk, std::vector<PlatRect>* areas) const
    {
        if (walk.op == OP_CLEAR) return false;
        if (walk.op != OP_DRAW || walk.n <= 0) return true;
        PlatRect area;
        if (!DrawnArea(walk, &area)) return false;
        if (area.left < area.right && area.top < area.bottom) areas->push_back(area);
        return true;
    }

    // The pixels a draw's vertices span. Vertices already in pixels stand
    // within the viewport; others go through the world, view and projection
    // (a point is a row vector) and the viewport.
    bool DrawnArea(const CallWalk& walk, PlatRect* area) const
    {
        const Settings& s = walk.s;
        const bool pixels = (walk.format & PLAT_FVF_XYZRHW) != 0;
        const PlatMatrix m = PlatMatrixMultiply(
            PlatMatrixMultiply(s.transforms[PLAT_TRANSFORM_WORLD], s.transforms[PLAT_TRANSFORM_VIEW]),
            s.transforms[PLAT_TRANSFORM_PROJECTION]);
        const PlatViewport& v = s.viewport;
        float left = 0, top = 0, right = 0, bottom = 0;
        for (EngInt32 i = 0; i < walk.n; i++)
        {
            PlatVertex p;
            memcpy(&p, walk.calls->data() + walk.vertices + sizeof(PlatVertex) * (size_t)i, sizeof(p));
            float x = p.x + (float)v.x, y = p.y + (float)v.y;
            if (!pixels)
            {
                const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
                const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
                const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
                if (!(cw > 1e-6f)) return false;
                x = (float)v.x + (cx / cw + 1.0f) * 0.5f * (float)v.width;
                y = (float)v.y + (1.0f - cy / cw) * 0.5f * (float)v.height;
            }
            if (!(x > -1e6f && x < 1e6f && y > -1e6f && y < 1e6f)) return false;
            if (i == 0 || x < left) left = x;
            if (i == 0 || x > right) right = x;
            if (i == 0 || y < top) top = y;
            if (i == 0 || y > bottom) bottom = y;
        }
        *area = PlatRect{(int)floorf(left) - 2, (int)floorf(top) - 2, (int)ceilf(right) + 2, (int)ceilf(bottom) + 2};
        Cut(area, PlatRect{v.x, v.y, v.x + v.width, v.y + v.height});
        if (s.scissor.v[0]) Cut(area, PlatRect{s.scissor.v[1], s.scissor.v[2], s.scissor.v[3], s.scissor.v[4]});
        Cut(area, PlatRect{0, 0, m_inner->GetBackBufferWidth(), m_inner->GetBackBufferHeight()});
        return true;
    }

    static void Cut(PlatRect* area, const PlatRect& to)
    {
        if (area->left < to.left) area->left = to.left;
        if (area->top < to.top) area->top = to.top;
        if (area->right > to.right) area->right = to.right;
        if (area->bottom > to.bottom) area->bottom = to.bottom;
    }

    // Sending a few places is worth it while they cover a small part of the
    // screen; many, or a large part, go as one whole present.
    bool SmallEnough(const std::vector<PlatRect>& areas) const
    {
        if (areas.size() > 64) return false;
        long long covered = 0;
        for (const PlatRect& a : areas)
            covered += (long long)(a.right - a.left) * (a.bottom - a.top);
        const long long screen = (long long)m_inner->GetBackBufferWidth() * m_inner->GetBackBufferHeight();
        return covered * 4 <= screen;
    }

    // Every setting sent again: after the still picture was drawn the
    // back-end beneath stands wherever the last frame left it.
    void Apply(const Settings& s)
    {
        PlatRenderBackend* out = m_inner;
        out->SetViewport(s.viewport);
        for (int i = 0; i < 3; i++)
            out->SetTransform((PlatTransform)i, s.transforms[i]);
        out->SetLighting(s.lighting != 0);
        out->SetDepthTest(s.depth_test != 0);
        out->SetBlending(s.blending != 0);
        out->SetBlendFactors(s.blend_source, s.blend_destination);
        out->SetCullMode(s.cull);
        SendScissor(s.scissor);
        out->SetSpecular((s.specular & 1) != 0, (s.specular & 2) != 0);
        out->SetMaterial(s.material);
        out->SetAmbient(s.ambient);
        for (int i = 0; i < 8; i++)
            out->SetLight(i, s.light_on[i] ? &s.lights[i] : nullptr);
        out->SetMultisample(s.multisample != 0);
        out->SetAlphaModulation(s.alpha_modulation != 0);
        out->SetTextureFilter(s.texture_filter != 0);
        out->SetTexture(s.texture);
    }

    void TexturesChange()
    {
        Forget();
        if (Keeping()) DrawKept();
    }

    // The calls kept so far go to the driver in their order, and the rest of
    // the frame goes straight after them.
    void DrawKept()
    {
        m_keeping = false;
        m_back_shown = false;
        Replay(sizeof(Settings));
        m_kept.clear();
        m_drawn_valid = false;
    }

    static int VertexCount(PlatPrimitive type, int count)
    {
        if (count < 1) return 0;
        switch (type)
        {
        case PLAT_PRIMITIVE_TRIANGLE_LIST:
            return count * 3;
        case PLAT_PRIMITIVE_TRIANGLE_STRIP:
        case PLAT_PRIMITIVE_TRIANGLE_FAN:
            return count + 2;
        default:
            return 0;
        }
    }

    void PutBytes(const void* data, size_t size)
    {
        const unsigned char* bytes = (const unsigned char*)data;
        m_kept.insert(m_kept.end(), bytes, bytes + size);
    }
    template <typename T> void Put(const T& value) { PutBytes(&value, sizeof(value)); }

    // From the given place in the kept calls (past the settings the frame
    // started from, or past the mark).
    void Replay(size_t from)
    {
        PlatRenderBackend* out = m_inner;
        CallWalk walk(m_kept, from);
        const Settings& s = walk.s;
        while (walk.More())
        {
            if (!walk.Next()) return; // cannot happen: only this file writes the calls
            switch (walk.op)
            {
            case OP_VIEWPORT:
                out->SetViewport(s.viewport);
                break;
            case OP_TRANSFORM:
                out->SetTransform((PlatTransform)walk.transform, walk.matrix);
                break;
            case OP_LIGHTING:
                out->SetLighting(s.lighting != 0);
                break;
            case OP_DEPTH_TEST:
                out->SetDepthTest(s.depth_test != 0);
                break;
            case OP_BLENDING:
                out->SetBlending(s.blending != 0);
                break;
            case OP_BLEND_FACTORS:
                out->SetBlendFactors(s.blend_source, s.blend_destination);
                break;
            case OP_CULL:
                out->SetCullMode(s.cull);
                break;
            case OP_SCISSOR:
                SendScissor(s.scissor);
                break;
            case OP_SPECULAR:
                out->SetSpecular((s.specular & 1) != 0, (s.specular & 2) != 0);
                break;
            case OP_MATERIAL:
                out->SetMaterial(s.material);
                break;
            case OP_AMBIENT:
                out->SetAmbient(s.ambient);
                break;
            case OP_LIGHT:
                out->SetLight(walk.light, walk.light_on ? &walk.light_set : nullptr);
                break;
            case OP_MULTISAMPLE:
                out->SetMultisample(s.multisample != 0);
                break;
            case OP_ALPHA_MODULATION:
                out->SetAlphaModulation(s.alpha_modulation != 0);
                break;
            case OP_TEXTURE_FILTER:
                out->SetTextureFilter(s.texture_filter != 0);
                break;
            case OP_TEXTURE:
                out->SetTexture(s.texture);
                break;
            case OP_CLEAR:
                out->Clear((walk.clear_bits & 1) != 0, (walk.clear_bits & 2) != 0, walk.clear_argb, walk.clear_z);
                break;
            case OP_DRAW:
                if (walk.n <= 0)
                {
                    // Nothing a back-end could draw: it sees no vertices.
                    out->DrawPrimitive((PlatPrimitive)walk.type, walk.count, nullptr, walk.format);
                    break;
                }
                // Copied out: the kept bytes need not be aligned for vertices.
                m_vertices.resize((size_t)walk.n);
                memcpy(m_vertices.data(), m_kept.data() + walk.vertices, sizeof(PlatVertex) * (size_t)walk.n);
                out->DrawPrimitive((PlatPrimitive)walk.type, walk.count, m_vertices.data(), walk.format);
                break;
            case OP_MARK:
                if (m_save_at_mark && walk.at == m_mark_at)
                {
                    m_still_valid = m_inner->SaveStill();
                    if (m_still_valid) m_still.assign(m_kept.begin(), m_kept.begin() + (long)m_mark_at);
                    if (m_still_valid) m_still_generation++;
                }
                break;
            }
        }
    }

    PlatRenderBackend* m_inner;
    bool m_keeping = false;
    std::vector<unsigned char> m_kept;  // the calls of the frame being made
    std::vector<unsigned char> m_drawn; // the calls drawn for the frame to be presented
    std::vector<unsigned char> m_shown; // the calls of the frame on screen
    bool m_drawn_valid = false, m_shown_valid = false;
    size_t m_mark_at = 0; // where the calls after the mark begin in m_kept; 0: no mark
    // The calls up to the mark of the frame whose still picture the back-end
    // beneath keeps, and whether it keeps one.
    std::vector<unsigned char> m_still;
    bool m_still_valid = false;
    bool m_save_at_mark = false; // the replay copies the picture at the mark
    Settings m_settings;         // as the calls so far left them
    std::vector<PlatVertex> m_vertices;
    // Which still picture the frame drawn and the frame on screen lie over
    // (counted up at every copy kept; -1: none), whose calls up to the mark
    // are those kept with it.
    int m_still_generation = 0;
    int m_drawn_on_still = -1, m_shown_on_still = -1;
    std::vector<PlatRect> m_present_areas;
    // Whether the back buffer holds the picture on screen (the last frame
    // went by a present of places, and nothing was drawn since).
    bool m_back_shown = false;
    // The frame to be presented was drawn only in these places.
    bool m_drawn_in_areas = false;
    std::vector<PlatRect> m_drawn_areas;
    bool m_clipping = false; // the calls drawn again are held within m_clip
    PlatRect m_clip = {0, 0, 0, 0};
    std::vector<size_t> m_call_starts[2]; // where each call after the mark begins, in two frames
};
} // namespace

PlatRenderBackend* PlatRenderWrapForRest(PlatRenderBackend* inner)
{
    return inner ? new RestBackend(inner) : nullptr;
}
