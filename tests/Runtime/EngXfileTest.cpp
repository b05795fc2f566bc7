// .x models on the null back-end: loading the fixture box, the conversion at
// load, material textures and the callback, drawing by material, and loads
// that must fail and leave the model empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "EngTexture.h"
#include "EngXfile.h"
#include "ImageFixtures.h"

namespace
{
// Gives each test its own folder with a copy of the box model and the two textures it names, plus
// one model that the helpers load into. The text of the box is kept in memory so that tests can
// write altered versions of it.
class XfileTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // A folder per test: tests run side by side and rewrite their files.
        const std::string name = std::string("xfile_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = TestScratchFolder(name.c_str());
        // CRIBBAGE_FIXTURES must be set in the environment. A file that cannot be opened gives an
        // empty text, which the assertion below turns into a failure before the test body runs.
        std::ifstream in(std::string(getenv("CRIBBAGE_FIXTURES")) + "/box.x", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        box = text.str();
        ASSERT_FALSE(box.empty());
        Write("box.x", box);
        ASSERT_TRUE(WriteBytes(folder + "/box_a.png", MakePng(2, 2, std::vector<uint32_t>(4, 0xFFFF0000))));
        ASSERT_TRUE(WriteBytes(folder + "/box_b.png", MakePng(2, 2, std::vector<uint32_t>(4, 0xFF0000FF))));
    }
    void TearDown() override
    {
        // The model goes first, so that its textures and meshes are released while the drawing
        // set-up of the base fixture still stands.
        model.Destroy();
        DrawTest::TearDown();
    }

    void Write(const char* name, const std::string& text)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
    }

    // Changes the first occurrence only. If the text is not found the test fails here, because an
    // unchanged box would load and hide what the case was meant to break.
    std::string Replaced(const char* from, const char* to)
    {
        std::string text = box;
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos) text.replace(at, strlen(from), to);
        return text;
    }

    // May be called again without a Destroy: a new load replaces the previous model. The defaults
    // are scale 1, no conversion and no callback.
    char Load(const char* name = "box.x", const _XfileConvert* convert = nullptr, float sx = 1, float sy = 1,
              float sz = 1, EngXfileMaterialCB callback = nullptr, void* context = nullptr)
    {
        return model.LoadFromFile(folder.c_str(), name, sx, sy, sz, convert, 0, 0, callback, context, nullptr);
    }

    // Use after a successful load only. The reference points into the model and does not outlast
    // the next load, so data to be compared with a later load must be copied.
    const _EngXfileMesh& Mesh()
    {
        const _SMeshData* data = model.GetDX9()->GetMeshData(0);
        EXPECT_NE(nullptr, data);
        return *data->mesh;
    }

    // The vertices as loaded with no conversion.
    std::vector<PlatVertex> Plain()
    {
        // A separate model, so the one under test is left alone. The vertices are copied out
        // before Destroy.
        EngXfile plain;
        EXPECT_EQ(1, plain.LoadFromFile(folder.c_str(), "box.x", 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr));
        std::vector<PlatVertex> vertices = plain.GetDX9()->GetMeshData(0)->mesh->vertices;
        plain.Destroy();
        return vertices;
    }

    std::string folder, box;
    EngXfile model;
};

struct CallbackLog
{
    std::vector<std::string> calls;
    // The callback hands out a pointer into this string, so it must not change while a load is
    // running.
    std::string answer_for_1;
};

// Records each request and gives a file of its own for material 1 when one is set. Null leaves the
// choice to the loader.
char* Answer(EngXfile*, int material, char* directory, char* name, void* context, void*)
{
    CallbackLog* log = (CallbackLog*)context;
    log->calls.push_back(std::to_string(material) + " " + (directory ? directory : "-") + " " + name);
    return material == 1 && !log->answer_for_1.empty() ? &log->answer_for_1[0] : nullptr;
}
} // namespace

TEST_F(XfileTest, FixtureBoxLoadsWithMaterialsTexturesAndSphere)
{
    ASSERT_EQ(1, Load());
    EngXfileDX9* half = model.GetDX9();
    EXPECT_EQ(1, half->IsLoaded());
    ASSERT_EQ(2u, half->GetNumMaterials());
    const PlatMaterial* second = half->GetMaterial(1);
    EXPECT_EQ(0.5f, second->diffuse[0]);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(second->diffuse[i], second->ambient[i]);
    EXPECT_EQ(8.0f, second->power);
    EXPECT_EQ(0.2f, second->specular[0]);
    EXPECT_EQ(1, half->GetTexture(0)->IsCreated());
    EXPECT_EQ(1, half->GetTexture(1)->IsCreated());

    // Scale 1 and no conversion: the vertices stand as written; the sphere is still worked out.
    const _EngXfileMesh& mesh = Mesh();
    // Six faces of four vertices: corners are not shared between faces, as each face has its own
    // normals and texture coordinates.
    ASSERT_EQ(24u, mesh.vertices.size());
    EXPECT_EQ(PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_TEX1, mesh.format);
    const PlatVertex& v = mesh.vertices[2];
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(-1.0f, v.y);
    EXPECT_EQ(1.0f, v.z);
    EXPECT_EQ(-1.0f, v.ny);
    EXPECT_EQ(1.0f, v.u);
    EXPECT_EQ(1.0f, v.v);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(0.0f, half->GetBoundingSphereCentre()[i], 1e-6f);
    // The box runs from -1 to 1 on each axis, so its corners lie sqrt(1 + 1 + 1) from the centre.
    EXPECT_NEAR(sqrtf(3.0f), half->GetBoundingSphereRadius(), 1e-5f);

    // One attribute-sorted form stands for all three.
    EXPECT_EQ(nullptr, half->GetMeshData(1));
    EXPECT_EQ(nullptr, half->GetMeshData(2));
    ASSERT_EQ(2u, mesh.subsets.size());
    EXPECT_EQ(6u, mesh.subsets[0].triangle_count);
    EXPECT_EQ(6u, mesh.subsets[1].first_triangle);
    EXPECT_FALSE(DrawLogHas("optimize"));
}

TEST_F(XfileTest, DrawGoesMaterialByMaterialThenBackToTheDefaults)
{
    ASSERT_EQ(1, Load());
    // Loading can leave records of its own, so both the calls and the drawn triangles are emptied
    // to count only what Draw does.
    record->calls.clear();
    ClearDrawn();
    model.Draw();
    ASSERT_EQ(2u, record->drawn.size());
    EXPECT_EQ(18u, record->drawn[0].size()); // six triangles a material
    EXPECT_NE(0u, record->drawn_textures[0]);
    EXPECT_NE(0u, record->drawn_textures[1]);
    EXPECT_NE(record->drawn_textures[0], record->drawn_textures[1]);
    EXPECT_EQ(3, PlatNullRenderCountCalls("SetMaterial")); // two materials, then the default
    // Draw leaves no texture set, so whatever is drawn next does not pick up the last one of the
    // model.
    EXPECT_EQ(0u, record->texture);
    // The first subset's triangles are the first material's faces: the -y face comes first.
    EXPECT_EQ(-1.0f, record->drawn[0][0].y);
    EXPECT_EQ(-1.0f, record->drawn[0][0].ny);

    // An untextured material between textured ones takes the texture off.
    ASSERT_EQ(1, model.SetMaterialTextureFromFile(0, "", 0, 0, 0));
    ClearDrawn();
    model.Draw();
    EXPECT_EQ(0u, record->drawn_textures[0]);
    EXPECT_NE(0u, record->drawn_textures[1]);
    EXPECT_EQ(0u, record->texture);
}

TEST_F(XfileTest, ConversionFollowsItsOrder)
{
    const std::vector<PlatVertex> plain = Plain();
    const float a = 0.7f, c = 0.3f;
    _XfileConvert convert = {};
    convert.rotation[0] = a;
    convert.rotation[2] = c;
    convert.flip_u = 1;
    // The rotation, flips, swaps and negation are switched on together, and the scales and angles
    // all differ, so steps taken in another order would give other numbers.
    convert.swap_uv = 1;
    convert.negate_position[0] = 1;
    convert.swap_position_yz = 1;
    ASSERT_EQ(1, Load("box.x", &convert, 2, 3, 4));
    const _EngXfileMesh& mesh = Mesh();
    ASSERT_EQ(plain.size(), mesh.vertices.size());
    for (size_t i = 0; i < plain.size(); i++)
    {
        const PlatVertex& p = plain[i];
        // Order 0: about z by c, then about x by a (row vectors).
        float x = p.x * cosf(c) - p.y * sinf(c), y = p.x * sinf(c) + p.y * cosf(c), z = p.z;
        const float y2 = y * cosf(a) - z * sinf(a), z2 = y * sinf(a) + z * cosf(a);
        y = y2;
        z = z2;
        // The order matters from here: negation and scale act on the axes before the swap, so y is
        // scaled by 3 and ends up in z.
        x = -x;                 // negated
        x *= 2, y *= 3, z *= 4; // scaled
        const PlatVertex& v = mesh.vertices[i];
        EXPECT_NEAR(x, v.x, 1e-5f) << i;
        EXPECT_NEAR(z, v.y, 1e-5f) << i; // y and z swapped
        EXPECT_NEAR(y, v.z, 1e-5f) << i;
        // u flipped first, then swapped into v.
        EXPECT_EQ(p.v, v.u) << i;
        EXPECT_EQ(1.0f - p.u, v.v) << i;
    }

    // Cleared first, so that the reversed winding is the only difference between the two loads
    // below.
    convert = {};
    convert.reverse_winding = 1;
    ASSERT_EQ(1, Load());
    // A copy, because the next load replaces the indices it comes from.
    const std::vector<EngUInt16> before = Mesh().indices;
    ASSERT_EQ(1, Load("box.x", &convert));
    const std::vector<EngUInt16>& after = Mesh().indices;
    ASSERT_EQ(before.size(), after.size());
    for (size_t t = 0; t < before.size(); t += 3)
    {
        EXPECT_EQ(before[t], after[t]);
        EXPECT_EQ(before[t + 1], after[t + 2]);
        EXPECT_EQ(before[t + 2], after[t + 1]);
    }
}

TEST_F(XfileTest, MissingNormalsAreMadeFromTheFaces)
{
    // Without normals the vertices have no 24 or 32-byte layout: the scale cannot be applied.
    const size_t from = box.find(" MeshNormals {"), to = box.find(" MeshTextureCoords {");
    ASSERT_NE(std::string::npos, from);
    // Cuts out the whole normals block and keeps the text before and after it.
    Write("bare.x", box.substr(0, from) + box.substr(to));
    ASSERT_EQ(1, Load("bare.x", nullptr, 2, 2, 2));
    // The load succeeds with the vertices unscaled. 0x102 is position and one texture coordinate
    // set; the normals are added after the scale step, which is why the format checked below does
    // have them.
    EXPECT_TRUE(DrawLogHas("Unknown FVF [0x102]- cannot apply scale"));
    const _EngXfileMesh& mesh = Mesh();
    EXPECT_EQ(PLAT_FVF_XYZ | PLAT_FVF_NORMAL | PLAT_FVF_TEX1, mesh.format);
    // Each face's vertices face out of the box, the side the face is drawn from.
    EXPECT_EQ(-1.0f, mesh.vertices[0].y);
    EXPECT_NEAR(-1.0f, mesh.vertices[0].ny, 1e-6f);
    EXPECT_NEAR(1.0f, mesh.vertices[4].nz, 1e-6f);

    // A vertex shared by two faces gets the normalised sum of their normals.
    Write("bend.x", "xof 0302txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;; 2; 3;0,2,1;, 3;0,1,3;; }");
    // With edges taken from the first corner, the normal is third edge x second edge: 0,2,1 gives
    // (0,0,1) and 0,1,3 gives (0,1,0). Their sum (0,1,1) has length sqrt(2), so y and z become
    // sqrt(0.5).
    ASSERT_EQ(1, Load("bend.x"));
    const PlatVertex& shared = Mesh().vertices[0];
    EXPECT_NEAR(0.0f, shared.nx, 1e-6f);
    EXPECT_NEAR(sqrtf(0.5f), shared.ny, 1e-6f);
    EXPECT_NEAR(sqrtf(0.5f), shared.nz, 1e-6f);
}

TEST_F(XfileTest, MaterialCallbackChoosesTextureFiles)
{
    CallbackLog log;
    log.answer_for_1 = folder + "/box_a.png";
    ASSERT_EQ(1, Load("box.x", nullptr, 1, 1, 1, Answer, &log));
    // One call for each material, in order, with the folder and the name stored in the file,
    // before any answer replaces it.
    ASSERT_EQ(2u, log.calls.size());
    EXPECT_EQ("0 " + folder + " box_a.png", log.calls[0]);
    EXPECT_EQ("1 " + folder + " box_b.png", log.calls[1]);
    // Null for material 0: directory and stored name; material 1 the answer.
    EXPECT_EQ(1, model.GetDX9()->GetTexture(0)->IsCreated());
    EXPECT_EQ(1, model.GetDX9()->GetTexture(1)->IsCreated());

    // A texture that does not load leaves its material untextured and the model loaded.
    log.answer_for_1 = folder + "/missing.png";
    ASSERT_EQ(1, Load("box.x", nullptr, 1, 1, 1, Answer, &log));
    EXPECT_TRUE(DrawLogHas(("Could not load texture <" + folder + "/missing.png>").c_str()));
    EXPECT_EQ(0, model.GetDX9()->GetTexture(1)->IsCreated());
}

TEST_F(XfileTest, SetMaterialTextureFromFile)
{
    // The last argument asks for a texture only where one is missing. On an empty model that
    // succeeds with nothing to do, while the plain request in the next line is an error.
    EXPECT_EQ(1, model.SetMaterialTextureFromFile(0, "x.png", 0, 0, 1));
    EXPECT_EQ(0, model.SetMaterialTextureFromFile(0, "x.png", 0, 0, 0));
    EXPECT_TRUE(DrawLogHas("No m_materials"));
    ASSERT_EQ(1, Load());
    EXPECT_EQ(0, model.SetMaterialTextureFromFile(5, "x.png", 0, 0, 0));
    EXPECT_TRUE(DrawLogHas("Model only has 2 m_materials [5]"));
    EXPECT_EQ(0, model.SetMaterialTextureFromFile(-1, "x.png", 0, 0, 0));
    // Only if missing: a loaded texture stays.
    EXPECT_EQ(1, model.SetMaterialTextureFromFile(0, "nothing.png", 0, 0, 1));
    EXPECT_EQ(1, model.GetDX9()->GetTexture(0)->IsCreated());
    EXPECT_EQ(1, model.SetMaterialTextureFromFile(0, "", 0, 0, 0));
    EXPECT_EQ(0, model.GetDX9()->GetTexture(0)->IsCreated());
    EXPECT_EQ(0, model.SetMaterialTextureFromFile(0, (folder + "/nothing.png").c_str(), 0, 0, 0));
    EXPECT_TRUE(DrawLogHas("for model"));
    // Files named ".dat" are read as JPEG pictures.
    ASSERT_TRUE(WriteBytes(folder + "/skin.dat", MakeJpeg(8, 8, std::vector<uint32_t>(64, 0xFF808080))));
    EXPECT_EQ(1, model.SetMaterialTextureFromFile(1, (folder + "/skin.dat").c_str(), 0, 0, 0));
    EXPECT_EQ(1, model.GetDX9()->GetTexture(1)->IsCreated());
}

TEST_F(XfileTest, BrokenFilesFailCleanlyAndLeaveTheModelEmpty)
{
    EXPECT_EQ(0, model.LoadFromFile(folder.c_str(), nullptr, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(DrawLogHas("No filename"));
    EXPECT_EQ(0, Load(""));
    EXPECT_TRUE(DrawLogHas("Invalid filename <>"));
    // A name of 512 characters is refused and not cut short.
    EXPECT_EQ(0, Load(std::string(512, 'a').c_str()));
    EXPECT_EQ(0, Load("absent.x"));
    EXPECT_TRUE(DrawLogHas("File does not exist <"));

    // Each case spoils one thing in the box. The vertices are numbered 0 to 23, so index 24 is the
    // first one out of range, and the huge count does not fit in 32 bits.
    struct Case
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", box.substr(0, box.size() * 2 / 3)},
        {"face index equal to the vertex count", Replaced("4;20,21,22,23;;", "4;20,21,22,24;;")},
        {"count larger than the data", Replaced("Mesh Box {\n 24;", "Mesh Box {\n 2400;")},
        {"negative count", Replaced("MeshTextureCoords {\n  24;", "MeshTextureCoords {\n  -24;")},
        {"huge count", Replaced("MeshNormals {\n  6;", "MeshNormals {\n  99999999999999;")},
        {"binary header", Replaced("xof 0302txt 0032", "xof 0303bin 0032")},
    };
    for (const Case& c : cases)
    {
        // Starting from a loaded model shows that a failed load clears the old one instead of
        // leaving it in place.
        ASSERT_EQ(1, Load()); // a loaded model goes first
        Write("broken.x", c.text);
        // Without this the failure message of an earlier case would satisfy the check below.
        DebugResetForTests();
        EXPECT_EQ(0, Load("broken.x")) << c.name;
        EXPECT_TRUE(DrawLogHas("LoadMesh_DX9 failed")) << c.name;
        EngXfileDX9* half = model.GetDX9();
        EXPECT_EQ(0, half->IsLoaded()) << c.name;
        EXPECT_EQ(0u, half->GetNumMaterials()) << c.name;
        EXPECT_EQ(nullptr, half->GetMeshData(0)) << c.name;
        EXPECT_EQ(0.0f, half->GetBoundingSphereRadius()) << c.name;
        ClearDrawn();
        // Drawing an empty model is allowed and draws nothing.
        model.Draw();
        EXPECT_TRUE(record->drawn.empty()) << c.name;
    }
}
