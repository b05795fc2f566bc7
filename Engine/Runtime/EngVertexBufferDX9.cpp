/*
 * Holds one rectangle as four vertices in main memory and draws it as a strip of two triangles.
 * Create chooses the layout and fills in defaults; the setters then change positions, texture
 * coordinates, colour or normal, and do nothing before Create. The setters for positions, texture
 * coordinates and normals remember their last values and skip the write when nothing changed, so
 * vertices and remembered values must be reset together. Positions and texture coordinates share
 * one vertex order, and m_locks counts the writes. Draw finds the texture by its serial number
 * each time.
 */
#include "EngVertexBufferDX9.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "EngWindow.h"

namespace
{
struct Layout
{
    int size;
    int format;
};

// Types in world space take 12 bytes for the position; the 2D ones take 16, as they also carry
// rhw. A normal adds 12, a colour 4 and a texture coordinate pair 8, so EVBT_POS_COL_TEX_2D needs
// 16 + 4 + 8 = 28.
Layout LayoutOf(_EngVertexBufferType type)
{
    switch (type)
    {
    case EVBT_POS_TEX:
        return {20, PLAT_FVF_XYZ | PLAT_FVF_TEX1};
    case EVBT_POS_NORM_TEX:
        return {32, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_TEX1};
    case EVBT_POS_COL_TEX:
        return {24, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    case EVBT_POS_NORM_COL_TEX:
        return {36, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    // The specular colour is kept in the layout's size; the back-end draws
    // without per-vertex specular, which the engine leaves white anyway.
    case EVBT_POS_NORM_COL_SPEC_TEX:
        return {40, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    case EVBT_POS_COL:
        return {16, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE};
    case EVBT_POS_TEX_2D:
        return {24, PLAT_FVF_XYZRHW | PLAT_FVF_TEX1};
    case EVBT_POS_COL_TEX_2D:
        return {28, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    case EVBT_POS_COL_2D:
        return {20, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE};
    default:
        return {0, 0};
    }
}

// Relies on the 2D types being numbered in one unbroken run between these two.
bool Is2D(_EngVertexBufferType t)
{
    return t >= EVBT_POS_TEX_2D && t <= EVBT_POS_COL_2D;
}
bool HasColour(_EngVertexBufferType t)
{
    return t == EVBT_POS_COL_TEX || t == EVBT_POS_NORM_COL_TEX || t == EVBT_POS_NORM_COL_SPEC_TEX ||
           t == EVBT_POS_COL || t == EVBT_POS_COL_TEX_2D || t == EVBT_POS_COL_2D;
}
bool HasNormal(_EngVertexBufferType t)
{
    return t == EVBT_POS_NORM_TEX || t == EVBT_POS_NORM_COL_TEX || t == EVBT_POS_NORM_COL_SPEC_TEX;
}
// Works by exclusion, so a new type counts as textured unless it is added here.
bool HasTexture(_EngVertexBufferType t)
{
    return t != EVBT_POS_COL && t != EVBT_POS_COL_2D && t != EVBT_NONE;
}

// The negated test also turns NaN into 0, which would otherwise reach the integer conversion.
// Fractions are cut off, not rounded: 0.5 gives 127.
EngUInt32 Byte(float c)
{
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return (EngUInt32)(c * 255.0f);
}
} // namespace

// Alpha goes in the top byte, so r 1, g 0.5, b 0, a 1 gives 0xFFFF7F00.
EngUInt32 EngVertexBufferDX9_ColourToARGB(float r, float g, float b, float a)
{
    return (Byte(a) << 24) | (Byte(r) << 16) | (Byte(g) << 8) | Byte(b);
}

EngVertexBufferDX9::EngVertexBufferDX9(const char* id)
{
    memset(m_vertices, 0, sizeof(m_vertices));
    ResetLastValues();
    SetID(id);
}

EngVertexBufferDX9::~EngVertexBufferDX9()
{
    Destroy();
    EngFree(m_id, 0, ENG_FN);
    m_id = nullptr;
}

// The value -1 stands for "not set yet". In m_last_plane it means that the last positions came
// from SetPositions and not from SetPositions3dVec3.
void EngVertexBufferDX9::ResetLastValues()
{
    for (int i = 0; i < 4; i++)
    {
        m_last_rect[i] = -1.0f;
        m_last_uv[i] = -1.0f;
        m_last_colour[i] = -1.0f;
    }
    for (int i = 0; i < 3; i++)
        m_last_a[i] = m_last_b[i] = m_last_normal[i] = -1.0f;
    m_last_plane = -1;
}

// A null or empty id leaves m_id null. The id is separate from the vertex data and outlives
// Destroy; the destructor frees it.
void EngVertexBufferDX9::SetID(const char* id)
{
    EngFree(m_id, 0, ENG_FN);
    m_id = nullptr;
    if (id && id[0]) m_id = EngMallocStringFromString(id, 1, ENG_FN);
}

// Without a back-end an existing buffer is left alone, but an invalid type is found only after the
// old buffer has been destroyed.
char EngVertexBufferDX9::Create(_EngVertexBufferType type, EngTexture* texture)
{
    if (!EngRenderGetBackend()) return 0;
    if (m_created)
    {
        DebugError(ENG_FN, "Warning - Already created");
        Destroy();
    }
    if (type < EVBT_POS_TEX || type > EVBT_POS_COL_2D)
    {
        DebugError(ENG_FN, "Invalid Type: %d", (int)type);
        return 0;
    }
    Layout layout = LayoutOf(type);
    m_type = type;
    m_vertex_size = layout.size;
    m_format = layout.format;
    memset(m_vertices, 0, sizeof(m_vertices));
    for (PlatVertex& v : m_vertices)
        v.rhw = 1.0f;
    // The vertices were just cleared, so the remembered values must be forgotten too, or a setter
    // could skip a write that is now needed.
    ResetLastValues();
    // This must come before the setters below, which return at once while m_created is 0.
    m_created = 1;
    SetTextureCoordinates(0.0f, 0.0f, 1.0f, 1.0f);
    if (HasColour(type)) SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    if (HasNormal(type)) SetNormal(0.0f, 0.0f, -1.0f);
    m_texture_serial = 0;
    if (texture)
    {
        EngTextureDX9* half = texture->GetDX9();
        m_texture_serial = half ? half->GetDeviceTextureSerial() : 0;
        // A texture that cannot be resolved is logged but does not fail the creation; the
        // rectangle is then drawn without one.
        if (!m_texture_serial) DebugError(ENG_FN, "Could not get dx texture.");
    }
    return 1;
}

void EngVertexBufferDX9::Destroy()
{
    m_type = EVBT_NONE;
    m_texture_serial = 0;
    m_vertex_size = 0;
    m_format = 0;
    m_created = 0;
    memset(m_vertices, 0, sizeof(m_vertices));
    ResetLastValues();
}

// The rectangle is compared only when the last write came from here, because SetPositions3dVec3
// overwrites the same vertices and leaves its plane in m_last_plane.
void EngVertexBufferDX9::SetPositions(float x, float y, float w, float h)
{
    if (!m_created) return;
    if (m_last_plane == -1 && m_last_rect[0] == x && m_last_rect[1] == y && m_last_rect[2] == w && m_last_rect[3] == h)
        return;
    m_locks++;
    if (Is2D(m_type))
    {
        // Screen pixels, y downwards, widened by half a pixel on every side.
        const float left = x - 0.5f, top = y - 0.5f, right = x + w + 0.5f, bottom = y + h + 0.5f;
        // The order is bottom left, top left, bottom right, top right, which a strip turns into
        // two triangles sharing the diagonal. With x 10 and w 20 the edges lie at 9.5 and 30.5.
        const float xs[4] = {left, left, right, right}, ys[4] = {bottom, top, bottom, top};
        for (int i = 0; i < 4; i++)
        {
            m_vertices[i].x = xs[i];
            m_vertices[i].y = ys[i];
            m_vertices[i].z = 0.0f;
            m_vertices[i].rhw = 1.0f;
        }
    }
    else
    {
        // World units with y upwards: the caller's y grows downwards.
        const float xs[4] = {x, x, x + w, x + w}, ys[4] = {-(y + h), -y, -(y + h), -y};
        for (int i = 0; i < 4; i++)
        {
            m_vertices[i].x = xs[i];
            m_vertices[i].y = ys[i];
            m_vertices[i].z = 0.0f;
        }
    }
    m_last_rect[0] = x;
    m_last_rect[1] = y;
    m_last_rect[2] = w;
    m_last_rect[3] = h;
    m_last_plane = -1;
}

void EngVertexBufferDX9::SetPositionsFromDimension(const _Dimension* d)
{
    if (d) SetPositions(d->x, d->y, d->w, d->h);
}

// The scaled values are the ones remembered, so a change of the global scale rewrites the vertices
// even when the caller passes the same rectangle again.
void EngVertexBufferDX9::SetPositionsRatioed(float x, float y, float w, float h)
{
    SetPositions(x * eng_scale_to_pixels_x, y * eng_scale_to_pixels_y, w * eng_scale_to_pixels_x,
                 h * eng_scale_to_pixels_y);
}

// Spans an axis-aligned rectangle between two opposite corners. The plane chooses the axis held at
// a's value: 0 holds z, 1 holds y and 2 holds x. For plane 0, a (0, 0, 5) and b (2, 3, 9) give the
// corners (2, 0, 5), (2, 3, 5), (0, 0, 5) and (0, 3, 5), so b's z is not used.
void EngVertexBufferDX9::SetPositions3dVec3(char plane, const _Vector3d* a, const _Vector3d* b)
{
    if (!m_created || !a || !b) return;
    if (plane == m_last_plane && m_last_a[0] == a->x && m_last_a[1] == a->y && m_last_a[2] == a->z &&
        m_last_b[0] == b->x && m_last_b[1] == b->y && m_last_b[2] == b->z)
        return;
    if (Is2D(m_type))
    {
        DebugError(ENG_FN, "Not supported for 2D Textures (%d) (could be upgraded if needed)",
                   (int)m_type - (int)EVBT_POS_TEX_2D + 1);
        return;
    }
    _Vector3d corners[4];
    bool write = true;
    switch (plane)
    {
    case 0:
        // The first two corners lie on b's side and receive the left texture coordinate, so the
        // texture runs from b towards a along x.
        corners[0] = {b->x, a->y, a->z};
        corners[1] = {b->x, b->y, a->z};
        corners[2] = {a->x, a->y, a->z};
        corners[3] = {a->x, b->y, a->z};
        break;
    case 1:
        corners[0] = {b->x, a->y, a->z};
        corners[1] = {b->x, a->y, b->z};
        corners[2] = {a->x, a->y, a->z};
        corners[3] = {a->x, a->y, b->z};
        break;
    case 2:
        corners[0] = {a->x, b->y, a->z};
        corners[1] = {a->x, b->y, b->z};
        corners[2] = {a->x, a->y, a->z};
        corners[3] = {a->x, a->y, b->z};
        break;
    default:
        // An unknown plane leaves the vertices as they were.
        write = false;
        break;
    }
    if (write)
    {
        m_locks++;
        for (int i = 0; i < 4; i++)
        {
            m_vertices[i].x = corners[i].x;
            m_vertices[i].y = corners[i].y;
            m_vertices[i].z = corners[i].z;
        }
    }
    m_last_a[0] = a->x;
    m_last_a[1] = a->y;
    m_last_a[2] = a->z;
    m_last_b[0] = b->x;
    m_last_b[1] = b->y;
    m_last_b[2] = b->z;
    // Storing the plane makes the next SetPositions write again, even for the rectangle it
    // remembers.
    m_last_plane = plane;
}

void EngVertexBufferDX9::SetTextureCoordinates(float lu, float tv, float ru, float bv)
{
    if (!m_created || !HasTexture(m_type)) return;
    if (m_last_uv[0] == lu && m_last_uv[1] == tv && m_last_uv[2] == ru && m_last_uv[3] == bv) return;
    m_locks++;
    // Follows the vertex order of SetPositions, so bv belongs to the bottom corners and tv to the
    // top ones. Passing lu and ru swapped mirrors the picture.
    const float us[4] = {lu, lu, ru, ru}, vs[4] = {bv, tv, bv, tv};
    for (int i = 0; i < 4; i++)
    {
        m_vertices[i].u = us[i];
        m_vertices[i].v = vs[i];
    }
    m_last_uv[0] = lu;
    m_last_uv[1] = tv;
    m_last_uv[2] = ru;
    m_last_uv[3] = bv;
}

// There is no comparison with the last colour here, so every call on a coloured layout rewrites
// the vertices.
void EngVertexBufferDX9::SetColour(float r, float g, float b, float a)
{
    if (!m_created) return;
    if (r < 0.0f || g < 0.0f || b < 0.0f)
    {
        // A negative component changes the opacity only.
        r = m_last_colour[0] == -1.0f ? 1.0f : m_last_colour[0];
        g = m_last_colour[1] == -1.0f ? 1.0f : m_last_colour[1];
        b = m_last_colour[2] == -1.0f ? 1.0f : m_last_colour[2];
    }
    if (HasColour(m_type))
    {
        m_locks++;
        EngUInt32 argb = EngVertexBufferDX9_ColourToARGB(r, g, b, a);
        for (PlatVertex& v : m_vertices)
            v.diffuse = argb;
    }
    // Stored even for layouts without a colour, and after the replacement above, so the next
    // opacity-only call finds a real colour.
    m_last_colour[0] = r;
    m_last_colour[1] = g;
    m_last_colour[2] = b;
    m_last_colour[3] = a;
}

// All four vertices share one normal, as the rectangle is flat.
void EngVertexBufferDX9::SetNormal(float x, float y, float z)
{
    if (!m_created || !HasNormal(m_type)) return;
    if (m_last_normal[0] == x && m_last_normal[1] == y && m_last_normal[2] == z) return;
    m_locks++;
    for (PlatVertex& v : m_vertices)
    {
        v.nx = x;
        v.ny = y;
        v.nz = z;
    }
    m_last_normal[0] = x;
    m_last_normal[1] = y;
    m_last_normal[2] = z;
}

// Looked up on each call instead of being kept as a handle, so the answer follows the current
// state of the texture. It is 0 before Create.
PlatTextureHandle EngVertexBufferDX9::GetDeviceTexture() const
{
    return m_created ? EngTextureDX9_GetDeviceTexture(m_texture_serial) : 0;
}

void EngVertexBufferDX9::Draw()
{
    if (!m_created) return;
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    PlatTextureHandle texture = EngTextureDX9_GetDeviceTexture(m_texture_serial);
    if (texture) backend->SetTexture(texture);
    // The 2 counts triangles; as a strip they use exactly the four vertices.
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_STRIP, 2, m_vertices, m_format);
    // The texture is taken off again so that later drawing does not inherit it.
    if (texture) backend->SetTexture(0);
}
