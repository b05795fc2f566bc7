#pragma once
// 3-D models read from text .x files: the vertices are converted once at load
// (axis rotations, mirrorings, scale, swaps, texture-coordinate flips, winding
// reversal), each material gets its texture, the faces are sorted by material
// and the model is drawn material by material. EngXfile is the device-neutral
// front; its Direct3D 9 half EngXfileDX9 holds the data and does the work, and
// the front does nothing unless the renderer kind is Direct3D 9.
#include <vector>

#include "EngTypes.h"
#include "PlatRender.h"

class EngTexture;
class EngXfile;

// The conversion applied at load.
struct _XfileConvert
{
    char negate_normal[3];
    char negate_position[3];
    char rotation_order; // nonzero: about x, then y, then z; zero: about z, then y, then x
    float rotation[3];   // radians; 0 skips the axis
    char swap_position_yz;
    char swap_normal_yz;
    char swap_uv;
    char flip_u;          // u = 1 - u
    char flip_v;          // v = 1 - v
    char reverse_winding; // swaps the second and third index of every triangle
};

// Asked for every material that names a texture file: a path to load instead
// of the stored name, or null to keep it.
typedef char* (*EngXfileMaterialCB)(EngXfile* xfile, int material, char* directory, char* textureName, void* context1,
                                    void* context2);

// The loaded mesh in our own form: vertices, 16-bit triangle indices and the
// material (attribute) of each triangle, with the attribute table once sorted.
struct _EngXfileSubset
{
    EngUInt32 attribute;
    EngUInt32 first_triangle;
    EngUInt32 triangle_count;
};

struct _EngXfileMesh
{
    int format; // PLAT_FVF_ flags
    std::vector<PlatVertex> vertices;
    std::vector<EngUInt16> indices;
    std::vector<EngUInt32> attributes;
    std::vector<_EngXfileSubset> subsets;
};

// One optimised form of the mesh: the mesh, its local copy that is drawn, and
// that copy's vertices laid out subset by subset as triangle lists.
struct _SMeshData
{
    _EngXfileMesh* mesh;
    _EngXfileMesh* local;
    PlatVertex* vertex_buffer;
};

class EngXfileDX9
{
  public:
    EngXfileDX9();
    ~EngXfileDX9();
    EngXfileDX9(const EngXfileDX9&) = delete;
    EngXfileDX9& operator=(const EngXfileDX9&) = delete;

    char LoadFromFile(const char* directory, const char* filename, float sx, float sy, float sz,
                      const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                      void* context1, void* context2);
    char SetMaterialTextureFromFile(int material, const char* path, char alpha, char alphaType, char onlyIfMissing);
    void Draw();
    void Destroy();
    void SetOwner(EngXfile* owner) { m_owner = owner; }

    char IsLoaded() const { return m_loaded; }
    EngUInt32 GetNumMaterials() const { return m_num_materials; }
    const PlatMaterial* GetMaterial(EngUInt32 i) const { return i < m_num_materials ? &m_materials[i] : nullptr; }
    EngTexture* GetTexture(EngUInt32 i) const;
    const float* GetBoundingSphereCentre() const { return m_sphere_centre; }
    float GetBoundingSphereRadius() const { return m_sphere_radius; }
    // 0 attribute-sorted, 1 strip-reordered, 2 vertex-cache-optimised; null when absent.
    const _SMeshData* GetMeshData(int which) const;

  private:
    long LoadMesh_DX9(const char* path, const char* directory, float sx, float sy, float sz,
                      const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                      void* context1, void* context2, _EngXfileMesh** mesh);
    char CompleteLoadingOfMesh_DX9(_EngXfileMesh* mesh);
    long OptimiseMeshData_DX9(const _EngXfileMesh* mesh, int flags, _SMeshData* data);
    void UpdateLocalMeshes_DX9(_SMeshData* data);
    void DrawMeshData_DX9(_SMeshData* data);
    void ReleaseMeshData(_SMeshData* data);
    char LoadMaterialTexture(EngUInt32 material, const char* path, char alpha, char alphaType);
    void Clear();

    char m_loaded;
    EngXfile* m_owner;
    _SMeshData m_attribute_sorted;
    _SMeshData m_strip_reordered;
    _SMeshData m_vertex_cache;
    char m_has_attribute_sorted;
    char m_has_strip_reordered;
    char m_has_vertex_cache;
    EngUInt32 m_num_materials;
    EngTexture* m_textures;    // owned, one per material
    PlatMaterial* m_materials; // owned; ambient = diffuse
    float m_sphere_centre[3];
    float m_sphere_radius;
};

class EngXfile
{
  public:
    EngXfile();
    ~EngXfile();
    EngXfile(const EngXfile&) = delete;
    EngXfile& operator=(const EngXfile&) = delete;

    char LoadFromFile(const char* directory, const char* filename, float sx, float sy, float sz,
                      const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                      void* context1, void* context2);
    char SetMaterialTextureFromFile(int material, const char* path, char alpha, char alphaType, char onlyIfMissing);
    void Draw();
    void Destroy();

    EngXfileDX9* GetDX9() { return &m_dx9; }

  private:
    EngXfileDX9 m_dx9;
};
