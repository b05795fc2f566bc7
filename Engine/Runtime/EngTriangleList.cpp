/*
 * Builds triangle lists in main memory and draws them straight from there through the render
 * back-end. The public functions pack their arguments into arrays and pass them on only when the
 * renderer is Direct3D 9; otherwise they do nothing, and Create gives 0. Create has to succeed
 * first, because the setters and draw calls return early without a vertex array. Triangle t owns
 * the vertices t * 3 to t * 3 + 2. The texture is remembered by serial number and looked up again
 * at every draw.
 */
#include "EngTriangleList.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "EngVertexBufferDX9.h"

namespace
{
// The size is the byte count of a tightly packed vertex of that format. The list itself stores
// whole PlatVertex records, so m_vertices must be stepped through by sizeof(PlatVertex), not by
// this size.
struct Layout
{
    int size;
    int format;
};

// Sizes add up from 12 bytes for a position, 12 for a normal, 4 for a colour and 8 for a texture
// coordinate pair, so position, normal, colour and texture give 36. A size of 0 marks an unknown
// type, which Create_DX9 relies on to reject it.
Layout LayoutOf(int type)
{
    switch (type)
    {
    case ETLT_POS_TEX:
        return {20, PLAT_FVF_XYZ | PLAT_FVF_TEX1};
    case ETLT_POS_NORM_TEX:
        return {32, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_TEX1};
    case ETLT_POS_NORM_COL:
        return {28, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_DIFFUSE};
    case ETLT_POS_COL_TEX:
        return {24, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    case ETLT_POS_NORM_COL_TEX:
        return {36, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1};
    case ETLT_POS_COL:
        return {16, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE};
    default:
        return {0, 0};
    }
}
bool HasNormals(int t)
{
    return t == ETLT_POS_NORM_TEX || t == ETLT_POS_NORM_COL || t == ETLT_POS_NORM_COL_TEX;
}
bool HasUV(int t)
{
    return t == ETLT_POS_TEX || t == ETLT_POS_NORM_TEX || t == ETLT_POS_COL_TEX || t == ETLT_POS_NORM_COL_TEX;
}
// The range test works because the types 4 to 7 all carry a colour; a new type without one must
// not be numbered among them.
bool HasColour(int t)
{
    return t >= ETLT_POS_NORM_COL && t <= ETLT_POS_COL;
}

// Largest list: its vertices must stay addressable in 32 bits.
const EngUInt32 k_max_triangles = 0x7FFFFFFFu / (3u * sizeof(PlatVertex));
} // namespace

EngTriangleList::EngTriangleList() {}

EngTriangleList::~EngTriangleList()
{
    Destroy();
}

char EngTriangleList::Create(_EngTriangleListType type, EngTexture* texture, EngUInt32 numTriangles)
{
    return EngRenderIsDX9() ? Create_DX9(type, texture, numTriangles) : 0;
}

void EngTriangleList::SetPositions(EngUInt32 t, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                                   float y3, float z3)
{
    const float p[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
    if (EngRenderIsDX9()) SetPositionsP_DX9(t, p);
}

// Maps a 640 by 480 screen with y downwards to the range -1 to 1 with y upwards. The point (160,
// 120) becomes (-0.5, 0.5), and z passes through unchanged.
void EngTriangleList::SetPositionsRatioed(EngUInt32 t, float x1, float y1, float z1, float x2, float y2, float z2,
                                          float x3, float y3, float z3)
{
    SetPositions(t, x1 / 320.0f - 1.0f, 1.0f - y1 / 240.0f, z1, x2 / 320.0f - 1.0f, 1.0f - y2 / 240.0f, z2,
                 x3 / 320.0f - 1.0f, 1.0f - y3 / 240.0f, z3);
}

void EngTriangleList::SetNormals(EngUInt32 t, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                                 float y3, float z3)
{
    const float n[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
    if (EngRenderIsDX9()) SetNormals_DX9(t, n);
}

void EngTriangleList::SetTextureCoordinates(EngUInt32 t, float u1, float v1, float u2, float v2, float u3, float v3)
{
    const float uv[6] = {u1, v1, u2, v2, u3, v3};
    if (EngRenderIsDX9()) SetTextureCoordinates_DX9(t, uv);
}

void EngTriangleList::SetColour(EngUInt32 t, float r, float g, float b, float a)
{
    if (EngRenderIsDX9()) SetColour_DX9(t, r, g, b, a);
}

// A null colour means opaque white.
void EngTriangleList::SetColourFromStruct(EngUInt32 t, const _ColourRGBA* c)
{
    if (c)
        SetColour(t, c->r, c->g, c->b, c->a);
    else
        SetColour(t, 1.0f, 1.0f, 1.0f, 1.0f);
}

void EngTriangleList::Render()
{
    if (EngRenderIsDX9()) Render_DX9();
}

void EngTriangleList::StartRenderParts()
{
    if (EngRenderIsDX9()) StartRenderParts_DX9();
}

void EngTriangleList::RenderPart(EngUInt32 first, EngUInt32 count)
{
    if (EngRenderIsDX9()) RenderPart_DX9(first, count);
}

void EngTriangleList::EndRenderParts()
{
    if (EngRenderIsDX9()) EndRenderParts_DX9();
}

// Unlike the other front functions this does not ask for the renderer kind, so the vertices are
// freed even when Direct3D 9 is not the current renderer.
void EngTriangleList::Destroy()
{
    Destroy_DX9();
}

// Having no back-end or a count of zero is refused before the old list is touched, so that list
// survives. An unknown type, too many triangles or a failed allocation is found only after
// Destroy_DX9, and leaves the object empty.
char EngTriangleList::Create_DX9(_EngTriangleListType type, EngTexture* texture, EngUInt32 count)
{
    if (!EngRenderGetBackend()) return 0;
    if (m_created) DebugError(ENG_FN, "Warning - Already created");
    if (count == 0)
    {
        DebugError(ENG_FN, "Invalid num triangles");
        return 0;
    }
    Destroy_DX9();
    Layout layout = LayoutOf(type);
    if (!layout.size)
    {
        DebugError(ENG_FN, "Invalid Type: %d", (int)type);
        return 0;
    }
    // This bound keeps the 32-bit byte count of the allocation below from wrapping round.
    if (count > k_max_triangles)
    {
        DebugError(ENG_FN, "Too many triangles (%u)", count);
        return 0;
    }
    m_vertices = (PlatVertex*)EngMalloc((EngUInt32)(count * 3u * sizeof(PlatVertex)), ENG_FN, 1);
    if (!m_vertices) return 0;
    m_type = type;
    m_num_triangles = count;
    m_vertex_size = layout.size;
    m_format = layout.format;
    m_created = 1;
    const EngUInt32 white = EngVertexBufferDX9_ColourToARGB(1.0f, 1.0f, 1.0f, 1.0f);
    // Until the caller sets its own coordinates, each triangle spans the texture with the corners
    // (0, 0), (0.5, 1) and (1, 0). They are written for every type, whereas the white colour is
    // written only where the layout has one.
    const float us[3] = {0.0f, 0.5f, 1.0f}, vs[3] = {0.0f, 1.0f, 0.0f};
    for (EngUInt32 i = 0; i < count * 3u; i++)
    {
        m_vertices[i].rhw = 1.0f;
        m_vertices[i].u = us[i % 3];
        m_vertices[i].v = vs[i % 3];
        if (HasColour(type)) m_vertices[i].diffuse = white;
    }
    m_texture = texture;
    // Only the serial number is used for drawing, so a texture without a Direct3D 9 half gives
    // serial 0 and creation still succeeds.
    EngTextureDX9* half = texture ? texture->GetDX9() : nullptr;
    m_texture_serial = half ? half->GetDeviceTextureSerial() : 0;
    return 1;
}

// The text is a format string that must take two unsigned values, the triangle and the number of
// triangles. An uncreated list fails silently; only an index out of range is logged.
bool EngTriangleList::CheckTriangle(const char* caller, const char* text, EngUInt32 triangle)
{
    if (!m_created || !m_vertices) return false;
    if (triangle >= m_num_triangles)
    {
        DebugError(caller, text, triangle, m_num_triangles);
        return false;
    }
    return true;
}

void EngTriangleList::SetPositionsP_DX9(EngUInt32 t, const float* p)
{
    if (!CheckTriangle(ENG_FN, "Invalid Triangle %u (num=%u)", t)) return;
    // Widening before the multiplication keeps the offset from wrapping in 32 bits where size_t is
    // wider.
    PlatVertex* v = m_vertices + (size_t)t * 3;
    for (int i = 0; i < 3; i++)
    {
        v[i].x = p[i * 3];
        v[i].y = p[i * 3 + 1];
        v[i].z = p[i * 3 + 2];
    }
}

void EngTriangleList::SetNormals_DX9(EngUInt32 t, const float* n)
{
    // The index is checked first, so a bad triangle is logged even for a layout without normals; a
    // good one is then ignored without a message.
    if (!CheckTriangle(ENG_FN, "Triangle %u (num=%u)", t) || !HasNormals(m_type)) return;
    PlatVertex* v = m_vertices + (size_t)t * 3;
    for (int i = 0; i < 3; i++)
    {
        v[i].nx = n[i * 3];
        v[i].ny = n[i * 3 + 1];
        v[i].nz = n[i * 3 + 2];
    }
}

void EngTriangleList::SetTextureCoordinates_DX9(EngUInt32 t, const float* uv)
{
    if (!CheckTriangle(ENG_FN, "Invalid Triangle %u (num=%u)", t) || !HasUV(m_type)) return;
    PlatVertex* v = m_vertices + (size_t)t * 3;
    for (int i = 0; i < 3; i++)
    {
        v[i].u = uv[i * 2];
        v[i].v = uv[i * 2 + 1];
    }
}

// One packed colour goes to all three corners, so a triangle is never shaded between colours. A
// negative component rejects the whole call and keeps the old colour, while values above 1 are
// clamped during packing.
void EngTriangleList::SetColour_DX9(EngUInt32 t, float r, float g, float b, float a)
{
    if (!CheckTriangle(ENG_FN, "Invalid Triangle %u (num=%u)", t) || !HasColour(m_type)) return;
    if (r < 0.0f || g < 0.0f || b < 0.0f || a < 0.0f)
    {
        DebugError(ENG_FN, "Invalid values");
        return;
    }
    EngUInt32 argb = EngVertexBufferDX9_ColourToARGB(r, g, b, a);
    PlatVertex* v = m_vertices + (size_t)t * 3;
    for (int i = 0; i < 3; i++)
        v[i].diffuse = argb;
}

// The count given to the back-end is in triangles, not vertices. If the serial no longer leads to
// a device texture, the list is still drawn, with no texture set here; a texture that was set is
// taken off again afterwards.
void EngTriangleList::Render_DX9()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!m_created || !m_vertices || !backend) return;
    PlatTextureHandle texture = EngTextureDX9_GetDeviceTexture(m_texture_serial);
    if (texture) backend->SetTexture(texture);
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, (int)m_num_triangles, m_vertices, m_format);
    if (texture) backend->SetTexture(0);
}

// Clearing the marker makes the first RenderPart set its texture. Call this before a run of parts
// and EndRenderParts after it, since the parts leave the texture set between them.
void EngTriangleList::StartRenderParts_DX9()
{
    m_part_texture = 0;
}

// A run reaching past the end draws only the triangles that exist.
void EngTriangleList::RenderPart_DX9(EngUInt32 first, EngUInt32 count)
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!m_created || !m_vertices || !backend) return;
    if (first >= m_num_triangles || count == 0) return;
    // The test above guarantees first < m_num_triangles, so the subtraction cannot wrap, whereas
    // first + count could. With 10 triangles, first 8 and count 5, the count becomes 2.
    if (count > m_num_triangles - first) count = m_num_triangles - first;
    PlatTextureHandle texture = EngTextureDX9_GetDeviceTexture(m_texture_serial);
    if (texture)
    {
        // The texture is set once for a run of parts. The marker belongs to this list alone, so it
        // does not notice another texture being set elsewhere between two parts.
        if (m_part_texture != m_texture_serial)
        {
            backend->SetTexture(texture);
            m_part_texture = m_texture_serial;
        }
    }
    else if (m_part_texture)
    {
        // The texture went away during the run, so it is taken off the back-end before this part
        // is drawn.
        backend->SetTexture(0);
        m_part_texture = 0;
    }
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, (int)count, m_vertices + (size_t)first * 3, m_format);
}

void EngTriangleList::EndRenderParts_DX9()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    // The back-end is reset only if a part really left a texture set.
    if (backend && m_texture_serial && m_part_texture) backend->SetTexture(0);
    m_part_texture = 0;
}

// Resets the count and the serials along with the pointer, so later setters and draws return
// early. The type, vertex size and format keep their last values.
void EngTriangleList::Destroy_DX9()
{
    EngFree(m_vertices, 0, ENG_FN);
    m_vertices = nullptr;
    m_created = 0;
    m_num_triangles = 0;
    m_texture = nullptr;
    m_texture_serial = 0;
    m_part_texture = 0;
}
