// The OpenGL 2.1 back-end (compatibility profile, fixed function) through
// SDL2. Where Direct3D 9's fixed-function rules differ from OpenGL's, this
// file makes OpenGL follow the engine's rules:
// - depth: projections give z in 0..1; a final clip-space step maps it to
//   OpenGL's -1..1, so depth values and the clear to 1.0 mean the same;
// - pixel centres lie on whole coordinates: the same step shifts everything by
//   half a pixel, and pre-transformed vertices are in those pixel coordinates;
// - culling names the winding that is dropped, OpenGL the one that is kept
//   (the front face);
// - lit vertices without normals get a zero normal (only ambient and
//   emissive light them), and the global ambient starts black;
// - a vertex colour stands in for the material's diffuse colour for that draw
//   only (OpenGL's colour material would keep it in the material);
// - light positions and directions are in the world: OpenGL fixes them under
//   the view of the moment, so they are sent again whenever the view changes;
// - stage 0 alpha without modulation is the texture's alpha blended by itself.
// Every call into the driver costs time on a software rasteriser, and a state
// change splits its batches, so the back-end keeps what it has set (enables,
// blend factors, texture, matrices, material, texture stage) and sends only
// changes. The texture a draw uses is bound at the draw: setting none is only
// recorded, so drawing many quads of one texture binds it once.
// Blending costs a read of every covered pixel. A draw whose every fragment
// comes out with alpha 1 (an opaque texture, and vertex and material alphas
// of 1 where they count) blended by source alpha gives exactly its source
// colour, so it is drawn without blending: the table's cloth and wood and
// the menus' baize cover the whole screen that way.
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "PlatClock.h"
#include "PlatLog.h"
#include "PlatRender.h"
#include "PlatWindowAreas.h"

namespace
{
void ArgbToFloats(EngUInt32 argb, float out[4])
{
    out[0] = (float)((argb >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(argb & 0xFF) / 255.0f;
    out[3] = (float)((argb >> 24) & 0xFF) / 255.0f;
}

GLenum BlendFactor(int factor)
{
    switch (factor)
    {
    case PLAT_BLEND_ZERO:
        return GL_ZERO;
    case PLAT_BLEND_ONE:
        return GL_ONE;
    case PLAT_BLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case PLAT_BLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case PLAT_BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case PLAT_BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case PLAT_BLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case PLAT_BLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case PLAT_BLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case PLAT_BLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case PLAT_BLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

void SetWindowAttributes(int aa_samples)
{
    // Mesa's llvmpipe (where there is no graphics card) draws on the calling
    // thread when asked for no threads of its own. The game's frames are few
    // and small: threads of the rasteriser's own would wake the game's
    // thread as each finishes its part of a frame, several times for every
    // blink of a caret, and cost more in hand-offs than they save. A thread
    // count the player set is kept. Read when the driver starts, before the
    // first window.
    setenv("LP_NUM_THREADS", "0", 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, aa_samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, aa_samples > 1 ? aa_samples : 0);
}

class OpenGLBackend : public PlatRenderBackend
{
    struct TextureInfo;

  public:
    ~OpenGLBackend() override { Release(); }

    EngUInt32 GetWindowFlags() const override { return SDL_WINDOW_OPENGL; }

    void PrepareWindowAttributes(int aa_samples) override { SetWindowAttributes(aa_samples); }

    bool Create(SDL_Window* window, int width, int height, int) override
    {
        if (!window) return false;
        m_window = window;
        m_context = SDL_GL_CreateContext(window);
        if (!m_context) return false;
        SDL_GL_MakeCurrent(window, m_context);
        SDL_GL_SetSwapInterval(0); // the frame paces itself
        // SDL's offscreen driver swaps a buffer of its own without waiting
        // for the driver's queued work: a program that draws frame after
        // frame there piles up the frames not yet rendered (and their copies
        // of the vertices) without bound. A window system's swap does wait.
        const char* video = SDL_GetCurrentVideoDriver();
        m_finish_at_present = video && strcmp(video, "offscreen") == 0;
        SDL_GL_GetDrawableSize(window, &m_width, &m_height);
        if (m_width < 1) m_width = width;
        if (m_height < 1) m_height = height;
        ForgetStates();
        // Only a rasteriser that draws on the processor waits for its frame
        // at the swap anyway; a graphics card's frames stay queued.
        const char* renderer = (const char*)glGetString(GL_RENDERER);
        const bool software = renderer && (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") ||
                                           strstr(renderer, "Software Rasterizer"));
        m_software = software;
        m_fence_sync = nullptr;
        if (software && SDL_GL_ExtensionSupported("GL_ARB_sync"))
        {
            m_fence_sync = (PFNGLFENCESYNCPROC)SDL_GL_GetProcAddress("glFenceSync");
            m_client_wait_sync = (PFNGLCLIENTWAITSYNCPROC)SDL_GL_GetProcAddress("glClientWaitSync");
            m_delete_sync = (PFNGLDELETESYNCPROC)SDL_GL_GetProcAddress("glDeleteSync");
            if (!m_fence_sync || !m_client_wait_sync || !m_delete_sync) m_fence_sync = nullptr;
        }
        m_blit_framebuffer = nullptr;
        m_still_frame = 0;
        if (SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
        {
            m_gen_framebuffers = (PFNGLGENFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glGenFramebuffers");
            m_delete_framebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteFramebuffers");
            m_bind_framebuffer = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
            m_framebuffer_texture = (PFNGLFRAMEBUFFERTEXTURE2DPROC)SDL_GL_GetProcAddress("glFramebufferTexture2D");
            m_check_framebuffer = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)SDL_GL_GetProcAddress("glCheckFramebufferStatus");
            m_blit_framebuffer = (PFNGLBLITFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBlitFramebuffer");
            if (!m_gen_framebuffers || !m_delete_framebuffers || !m_bind_framebuffer || !m_framebuffer_texture ||
                !m_check_framebuffer)
                m_blit_framebuffer = nullptr;
        }
        m_bgra_arrays = SDL_GL_ExtensionSupported("GL_ARB_vertex_array_bgra") ||
                        SDL_GL_ExtensionSupported("GL_EXT_vertex_array_bgra");
        glDepthFunc(GL_LEQUAL);
        glShadeModel(GL_SMOOTH);
        const float black[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glCullFace(GL_BACK);
        SetFrontFace(GL_CW);
        Enable(CAP_CULL_FACE, true);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        SetAlphaModulation(false);
        SetViewport({0, 0, m_width, m_height, 0.0f, 1.0f});
        return true;
    }

    void Release() override
    {
        if (!m_context) return;
        for (const TextureInfo& texture : m_textures)
            glDeleteTextures(1, &texture.name);
        m_textures.clear();
        if (m_still_frame) m_delete_framebuffers(1, &m_still_frame);
        m_still_frame = 0;
        if (m_still) glDeleteTextures(1, &m_still);
        m_still = 0;
        m_still_width = m_still_height = 0;
        PlatWindowAreasClose(m_window_areas);
        m_window_areas = nullptr;
        m_window_areas_tried = false;
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }

    int GetBackBufferWidth() const override { return m_width; }
    int GetBackBufferHeight() const override { return m_height; }

    void SetViewport(const PlatViewport& v) override
    {
        if (m_viewport_sent && memcmp(&v, &m_viewport, sizeof(v)) == 0) return;
        m_viewport = v;
        m_viewport_sent = true;
        glViewport(v.x, m_height - v.y - v.height, v.width, v.height);
        glDepthRange(v.min_z, v.max_z);
        // The clip step and the pixel space depend on the viewport's size.
        m_projection_dirty = m_pixel_space_dirty = true;
    }

    void SetTransform(PlatTransform which, const PlatMatrix& matrix) override
    {
        if (memcmp(&matrix, &m_transforms[which], sizeof(matrix)) == 0) return;
        m_transforms[which] = matrix;
        if (which == PLAT_TRANSFORM_PROJECTION)
            m_projection_dirty = true;
        else
        {
            if (which == PLAT_TRANSFORM_VIEW) m_lights_dirty = true;
            m_model_view_dirty = true;
        }
    }

    void SetLighting(bool on) override
    {
        m_lighting = on;
        Enable(CAP_LIGHTING, on);
    }
    void SetDepthTest(bool on) override { Enable(CAP_DEPTH_TEST, on); }
    // Applied at the draw, which may leave it out (see OpaqueDraw).
    void SetBlending(bool on) override { m_blending = on; }
    void SetBlendFactors(int source, int destination) override
    {
        // OpenGL 2.1 takes the saturated source alpha only as a source factor;
        // where the driver refuses it as a destination, ONE stands in.
        static bool saturate_refused = false;
        const GLenum s = BlendFactor(source);
        GLenum d = BlendFactor(destination);
        if (destination == PLAT_BLEND_SRCALPHASAT && saturate_refused) d = GL_ONE;
        if (s == m_blend_source && d == m_blend_destination) return;
        if (d == GL_SRC_ALPHA_SATURATE)
        {
            for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++)
            {
            }
            glBlendFunc(s, d);
            if (glGetError() != GL_NO_ERROR)
            {
                saturate_refused = true;
                PlatLogError(ENG_FN, "Saturated source alpha refused as a destination factor: ONE used");
                d = GL_ONE;
                glBlendFunc(s, d);
            }
        }
        else
            glBlendFunc(s, d);
        m_blend_source = s;
        m_blend_destination = d;
    }
    void SetCullMode(int mode) override
    {
        if (mode == PLAT_CULL_NONE)
        {
            Enable(CAP_CULL_FACE, false);
            return;
        }
        Enable(CAP_CULL_FACE, true);
        // Dropping counter-clockwise triangles keeps the clockwise ones as front faces.
        SetFrontFace(mode == PLAT_CULL_CCW ? GL_CW : GL_CCW);
    }
    void SetScissor(bool on, int left, int top, int right, int bottom) override
    {
        Enable(CAP_SCISSOR_TEST, on);
        if (!on) return;
        const GLint rect[4] = {left, m_height - bottom, right - left, bottom - top};
        if (memcmp(rect, m_scissor, sizeof(rect)) == 0) return;
        memcpy(m_scissor, rect, sizeof(rect));
        glScissor(rect[0], rect[1], rect[2], rect[3]);
    }
    void SetSpecular(bool on, bool local_viewer) override
    {
        if (m_specular_sent && on == m_specular && local_viewer == m_local_viewer) return;
        m_specular = on;
        m_local_viewer = local_viewer;
        m_specular_sent = true;
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, local_viewer ? 1 : 0);
        SendSpecularMaterial();
    }
    void SetMaterial(const PlatMaterial& material) override
    {
        if (m_material_sent && memcmp(&material, &m_material, sizeof(material)) == 0) return;
        m_material = material;
        m_material_sent = true;
        // While vertex colours stand in for the diffuse colour, it is sent when they stop.
        if (!m_colour_material) glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emissive);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.power > 128.0f ? 128.0f : material.power);
        SendSpecularMaterial();
    }
    void SetAmbient(EngUInt32 argb) override
    {
        float colour[4];
        ArgbToFloats(argb, colour);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
    }
    void SetLight(int index, const PlatLight* light) override
    {
        if (index < 0 || index > 7) return;
        const GLenum id = GL_LIGHT0 + index;
        m_light_on[index] = light != nullptr;
        if (!light)
        {
            glDisable(id);
            return;
        }
        m_lights[index] = *light;
        glLightfv(id, GL_DIFFUSE, light->diffuse);
        glLightfv(id, GL_SPECULAR, light->specular);
        glLightfv(id, GL_AMBIENT, light->ambient);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        if (light->type != PLAT_LIGHT_DIRECTIONAL)
        {
            glLightf(id, GL_CONSTANT_ATTENUATION, light->attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, light->attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation2);
        }
        glEnable(id);
        m_lights_dirty = true;
    }
    void SetMultisample(bool on) override { Enable(CAP_MULTISAMPLE, on); }
    void SetAlphaModulation(bool on) override
    {
        if (m_modulation == (on ? 1 : 0)) return;
        m_modulation = on ? 1 : 0;
        if (on)
        {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        }
        else
        {
            // texture alpha x texture alpha + diffuse alpha x (1 - texture alpha)
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_ALPHA, GL_TEXTURE);
        }
    }
    // Each texture keeps its filter; it is changed when the texture is next bound for a draw.
    void SetTextureFilter(bool linear) override { m_linear = linear; }

    PlatTextureHandle CreateTexture(int width, int height, const EngUInt32* argb) override
    {
        if (width < 1 || height < 1 || !argb) return 0;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
        glBindTexture(GL_TEXTURE_2D, m_bound);
        m_textures.push_back({texture, -1, width, height, AllOpaque(argb, width, height)});
        return texture;
    }
    bool UpdateTexture(PlatTextureHandle texture, int width, int height, const EngUInt32* argb) override
    {
        if (!texture || !argb) return false;
        for (TextureInfo& info : m_textures)
        {
            if (info.name != texture) continue;
            if (info.width != width || info.height != height) return false;
            info.opaque = AllOpaque(argb, width, height);
            glBindTexture(GL_TEXTURE_2D, info.name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
            glBindTexture(GL_TEXTURE_2D, m_bound);
            return true;
        }
        return false;
    }
    void DestroyTexture(PlatTextureHandle texture) override
    {
        for (size_t i = 0; i < m_textures.size(); i++)
            if (m_textures[i].name == texture)
            {
                GLuint name = texture;
                glDeleteTextures(1, &name); // a bound texture is unbound with it
                m_textures.erase(m_textures.begin() + i);
                if (m_texture == texture) m_texture = 0;
                if (m_bound == texture) m_bound = 0;
                return;
            }
    }
    void SetTexture(PlatTextureHandle texture) override { m_texture = texture; }

    void Clear(bool colour, bool depth, EngUInt32 argb, float z) override
    {
        float c[4];
        ArgbToFloats(argb, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClearDepth(z);
        // The depth write mask is never turned off here, so the clear reaches the depth buffer.
        const GLbitfield mask = (colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
        if (mask) glClear(mask);
    }
    bool BeginScene() override { return m_context != nullptr; }
    void EndScene() override {}

    void DrawPrimitive(PlatPrimitive type, int count, const PlatVertex* vertices, int format) override
    {
        if (!vertices || count < 1) return;
        int vertex_count;
        GLenum mode;
        switch (type)
        {
        case PLAT_PRIMITIVE_TRIANGLE_LIST:
            mode = GL_TRIANGLES;
            vertex_count = count * 3;
            break;
        case PLAT_PRIMITIVE_TRIANGLE_STRIP:
            mode = GL_TRIANGLE_STRIP;
            vertex_count = count + 2;
            break;
        case PLAT_PRIMITIVE_TRIANGLE_FAN:
            mode = GL_TRIANGLE_FAN;
            vertex_count = count + 2;
            break;
        default:
            return;
        }
        const bool pretransformed = (format & PLAT_FVF_XYZRHW) != 0;
        const bool has_diffuse = (format & PLAT_FVF_DIFFUSE) != 0;
        const bool has_normal = (format & PLAT_FVF_NORMAL) != 0;
        const bool textured = (format & PLAT_FVF_TEX1) != 0 && m_texture != 0;
        // Pre-transformed vertices are in pixels and never lit.
        UsePixelSpace(pretransformed);
        Enable(CAP_LIGHTING, m_lighting && !pretransformed);
        UseColourMaterial(has_diffuse && m_lighting && !pretransformed);
        Enable(CAP_TEXTURE_2D, textured);
        const TextureInfo* texture = textured ? BindForDraw() : nullptr;
        Enable(CAP_BLEND, m_blending && !OpaqueDraw(texture, vertices, vertex_count, has_diffuse, pretransformed));
        if (!has_diffuse) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        if (!has_normal) glNormal3f(0.0f, 0.0f, 0.0f);
        // The vertices go to the driver as arrays straight from the caller's
        // records: a software driver takes them without a call per vertex.
        // Only what the records do not hold as OpenGL reads it is converted.
        const GLsizei stride = (GLsizei)sizeof(PlatVertex);
        const float* positions = &vertices[0].x;
        GLint position_size = 3;
        GLsizei position_stride = stride;
        if (pretransformed && !AllUnitRhw(vertices, vertex_count))
        {
            m_positions.resize((size_t)vertex_count * 4);
            for (int i = 0; i < vertex_count; i++)
            {
                const PlatVertex& v = vertices[i];
                const float w = v.rhw != 0.0f ? 1.0f / v.rhw : 1.0f;
                float* out = &m_positions[(size_t)i * 4];
                out[0] = v.x * w;
                out[1] = v.y * w;
                out[2] = v.z * w;
                out[3] = w;
            }
            positions = m_positions.data();
            position_size = 4;
            position_stride = 0;
        }
        ClientArray(GL_VERTEX_ARRAY, true);
        glVertexPointer(position_size, GL_FLOAT, position_stride, positions);
        ClientArray(GL_COLOR_ARRAY, has_diffuse);
        if (has_diffuse)
        {
            if (m_bgra_arrays)
                glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, &vertices[0].diffuse);
            else
            {
                m_colours.resize((size_t)vertex_count * 4);
                for (int i = 0; i < vertex_count; i++)
                {
                    const EngUInt32 c = vertices[i].diffuse;
                    GLubyte* out = &m_colours[(size_t)i * 4];
                    out[0] = (GLubyte)(c >> 16);
                    out[1] = (GLubyte)(c >> 8);
                    out[2] = (GLubyte)c;
                    out[3] = (GLubyte)(c >> 24);
                }
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_colours.data());
            }
        }
        ClientArray(GL_NORMAL_ARRAY, has_normal);
        if (has_normal) glNormalPointer(GL_FLOAT, stride, &vertices[0].nx);
        ClientArray(GL_TEXTURE_COORD_ARRAY, textured);
        if (textured) glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].u);
        glDrawArrays(mode, 0, vertex_count);
    }

    static bool AllUnitRhw(const PlatVertex* vertices, int count)
    {
        for (int i = 0; i < count; i++)
            if (vertices[i].rhw != 1.0f && vertices[i].rhw != 0.0f) return false;
        return true;
    }

    void ClientArray(GLenum array, bool on)
    {
        int index;
        switch (array)
        {
        case GL_VERTEX_ARRAY:
            index = 0;
            break;
        case GL_COLOR_ARRAY:
            index = 1;
            break;
        case GL_NORMAL_ARRAY:
            index = 2;
            break;
        default:
            index = 3;
            break;
        }
        if (m_client_array_on[index] == on) return;
        m_client_array_on[index] = on;
        if (on)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    }

    PlatPresentResult Present() override
    {
        if (!m_context) return PLAT_PRESENT_FAILED;
        WaitForDrawing();
        SDL_GL_SwapWindow(m_window);
        if (m_finish_at_present) glFinish();
        return PLAT_PRESENT_OK;
    }
    // A software rasteriser's present puts the whole picture into the
    // window and waits for the server twice (once after the put, once when
    // the next frame asks the window's size). The places that changed go
    // into the window the same way, queued, with no wait at all.
    bool PresentAreas(const std::vector<PlatRect>& areas) override
    {
        if (!m_context || !m_software) return false;
        // Nothing shows the offscreen driver's frames: there is nothing to
        // send, and the back buffer keeps the frame as its present would.
        if (m_finish_at_present)
        {
            glFinish();
            return true;
        }
        if (!m_window_areas_tried)
        {
            m_window_areas_tried = true;
            m_window_areas = PlatWindowAreasOpen(m_window);
        }
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        if (!m_window_areas || width != m_width || height != m_height) return false;
        long long pixels = 0;
        for (const PlatRect& area : areas)
            pixels += (long long)(area.right - area.left) * (area.bottom - area.top);
        PlatWindowAreasBegin(m_window_areas, pixels, (int)areas.size());
        WaitForDrawing();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (const PlatRect& area : areas)
        {
            const int left = area.left < 0 ? 0 : area.left, top = area.top < 0 ? 0 : area.top;
            const int right = area.right > m_width ? m_width : area.right;
            const int bottom = area.bottom > m_height ? m_height : area.bottom;
            if (left >= right || top >= bottom) continue;
            m_area_pixels.resize((size_t)(right - left) * (size_t)(bottom - top));
            glReadPixels(left, m_height - bottom, right - left, bottom - top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         m_area_pixels.data());
            if (glGetError() != GL_NO_ERROR ||
                !PlatWindowAreasPut(m_window_areas, left, top, right - left, bottom - top, m_area_pixels.data()))
                return false;
        }
        PlatWindowAreasFlush(m_window_areas);
        return true;
    }
    PlatCooperativeLevel TestCooperativeLevel() override { return PLAT_COOPERATIVE_OK; }

    bool SyncWithGPU(int method) override
    {
        if (!m_context) return false;
        if (method == 0)
        {
            // Reading a pixel back waits for the frame, as locking a surface does.
            EngUInt8 pixel[4];
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        else if (!WaitForDrawing())
            glFinish();
        return glGetError() == GL_NO_ERROR;
    }
    void ReleaseSync() override {}

    // The still picture is a texture as large as the back buffer, filled
    // from it and drawn back over it texel for pixel, without blending.
    bool SaveStill() override
    {
        if (!m_context || m_width < 1 || m_height < 1) return false;
        if (!m_still || m_still_width != m_width || m_still_height != m_height)
        {
            if (!m_still) glGenTextures(1, &m_still);
            glBindTexture(GL_TEXTURE_2D, m_still);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         nullptr);
            m_still_width = m_width;
            m_still_height = m_height;
        }
        else
            glBindTexture(GL_TEXTURE_2D, m_still);
        glReadBuffer(GL_BACK);
        WaitForDrawing();
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_width, m_height);
        glBindTexture(GL_TEXTURE_2D, m_bound);
        if (glGetError() == GL_NO_ERROR) return true;
        glDeleteTextures(1, &m_still);
        m_still = 0;
        m_still_width = m_still_height = 0;
        return false;
    }
    bool DrawStill() override { return DrawStillWithin(PlatRect{0, 0, m_width, m_height}); }
    bool DrawStillArea(const PlatRect& area) override { return DrawStillWithin(area); }
    bool DrawStillWithin(PlatRect area)
    {
        if (!m_context || !m_still || m_still_width != m_width || m_still_height != m_height) return false;
        if (area.left < 0) area.left = 0;
        if (area.top < 0) area.top = 0;
        if (area.right > m_width) area.right = m_width;
        if (area.bottom > m_height) area.bottom = m_height;
        if (area.left >= area.right || area.top >= area.bottom) return true;
        // A copy of the pixels as they are, where the driver has one: a
        // software rasteriser copies memory instead of shading every pixel
        // of a screen-sized quad, which costs a caret's blink most of its
        // time.
        if (BlitStill(area)) return true;
        // Everything that could change a pixel on its way is off, and the
        // scissor holds the quad to the place; the settings come back
        // through the setters afterwards.
        for (Cap cap : {CAP_LIGHTING, CAP_DEPTH_TEST, CAP_BLEND, CAP_CULL_FACE})
            Enable(cap, false);
        Enable(CAP_SCISSOR_TEST, true);
        const GLint rect[4] = {area.left, m_height - area.bottom, area.right - area.left, area.bottom - area.top};
        memcpy(m_scissor, rect, sizeof(rect));
        glScissor(rect[0], rect[1], rect[2], rect[3]);
        Enable(CAP_TEXTURE_2D, true);
        UseColourMaterial(false);
        const signed char modulation = m_modulation;
        SetAlphaModulation(true);
        glViewport(0, 0, m_width, m_height);
        m_viewport_sent = false;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, (double)m_width, 0.0, (double)m_height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m_pixel_space = false;
        m_pixel_space_dirty = m_projection_dirty = m_model_view_dirty = true;
        glBindTexture(GL_TEXTURE_2D, m_still);
        m_bound = m_still;
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f((float)m_width, 0.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(0.0f, (float)m_height);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f((float)m_width, (float)m_height);
        glEnd();
        if (modulation >= 0) SetAlphaModulation(modulation != 0);
        return glGetError() == GL_NO_ERROR;
    }

    bool BlitStill(const PlatRect& area)
    {
        if (!m_blit_framebuffer) return false;
        if (!m_still_frame) m_gen_framebuffers(1, &m_still_frame);
        m_bind_framebuffer(GL_READ_FRAMEBUFFER, m_still_frame);
        m_framebuffer_texture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_still, 0);
        bool done = m_check_framebuffer(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (done)
        {
            Enable(CAP_SCISSOR_TEST, false);
            const int bottom = m_height - area.bottom, top = m_height - area.top;
            m_blit_framebuffer(area.left, bottom, area.right, top, area.left, bottom, area.right, top,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        m_bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        done = done && glGetError() == GL_NO_ERROR;
        // A driver that cannot copy it so draws the quad from now on.
        if (!done)
        {
            m_delete_framebuffers(1, &m_still_frame);
            m_still_frame = 0;
            m_blit_framebuffer = nullptr;
        }
        return done;
    }

    bool ReadPixel(int x, int y, EngUInt8 rgba[4]) override
    {
        if (!m_context || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return glGetError() == GL_NO_ERROR;
    }

  private:
    // The capabilities the back-end switches, with what it last sent (-1 = not known).
    enum Cap
    {
        CAP_LIGHTING,
        CAP_DEPTH_TEST,
        CAP_BLEND,
        CAP_CULL_FACE,
        CAP_SCISSOR_TEST,
        CAP_MULTISAMPLE,
        CAP_TEXTURE_2D,
        CAP_COUNT
    };
    static GLenum CapName(Cap cap)
    {
        static const GLenum names[CAP_COUNT] = {GL_LIGHTING,     GL_DEPTH_TEST,  GL_BLEND,     GL_CULL_FACE,
                                                GL_SCISSOR_TEST, GL_MULTISAMPLE, GL_TEXTURE_2D};
        return names[cap];
    }
    void Enable(Cap cap, bool on)
    {
        const signed char state = on ? 1 : 0;
        if (m_caps[cap] == state) return;
        m_caps[cap] = state;
        if (on)
            glEnable(CapName(cap));
        else
            glDisable(CapName(cap));
    }

    // A new context starts from OpenGL's defaults; nothing sent before counts.
    void ForgetStates()
    {
        for (signed char& cap : m_caps)
            cap = -1;
        m_blend_source = m_blend_destination = GL_INVALID_ENUM;
        m_front_face = GL_INVALID_ENUM;
        m_modulation = -1;
        m_material_sent = m_specular_sent = m_viewport_sent = false;
        m_colour_material = false;
        m_pixel_space = false;
        m_pixel_space_dirty = m_projection_dirty = m_model_view_dirty = m_lights_dirty = true;
        m_bound = 0;
        m_texture = 0;
        memset(m_scissor, 0, sizeof(m_scissor));
        for (bool& on : m_light_on)
            on = false;
        for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY})
            glDisableClientState(array);
        for (bool& on : m_client_array_on)
            on = false;
    }

    void SetFrontFace(GLenum face)
    {
        if (face == m_front_face) return;
        m_front_face = face;
        glFrontFace(face);
    }

    void SendSpecularMaterial()
    {
        const float none[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular ? m_material.specular : none);
    }

    // Vertex colours stand in for the material's diffuse colour only while a draw has them.
    void UseColourMaterial(bool on)
    {
        if (on == m_colour_material) return;
        m_colour_material = on;
        if (on)
            glEnable(GL_COLOR_MATERIAL);
        else
        {
            glDisable(GL_COLOR_MATERIAL);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_material.diffuse);
        }
    }

    // Binds the draw's texture; its record, or null for a texture not made here.
    const TextureInfo* BindForDraw()
    {
        if (m_bound != m_texture)
        {
            glBindTexture(GL_TEXTURE_2D, m_texture);
            m_bound = m_texture;
        }
        for (TextureInfo& info : m_textures)
            if (info.name == m_bound)
            {
                const signed char linear = m_linear ? 1 : 0;
                if (info.linear == linear) return &info;
                info.linear = linear;
                const GLint filter = m_linear ? GL_LINEAR : GL_NEAREST;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                return &info;
            }
        return nullptr;
    }

    static bool AllOpaque(const EngUInt32* argb, int width, int height)
    {
        const size_t n = (size_t)width * (size_t)height;
        EngUInt32 alpha = 0xFF000000u;
        for (size_t i = 0; i < n; i++)
            alpha &= argb[i];
        return alpha == 0xFF000000u;
    }

    // Whether blending by source alpha would leave the draw's colours as they
    // are: every fragment's alpha is 1. Stage 0 alpha is the texture's alpha
    // blended by itself (1 for an opaque texture, whatever the diffuse alpha)
    // or, with modulation, texture alpha times diffuse alpha; the diffuse
    // alpha is the vertices' when they carry colours, else the material's when
    // lit, else 1. Filtering between texels that are all opaque stays opaque.
    bool OpaqueDraw(const TextureInfo* texture, const PlatVertex* vertices, int vertex_count, bool has_diffuse,
                    bool pretransformed) const
    {
        if (!texture || !texture->opaque) return false;
        if (m_blend_source != GL_SRC_ALPHA || m_blend_destination != GL_ONE_MINUS_SRC_ALPHA) return false;
        if (m_modulation != 1) return true;
        if (has_diffuse)
        {
            for (int i = 0; i < vertex_count; i++)
                if ((vertices[i].diffuse >> 24) != 0xFF) return false;
            return true;
        }
        if (m_lighting && !pretransformed) return m_material.diffuse[3] >= 1.0f;
        return true;
    }

    // The matrices a draw needs: the engine's transforms, or back-buffer
    // pixels for pre-transformed vertices. Only what changed is loaded.
    void UsePixelSpace(bool pixels)
    {
        if (pixels)
        {
            if (m_pixel_space && !m_pixel_space_dirty) return;
            PlatMatrix space =
                PlatMatrixOrthoOffCenterRH(0.0f, (float)m_viewport.width, (float)m_viewport.height, 0.0f, 0.0f, -1.0f);
            PlatMatrix full = PlatMatrixMultiply(space, ClipAdjust());
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(&full.m[0][0]);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            m_pixel_space = true;
            m_pixel_space_dirty = false;
            return;
        }
        if (m_pixel_space)
        {
            // The engine's matrices are loaded again when it draws in its own space.
            m_pixel_space = false;
            m_projection_dirty = m_model_view_dirty = true;
        }
        if (m_projection_dirty)
        {
            PlatMatrix full = PlatMatrixMultiply(m_transforms[PLAT_TRANSFORM_PROJECTION], ClipAdjust());
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(&full.m[0][0]);
            glMatrixMode(GL_MODELVIEW);
            m_projection_dirty = false;
        }
        if (m_lights_dirty)
        {
            PlaceLights();
            m_lights_dirty = false;
            m_model_view_dirty = true;
        }
        if (m_model_view_dirty)
        {
            PlatMatrix model_view =
                PlatMatrixMultiply(m_transforms[PLAT_TRANSFORM_WORLD], m_transforms[PLAT_TRANSFORM_VIEW]);
            glLoadMatrixf(&model_view.m[0][0]);
            m_model_view_dirty = false;
        }
    }

    // Clip-space step after every projection: depth 0..1 to -1..1, and half a
    // pixel so that whole coordinates are pixel centres.
    PlatMatrix ClipAdjust() const
    {
        PlatMatrix s = PlatMatrixIdentity();
        s.m[2][2] = 2.0f;
        s.m[3][2] = -1.0f;
        if (m_viewport.width > 0) s.m[3][0] = 1.0f / (float)m_viewport.width;
        // Down by a hair less than half a pixel: OpenGL breaks ties of a pixel
        // centre on an edge bottom-left in its y-up window, so an edge lying on
        // a centre would count for the row below, not the one above as the
        // engine's top-left rule has it.
        if (m_viewport.height > 0) s.m[3][1] = -(1.0f - 1.0f / 64.0f) / (float)m_viewport.height;
        return s;
    }

    // Light positions are world positions: place them with the view alone.
    // Leaves the model-view matrix to the caller.
    void PlaceLights()
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&m_transforms[PLAT_TRANSFORM_VIEW].m[0][0]);
        for (int i = 0; i < 8; i++)
        {
            if (!m_light_on[i]) continue;
            const PlatLight& light = m_lights[i];
            if (light.type == PLAT_LIGHT_DIRECTIONAL)
            {
                const float towards[4] = {-light.direction[0], -light.direction[1], -light.direction[2], 0.0f};
                glLightfv(GL_LIGHT0 + i, GL_POSITION, towards);
            }
            else
            {
                const float position[4] = {light.position[0], light.position[1], light.position[2], 1.0f};
                glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
            }
        }
    }

    // On a software rasteriser, waits until what was drawn so far is done,
    // asleep once where it can, before a swap or a copy that would wait for
    // it anyway. The rasteriser's threads each mark their part done, and its
    // own wait wakes the waiting thread at every mark (eight times a frame on
    // eight cores, where a caret's blink needs one); the time the last waits
    // took is slept at once instead, and then the fence asked without
    // waiting. False where nothing was waited for.
    bool WaitForDrawing()
    {
        if (!m_fence_sync) return false;
        GLsync sync = m_fence_sync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (!sync) return false;
        glFlush();
        const double start = PlatClockNowSeconds();
        int naps = 0;
        while (m_client_wait_sync(sync, 0, 0) == GL_TIMEOUT_EXPIRED)
        {
            const double waited = PlatClockNowSeconds() - start;
            // A frame this long is left to the driver's own wait.
            if (waited > 1.0) break;
            double nap = naps ? m_expected_drawing / 4.0 : m_expected_drawing - waited;
            if (nap < 0.0002) nap = 0.0002;
            timespec t = {(time_t)nap, (long)((nap - (double)(time_t)nap) * 1e9)};
            nanosleep(&t, nullptr);
            naps++;
        }
        // One nap was enough: the next may be a little shorter; more were
        // needed: the next is as long as this wait was.
        if (naps == 1)
            m_expected_drawing *= 0.95;
        else if (naps > 1)
            m_expected_drawing = PlatClockNowSeconds() - start;
        if (m_expected_drawing > 0.05) m_expected_drawing = 0.05;
        if (m_expected_drawing < 0.0002) m_expected_drawing = 0.0002;
        m_delete_sync(sync);
        return true;
    }

    struct TextureInfo
    {
        GLuint name;
        signed char linear; // filter set on the texture; -1 = none yet
        int width, height;
        bool opaque; // every pixel's alpha is 255
    };

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_software = false;
    PlatWindowAreas* m_window_areas = nullptr; // opened at the first present of areas
    bool m_window_areas_tried = false;
    std::vector<EngUInt32> m_area_pixels;
    bool m_finish_at_present = false;
    PFNGLFENCESYNCPROC m_fence_sync = nullptr;
    PFNGLCLIENTWAITSYNCPROC m_client_wait_sync = nullptr;
    PFNGLDELETESYNCPROC m_delete_sync = nullptr;
    double m_expected_drawing = 0.002;
    PFNGLGENFRAMEBUFFERSPROC m_gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC m_delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC m_bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC m_framebuffer_texture = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC m_check_framebuffer = nullptr;
    PFNGLBLITFRAMEBUFFERPROC m_blit_framebuffer = nullptr;
    GLuint m_still_frame = 0; // reads the still picture for a copy
    int m_width = 0, m_height = 0;
    PlatViewport m_viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    bool m_viewport_sent = false;
    PlatMatrix m_transforms[3] = {PlatMatrixIdentity(), PlatMatrixIdentity(), PlatMatrixIdentity()};
    bool m_projection_dirty = true, m_model_view_dirty = true, m_lights_dirty = true;
    bool m_pixel_space = false, m_pixel_space_dirty = true;
    PlatMaterial m_material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    bool m_material_sent = false;
    bool m_colour_material = false;
    bool m_lighting = false;
    bool m_blending = false;
    bool m_specular = false;
    bool m_local_viewer = true;
    bool m_specular_sent = false;
    bool m_linear = true;
    signed char m_caps[CAP_COUNT];
    signed char m_modulation = -1;
    GLenum m_blend_source = GL_INVALID_ENUM, m_blend_destination = GL_INVALID_ENUM;
    GLenum m_front_face = GL_INVALID_ENUM;
    GLint m_scissor[4] = {0, 0, 0, 0};
    PlatTextureHandle m_texture = 0; // the texture the next draw uses
    GLuint m_bound = 0;              // the texture bound in the driver
    std::vector<TextureInfo> m_textures;
    PlatLight m_lights[8] = {};
    bool m_light_on[8] = {};
    bool m_client_array_on[4] = {};
    bool m_bgra_arrays = false;
    std::vector<float> m_positions;
    std::vector<GLubyte> m_colours;
    GLuint m_still = 0; // the still picture kept of a frame at rest
    int m_still_width = 0, m_still_height = 0;
};
} // namespace

PlatRenderBackend* PlatRenderCreateOpenGLBackend()
{
    return new OpenGLBackend();
}

// Each count is tried as the program would use it: a window with that many
// samples and a context in it. Some drivers list configurations with samples
// that they then cannot make a window with.
std::vector<int> PlatRenderGLProbeSampleCounts()
{
    std::vector<int> counts;
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return counts;
    SDL_Window* current_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext current_context = SDL_GL_GetCurrentContext();
    // Each window would otherwise load the driver and unload it again when it
    // goes, which costs tens of milliseconds a time with a software renderer.
    const bool library_held = SDL_GL_LoadLibrary(nullptr) == 0;
    // A window may get more samples than it asked for; the same configuration
    // then serves every count up to what it got, without a window of its own.
    int most_made = 0;
    for (int samples : {2, 4, 8, 16})
    {
        if (samples <= most_made)
        {
            counts.push_back(samples);
            continue;
        }
        SetWindowAttributes(samples);
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) continue;
        SDL_GLContext context = SDL_GL_CreateContext(window);
        int got = 0;
        if (context)
        {
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        if (got >= samples)
        {
            counts.push_back(samples);
            if (got > most_made) most_made = got;
        }
    }
    SetWindowAttributes(0);
    if (library_held) SDL_GL_UnloadLibrary();
    if (current_context) SDL_GL_MakeCurrent(current_window, current_context);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return counts;
}
