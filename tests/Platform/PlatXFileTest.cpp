// The text .x reader: what it makes of faces, normals, coordinates and
// materials, what it skips, and the files it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "PlatXFile.h"

namespace
{
// Always collects the reason, then copies it out for callers that ask; their string is overwritten
// on success too.
bool Parse(const std::string& text, PlatXFileMesh* mesh, std::string* error = nullptr)
{
    std::string reason;
    const bool ok = PlatXFileParse(text.data(), text.size(), mesh, &reason);
    if (error) *error = reason;
    return ok;
}

// Reads a whole file from the folder that the CRIBBAGE_FIXTURES environment variable must name. A
// file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(getenv("CRIBBAGE_FIXTURES")) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pentagon and a triangle sharing corner 0; the triangle gives corner 0 a
// second normal. Frames, templates and unknown objects round it are skipped.
const char* k_shapes = R"(xof 0303txt 0032
template Unused { <11111111-2222-3333-4444-555555555555> DWORD a; }
Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } Frame Inner { } }
Material Shared { 0.1;0.2;0.3;1.0;; 5.0; 0;0;0;; 0;0;0;; }
Mesh {
 6;
 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;, 5;5;5;;
 2;
 5;0,1,2,3,4;,
 3;0,4,5;;
 VertexDuplicationIndices { 6; 6; 0,1,2,3,4,5;; }
 MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 5;0,0,0,0,0;, 3;1,0,1;; }
 MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;, 0.25;0.75;; }
 MeshMaterialList { 2; 2; 1, 0;;
  { Shared }
  Material { 1;1;1;0.5;; 2.0; 0.5;0.5;0.5;; 0.1;0.1;0.1;; TextureFilename { "cards\\face.dat"; } }
 }
}
)";
} // namespace

TEST(PlatXFileTest, FacesAreFannedAndVerticesSplitPerNormal)
{
    PlatXFileMesh mesh;
    std::string error;
    ASSERT_TRUE(Parse(k_shapes, &mesh, &error)) << error;
    // Five-corner face: three triangles fanned from corner 0; then the triangle,
    // whose corners 0 and 5 carry the second normal and get vertices of their own.
    const std::vector<EngUInt16> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 6, 4, 5};
    // Corners 0, 4 and 5 of the second face use normals 1, 0 and 1. Vertex 4 is shared with the
    // pentagon, 5 is first used here and keeps its number, and 0 is already taken with normal 0,
    // so its copy is appended as 6.
    EXPECT_EQ(indices, mesh.indices);
    // One entry per triangle, not per face: the pentagon's material 1 is repeated for its three
    // triangles, and the last triangle has material 0.
    EXPECT_EQ((std::vector<EngUInt32>{1, 1, 1, 0}), mesh.attributes);
    ASSERT_EQ(7u, mesh.GetNumVertices());
    EXPECT_EQ(0.0f, mesh.positions[6 * 3]); // the copy of position 0
    EXPECT_EQ(1.0f, mesh.normals[6 * 3]);   // with the second normal
    EXPECT_EQ(1.0f, mesh.normals[0 * 3 + 2]);
    EXPECT_EQ(1.0f, mesh.normals[5 * 3]);
    EXPECT_EQ(0.0f, mesh.uvs[6 * 2]); // coordinates follow the position
    EXPECT_EQ(0.25f, mesh.uvs[5 * 2]);

    ASSERT_EQ(2u, mesh.materials.size());
    EXPECT_EQ(0.2f, mesh.materials[0].diffuse[1]); // the referenced top-level material
    EXPECT_EQ(5.0f, mesh.materials[0].power);
    EXPECT_EQ("", mesh.materials[0].texture);
    EXPECT_EQ(0.5f, mesh.materials[1].diffuse[3]);
    EXPECT_EQ(0.1f, mesh.materials[1].emissive[2]);
    // The raw string in k_shapes holds two backslashes and so does this literal, each written
    // escaped; the reader does not fold the pair into one.
    EXPECT_EQ("cards\\\\face.dat", mesh.materials[1].texture); // stored as written
}

TEST(PlatXFileTest, MeshWithoutExtrasGetsOneWhiteMaterial)
{
    PlatXFileMesh mesh;
    ASSERT_TRUE(Parse("xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", &mesh));
    // Normals and coordinates stay empty rather than being made up, while a material is supplied
    // so that attribute 0 has an entry to refer to.
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.uvs.empty());
    ASSERT_EQ(1u, mesh.materials.size());
    EXPECT_EQ(1.0f, mesh.materials[0].diffuse[0]);
    EXPECT_EQ((std::vector<EngUInt32>{0}), mesh.attributes);
}

TEST(PlatXFileTest, BrokenFilesFailAndLeaveTheMeshEmpty)
{
    const std::string box = Fixture("box.x");
    // An empty text would make box.substr(16) below throw std::out_of_range.
    ASSERT_FALSE(box.empty());
    // Edits a copy, so box stays whole for the last check. Only the first match changes.
    auto replaced = [&](const char* from, const char* to)
    {
        std::string text = box;
        const size_t at = text.find(from);
        // Without this, an edit whose pattern is not in the fixture would pass on the unbroken
        // box, and the failure would look like the reader's. It is EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos) text.replace(at, strlen(from), to);
        return text;
    };
    std::string deep = "xof 0302txt 0032\nFrame A {";
    for (int i = 0; i < 40; i++)
        deep += " Frame {";
    // One brace more than the loop above opened, for Frame A, so the text is balanced.
    for (int i = 0; i < 41; i++)
        deep += " }";
    // The huge face count is 2^32 + 6, which would wrap to the correct 6 in 32 bits. Index 24 is
    // the first one past 24 vertices, numbered 0 to 23. The header is 16 characters long, hence
    // substr(16).
    struct Case
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", box.substr(0, box.size() / 2)},
        {"truncated in the last brace", box.substr(0, box.rfind('}'))},
        {"face index equal to the vertex count", replaced("4;20,21,22,23;;", "4;20,21,22,24;;")},
        {"vertex count larger than the data", replaced("Mesh Box {\n 24;", "Mesh Box {\n 2400;")},
        {"normal count larger than the data", replaced("MeshNormals {\n  6;", "MeshNormals {\n  600;")},
        {"negative face count", replaced(" 6;\n 4;0,1,2,3;", " -6;\n 4;0,1,2,3;")},
        {"huge face count", replaced(" 6;\n 4;0,1,2,3;", " 4294967302;\n 4;0,1,2,3;")},
        {"more vertices than 16-bit indices reach", replaced("Mesh Box {\n 24;", "Mesh Box {\n 65536;")},
        {"material index past the materials", replaced("  0,\n  0,\n  0,", "  0,\n  2,\n  0,")},
        {"texture coordinates not matching the vertices",
         replaced("MeshTextureCoords {\n  24;", "MeshTextureCoords {\n  23;")},
        {"normal face with a different corner count", replaced("4;5,5,5,5;;", "3;5,5,5;;")},
        {"face of two corners", replaced("4;0,1,2,3;,", "2;0,1;,")},
        {"a word for a number", replaced("-1.000000;-1.000000;-1.000000;,", "-1.000000;minus;-1.000000;,")},
        {"unterminated texture name", replaced("\"box_b.png\";", "\"box_b.png;")},
        {"binary header", replaced("xof 0302txt 0032", "xof 0302bin 0032")},
        {"compressed header", replaced("xof 0302txt 0032", "xof 0302tzip0032")},
        {"64-bit floats", replaced("xof 0302txt 0032", "xof 0302txt 0064")},
        {"no header", box.substr(16)},
        {"nesting too deep", deep},
        {"no mesh", "xof 0302txt 0032\nHeader { 1; 0; 1; }\n"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        PlatXFileMesh mesh;
        mesh.positions.assign(3, 1.0f); // left over from before: must be cleared
        std::string error;
        EXPECT_FALSE(Parse(c.text, &mesh, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(mesh.positions.empty() && mesh.indices.empty() && mesh.materials.empty()) << c.name;
    }
    // The unedited box must still load, or the refusals above would prove nothing. Its six faces
    // of four corners give two triangles each, 12 in all.
    PlatXFileMesh mesh;
    EXPECT_TRUE(Parse(box, &mesh));
    EXPECT_EQ(24u, mesh.GetNumVertices());
    EXPECT_EQ(12u, mesh.GetNumTriangles());
}

TEST(PlatXFileTest, FileLoadIsCappedInSize)
{
    PlatXFileMesh mesh;
    std::string error;
    EXPECT_FALSE(PlatXFileLoad("scratch_no_such_model.x", &mesh, &error));
    // The size claims more than the literal holds, so it has to be refused before the text is
    // read.
    EXPECT_FALSE(PlatXFileParse("xof", PLAT_XFILE_MAX_SIZE + 1, &mesh, &error));
    EXPECT_EQ("File too large", error);
    const std::string path = std::string(getenv("CRIBBAGE_FIXTURES")) + "/box.x";
    EXPECT_TRUE(PlatXFileLoad(path.c_str(), &mesh, &error)) << error;
}
