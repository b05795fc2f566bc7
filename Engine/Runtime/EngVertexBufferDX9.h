#pragma once
// The four-vertex quad that textures, font sheets and the screen dimmer draw
// through: one rectangle, set by position, texture coordinates, colour and
// normal, drawn as a strip of two triangles. The vertices live with the quad
// and go to the back-end at each draw.
#include "EngTypes.h"
#include "PlatRender.h"

struct _Dimension;
struct _Vector3d;
class EngTexture;

enum _EngVertexBufferType : EngInt32
{
    EVBT_NONE = 0,
    EVBT_POS_TEX = 1,
    EVBT_POS_NORM_TEX = 2,
    EVBT_POS_COL_TEX = 3,
    EVBT_POS_NORM_COL_TEX = 4,
    EVBT_POS_NORM_COL_SPEC_TEX = 5,
    EVBT_POS_COL = 6,
    EVBT_POS_TEX_2D = 7,
    EVBT_POS_COL_TEX_2D = 8,
    EVBT_POS_COL_2D = 9,
};

// Colours travel as 32-bit A, R, G, B, each byte the component (0..1) x 255, truncated.
EngUInt32 EngVertexBufferDX9_ColourToARGB(float r, float g, float b, float a);

class EngVertexBufferDX9
{
  public:
    explicit EngVertexBufferDX9(const char* id = nullptr);
    ~EngVertexBufferDX9();
    EngVertexBufferDX9(const EngVertexBufferDX9&) = delete;
    EngVertexBufferDX9& operator=(const EngVertexBufferDX9&) = delete;

    void SetID(const char* id);
    char Create(_EngVertexBufferType type, EngTexture* texture);
    void Destroy();

    void SetPositions(float x, float y, float width, float height);
    void SetPositionsFromDimension(const _Dimension* d);
    void SetPositionsRatioed(float x, float y, float width, float height);
    void SetPositions3dVec3(char plane, const _Vector3d* a, const _Vector3d* b);
    void SetTextureCoordinates(float leftU, float topV, float rightU, float bottomV);
    void SetColour(float r, float g, float b, float a);
    void SetNormal(float x, float y, float z);
    void Draw();

    _EngVertexBufferType GetType() const { return m_type; }
    char IsCreated() const { return m_created; }
    int GetVertexSize() const { return m_vertex_size; }
    int GetVertexFormat() const { return m_format; }
    // Corners 0 lower left, 1 upper left, 2 lower right, 3 upper right.
    const PlatVertex* GetVertices() const { return m_vertices; }
    // The back-end texture drawn with the quad (0 when none or released).
    PlatTextureHandle GetDeviceTexture() const;
    // How often the vertices were rewritten (each rewrite is one lock of the buffer).
    int GetLockCount() const { return m_locks; }

  private:
    friend class EngTextureDX9;
    void ResetLastValues();

    _EngVertexBufferType m_type = EVBT_NONE;
    char* m_id = nullptr;
    PlatVertex m_vertices[4];
    // The texture drawn with the quad, by its serial number: a texture that was
    // released since is never drawn (see EngTextureDX9_GetDeviceTexture).
    EngUInt32 m_texture_serial = 0;
    int m_vertex_size = 0;
    int m_format = 0;
    float m_last_rect[4];
    float m_last_uv[4];
    float m_last_colour[4];
    float m_last_a[3], m_last_b[3];
    char m_last_plane = -1; // -1: the positions came from a rectangle
    float m_last_normal[3];
    char m_created = 0;
    int m_locks = 0;
};
