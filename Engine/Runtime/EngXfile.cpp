/*
 * Reads a model from an X file, bakes an optional axis conversion and scale into its vertices, and
 * draws it material by material through the render backend. The front class passes loading,
 * texture changes and drawing to its Direct3D 9 half when that renderer runs. A load builds one
 * temporary mesh, fills the material and texture arrays, sorts the triangles by material, then
 * expands them into a flat vertex array that drawing reads directly. The half owns these arrays
 * and meshes, and a new load frees the previous model first. Its null pointers and zero flags mean
 * that nothing is held.
 */
#include "EngXfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"
#include "PlatMatrix.h"
#include "PlatXFile.h"

namespace
{
// Load results, in the manner of the device's: 0 is success.
const long k_ok = 0;
const long k_failed = -1;

// Optimisation kinds.
const int k_optimise_attribute_sort = 1;

const int k_format_full = PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_TEX1; // 32-byte vertices
const int k_format_normal = PLAT_FVF_XYZ | PLAT_FVF_NORMAL;               // 24-byte vertices
// Counts the terminator, so a path built in one of these buffers holds at most 1023 characters.
const size_t k_max_path = 1024;

// A zero vector stays zero instead of being divided into NaNs. ComputeNormals relies on this for
// faces without area and for vertices that no face uses.
void Normalise(float v[3])
{
    const float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; i++)
        v[i] /= length;
}

// Each vertex's normal: the normalised sum of the normals of the faces that use
// it. A face's normal points to the side it is drawn from: faces are kept when
// they appear clockwise, which under the engine's right-handed view is the side
// away from (v1 - v0) x (v2 - v0).
void ComputeNormals(_EngXfileMesh* mesh)
{
    std::vector<float> sums(mesh->vertices.size() * 3, 0.0f);
    // Testing t + 2 rather than size - 3 avoids unsigned wrap-around on an empty list, and leaves
    // out an incomplete last triangle.
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3)
    {
        const PlatVertex& a = mesh->vertices[mesh->indices[t]];
        const PlatVertex& b = mesh->vertices[mesh->indices[t + 1]];
        const PlatVertex& c = mesh->vertices[mesh->indices[t + 2]];
        const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // This is the negated cross product of e1 and e2. With a = (0,0,0), b = (1,0,0) and c =
        // (0,1,0) it gives (0,0,-1).
        float n[3] = {e1[2] * e2[1] - e1[1] * e2[2], e1[0] * e2[2] - e1[2] * e2[0], e1[1] * e2[0] - e1[0] * e2[1]};
        // Made unit length before it is summed, so a large face weighs no more than a small one at
        // a shared vertex.
        Normalise(n);
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 3; i++)
                sums[(size_t)mesh->indices[t + k] * 3 + i] += n[i];
    }
    for (size_t v = 0; v < mesh->vertices.size(); v++)
    {
        Normalise(&sums[v * 3]);
        mesh->vertices[v].nx = sums[v * 3];
        mesh->vertices[v].ny = sums[v * 3 + 1];
        mesh->vertices[v].nz = sums[v * 3 + 2];
    }
}

// Works in place: the three inputs are copied first because the results overwrite them.
void Transform(const PlatMatrix& m, float* x, float* y, float* z)
{
    const float in[3] = {*x, *y, *z};
    float out[3];
    PlatMatrixTransformPoint(m, in, out, true);
    *x = out[0];
    *y = out[1];
    *z = out[2];
}
} // namespace

// ---------------------------------------------------------------- the front

EngXfile::EngXfile()
{
    // The half hands this pointer to the material callback, so the callback learns which model is
    // loading.
    m_dx9.SetOwner(this);
}

EngXfile::~EngXfile()
{
    // The half's own destructor calls Destroy again; by then its pointers are null and the second
    // call frees nothing.
    Destroy();
}

// Under another renderer this returns 0 without reporting an error, and a model already held stays
// as it is.
char EngXfile::LoadFromFile(const char* directory, const char* filename, float sx, float sy, float sz,
                            const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                            void* context1, void* context2)
{
    if (!EngRenderIsDX9()) return 0;
    return m_dx9.LoadFromFile(directory, filename, sx, sy, sz, convert, alpha, alphaType, callback, context1, context2);
}

char EngXfile::SetMaterialTextureFromFile(int material, const char* path, char alpha, char alphaType,
                                          char onlyIfMissing)
{
    if (!EngRenderIsDX9()) return 0;
    return m_dx9.SetMaterialTextureFromFile(material, path, alpha, alphaType, onlyIfMissing);
}

void EngXfile::Draw()
{
    if (EngRenderIsDX9()) m_dx9.Draw();
}

// Released whatever the renderer kind now is: the half owns the memory.
void EngXfile::Destroy()
{
    m_dx9.Destroy();
}

// ---------------------------------------------------------------- the Direct3D 9 half

EngXfileDX9::EngXfileDX9()
{
    // These three need values before Clear runs, since Clear reads the owner and frees nothing it
    // overwrites.
    m_owner = nullptr;
    m_textures = nullptr;
    m_materials = nullptr;
    Clear();
}

EngXfileDX9::~EngXfileDX9()
{
    Destroy();
}

// Forgets the model without freeing it, so whatever is held must be released first, as Destroy
// does. The owner is carried over, which lets the object be loaded again after a Destroy.
void EngXfileDX9::Clear()
{
    EngXfile* owner = m_owner;
    m_loaded = 0;
    m_owner = owner;
    m_attribute_sorted = {nullptr, nullptr, nullptr};
    m_strip_reordered = {nullptr, nullptr, nullptr};
    m_vertex_cache = {nullptr, nullptr, nullptr};
    m_has_attribute_sorted = m_has_strip_reordered = m_has_vertex_cache = 0;
    m_num_materials = 0;
    m_textures = nullptr;
    m_materials = nullptr;
    m_sphere_centre[0] = m_sphere_centre[1] = m_sphere_centre[2] = 0.0f;
    m_sphere_radius = 0.0f;
}

// Null for an index out of range. A valid index can still give a texture that was not created,
// when its material names none or its load failed.
EngTexture* EngXfileDX9::GetTexture(EngUInt32 i) const
{
    return i < m_num_materials ? &m_textures[i] : nullptr;
}

// Gives null for a form that was not built as well as for an unknown number, so callers must test
// the result. The data stays owned by this object.
const _SMeshData* EngXfileDX9::GetMeshData(int which) const
{
    switch (which)
    {
    case 0:
        return m_has_attribute_sorted ? &m_attribute_sorted : nullptr;
    case 1:
        return m_has_strip_reordered ? &m_strip_reordered : nullptr;
    case 2:
        return m_has_vertex_cache ? &m_vertex_cache : nullptr;
    default:
        return nullptr;
    }
}

// The two filename checks come before Destroy, so a null, empty or overlong name leaves the
// current model in place. After that point a failure leaves the object empty.
char EngXfileDX9::LoadFromFile(const char* directory, const char* filename, float sx, float sy, float sz,
                               const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                               void* context1, void* context2)
{
    if (!filename)
    {
        DebugError(ENG_FN, "No filename");
        return 0;
    }
    if (!filename[0] || strlen(filename) > 511)
    {
        DebugError(ENG_FN, "Invalid filename <%s>", filename);
        return 0;
    }
    Destroy();
    char path[k_max_path];
    // snprintf returns the length it needed, not the length it wrote, so a result of 1024 or more
    // means the path was cut. A 600-character directory with a 500-character name needs 1101 and
    // is refused.
    const int written = directory ? snprintf(path, sizeof(path), "%s/%s", directory, filename)
                                  : snprintf(path, sizeof(path), "%s", filename);
    if (written < 0 || (size_t)written >= sizeof(path))
    {
        DebugError(ENG_FN, "Invalid filename <%s>", filename);
        return 0;
    }
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File does not exist <%s>", path);
        return 0;
    }
    _EngXfileMesh* mesh = nullptr;
    if (LoadMesh_DX9(path, directory, sx, sy, sz, convert, alpha, alphaType, callback, context1, context2, &mesh) !=
        k_ok)
    {
        DebugError(ENG_FN, "LoadMesh_DX9 failed <%s>", path);
        // The mesh is null if the load failed before making one, and deleting null does nothing.
        // Destroy then drops any materials and textures that were already set up.
        delete mesh;
        Destroy();
        return 0;
    }
    return CompleteLoadingOfMesh_DX9(mesh);
}

// Fills the materials, textures and bounding sphere of this object and hands the geometry back
// through out. The mesh is stored there as soon as it exists, so the caller must delete it on
// failure as well as on success.
long EngXfileDX9::LoadMesh_DX9(const char* path, const char* directory, float sx, float sy, float sz,
                               const _XfileConvert* convert, char alpha, char alphaType, EngXfileMaterialCB callback,
                               void* context1, void* context2, _EngXfileMesh** out)
{
    PlatMatrix rotation = PlatMatrixIdentity();
    if (convert)
    {
        const int order[3] = {0, 1, 2}, reverse[3] = {2, 1, 0};
        // A nonzero rotation_order multiplies the turns in the order X, Y, Z, and zero in the
        // order Z, Y, X. The order matters as soon as two angles are nonzero, because rotations do
        // not commute.
        const int* axes = convert->rotation_order ? order : reverse;
        for (int k = 0; k < 3; k++)
        {
            const int axis = axes[k];
            const float angle = convert->rotation[axis];
            if (angle == 0.0f) continue;
            const PlatMatrix turn = axis == 0   ? PlatMatrixRotationX(angle)
                                    : axis == 1 ? PlatMatrixRotationY(angle)
                                                : PlatMatrixRotationZ(angle);
            rotation = PlatMatrixMultiply(rotation, turn);
        }
    }

    if (!EngRenderGetBackend())
    {
        DebugError(ENG_FN, "D3DXLoadMeshFromX: no device");
        return k_failed;
    }
    PlatXFileMesh file;
    std::string reason;
    if (!PlatXFileLoad(path, &file, &reason))
    {
        DebugError(ENG_FN, "D3DXLoadMeshFromX: %s <%s>", reason.c_str(), path);
        return k_failed;
    }
    _EngXfileMesh* mesh = new _EngXfileMesh();
    *out = mesh;
    // The format records which arrays the file supplied. The vertices have the same full layout in
    // memory either way, with absent normals and texture coordinates left at zero by the memset
    // below.
    mesh->format = PLAT_FVF_XYZ | (file.normals.empty() ? 0 : PLAT_FVF_NORMAL) | (file.uvs.empty() ? 0 : PLAT_FVF_TEX1);
    mesh->vertices.resize(file.GetNumVertices());
    for (size_t i = 0; i < mesh->vertices.size(); i++)
    {
        PlatVertex& v = mesh->vertices[i];
        memset(&v, 0, sizeof(v));
        v.x = file.positions[i * 3];
        v.y = file.positions[i * 3 + 1];
        v.z = file.positions[i * 3 + 2];
        v.rhw = 1.0f;
        v.diffuse = 0xFFFFFFFFu;
        if (!file.normals.empty())
        {
            v.nx = file.normals[i * 3];
            v.ny = file.normals[i * 3 + 1];
            v.nz = file.normals[i * 3 + 2];
        }
        if (!file.uvs.empty())
        {
            v.u = file.uvs[i * 2];
            v.v = file.uvs[i * 2 + 1];
        }
    }
    // The index and attribute lists are moved out, so they must not be read from file after this.
    // Its materials are untouched and are still used below.
    mesh->indices = std::move(file.indices);
    mesh->attributes = std::move(file.attributes);

    // Materials and their textures.
    const EngUInt32 count = (EngUInt32)file.materials.size();
    if (m_materials) DebugError(ENG_FN, "mesh m_materials not null");
    delete[] m_materials;
    m_materials = new (std::nothrow) PlatMaterial[count];
    if (!m_materials)
    {
        DebugError(ENG_FN, "Out of memory (m_materials)");
        return k_failed;
    }
    if (m_textures) DebugError(ENG_FN, "mesh m_textures not null");
    delete[] m_textures;
    m_textures = new (std::nothrow) EngTexture[count];
    if (!m_textures)
    {
        DebugError(ENG_FN, "Out of memory (m_textures)");
        return k_failed;
    }
    // Set once both arrays exist, so a failed allocation leaves the count at zero and Destroy
    // never walks a missing texture array.
    m_num_materials = count;
    for (EngUInt32 i = 0; i < count; i++)
    {
        const PlatXFileMaterial& source = file.materials[i];
        PlatMaterial& material = m_materials[i];
        memcpy(material.diffuse, source.diffuse, sizeof(material.diffuse));
        // The ambient colour is taken from the diffuse one, so the material reflects ambient light
        // in its own colour.
        memcpy(material.ambient, source.diffuse, sizeof(material.ambient));
        for (int k = 0; k < 3; k++)
        {
            material.specular[k] = source.specular[k];
            material.emissive[k] = source.emissive[k];
        }
        material.specular[3] = material.emissive[3] = 1.0f;
        material.power = source.power;
        // A material without a texture name is skipped before the callback is asked, so the
        // callback cannot supply a texture for it here.
        if (source.texture.empty())
        {
            m_textures[i].Destroy();
            continue;
        }
        // Both copies live until the end of this loop pass, so the callback may return a pointer
        // to either and it is still valid when the texture is loaded.
        char name[k_max_path];
        snprintf(name, sizeof(name), "%s", source.texture.c_str());
        char folder[k_max_path];
        snprintf(folder, sizeof(folder), "%s", directory ? directory : "");
        const char* texture_path =
            callback ? callback(m_owner, (int)i, directory ? folder : nullptr, name, context1, context2) : nullptr;
        char built[k_max_path];
        // With no callback, or one that returns null, the path is built from the directory and the
        // file's own name: "models" and "a.jpg" give "models\a.jpg".
        if (!texture_path)
        {
            if (directory)
                snprintf(built, sizeof(built), "%s\\%s", directory, source.texture.c_str());
            else
                snprintf(built, sizeof(built), "%s", source.texture.c_str());
            texture_path = built;
        }
        // A texture that cannot be loaded is reported but does not fail the model; its material is
        // then drawn untextured.
        if (!LoadMaterialTexture(i, texture_path, alpha, alphaType))
            DebugError(ENG_FN, "Could not load texture <%s>", texture_path);
    }

    // The conversion, once, on the loaded vertices.
    const bool scaled = sx != 1.0f || sy != 1.0f || sz != 1.0f;
    if (scaled || convert)
    {
        if (convert && convert->reverse_winding)
        {
            if (mesh->indices.empty())
            {
                DebugError(ENG_FN, "No faces");
                return k_failed;
            }
            // Swapping the last two corners turns triangle 0,1,2 into 0,2,1, which reverses its
            // winding while the vertices stay where they are.
            for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3)
                std::swap(mesh->indices[t + 1], mesh->indices[t + 2]);
        }
        // Just the two formats that carry normals go through the vertex conversion. Another format
        // is reported and the load continues.
        if (mesh->format != k_format_full && mesh->format != k_format_normal)
            DebugError(ENG_FN, "Unknown FVF [0x%x]- cannot apply scale", (unsigned)mesh->format);
        else
        {
            const bool has_uv = mesh->format == k_format_full;
            // The order of steps is part of the result: flip the texture coordinates, rotate,
            // negate, scale, then swap. Changing it changes the models that existing conversion
            // settings produce.
            for (PlatVertex& v : mesh->vertices)
            {
                if (has_uv && convert)
                {
                    if (convert->flip_u) v.u = 1.0f - v.u;
                    if (convert->flip_v) v.v = 1.0f - v.v;
                }
                Transform(rotation, &v.x, &v.y, &v.z);
                // The matrix is built from rotations alone, so a normal can go through the same
                // transform as a position and keep its length.
                Transform(rotation, &v.nx, &v.ny, &v.nz);
                if (convert)
                {
                    if (convert->negate_position[0]) v.x = -v.x;
                    if (convert->negate_position[1]) v.y = -v.y;
                    if (convert->negate_position[2]) v.z = -v.z;
                    if (convert->negate_normal[0]) v.nx = -v.nx;
                    if (convert->negate_normal[1]) v.ny = -v.ny;
                    if (convert->negate_normal[2]) v.nz = -v.nz;
                }
                // Scaling precedes the y/z swap, so sy acts on the value that ends up in z. With
                // sy = 10 and the swap set, (1,2,3) becomes (1,20,3) and then (1,3,20).
                if (scaled)
                {
                    v.x *= sx;
                    v.y *= sy;
                    v.z *= sz;
                }
                if (convert)
                {
                    if (convert->swap_position_yz) std::swap(v.y, v.z);
                    if (convert->swap_normal_yz) std::swap(v.ny, v.nz);
                    // The swap follows the flips: with flip_u set, (0.25, 0.5) becomes (0.75, 0.5)
                    // and then (0.5, 0.75).
                    if (has_uv && convert->swap_uv) std::swap(v.u, v.v);
                }
            }
        }
    }

    // Bounding sphere: centred on the mean of the vertices, reaching the farthest.
    double centre[3] = {0, 0, 0};
    // Measured after the conversion, so the sphere matches the vertices as drawn. Vertices at x =
    // 0, 0 and 3 give centre 1 and radius 2, so the sphere encloses them all but need not be the
    // smallest that does.
    for (const PlatVertex& v : mesh->vertices)
    {
        centre[0] += v.x;
        centre[1] += v.y;
        centre[2] += v.z;
    }
    // Dividing by 1 for a mesh without vertices gives a sphere of radius 0 at the origin instead
    // of a division by zero.
    const double n = mesh->vertices.empty() ? 1.0 : (double)mesh->vertices.size();
    for (int i = 0; i < 3; i++)
        m_sphere_centre[i] = (float)(centre[i] / n);
    float radius_squared = 0.0f;
    for (const PlatVertex& v : mesh->vertices)
    {
        const float dx = v.x - m_sphere_centre[0], dy = v.y - m_sphere_centre[1], dz = v.z - m_sphere_centre[2];
        radius_squared = std::max(radius_squared, dx * dx + dy * dy + dz * dz);
    }
    m_sphere_radius = sqrtf(radius_squared);

    // Normals are made last, from the final winding, so a reversed mesh gets normals that face the
    // other way.
    if (!(mesh->format & PLAT_FVF_NORMAL))
    {
        mesh->format |= PLAT_FVF_NORMAL;
        ComputeNormals(mesh);
    }
    return k_ok;
}

// The index is not checked here: the loading loop stays within the count, and
// SetMaterialTextureFromFile tests its argument first.
char EngXfileDX9::LoadMaterialTexture(EngUInt32 material, const char* path, char alpha, char alphaType)
{
    return m_textures[material].LoadFromFileUsingExt(path, alpha, alphaType, ETFE_JPG, 0);
}

// Takes ownership of the mesh and deletes it. The sorted form is a separate copy, so nothing
// refers to the mesh afterwards.
char EngXfileDX9::CompleteLoadingOfMesh_DX9(_EngXfileMesh* mesh)
{
    // One attribute-sorted form serves for all three kinds.
    if (OptimiseMeshData_DX9(mesh, k_optimise_attribute_sort, &m_attribute_sorted) == k_ok)
        m_has_attribute_sorted = 1;
    else
        DebugError(ENG_FN, "No optimised mesh");
    delete mesh;
    if (m_has_attribute_sorted) UpdateLocalMeshes_DX9(&m_attribute_sorted);
    m_loaded = 1;
    return 1;
}

// Groups the triangles by attribute and records each run as a subset. Attributes 1,0,1 give the
// triangle order 1,0,2 and two subsets: attribute 0 from triangle 0 with one triangle, attribute 1
// from triangle 1 with two. The index list must hold three entries for each attribute.
long EngXfileDX9::OptimiseMeshData_DX9(const _EngXfileMesh* mesh, int, _SMeshData* data)
{
    if (!mesh || !data)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return k_failed;
    }
    if (data->mesh)
    {
        DebugError(ENG_FN, "Already optimized");
        return k_failed;
    }
    _EngXfileMesh* sorted = new _EngXfileMesh();
    sorted->format = mesh->format;
    // The vertices are copied in their old order, so the indices stay valid and only the triangles
    // move.
    sorted->vertices = mesh->vertices;
    const size_t triangles = mesh->attributes.size();
    std::vector<EngUInt32> order(triangles);
    for (size_t t = 0; t < triangles; t++)
        order[t] = (EngUInt32)t;
    // The stable sort keeps triangles of one material in the order the file gave them.
    std::stable_sort(order.begin(), order.end(),
                     [mesh](EngUInt32 a, EngUInt32 b) { return mesh->attributes[a] < mesh->attributes[b]; });
    sorted->indices.reserve(triangles * 3);
    sorted->attributes.reserve(triangles);
    for (size_t t = 0; t < triangles; t++)
    {
        const EngUInt32 source = order[t];
        for (int k = 0; k < 3; k++)
            sorted->indices.push_back(mesh->indices[(size_t)source * 3 + k]);
        const EngUInt32 attribute = mesh->attributes[source];
        sorted->attributes.push_back(attribute);
        if (sorted->subsets.empty() || sorted->subsets.back().attribute != attribute)
            sorted->subsets.push_back({attribute, (EngUInt32)t, 0});
        sorted->subsets.back().triangle_count++;
    }
    data->mesh = sorted;
    return k_ok;
}

// Needs the sorted mesh from OptimiseMeshData_DX9 and builds what drawing reads: a copy with the
// subsets and the expanded vertices.
void EngXfileDX9::UpdateLocalMeshes_DX9(_SMeshData* data)
{
    if (!data || !data->mesh) return;
    if (data->local)
    {
        DebugError(ENG_FN, "Mesh data already created");
        return;
    }
    data->local = new _EngXfileMesh(*data->mesh);
    if (data->vertex_buffer)
    {
        DebugError(ENG_FN, "Already have vertex buffer");
        return;
    }
    // The drawn copy: every triangle's three vertices in subset order.
    const _EngXfileMesh& local = *data->local;
    data->vertex_buffer = new PlatVertex[local.indices.size() ? local.indices.size() : 1];
    // A vertex shared by several triangles is repeated, so triangle t starts at entry 3t and can
    // be drawn without an index list.
    for (size_t i = 0; i < local.indices.size(); i++)
        data->vertex_buffer[i] = local.vertices[local.indices[i]];
}

void EngXfileDX9::Draw()
{
    if (m_has_vertex_cache)
        DrawMeshData_DX9(&m_vertex_cache);
    else if (m_has_strip_reordered)
        DrawMeshData_DX9(&m_strip_reordered);
    else if (m_has_attribute_sorted)
        DrawMeshData_DX9(&m_attribute_sorted);
}

// Returns quietly when there is no backend, device or expanded data. A triangle whose attribute is
// not below the material count matches no pass of the loop and is not drawn.
void EngXfileDX9::DrawMeshData_DX9(_SMeshData* data)
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    EngDeviceDX9* device = eng_main_device ? eng_main_device->GetDX9() : nullptr;
    if (!backend || !device || !data || !data->local || !data->vertex_buffer) return;
    const _EngXfileMesh& local = *data->local;
    // The textured flag tracks whether this loop has left a texture set, so the device is told to
    // drop it just when an untextured material follows or the loop ends.
    bool drawn = false, textured = false;
    for (EngUInt32 i = 0; i < m_num_materials; i++)
    {
        backend->SetMaterial(m_materials[i]);
        if (m_textures[i].IsCreated())
        {
            m_textures[i].SetDx9D3dDeviceTextureToTexture();
            textured = true;
        }
        else if (textured)
        {
            device->SetNoTexture();
            textured = false;
        }
        // A subset from triangle 1 with two triangles starts at vertex 3 and covers vertices 3 to
        // 8.
        for (const _EngXfileSubset& subset : local.subsets)
            if (subset.attribute == i && subset.triangle_count)
                backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, (int)subset.triangle_count,
                                       data->vertex_buffer + (size_t)subset.first_triangle * 3, local.format);
        drawn = true;
    }
    if (drawn) device->SetMaterialToDefault();
    if (textured) device->SetNoTexture();
}

// The pointers are nulled after freeing, so a second release does nothing and the "already" checks
// in the building steps pass on the next load.
void EngXfileDX9::ReleaseMeshData(_SMeshData* data)
{
    if (!data) return;
    delete data->mesh;
    delete data->local;
    delete[] data->vertex_buffer;
    *data = {nullptr, nullptr, nullptr};
}

// Replaces the texture of one material. With onlyIfMissing set, a model without materials or a
// texture already present counts as success.
char EngXfileDX9::SetMaterialTextureFromFile(int material, const char* path, char alpha, char alphaType,
                                             char onlyIfMissing)
{
    if (!m_materials || !m_num_materials)
    {
        if (onlyIfMissing) return 1;
        DebugError(ENG_FN, "No m_materials");
        return 0;
    }
    if (material < 0 || (EngUInt32)material >= m_num_materials)
    {
        DebugError(ENG_FN, "Model only has %u m_materials [%d]", m_num_materials, material);
        return 0;
    }
    if (onlyIfMissing && m_textures[material].IsCreated()) return 1;
    // The old texture goes before the path is looked at, so a null or empty path simply removes
    // it, and a failed load leaves the material without one.
    m_textures[material].Destroy();
    if (!path || !path[0]) return 1;
    if (!LoadMaterialTexture((EngUInt32)material, path, alpha, alphaType))
    {
        DebugError(ENG_FN, "Could not load texture <%s> for model", path);
        return 0;
    }
    return 1;
}

// May be called on an empty or half-loaded object. The textures are destroyed while the count is
// still known, and Clear comes last because it overwrites the pointers and the count.
void EngXfileDX9::Destroy()
{
    if (m_textures)
        for (EngUInt32 i = 0; i < m_num_materials; i++)
            m_textures[i].Destroy();
    delete[] m_textures;
    delete[] m_materials;
    ReleaseMeshData(&m_attribute_sorted);
    ReleaseMeshData(&m_strip_reordered);
    ReleaseMeshData(&m_vertex_cache);
    Clear();
}
