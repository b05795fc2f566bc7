#pragma once
// Our own reader of the text form of .x model files, for the subset the
// engine's models use: the header "xof 0302txt 0032" or "xof 0303txt 0032";
// a top-level Mesh with its faces (fanned into triangles), MeshNormals,
// MeshTextureCoords and MeshMaterialList with Material and TextureFilename.
// Templates, frames and every other object are skipped by their braces;
// binary and compressed files are refused.
//
// The reader is bounded: files above PLAT_XFILE_MAX_SIZE, counts that the data
// does not hold, more than 65,535 vertices, face indices outside the vertices
// and nesting deeper than PLAT_XFILE_MAX_DEPTH all fail the read.
#include <string>
#include <vector>

#include "EngTypes.h"

#define PLAT_XFILE_MAX_SIZE (16u * 1024u * 1024u)
#define PLAT_XFILE_MAX_DEPTH 32
#define PLAT_XFILE_MAX_VERTICES 65535u

struct PlatXFileMaterial
{
    float diffuse[4]; // r, g, b, a
    float power;
    float specular[3];
    float emissive[3];
    std::string texture; // as stored; empty when the material names none
};

// One mesh as it is drawn: a vertex is one position with one normal, so a
// position whose faces give it different normals appears once per normal.
struct PlatXFileMesh
{
    std::vector<float> positions;      // 3 per vertex
    std::vector<float> normals;        // 3 per vertex; empty when the file has none
    std::vector<float> uvs;            // 2 per vertex; empty when the file has none
    std::vector<EngUInt16> indices;    // 3 per triangle
    std::vector<EngUInt32> attributes; // the material of each triangle
    std::vector<PlatXFileMaterial> materials;

    EngUInt32 GetNumVertices() const { return (EngUInt32)(positions.size() / 3); }
    EngUInt32 GetNumTriangles() const { return (EngUInt32)(indices.size() / 3); }
};

// Reads the text in memory; false with a reason in error (mesh emptied) when it is refused.
bool PlatXFileParse(const char* text, size_t size, PlatXFileMesh* mesh, std::string* error);
// Reads the file at path (the file layer's path rules).
bool PlatXFileLoad(const char* path, PlatXFileMesh* mesh, std::string* error);
