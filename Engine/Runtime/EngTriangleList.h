#pragma once
// A list of independent triangles with one of six vertex layouts, filled
// triangle by triangle and drawn whole or in runs, with an optional texture.
// The front acts only for the Direct3D 9 renderer kind and forwards to the
// functions of the same name with the suffix _DX9.
#include "EngTypes.h"
#include "PlatRender.h"

struct _ColourRGBA;
class EngTexture;

enum _EngTriangleListType : EngInt32
{
    ETLT_POS_TEX = 2,
    ETLT_POS_NORM_TEX = 3,
    ETLT_POS_NORM_COL = 4,
    ETLT_POS_COL_TEX = 5,
    ETLT_POS_NORM_COL_TEX = 6,
    ETLT_POS_COL = 7,
};

class EngTriangleList
{
  public:
    EngTriangleList();
    ~EngTriangleList();
    EngTriangleList(const EngTriangleList&) = delete;
    EngTriangleList& operator=(const EngTriangleList&) = delete;

    char Create(_EngTriangleListType type, EngTexture* texture, EngUInt32 numTriangles);
    void SetPositions(EngUInt32 triangle, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                      float y3, float z3);
    void SetPositionsRatioed(EngUInt32 triangle, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                             float y3, float z3);
    void SetNormals(EngUInt32 triangle, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                    float z3);
    void SetTextureCoordinates(EngUInt32 triangle, float u1, float v1, float u2, float v2, float u3, float v3);
    void SetColour(EngUInt32 triangle, float r, float g, float b, float a);
    void SetColourFromStruct(EngUInt32 triangle, const _ColourRGBA* colour);
    void Render();
    void StartRenderParts();
    void RenderPart(EngUInt32 firstTriangle, EngUInt32 count);
    void EndRenderParts();
    void Destroy();

    char IsCreated() const { return m_created; }
    EngUInt32 GetNumTriangles() const { return m_num_triangles; }
    int GetVertexSize() const { return m_vertex_size; }
    int GetVertexFormat() const { return m_format; }
    // Three vertices per triangle.
    const PlatVertex* GetVertices() const { return m_vertices; }

    char Create_DX9(_EngTriangleListType type, EngTexture* texture, EngUInt32 numTriangles);
    void SetPositionsP_DX9(EngUInt32 triangle, const float* points);
    void SetNormals_DX9(EngUInt32 triangle, const float* normals);
    void SetTextureCoordinates_DX9(EngUInt32 triangle, const float* uvs);
    void SetColour_DX9(EngUInt32 triangle, float r, float g, float b, float a);
    void Render_DX9();
    void StartRenderParts_DX9();
    void RenderPart_DX9(EngUInt32 firstTriangle, EngUInt32 count);
    void EndRenderParts_DX9();
    void Destroy_DX9();

  private:
    bool CheckTriangle(const char* caller, const char* text, EngUInt32 triangle);

    char m_created = 0;
    _EngTriangleListType m_type = (_EngTriangleListType)0;
    EngTexture* m_texture = nullptr; // as given; never drawn through (see m_texture_serial)
    EngUInt32 m_num_triangles = 0;
    int m_vertex_size = 0;
    EngUInt32 m_part_texture = 0; // the texture RenderPart set last (a marker)
    PlatVertex* m_vertices = nullptr;
    // The device texture taken at creation, by serial number: one released
    // since is never drawn.
    EngUInt32 m_texture_serial = 0;
    int m_format = 0;
};
