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
#include <GL/gl.h>
#include <SDL.h>
#include <cstring>

#include "PlatRender.h"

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
    case PLAT_BLEND_ZERO: return GL_ZERO;
    case PLAT_BLEND_ONE: return GL_ONE;
    case PLAT_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case PLAT_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case PLAT_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case PLAT_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case PLAT_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case PLAT_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case PLAT_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case PLAT_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case PLAT_BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

class OpenGLBackend : public PlatRenderBackend
{
public:
    ~OpenGLBackend() override { Release(); }

    EngUInt32 GetWindowFlags() const override { return SDL_WINDOW_OPENGL; }

    void PrepareWindowAttributes(int aa_samples) override
    {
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

    bool Create(SDL_Window* window, int width, int height, int) override
    {
        if (!window) return false;
        m_window = window;
        m_context = SDL_GL_CreateContext(window);
        if (!m_context) return false;
        SDL_GL_MakeCurrent(window, m_context);
        SDL_GL_SetSwapInterval(0); // the frame paces itself
        SDL_GL_GetDrawableSize(window, &m_width, &m_height);
        if (m_width < 1) m_width = width;
        if (m_height < 1) m_height = height;
        glDepthFunc(GL_LEQUAL);
        glShadeModel(GL_SMOOTH);
        const float black[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        SetAlphaModulation(false);
        m_viewport = {0, 0, m_width, m_height, 0.0f, 1.0f};
        SetViewport(m_viewport);
        return true;
    }

    void Release() override
    {
        if (!m_context) return;
        for (GLuint texture : m_textures) glDeleteTextures(1, &texture);
        m_textures.clear();
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }

    int GetBackBufferWidth() const override { return m_width; }
    int GetBackBufferHeight() const override { return m_height; }

    void SetViewport(const PlatViewport& v) override
    {
        m_viewport = v;
        glViewport(v.x, m_height - v.y - v.height, v.width, v.height);
        glDepthRange(v.min_z, v.max_z);
        LoadProjection();
    }

    void SetTransform(PlatTransform which, const PlatMatrix& matrix) override
    {
        m_transforms[which] = matrix;
        if (which == PLAT_TRANSFORM_PROJECTION)
            LoadProjection();
        else
        {
            if (which == PLAT_TRANSFORM_VIEW) PlaceLights();
            LoadModelView();
        }
    }

    void SetLighting(bool on) override
    {
        m_lighting = on;
        Enable(GL_LIGHTING, on);
    }
    void SetDepthTest(bool on) override { Enable(GL_DEPTH_TEST, on); }
    void SetBlending(bool on) override { Enable(GL_BLEND, on); }
    void SetBlendFactors(int source, int destination) override
    {
        // OpenGL 2.1 takes the saturated source alpha only as a source factor.
        glBlendFunc(BlendFactor(source),
                    destination == PLAT_BLEND_SRCALPHASAT ? GL_ONE : BlendFactor(destination));
    }
    void SetCullMode(int mode) override
    {
        if (mode == PLAT_CULL_NONE)
        {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        // Dropping counter-clockwise triangles keeps the clockwise ones as front faces.
        glFrontFace(mode == PLAT_CULL_CCW ? GL_CW : GL_CCW);
    }
    void SetScissor(bool on, int left, int top, int right, int bottom) override
    {
        Enable(GL_SCISSOR_TEST, on);
        if (on) glScissor(left, m_height - bottom, right - left, bottom - top);
    }
    void SetSpecular(bool on, bool local_viewer) override
    {
        m_specular = on;
        m_local_viewer = local_viewer;
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, local_viewer ? 1 : 0);
        if (!on)
        {
            const float none[4] = {0, 0, 0, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        }
        else
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_material.specular);
    }
    void SetMaterial(const PlatMaterial& material) override
    {
        m_material = material;
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material.emissive);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.power > 128.0f ? 128.0f : material.power);
        SetSpecular(m_specular, m_local_viewer);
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
        PlaceLights();
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        if (light->type != PLAT_LIGHT_DIRECTIONAL)
        {
            glLightf(id, GL_CONSTANT_ATTENUATION, light->attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, light->attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, light->attenuation2);
        }
        glEnable(id);
        LoadModelView();
    }
    void SetMultisample(bool on) override { Enable(GL_MULTISAMPLE, on); }
    void SetAlphaModulation(bool on) override
    {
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
    void SetTextureFilter(bool linear) override
    {
        m_linear = linear;
        if (m_texture) ApplyFilter();
    }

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
        glBindTexture(GL_TEXTURE_2D, m_texture);
        m_textures.push_back(texture);
        return texture;
    }
    void DestroyTexture(PlatTextureHandle texture) override
    {
        for (size_t i = 0; i < m_textures.size(); i++)
            if (m_textures[i] == texture)
            {
                GLuint name = texture;
                glDeleteTextures(1, &name);
                m_textures.erase(m_textures.begin() + i);
                if (m_texture == texture) m_texture = 0;
                return;
            }
    }
    void SetTexture(PlatTextureHandle texture) override
    {
        m_texture = texture;
        glBindTexture(GL_TEXTURE_2D, texture);
        if (texture) ApplyFilter();
    }

    void Clear(bool colour, bool depth, EngUInt32 argb, float z) override
    {
        float c[4];
        ArgbToFloats(argb, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClearDepth(z);
        GLbitfield mask = (colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0);
        GLboolean depth_write;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
        glDepthMask(GL_TRUE);
        if (mask) glClear(mask);
        glDepthMask(depth_write);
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
        case PLAT_PRIMITIVE_TRIANGLE_LIST: mode = GL_TRIANGLES; vertex_count = count * 3; break;
        case PLAT_PRIMITIVE_TRIANGLE_STRIP: mode = GL_TRIANGLE_STRIP; vertex_count = count + 2; break;
        case PLAT_PRIMITIVE_TRIANGLE_FAN: mode = GL_TRIANGLE_FAN; vertex_count = count + 2; break;
        default: return;
        }
        const bool pretransformed = (format & PLAT_FVF_XYZRHW) != 0;
        const bool has_diffuse = (format & PLAT_FVF_DIFFUSE) != 0;
        const bool has_normal = (format & PLAT_FVF_NORMAL) != 0;
        const bool textured = (format & PLAT_FVF_TEX1) != 0 && m_texture != 0;
        if (pretransformed)
        {
            // Pre-transformed vertices are never lit and are in pixels.
            glDisable(GL_LIGHTING);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            PlatMatrix pixels = PlatMatrixOrthoOffCenterRH(0.0f, (float)m_viewport.width,
                                                           (float)m_viewport.height, 0.0f, 0.0f, -1.0f);
            PlatMatrix full = PlatMatrixMultiply(pixels, ClipAdjust());
            glLoadMatrixf(&full.m[0][0]);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
        }
        const bool colour_material = has_diffuse && m_lighting && !pretransformed;
        Enable(GL_COLOR_MATERIAL, colour_material);
        Enable(GL_TEXTURE_2D, textured);
        if (!has_diffuse) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        if (!has_normal) glNormal3f(0.0f, 0.0f, 0.0f);
        glBegin(mode);
        for (int i = 0; i < vertex_count; i++)
        {
            const PlatVertex& v = vertices[i];
            if (has_diffuse)
                glColor4ub((GLubyte)(v.diffuse >> 16), (GLubyte)(v.diffuse >> 8), (GLubyte)v.diffuse,
                           (GLubyte)(v.diffuse >> 24));
            if (has_normal) glNormal3f(v.nx, v.ny, v.nz);
            if (textured) glTexCoord2f(v.u, v.v);
            if (pretransformed)
            {
                const float w = v.rhw != 0.0f ? 1.0f / v.rhw : 1.0f;
                glVertex4f(v.x * w, v.y * w, v.z * w, w);
            }
            else
                glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
        if (colour_material)
        {
            glDisable(GL_COLOR_MATERIAL);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_material.diffuse);
        }
        if (pretransformed)
        {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            Enable(GL_LIGHTING, m_lighting);
        }
    }

    PlatPresentResult Present() override
    {
        if (!m_context) return PLAT_PRESENT_FAILED;
        SDL_GL_SwapWindow(m_window);
        return PLAT_PRESENT_OK;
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
        else
            glFinish();
        return glGetError() == GL_NO_ERROR;
    }
    void ReleaseSync() override {}

    bool ReadPixel(int x, int y, EngUInt8 rgba[4]) override
    {
        if (!m_context || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return glGetError() == GL_NO_ERROR;
    }

private:
    static void Enable(GLenum what, bool on)
    {
        if (on)
            glEnable(what);
        else
            glDisable(what);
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

    void LoadProjection()
    {
        PlatMatrix full = PlatMatrixMultiply(m_transforms[PLAT_TRANSFORM_PROJECTION], ClipAdjust());
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&full.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
    }

    void LoadModelView()
    {
        PlatMatrix model_view =
            PlatMatrixMultiply(m_transforms[PLAT_TRANSFORM_WORLD], m_transforms[PLAT_TRANSFORM_VIEW]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&model_view.m[0][0]);
    }

    void ApplyFilter()
    {
        const GLint filter = m_linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    int m_width = 0, m_height = 0;
    PlatViewport m_viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    PlatMatrix m_transforms[3] = {PlatMatrixIdentity(), PlatMatrixIdentity(), PlatMatrixIdentity()};
    PlatMaterial m_material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    bool m_lighting = false;
    bool m_specular = false;
    bool m_local_viewer = true;
    bool m_linear = true;
    PlatTextureHandle m_texture = 0;
    std::vector<GLuint> m_textures;
    PlatLight m_lights[8] = {};
    bool m_light_on[8] = {};
};
} // namespace

PlatRenderBackend* PlatRenderCreateOpenGLBackend() { return new OpenGLBackend(); }
