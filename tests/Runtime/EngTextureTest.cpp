// Textures, quads, triangle lists, lights and the dimmer on the null back-end.
#include <cfloat>
#include <climits>
#include <cmath>

#include "DrawTestSupport.h"
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "EngTriangleList.h"
#include "EngVertexBufferDX9.h"
#include "ImageFixtures.h"

namespace
{
// A position with no depth. It holds clip-space values for 3-D quads and window pixels for 2-D
// ones, depending on which quad a test compares.
struct Corner
{
    float x, y;
};

// Corners are compared in the order in which the quad stores them: bottom-left, top-left,
// bottom-right, top-right. Expected values have to be listed that way, also for 2-D quads, where y
// grows downwards and the first corner therefore has the larger y.
void ExpectCorners(const std::vector<PlatVertex>& v, const Corner (&expected)[4])
{
    // A failed ASSERT leaves this helper but not the calling test. It stops the loop from reading
    // past a short vertex list; the caller carries on.
    ASSERT_EQ(4u, v.size());
    for (int i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(expected[i].x, v[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(expected[i].y, v[i].y) << "corner " << i;
    }
}

std::string WriteFixture(const char* name, const Bytes& bytes)
{
    std::string path = TestScratchFolder("textures") + "/" + name;
    // ASSERT cannot be used in a function that returns a value, so a failed write is recorded here
    // and the path is returned all the same.
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

std::vector<uint32_t> Solid(int w, int h, uint32_t argb)
{
    // The cast comes before the multiplication, so the product is worked out in size_t and not in
    // int.
    return std::vector<uint32_t>((size_t)w * h, argb);
}
} // namespace

TEST(EngTextureWithoutDevice, DoesNothingUntilLoaded)
{
    DebugResetForTests();
    EngTexture texture("early", 0);
    EXPECT_EQ(0, texture.IsCreated());
    texture.PositionRatioed(0, 0, 100, 100);
    texture.Draw();
    EXPECT_EQ(0, texture.GetWidth());
    EXPECT_EQ(0, texture.LoadFromFile("nothing.png", 1, 2));
    EngTexture named("label", 1);
    EXPECT_TRUE(DrawLogHas("Cannot set name if not contstructing."));
    EngTriangleList list;
    // Type and count would be acceptable, as lists of this layout are made with 6 triangles
    // further down. What makes Create fail here is that there is no device.
    EXPECT_EQ(0, list.Create(ETLT_POS_COL, nullptr, 4));
}

// Adds nothing to DrawTest, which supplies device, record and program; the subclass gives the
// tests below their own suite name. The test above uses plain TEST because it has to run without
// that setup.
class TextureTest : public DrawTest
{
};

TEST_F(TextureTest, LoadKeepsTheFileSizeAndInsetsCoordinatesByHalfATexel)
{
    // Width and height differ so that swapped axes would show up. Half a texel is 0.5 / 64 =
    // 0.0078125 across and 0.5 / 32 = 0.015625 down.
    std::string path = WriteFixture("0101.dat", MakePng(64, 32, Solid(64, 32, 0xFF336699)));
    EngTexture texture("card", 0);
    EXPECT_EQ(0, texture.IsCreated());
    ASSERT_EQ(1, texture.LoadFromFileUsingExt(path.c_str(), 1, 2, ETFE_PNG));
    EXPECT_EQ(1, texture.IsCreated());
    EXPECT_EQ(64, texture.GetWidth());
    EXPECT_EQ(32, texture.GetHeight());
    EXPECT_EQ(4, texture.GetBytesPerPixel());

    // The layout space is 640 x 480 units, so this rectangle fills the whole clip space from -1 to
    // 1 on both axes.
    texture.PositionRatioed(0, 0, 640, 480);
    ClearDrawn();
    texture.Draw();
    ASSERT_EQ(1u, record->drawn.size());
    const std::vector<PlatVertex>& v = record->drawn[0];
    ExpectCorners(v, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}});
    // Corner 1 is the top-left one and carries the inset itself; corner 2 is the bottom-right one
    // and carries one minus the inset, 1 - 0.0078125 = 0.9921875.
    EXPECT_FLOAT_EQ(0.0078125f, v[1].u);
    EXPECT_FLOAT_EQ(0.015625f, v[1].v);
    EXPECT_FLOAT_EQ(0.9921875f, v[2].u);
    EXPECT_FLOAT_EQ(0.984375f, v[2].v);
    EXPECT_EQ(PLAT_FVF_XYZ | PLAT_FVF_TEX1, record->drawn_formats[0]);
    EXPECT_NE(0u, record->drawn_textures[0]);
    EXPECT_EQ(0u, record->texture); // stage 0 cleared after the draw

    // Loading over an existing texture is reported in the log but still counts as success, so a
    // caller can't tell the two apart from the return value.
    ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), 1, 2));
    EXPECT_TRUE(DrawLogHas(("Texture already exists <" + path + ">").c_str()));

    // Pictures of other kinds keep their size too, whatever their name says.
    std::string tga = WriteFixture("0102.dat", MakeTga(5, 3, Solid(5, 3, 0x80FFFFFF), 32));
    // The name ends in .dat and no kind is passed, so the format has to come from the file's
    // contents. The odd 5 x 3 size would also show any rounding to powers of two.
    ASSERT_EQ(1, texture.LoadFromFile(tga.c_str(), 1, 2));
    EXPECT_EQ(5, texture.GetWidth());
    EXPECT_EQ(3, texture.GetHeight());
}

TEST_F(TextureTest, FailedLoadsAreReportedAsFailures)
{
    std::string good = WriteFixture("good.png", MakePng(4, 4, Solid(4, 4, 0xFFFFFFFF)));
    Bytes broken = MakePng(4, 4, Solid(4, 4, 0xFFFFFFFF));
    // Half a file still exists on disk, so this load gets past the existence check and fails while
    // the picture is being read.
    broken.resize(broken.size() / 2);
    std::string bad = WriteFixture("photo.png", broken);

    EngTexture texture("t", 0);
    ASSERT_EQ(1, texture.LoadFromFile(good.c_str(), 1, 2));
    EXPECT_EQ(0, texture.LoadFromFile(bad.c_str(), 1, 2));
    EXPECT_TRUE(DrawLogHas(("Could not load <" + bad + ">").c_str()));
    // A failed load also gives up the picture that was there before: the good 4 x 4 texture is
    // gone and the width reads 0.
    EXPECT_EQ(0, texture.IsCreated());
    EXPECT_EQ(0, texture.GetWidth());

    EXPECT_EQ(0, texture.LoadFromFile("", 1, 2));
    EXPECT_TRUE(DrawLogHas("No file specified"));
    EXPECT_EQ(0, texture.LoadFromFile("scratch_textures/none.png", 1, 2));
    EXPECT_TRUE(DrawLogHas("File does not exist <scratch_textures/none.png>"));
    // The ending of the name counts even when a kind is passed: .tiff is turned down here, while
    // the .dat name in the test above loads with the same ETFE_PNG.
    EXPECT_EQ(0, texture.LoadFromFileUsingExt("a.tiff", 1, 2, ETFE_PNG));
    EXPECT_TRUE(DrawLogHas("Unknown extension in file <a.tiff>"));

    // The half stays usable after a failure.
    EXPECT_EQ(1, texture.LoadFromFile(good.c_str(), 1, 2));
}

TEST_F(TextureTest, AlphaTypesShapeTheAlphaChannel)
{
    // The four pixels run row by row and are all grey, so brightness is simply the shared channel
    // value: 0xFF gives 255, 0x00 gives 0, 0x10 gives 16 and 0x30 gives 48.
    std::vector<uint32_t> pixels = {0x40FFFFFF, 0x40000000, 0xFF101010, 0xFF303030};
    std::string path = WriteFixture("alpha.tga", MakeTga(2, 2, pixels, 32));
    // One load of the same file per row: alpha and type go straight into LoadFromFile, and
    // expected lists the resulting alpha of the four pixels in file order.
    struct Case
    {
        char alpha, type;
        unsigned char expected[4];
    } cases[] = {
        {1, 2, {0x40, 0x40, 0xFF, 0xFF}}, // the file's own alpha
        {1, 3, {255, 0, 16, 48}},         // brightness
        {1, 0, {255, 255, 255, 255}},     // opaque
        {0, 3, {255, 255, 255, 255}},     // no alpha channel reads opaque
    };
    for (const Case& c : cases)
    {
        EngTexture texture("a", 0);
        ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), c.alpha, c.type));
        _EngTextureGetPixelDataInfo info;
        ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
        for (int i = 0; i < 4; i++)
        {
            unsigned char a = 0;
            // The index splits into column i % 2 and row i / 2, so pixel 2 is (0, 1). Channels
            // that aren't wanted may be passed as null.
            ASSERT_EQ(1, texture.GetPixelData(&info, i % 2, i / 2, nullptr, nullptr, nullptr, &a));
            EXPECT_EQ(c.expected[i], a) << "type " << (int)c.type << " pixel " << i;
        }
        // Each successful PrepareToGetPixelData is paired with this call before the texture goes
        // out of scope at the end of the loop body.
        texture.DoneWithPixelData(&info);
    }
}

TEST_F(TextureTest, PositioningAndItsLimits)
{
    EngTexture texture("t", 0);
    int w = 8, h = 8;
    // The size goes in by pointer, so the call could change it; the next check makes sure that 8
    // stays 8.
    ASSERT_EQ(1, texture.CreateEmptyTexture(&w, &h, 1));
    EXPECT_EQ(8, w);
    // Layout x maps to x / 320 - 1 and y to 1 - y / 240. The left edge 160 becomes -0.5, the right
    // edge 480 becomes 0.5, the top 120 becomes 0.5 and the bottom 360 becomes -0.5.
    texture.PositionRatioed(160, 120, 320, 240);
    ClearDrawn();
    texture.Draw();
    ExpectCorners(record->drawn.at(0), {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}});

    // A width of zero is refused. Twelve refusals give ten log entries, so the message stops
    // repeating after the tenth.
    for (int i = 0; i < 12; i++)
        texture.PositionRatioed(10, 10, 0, 50);
    EXPECT_EQ(10, DrawLogCount("Invalid sizes"));
    // The refused calls must leave the quad as it was, so this draw repeats the corners of the
    // last valid position.
    texture.Draw();
    ExpectCorners(record->drawn.at(1), {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}});

    // A 2-D texture is placed in window pixels, half a pixel wider on each side.
    EngTexture flat("f", 0);
    ASSERT_EQ(1, flat.CreateEmptyTexture2D(&w, &h, 1));
    // Layout units are scaled to the window: 320 / 640 * 800 = 400 and 240 / 480 * 600 = 300.
    // Widening by half a pixel then gives -0.5 to 400.5 and -0.5 to 300.5.
    flat.PositionRatioed(0, 0, 320, 240); // the window is 800 x 600
    ClearDrawn();
    flat.Draw();
    ExpectCorners(record->drawn.at(0), {{-0.5f, 300.5f}, {-0.5f, -0.5f}, {400.5f, 300.5f}, {400.5f, -0.5f}});
    EXPECT_EQ(PLAT_FVF_XYZRHW | PLAT_FVF_TEX1, record->drawn_formats[0]);
}

TEST_F(TextureTest, ColourAndNormalUpgradeTheQuadOnlyWhenNeeded)
{
    EngTexture texture("t", 0);
    int w = 4, h = 4;
    ASSERT_EQ(1, texture.CreateEmptyTexture(&w, &h, 1));
    texture.PositionRatioed(0, 0, 320, 240);
    // The arguments are left, top, right and bottom. Corner 0 at the bottom left therefore gets
    // (0.25, 1) and corner 3 at the top right gets (0.5, 0).
    texture.SetTextureCoordinates(0.25f, 0.0f, 0.5f, 1.0f);
    // The upgrades change this quad in place, so the pointer taken here keeps showing the current
    // type and vertices through the rest of the test.
    EngVertexBufferDX9* quad = texture.GetDX9()->GetQuad();

    // Opaque white would not alter the picture, so the quad keeps the smaller layout without a
    // colour per vertex.
    texture.SetColour(1, 1, 1, 1);
    EXPECT_EQ(EVBT_POS_TEX, quad->GetType());
    texture.SetColour(1, 1, 1, 0.5f);
    EXPECT_EQ(EVBT_POS_COL_TEX, quad->GetType());
    ClearDrawn();
    texture.Draw();
    const std::vector<PlatVertex>& v = record->drawn.at(0);
    ExpectCorners(v, {{-1, 0}, {-1, 1}, {0, 0}, {0, 1}});
    EXPECT_FLOAT_EQ(0.25f, v[0].u);
    EXPECT_FLOAT_EQ(1.0f, v[0].v);
    EXPECT_FLOAT_EQ(0.5f, v[3].u);
    EXPECT_FLOAT_EQ(0.0f, v[3].v);
    // Half opacity is 0.5 * 255 = 127.5, which is cut down to 127, or 0x7F, and not rounded up to
    // 0x80.
    for (const PlatVertex& p : v)
        EXPECT_EQ(0x7FFFFFFFu, p.diffuse);

    // Changing the layout rebuilds the vertices, so the positions, the half-transparent colour and
    // the texture coordinates set earlier all have to be carried over.
    texture.SetNormal(0, 0, 1);
    EXPECT_EQ(EVBT_POS_NORM_COL_TEX, quad->GetType());
    texture.Draw();
    const std::vector<PlatVertex>& n = record->drawn.at(1);
    ExpectCorners(n, {{-1, 0}, {-1, 1}, {0, 0}, {0, 1}});
    EXPECT_EQ(0x7FFFFFFFu, n[2].diffuse);
    EXPECT_FLOAT_EQ(1.0f, n[2].nz);
    EXPECT_FLOAT_EQ(0.25f, n[1].u);

    // A colour struct of null is opaque white; a 2-D quad is never tinted.
    texture.SetColourFromStruct(nullptr);
    EXPECT_EQ(0xFFFFFFFFu, quad->GetVertices()[0].diffuse);
    EngTexture flat("f", 0);
    ASSERT_EQ(1, flat.CreateEmptyTexture2D(&w, &h, 1));
    flat.SetColour(1, 0, 0, 0.5f);
    EXPECT_EQ(EVBT_POS_TEX_2D, flat.GetDX9()->GetQuad()->GetType());

    // The third and fourth values are the right and bottom edges and not sizes: the right edge
    // reads back as 0.5, where a width would have given 0.25 + 0.5 = 0.75.
    _Dimension coords = {0.25f, 0, 0.5f, 1};
    texture.SetTextureCoordinatesFromDimension(&coords);
    float ul, vt, ur, vb;
    texture.GetDX9()->GetTextureCoordinates(&ul, &vt, &ur, &vb);
    EXPECT_FLOAT_EQ(0.25f, ul);
    EXPECT_FLOAT_EQ(0.0f, vt);
    EXPECT_FLOAT_EQ(0.5f, ur);
    EXPECT_FLOAT_EQ(1.0f, vb);
}

TEST_F(TextureTest, NinePartsDrawTheBorderAroundTheCentre)
{
    EngTexture texture("box", 0);
    int w = 16, h = 16;
    ASSERT_EQ(1, texture.CreateEmptyTexture(&w, &h, 1));
    texture.PositionRatioed(64, 48, 320, 240);
    texture.SetTextureCoordinates(0, 0, 1, 1);
    // The quad is 240 high. Borders of 24 leave a middle row, giving nine parts, or eight without
    // the centre. At 120 the two borders use up the full height, so the middle row drops out and
    // six parts remain; 130, more than half, ends up the same way.
    struct Case
    {
        float border_h;
        char centre;
        size_t draws;
    } cases[] = {{24, 1, 9}, {24, 0, 8}, {120, 1, 6}, {130, 1, 6}};
    for (const Case& c : cases)
    {
        ClearDrawn();
        texture.DrawInNineParts(32, c.border_h, 0.25f, 0.25f, c.centre);
        EXPECT_EQ(c.draws, record->drawn.size()) << c.border_h;
    }
    // The first part is the top-left corner: layout (64, 48, 32, 24), texture (0, 0, 0.25, 0.25).
    ClearDrawn();
    texture.DrawInNineParts(32, 24, 0.25f, 0.25f, 1);
    // Corner 1 is the part's top left, x = 64 / 320 - 1 = -0.8 and y = 1 - 48 / 240 = 0.8. Corner
    // 2 is its bottom right, 32 further across and 24 further down, at (-0.7, 0.7).
    const std::vector<PlatVertex>& corner = record->drawn.at(0);
    EXPECT_FLOAT_EQ(64 / 320.0f - 1, corner[1].x);
    EXPECT_FLOAT_EQ(1 - 48 / 240.0f, corner[1].y);
    EXPECT_FLOAT_EQ(96 / 320.0f - 1, corner[2].x);
    EXPECT_FLOAT_EQ(1 - 72 / 240.0f, corner[2].y);
    EXPECT_FLOAT_EQ(0.25f, corner[2].u);
    EXPECT_FLOAT_EQ(0.25f, corner[2].v);
    // The centre's texture coordinates leave the borders out.
    const std::vector<PlatVertex>& centre = record->drawn.at(4);
    // The centre runs from the border's 0.25 to 1 - 0.25 = 0.75 of the texture.
    EXPECT_FLOAT_EQ(0.25f, centre[1].u);
    EXPECT_FLOAT_EQ(0.75f, centre[2].u);
    // Afterwards the quad is whole again.
    texture.Draw();
    // Drawing the parts moves and re-maps the same quad, so the full rectangle must be put back.
    // It spans x 64 to 384 and y 48 to 288, with the right edge at texture coordinate 1.
    ExpectCorners(record->drawn.back(), {{64 / 320.0f - 1, 1 - 288 / 240.0f},
                                         {64 / 320.0f - 1, 1 - 48 / 240.0f},
                                         {384 / 320.0f - 1, 1 - 288 / 240.0f},
                                         {384 / 320.0f - 1, 1 - 48 / 240.0f}});
    EXPECT_FLOAT_EQ(1.0f, record->drawn.back()[2].u);
}

TEST_F(TextureTest, PixelAccessStaysInsideTheTexture)
{
    EngTexture texture("t", 0);
    int w = 4, h = 3;
    ASSERT_EQ(1, texture.CreateEmptyTexture(&w, &h, 1));
    _EngTextureGetPixelDataInfo info;
    ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
    // One row is 4 pixels of 4 bytes each, 16 bytes with no padding.
    EXPECT_EQ(16, info.pitch);
    EXPECT_EQ(D3DFMT_A8R8G8B8, info.format);
    ASSERT_EQ(1, texture.SetPixelData(&info, 3, 2, 10, 20, 30, 40));
    unsigned char r, g, b, a;
    ASSERT_EQ(1, texture.GetPixelData(&info, 3, 2, &r, &g, &b, &a));
    EXPECT_EQ(10, r);
    EXPECT_EQ(20, g);
    EXPECT_EQ(30, b);
    EXPECT_EQ(40, a);
    // Each edge is overstepped by one, followed by a point far away. The column has to be checked
    // by itself: (4, 0) gives byte offset 16, which lies inside the buffer as the first pixel of
    // the next row.
    const int outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {1000000, 1000000}};
    for (const auto& p : outside)
    {
        EXPECT_EQ(0, texture.SetPixelData(&info, p[0], p[1], 1, 2, 3, 4));
        EXPECT_EQ(0, texture.GetPixelData(&info, p[0], p[1], &r, &g, &b, &a));
    }
    EXPECT_TRUE(DrawLogHas("Pixel outside the texture (4, 0)"));
    texture.DoneWithPixelData(&info);
    EXPECT_EQ(nullptr, info.bits);
    // A lock that was given back is not used again.
    info.bits = (unsigned char*)&w;
    // A non-null bits pointer isn't enough to make the info usable. The call has to fail before
    // reading through it, since it now points at the local variable w.
    EXPECT_EQ(0, texture.GetPixelData(&info, 0, 0, &r, &g, &b, &a));

    // Fill: every alpha byte becomes 127, the colours stay.
    ASSERT_EQ(1, texture.GetDX9()->TransformPixels(0, 0, 0, -1, -1, -1, -1, -1, 0.5f));
    ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
    ASSERT_EQ(1, texture.GetPixelData(&info, 3, 2, &r, &g, &b, &a));
    EXPECT_EQ(10, r);
    EXPECT_EQ(127, a);
    texture.DoneWithPixelData(&info);
    // Rectangles that reach outside the texture, also where x + w or y + h would not fit an int.
    const int bad_rects[][4] = {{2, 0, 3, 1}, {0, 2, 1, 2}, {INT_MAX - 1, 0, 4, 1}, {0, INT_MAX - 1, 1, 4}};
    // The first rectangle ends at 2 + 3 = 5 in a texture 4 wide and the second at 2 + 2 = 4 in one
    // 3 high. The last two would wrap to negative sums and slip past a check that simply adds.
    for (const auto& r : bad_rects)
        EXPECT_EQ(0, texture.FillAreaWithColour(r[0], r[1], r[2], r[3], 1, 1, 1, 1));
    EXPECT_EQ(4, DrawLogCount("Invalid sizes"));

    // Without an alpha channel alpha reads 255 and the fill leaves everything alone.
    EngTexture opaque("o", 0);
    ASSERT_EQ(1, opaque.CreateEmptyTexture(&w, &h, 0));
    // The fill reports success even though it has no alpha channel to change.
    ASSERT_EQ(1, opaque.GetDX9()->TransformPixels(0, 0, 0, -1, -1, -1, -1, -1, 0.5f));
    ASSERT_EQ(1, opaque.PrepareToGetPixelData(&info));
    EXPECT_EQ(D3DFMT_X8R8G8B8, info.format);
    ASSERT_EQ(1, opaque.GetPixelData(&info, 0, 0, &r, &g, &b, &a));
    EXPECT_EQ(255, a);
    EXPECT_EQ(0, r);
    opaque.DoneWithPixelData(&info);

    // Pixels from a caller's buffer of red, green, blue rows.
    std::vector<unsigned char> rgb((size_t)w * h * 3, 0);
    // Only the first pixel is set, with three different values, so a swap of red and blue would be
    // noticed.
    rgb[0] = 200;
    rgb[1] = 100;
    rgb[2] = 50;
    ASSERT_EQ(1, texture.SetTextureFromExternalPixelDataBuffer(rgb.data(), 0));
    ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
    ASSERT_EQ(1, texture.GetPixelData(&info, 0, 0, &r, &g, &b, &a));
    EXPECT_EQ(200, r);
    EXPECT_EQ(50, b);
    // The buffer brings no alpha, so the 127 left by the earlier fill is replaced by opaque.
    EXPECT_EQ(255, a);
    texture.DoneWithPixelData(&info);
}

TEST_F(TextureTest, PixelChangesReachTheDevice)
{
    EngTexture texture("t", 0);
    int w = 2, h = 2;
    ASSERT_EQ(1, texture.CreateEmptyTexture(&w, &h, 1));
    // The device handle is looked up through the texture's serial both before and after the
    // change, so the two can be compared.
    EngUInt32 before = EngTextureDX9_GetDeviceTexture(texture.GetDX9()->GetDeviceTextureSerial());
    _EngTextureGetPixelDataInfo info;
    ASSERT_EQ(1, texture.PrepareToGetPixelData(&info));
    texture.SetPixelData(&info, 1, 1, 255, 0, 0, 255);
    // Clearing here leaves out the calls made while creating the texture and counts just those
    // that come from giving back the lock.
    record->calls.clear();
    texture.DoneWithPixelData(&info);
    // The device's texture takes the new pixels in place.
    EXPECT_EQ(1, PlatNullRenderCountCalls("UpdateTexture"));
    EXPECT_EQ(0, PlatNullRenderCountCalls("CreateTexture"));
    EXPECT_EQ(0, PlatNullRenderCountCalls("DestroyTexture"));
    EngUInt32 after = EngTextureDX9_GetDeviceTexture(texture.GetDX9()->GetDeviceTextureSerial());
    EXPECT_EQ(before, after);
    // Two zero handles would also compare equal, so the handle must be shown to exist as well.
    EXPECT_NE(0u, after);
}

TEST_F(TextureTest, QuadsAndListsNeverDrawAReleasedTexture)
{
    std::string path = WriteFixture("t.png", MakePng(4, 4, Solid(4, 4, 0xFFFFFFFF)));
    EngTexture texture("t", 0);
    ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), 1, 2));
    EngTriangleList list;
    ASSERT_EQ(1, list.Create(ETLT_POS_TEX, &texture, 2));
    EngVertexBufferDX9 quad("q");
    ASSERT_EQ(1, quad.Create(EVBT_POS_TEX, &texture));

    ClearDrawn();
    list.Render();
    quad.Draw();
    PlatTextureHandle first = record->drawn_textures.at(0);
    EXPECT_NE(0u, first);
    EXPECT_EQ(first, record->drawn_textures.at(1));

    // Rebuilt after a device change: the old list and quad hold no texture now.
    texture.Destroy();
    ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), 1, 2));
    ClearDrawn();
    list.Render();
    quad.Draw();
    // The list and the quad are tied to the texture as it was when they were created and not to
    // the EngTexture object. The object is loaded again, yet both still draw, with handle 0 in
    // place of a texture.
    EXPECT_EQ(0u, record->drawn_textures.at(0));
    EXPECT_EQ(0u, record->drawn_textures.at(1));
    // Made again, they take the new one.
    ASSERT_EQ(1, list.Create(ETLT_POS_TEX, &texture, 2));
    list.Render();
    // The log wasn't cleared after the two untextured draws, so the rebuilt list's draw is the
    // third entry.
    EXPECT_NE(0u, record->drawn_textures.at(2));
}

TEST_F(TextureTest, TexturesOfAGoneDeviceAreNeverDrawn)
{
    std::string path = WriteFixture("gone.png", MakePng(4, 4, Solid(4, 4, 0xFFFFFFFF)));
    EngTexture texture("t", 0);
    ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), 1, 2));
    EngTriangleList list;
    ASSERT_EQ(1, list.Create(ETLT_POS_TEX, &texture, 1));

    // The device is lost and made again; the owner has not loaded the texture again yet.
    record->lose_at_present = true;
    // The loss set up on the line before takes effect during this present. The null back-end then
    // reports the device as usable again, and the clock is moved forward by hand instead of
    // waiting.
    device->SwapBuffers();
    record->cooperative = PLAT_COOPERATIVE_OK;
    eng_main_time += 6.0;
    EXPECT_FALSE(device->BeginRendering());
    // BeginRendering still refuses to draw at this point; a device is expected again after the
    // window's tick.
    program->GetWindow()->Tick();
    ASSERT_NE(nullptr, eng_main_device);
    // The record is fetched again so that the checks below look at the present device. The
    // fixture's device pointer isn't renewed here, and nothing after this uses it.
    record = PlatNullRenderGetRecord();
    ClearDrawn();
    texture.Draw();
    list.Render();
    // Both draws still go ahead; what they have lost is the texture.
    ASSERT_EQ(2u, record->drawn_textures.size());
    EXPECT_EQ(0u, record->drawn_textures[0]);
    EXPECT_EQ(0u, record->drawn_textures[1]);
    EXPECT_EQ(0, PlatNullRenderCountCalls("DestroyTexture"));
    // Destroying it now touches nothing on the new device.
    texture.Destroy();
    // A handle from the old device could match a different texture on the new one, so the late
    // Destroy mustn't pass it on.
    EXPECT_EQ(0, PlatNullRenderCountCalls("DestroyTexture"));
}

class VertexBufferTest : public DrawTest
{
};

TEST_F(VertexBufferTest, SettersWriteOnlyWhatChanged)
{
    EngVertexBufferDX9 quad("q");
    EXPECT_EQ(0, quad.Create((_EngVertexBufferType)10, nullptr));
    EXPECT_TRUE(DrawLogHas("Invalid Type: 10"));
    ASSERT_EQ(1, quad.Create(EVBT_POS_COL_TEX, nullptr));
    // Three position floats take 12 bytes, the packed colour 4 and two texture coordinates 8,
    // which makes 24.
    EXPECT_EQ(24, quad.GetVertexSize());
    // Creating the quad may lock it too, so later counts are measured from this starting value.
    int locks = quad.GetLockCount();
    quad.SetPositions(1, 2, 3, 4);
    quad.SetPositions(1, 2, 3, 4);
    EXPECT_EQ(locks + 1, quad.GetLockCount());
    _Vector3d a = {0, 0, 0}, b = {1, 1, 0};
    quad.SetPositions3dVec3(0, &a, &b);
    // These are the values from before, but the 3-D setter has moved the corners since, so they
    // must be written again. One lock for the first call, one for the 3-D setter and one here make
    // three.
    quad.SetPositions(1, 2, 3, 4);
    EXPECT_EQ(locks + 3, quad.GetLockCount());
    // The arguments are x, y, width and height with y turned upwards, so the bottom corner lies at
    // -(2 + 4) = -6.
    EXPECT_FLOAT_EQ(-6.0f, quad.GetVertices()[0].y);

    // Colour: a negative component changes only the opacity.
    quad.SetColour(-1, -1, -1, 0.5f);
    EXPECT_EQ(0x7FFFFFFFu, quad.GetVertices()[3].diffuse);
    quad.SetColour(1, 0, 0, 1);
    // One negative component is enough to keep the whole colour: red stays, the zeros for green
    // and blue are ignored, and the opacity becomes 0.2 * 255 = 51, or 0x33.
    quad.SetColour(-1, 0, 0, 0.2f);
    EXPECT_EQ(0x33FF0000u, quad.GetVertices()[0].diffuse);

    // Corner pairs in each plane.
    _Vector3d p = {1, 2, 3}, q = {4, 5, 6};
    // The plane number picks the axis that stays fixed, z for 0, y for 1 and x for 2, and its
    // value comes from the first point. Of the other two axes, the first starts at the second
    // point's value and the second at the first point's.
    struct Case
    {
        char plane;
        float corners[4][3];
    } cases[] = {
        {0, {{4, 2, 3}, {4, 5, 3}, {1, 2, 3}, {1, 5, 3}}},
        {1, {{4, 2, 3}, {4, 2, 6}, {1, 2, 3}, {1, 2, 6}}},
        {2, {{1, 5, 3}, {1, 5, 6}, {1, 2, 3}, {1, 2, 6}}},
    };
    for (const Case& c : cases)
    {
        quad.SetPositions3dVec3(c.plane, &p, &q);
        for (int i = 0; i < 4; i++)
        {
            EXPECT_FLOAT_EQ(c.corners[i][0], quad.GetVertices()[i].x) << (int)c.plane << " " << i;
            EXPECT_FLOAT_EQ(c.corners[i][1], quad.GetVertices()[i].y) << (int)c.plane << " " << i;
            EXPECT_FLOAT_EQ(c.corners[i][2], quad.GetVertices()[i].z) << (int)c.plane << " " << i;
        }
    }
    EngVertexBufferDX9 flat;
    ASSERT_EQ(1, flat.Create(EVBT_POS_COL_TEX_2D, nullptr));
    flat.SetPositions3dVec3(0, &p, &q);
    EXPECT_TRUE(DrawLogHas("Not supported for 2D Textures (2) (could be upgraded if needed)"));
}

class TriangleListTest : public DrawTest
{
};

TEST_F(TriangleListTest, FilledTriangleByTriangleAndDrawnInParts)
{
    EngTriangleList list;
    EXPECT_EQ(0, list.Create(ETLT_POS_COL, nullptr, 0));
    EXPECT_TRUE(DrawLogHas("Invalid num triangles"));
    EXPECT_EQ(0, list.Create((_EngTriangleListType)1, nullptr, 3));
    EXPECT_TRUE(DrawLogHas("Invalid Type: 1"));

    ASSERT_EQ(1, list.Create(ETLT_POS_COL, nullptr, 6));
    // Each triangle gets its own number as depth, so the partial draws below can be recognised by
    // z.
    for (EngUInt32 t = 0; t < 6; t++)
    {
        // The corners (0, 0), (640, 0) and (320, 480) become (-1, 1), (1, 1) and (0, -1), while z
        // is passed through unscaled.
        list.SetPositionsRatioed(t, 0, 0, (float)t, 640, 0, (float)t, 320, 480, (float)t);
        list.SetColour(t, 1, 0, 0, 0.5f);
    }
    list.SetTextureCoordinates(0, 9, 9, 9, 9, 9, 9); // no coordinates in this layout
    EXPECT_FLOAT_EQ(0.5f, list.GetVertices()[1].u);
    // Six triangles have 18 vertices, so index 17 is the last corner of the last one and shows
    // that colouring reached the end.
    EXPECT_EQ(0x7FFF0000u, list.GetVertices()[17].diffuse);
    EXPECT_FLOAT_EQ(-1.0f, list.GetVertices()[0].x);
    EXPECT_FLOAT_EQ(1.0f, list.GetVertices()[0].y);
    EXPECT_FLOAT_EQ(-1.0f, list.GetVertices()[2].y);

    list.SetPositions(6, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(DrawLogHas("Invalid Triangle 6 (num=6)"));
    // Unlike the quad's SetColour, where a negative component keeps the old colour, the list
    // refuses it.
    list.SetColour(1, -0.5f, 0, 0, 1);
    EXPECT_TRUE(DrawLogHas("Invalid values"));

    ClearDrawn();
    list.StartRenderParts();
    // The arguments are the first triangle and a count, so this covers triangles 2 to 4: nine
    // vertices with depths from 2 to 4.
    list.RenderPart(2, 3);
    list.RenderPart(5, 4); // reaches past the end: only the last triangle
    list.RenderPart(6, 1); // nothing left
    list.EndRenderParts();
    // The third part starts at the end of the list and issues no draw at all, not even an empty
    // one.
    ASSERT_EQ(2u, record->drawn.size());
    ASSERT_EQ(9u, record->drawn[0].size());
    EXPECT_FLOAT_EQ(2.0f, record->drawn[0][0].z);
    EXPECT_FLOAT_EQ(4.0f, record->drawn[0][8].z);
    ASSERT_EQ(3u, record->drawn[1].size());
    EXPECT_FLOAT_EQ(5.0f, record->drawn[1][0].z);

    list.Render();
    EXPECT_EQ(18u, record->drawn.back().size());
    EXPECT_EQ(PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE, record->drawn_formats.back());
}

TEST_F(TriangleListTest, TextureIsBoundOncePerSeries)
{
    std::string path = WriteFixture("l.png", MakePng(2, 2, Solid(2, 2, 0xFFFFFFFF)));
    EngTexture texture("t", 0);
    ASSERT_EQ(1, texture.LoadFromFile(path.c_str(), 1, 2));
    EngTriangleList list;
    ASSERT_EQ(1, list.Create(ETLT_POS_TEX, &texture, 4));
    list.SetColour(9, 1, 1, 1, 1); // range first, then the layout has no colour
    EXPECT_TRUE(DrawLogHas("Invalid Triangle 9 (num=4)"));
    // Index 4 is the first one past the end. As with the colour, the range is reported although
    // this layout has no normals.
    list.SetNormals(4, 0, 0, 1, 0, 0, 1, 0, 0, 1);
    EXPECT_TRUE(DrawLogHas("Triangle 4 (num=4)"));
    record->calls.clear();
    list.StartRenderParts();
    for (EngUInt32 t = 0; t < 4; t++)
        list.RenderPart(t, 1);
    list.EndRenderParts();
    EXPECT_EQ(4, PlatNullRenderCountCalls("DrawPrimitive"));
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetTexture 0"));
    // Two texture changes serve four draws, so the number doesn't grow with the number of parts.
    EXPECT_EQ(2, PlatNullRenderCountCalls("SetTexture"));
}

class LightsTest : public DrawTest
{
};

TEST_F(LightsTest, SettersStoreAndSendTheirLights)
{
    EngLightsSetAmbientColour(0.2f, 0.4f, 1.0f);
    // The components scale to 0.2 * 255 = 51 (0x33), 0.4 * 255 = 102 (0x66) and 255 (0xFF), with
    // the top byte left at 0.
    EXPECT_EQ(0x003366FFu, record->ambient);

    EngLightsSetDirectionalLightSystem();
    // The direction is normalised before it is sent: (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8).
    EngLightsSetDirectionalLightDirection(0, 3, 4);
    EngLightsSetDirectionalLightColour(1, 0.5f, 0);
    ASSERT_TRUE(record->light_on[0]);
    EXPECT_FALSE(record->light_on[1]);
    EXPECT_EQ(PLAT_LIGHT_DIRECTIONAL, record->lights[0].type);
    EXPECT_FLOAT_EQ(0.6f, record->lights[0].direction[1]);
    EXPECT_FLOAT_EQ(0.8f, record->lights[0].direction[2]);
    EXPECT_FLOAT_EQ(0.5f, record->lights[0].diffuse[1]);
    EXPECT_FLOAT_EQ(0.0f, record->lights[0].diffuse[3]);

    // Point light system: light 1 stays off; the directional setters only store.
    EngLightsSetPointLightAttributes(0, 1, 1, 1, 0.1f, 0.1f, 0.1f, 0, 0, 0, 1, 2, 3, 1, 0, 0, -1);
    // The attributes were stored before this system was switched on, and switching it on sends
    // them.
    EngLightsSetPointLightSystem();
    ASSERT_TRUE(record->light_on[0]);
    EXPECT_FALSE(record->light_on[1]);
    EXPECT_EQ(PLAT_LIGHT_POINT, record->lights[0].type);
    EXPECT_FLOAT_EQ(3.0f, record->lights[0].position[2]);
    // A negative range stands for the largest one Direct3D 9 accepts, the square root of FLT_MAX,
    // about 1.8446744e19.
    EXPECT_FLOAT_EQ(1.8446744e19f, record->lights[0].range);
    EngLightsSetDirectionalLightColour(0, 0, 1);
    EXPECT_TRUE(DrawLogHas("Directional Light System not setup"));
    EXPECT_EQ(PLAT_LIGHT_POINT, record->lights[0].type);

    // Light 1 isn't part of the current system, so its values are stored and not sent. They appear
    // once system 2 is chosen below, where its range of 10 shows up.
    EngLightsSetPointLightAttributes(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 1, 0, 0, 10);
    EXPECT_TRUE(DrawLogHas("Dual Point Light System not setup"));
    EXPECT_FALSE(record->light_on[1]);

    // An update sends the light with its z negated.
    EngLightsSetPointLightAttributes(0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1, 0, 0, 20);
    EXPECT_FLOAT_EQ(-9.0f, record->lights[0].position[2]);
    EXPECT_FLOAT_EQ(20.0f, record->lights[0].range);

    EngLightsSetLightSystem_DX9(2);
    EXPECT_TRUE(record->light_on[1]);
    EXPECT_FLOAT_EQ(10.0f, record->lights[1].range);
    EngLightsSetLightSystem_DX9(3);
    EXPECT_TRUE(DrawLogHas("Unknown light sytem (3)"));
    // There are two point lights, 0 and 1, so both 2 and -1 are refused.
    EngLightsSetPointLightAttributes(2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    EngLightsSetPointLightAttributes(-1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(2, DrawLogCount("Invalid parameter"));
}

class DimTest : public DrawTest
{
};

TEST_F(DimTest, DimmingDrawsABlackQuadAndKeepsTheBlending)
{
    device->DisableBlending();
    ClearDrawn();
    // Amounts above 1 are limited to 1, giving alpha 0xFF. The quad covers the 800 x 600 window
    // plus half a pixel on each side.
    EngDimScreen(1.5f);
    ASSERT_EQ(1u, record->drawn.size());
    const std::vector<PlatVertex>& v = record->drawn[0];
    EXPECT_EQ(0xFF000000u, v[0].diffuse);
    ExpectCorners(v, {{-0.5f, 600.5f}, {-0.5f, -0.5f}, {800.5f, 600.5f}, {800.5f, -0.5f}});
    EXPECT_EQ(PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE, record->drawn_formats[0]);
    EXPECT_FALSE(record->blending); // the caller's state is back
    // An amount below 0 is limited to 0, and a quad is still drawn, fully transparent.
    EngDimScreen(-0.2f);
    EXPECT_EQ(0x00000000u, record->drawn.back()[0].diffuse);

    // Dimming needs its own blending, so the factors in force before it, one and one, have to be
    // set again afterwards along with the switch itself.
    device->EnableBlendingType(10);
    EngDimScreen(0.5f);
    EXPECT_EQ(0x7F000000u, record->drawn.back()[0].diffuse);
    EXPECT_TRUE(record->blending);
    EXPECT_EQ(PLAT_BLEND_ONE, record->blend_source);
    EXPECT_EQ(PLAT_BLEND_ONE, record->blend_destination);

    EngDimDestroy();
    size_t draws = record->drawn.size();
    // Destroying the dimmer isn't final: the next call builds what it needs again and draws one
    // more quad.
    EngDimScreen(0.5f);
    EXPECT_EQ(draws + 1, record->drawn.size());
}
