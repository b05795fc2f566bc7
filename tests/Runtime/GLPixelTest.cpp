// Pixel tests of the OpenGL back-end on SDL's offscreen driver (Mesa's
// llvmpipe), for the fixed-function rules where OpenGL differs from the
// engine's conventions.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "EngDevice.h"
#include "EngLights.h"
#include "PlatDisplay.h"
#include "WindowTestSupport.h"

namespace
{
// Mesa's llvmpipe keeps a few blocks for good, some of them allocated by code
// it compiled at run time and freed before the process ends, which the leak
// checker cannot name. The leak checker ignores what is allocated while a GL
// test runs; the engine's own device logic is leak-checked on the null back-end.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class GLPixelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        EngLightsResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        // Mesa's software renderer, whose first context is this window's,
        // leaves a thread that the leak checker's exit pass trips over after
        // the blending cases; a context made and released first (as the
        // anti-aliasing question does) avoids it.
        PlatDisplayGetSampleCounts();
        program = new HookRecorder();
        parms = TestWindowParms();
        parms.width = 64;
        parms.height = 64;
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Pixels", "TestClass", &parms));
        device = eng_main_device;
        ASSERT_NE(nullptr, device);
        backend = device->GetDX9()->GetBackend();
        device->BeginRendering();
        device->SetClearColour(0.0f, 0.0f, 0.0f);
        device->ClearColourAndDepth();
    }
    void TearDown() override
    {
        if (device && device->GetDX9() && device->GetDX9()->IsRendering()) device->EndRendering();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        if (__lsan_enable) __lsan_enable();
    }

    std::array<int, 4> Pixel(int x, int y)
    {
        EngUInt8 rgba[4] = {0, 0, 0, 0};
        EXPECT_TRUE(backend->ReadPixel(x, y, rgba));
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    static PlatVertex V(float x, float y, float z, EngUInt32 colour, float u = 0, float v = 0)
    {
        PlatVertex vertex = {};
        vertex.x = x;
        vertex.y = y;
        vertex.z = z;
        vertex.rhw = 1.0f;
        vertex.diffuse = colour;
        vertex.u = u;
        vertex.v = v;
        return vertex;
    }

    // A pre-transformed rectangle in pixels as a two-triangle list.
    void DrawRect(float left, float top, float right, float bottom, float z, EngUInt32 colour, int extra = 0)
    {
        const PlatVertex quad[6] = {V(left, top, z, colour, 0, 0),     V(right, top, z, colour, 1, 0),
                                    V(right, bottom, z, colour, 1, 1), V(left, top, z, colour, 0, 0),
                                    V(right, bottom, z, colour, 1, 1), V(left, bottom, z, colour, 0, 1)};
        backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 2, quad, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE | extra);
    }

    _EngCreateWindowParms parms;
    HookRecorder* program = nullptr;
    EngDevice* device = nullptr;
    PlatRenderBackend* backend = nullptr;
};

using Rgba = std::array<int, 4>;

TEST_F(GLPixelTest, DefaultClearColourReadsBack)
{
    device->SetClearColour(0.2f, 0.4f, 0.3f);
    device->ClearColourAndDepth();
    EXPECT_EQ((Rgba{51, 102, 76, 255}), Pixel(10, 10));
    EXPECT_EQ((Rgba{51, 102, 76, 255}), Pixel(63, 63));
}

TEST_F(GLPixelTest, PixelCentresLieOnWholeCoordinates)
{
    // Edges on half pixels: centres 10..19 are inside, 9 and 20 are not.
    DrawRect(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFFFF0000u);
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(9, 15));
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(10, 15));
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(19, 15));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(20, 15));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(15, 9));
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(15, 10));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(15, 20));
}

TEST_F(GLPixelTest, DepthRunsFromZeroNearToOneFar)
{
    device->TurnOffLighting();
    device->ResumeZBuffer();
    // Drawn far first, then nearer: the nearer wins; then a farther one is hidden.
    DrawRect(0, 0, 32, 32, 0.9f, 0xFF0000FFu);
    DrawRect(0, 0, 32, 32, 0.1f, 0xFF00FF00u);
    DrawRect(0, 0, 32, 32, 0.5f, 0xFFFF0000u);
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(16, 16));
    // Depth 1.0 (the clear value) still passes: less or equal.
    DrawRect(40, 40, 50, 50, 1.0f, 0xFFFFFFFFu);
    EXPECT_EQ((Rgba{255, 255, 255, 255}), Pixel(45, 45));
}

TEST_F(GLPixelTest, CullingDropsCounterClockwiseTrianglesOnScreen)
{
    // On a y-down screen: (10,10) (30,10) (10,30) turns clockwise, the reverse counter-clockwise.
    const PlatVertex clockwise[3] = {V(10, 10, 0.5f, 0xFFFF0000u), V(30, 10, 0.5f, 0xFFFF0000u),
                                     V(10, 30, 0.5f, 0xFFFF0000u)};
    const PlatVertex counter[3] = {V(40, 40, 0.5f, 0xFF00FF00u), V(40, 60, 0.5f, 0xFF00FF00u),
                                   V(60, 40, 0.5f, 0xFF00FF00u)};
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, clockwise, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, counter, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(14, 14));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(44, 44));
    device->ShowTwoSidedPolygons(1);
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, counter, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(44, 44));
}

TEST_F(GLPixelTest, LitVerticesWithoutNormalsGetOnlyAmbientAndEmissive)
{
    // A white light straight at the camera-facing triangle: a lit normal would show it.
    PlatLight light = {};
    light.type = PLAT_LIGHT_DIRECTIONAL;
    for (int i = 0; i < 4; i++)
        light.diffuse[i] = 1.0f;
    light.direction[2] = -1.0f;
    backend->SetLight(0, &light);
    device->TurnOnLighting();
    device->SuspendZBuffer();
    device->ShowTwoSidedPolygons(1);
    const PlatVertex triangle[3] = {V(-1, -1, 0, 0xFFFF0000u), V(3, -1, 0, 0xFFFF0000u), V(-1, 3, 0, 0xFFFF0000u)};
    PlatMatrix identity = PlatMatrixIdentity();
    device->GetDX9()->SetProjectionMatrix(&identity);
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, triangle, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE);
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(32, 32)); // ambient 0, emissive 0
    backend->SetAmbient(0xFF808080u);
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, triangle, PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE);
    const Rgba grey = Pixel(32, 32);
    EXPECT_NEAR(128, grey[0], 1); // material ambient white, not the red vertex colour
    EXPECT_NEAR(128, grey[1], 1);
}

// Lit drawing with a white light straight onto normals (0, 0, 1), identity
// projection and a triangle that covers the centre pixel.
class GLLightingTest : public GLPixelTest
{
  protected:
    void SetUp() override
    {
        GLPixelTest::SetUp();
        device->TurnOnLighting();
        device->SuspendZBuffer();
        device->ShowTwoSidedPolygons(1);
        PlatMatrix identity = PlatMatrixIdentity();
        device->GetDX9()->SetProjectionMatrix(&identity);
    }
    static PlatLight WhiteLightDown()
    {
        PlatLight light = {};
        light.type = PLAT_LIGHT_DIRECTIONAL;
        for (int i = 0; i < 4; i++)
            light.diffuse[i] = 1.0f;
        light.direction[2] = -1.0f;
        return light;
    }
    void DrawLit(const PlatVertex (&corners)[3], int format)
    {
        PlatVertex lit[3];
        for (int i = 0; i < 3; i++)
        {
            lit[i] = corners[i];
            lit[i].nz = 1.0f;
        }
        backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 1, lit, PLAT_FVF_XYZ | PLAT_FVF_NORMAL | format);
    }
};

TEST_F(GLLightingTest, VertexColourDoesNotStayInTheMaterial)
{
    PlatLight light = WhiteLightDown();
    backend->SetLight(0, &light);
    const PlatVertex triangle[3] = {V(-1, -1, 0.5f, 0xFFFF0000u), V(3, -1, 0.5f, 0xFFFF0000u),
                                    V(-1, 3, 0.5f, 0xFFFF0000u)};
    DrawLit(triangle, PLAT_FVF_DIFFUSE);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(32, 32)); // the vertex colour is the diffuse colour
    // Without vertex colours the material's white diffuse lights it again.
    DrawLit(triangle, 0);
    EXPECT_EQ((Rgba{255, 255, 255, 255}), Pixel(32, 32));
}

TEST_F(GLLightingTest, LightsStayInTheWorldWhenTheViewChanges)
{
    // The light is set under the identity view, then the camera turns a quarter
    // about x. The light keeps its world direction onto normals (0, 0, 1).
    PlatLight light = WhiteLightDown();
    backend->SetLight(0, &light);
    backend->SetTransform(PLAT_TRANSFORM_VIEW, PlatMatrixRotationX(1.5707964f));
    // World y = 0.5 lands at view depth 0.5; world z becomes view -y.
    const PlatVertex triangle[3] = {V(-1, 0.5f, 1, 0xFFFFFFFFu), V(3, 0.5f, 1, 0xFFFFFFFFu),
                                    V(-1, 0.5f, -3, 0xFFFFFFFFu)};
    DrawLit(triangle, 0);
    EXPECT_EQ((Rgba{255, 255, 255, 255}), Pixel(32, 32));
}

TEST_F(GLLightingTest, SettingTheMaterialKeepsTheLocalViewerOfSpecular)
{
    backend->SetSpecular(true, false);
    device->GetDX9()->SetMaterialToDefault();
    GLint local_viewer = -1;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &local_viewer);
    EXPECT_EQ(0, local_viewer);
}

TEST_F(GLPixelTest, StageZeroAlphaWithAndWithoutModulation)
{
    const EngUInt32 texels[4] = {0x80FFFFFFu, 0x80FFFFFFu, 0x80FFFFFFu, 0x80FFFFFFu}; // white, alpha 128
    PlatTextureHandle texture = backend->CreateTexture(2, 2, texels);
    ASSERT_NE(0u, texture);
    backend->SetTexture(texture);
    device->SuspendZBuffer();
    device->EnableBlendingType(0); // source alpha, inverse source alpha over black
    // Without modulation: At x At + Ad x (1 - At) = 0.25 + 0.5 x 0.5 with a half-transparent vertex.
    device->TurnOffAlphaModulation();
    DrawRect(0, 0, 32, 32, 0.5f, 0x80FFFFFFu, PLAT_FVF_TEX1);
    EXPECT_NEAR(128, Pixel(16, 16)[0], 2);
    // With modulation: Ad x At = 0.25.
    device->TurnOnAlphaModulation();
    DrawRect(32, 32, 64, 64, 0.5f, 0x80FFFFFFu, PLAT_FVF_TEX1);
    EXPECT_NEAR(64, Pixel(48, 48)[0], 2);
    backend->SetTexture(0);
    backend->DestroyTexture(texture);
}

TEST_F(GLPixelTest, NoTextureIsRecordedNotUnboundAndDrawsUntextured)
{
    const EngUInt32 red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    PlatTextureHandle texture = backend->CreateTexture(2, 2, red);
    ASSERT_NE(0u, texture);
    device->SuspendZBuffer();
    device->DisableBlending();
    backend->SetTexture(texture);
    DrawRect(0, 0, 16, 16, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    backend->SetTexture(0);
    // The driver keeps the texture bound; the next draw still samples none.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLint)texture, bound);
    DrawRect(16, 16, 32, 32, 0.5f, 0xFF00FF00u, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(8, 8));
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(24, 24));
    // A texture made meanwhile does not change what is bound for the next draw.
    backend->SetTexture(texture);
    PlatTextureHandle other = backend->CreateTexture(2, 2, red);
    DrawRect(32, 32, 48, 48, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(40, 40));
    // Destroying the bound texture leaves nothing to sample.
    backend->DestroyTexture(texture);
    DrawRect(48, 48, 64, 64, 0.5f, 0xFF0000FFu, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{0, 0, 255, 255}), Pixel(56, 56));
    backend->DestroyTexture(other);
}
TEST_F(GLPixelTest, AnUpdatedTextureDrawsItsNewPixelsAndOnlyItsOwnSizeIsTaken)
{
    const EngUInt32 red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const EngUInt32 green[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    PlatTextureHandle texture = backend->CreateTexture(2, 2, red);
    PlatTextureHandle other = backend->CreateTexture(2, 2, red);
    ASSERT_NE(0u, texture);
    device->SuspendZBuffer();
    device->DisableBlending();
    backend->SetTexture(other);
    DrawRect(0, 0, 16, 16, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    // Updating a texture that is not the one drawn leaves the drawn one bound.
    EXPECT_TRUE(backend->UpdateTexture(texture, 2, 2, green));
    DrawRect(16, 16, 32, 32, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(24, 24));
    backend->SetTexture(texture);
    DrawRect(32, 32, 48, 48, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(40, 40));
    // Another size or an unknown texture changes nothing.
    const EngUInt32 blue[16] = {0xFF0000FFu};
    EXPECT_FALSE(backend->UpdateTexture(texture, 4, 4, blue));
    EXPECT_FALSE(backend->UpdateTexture(texture + other + 100, 2, 2, blue));
    DrawRect(48, 48, 64, 64, 0.5f, 0xFFFFFFFFu, PLAT_FVF_TEX1);
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(56, 56));
    backend->SetTexture(0);
    backend->DestroyTexture(texture);
    backend->DestroyTexture(other);
}

TEST_F(GLPixelTest, BlendTypesAndTheHighlightFactorsMixAsTheirFactorsSay)
{
    // Over (51, 102, 153) a vertex colour of (255, 127, 0) with alpha 127.
    device->SuspendZBuffer();
    struct Case
    {
        const char* name;
        int type;                // blending type, or -1 for the factors below
        int source, destination; // factors when type is -1
        Rgba expected;
    };
    const Case cases[] = {
        {"3: one, source alpha", 3, 0, 0, {255, 178, 76, 255}},
        {"5: source colour, inverse source colour", 5, 0, 0, {255, 114, 153, 255}},
        {"6: inverse source colour twice", 6, 0, 0, {0, 115, 153, 255}},
        {"10: one, one", 10, 0, 0, {255, 229, 153, 255}},
        {"14: zero, inverse source colour", 14, 0, 0, {0, 51, 153, 255}},
        {"17: one, inverse source colour", 17, 0, 0, {255, 178, 153, 255}},
        {"18: destination colour, one", 18, 0, 0, {102, 153, 153, 255}},
        {"highlight: inverse destination colour, one",
         -1,
         PLAT_BLEND_INVDESTCOLOR,
         PLAT_BLEND_ONE,
         {255, 178, 153, 255}},
        {"highlight: inverse destination, inverse source colour",
         -1,
         PLAT_BLEND_INVDESTCOLOR,
         PLAT_BLEND_INVSRCCOLOR,
         {204, 127, 153, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->DisableBlending();
        device->SetClearColour(0.2f, 0.4f, 0.6f);
        device->ClearColour();
        if (c.type >= 0)
            device->EnableBlendingType(c.type);
        else
            device->EnableBlending(c.source, c.destination);
        DrawRect(8, 8, 24, 24, 0.5f, 0x7FFF7F00u);
        const Rgba got = Pixel(16, 16);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(c.expected[i], got[i], 2) << "channel " << i;
    }
}

TEST_F(GLPixelTest, CropIsMeasuredFromTheTopInsideAndOutsideAViewport)
{
    // 64 x 64: 0.1 pixels per layout unit across, 0.1333 down.
    device->SuspendZBuffer();
    device->TurnOnCrop(0.0f, 0.0f, 320.0f, 90.0f); // the top-left 32 x 12 pixels
    DrawRect(0, 0, 64, 64, 0.5f, 0xFFFF0000u);
    device->TurnOffCrop();
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(5, 5));
    EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(31, 11));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(5, 12));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(5, 60));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(40, 5));

    // The bottom-right quarter as the viewport: the crop is its top half.
    const _EngViewport quarter = {32, 32, 32, 32, 0.0f, 1.0f};
    device->SetViewportToViewportStruct(&quarter);
    device->TurnOnCropInViewport(0.0f, 0.0f, 640.0f, 240.0f);
    DrawRect(0, 0, 32, 32, 0.5f, 0xFF00FF00u); // the whole viewport, in its own pixels
    device->TurnOffCrop();
    device->SetViewportFullScreen();
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(40, 40));
    EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(63, 47));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(40, 50));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), Pixel(20, 20));
}

TEST_F(GLLightingTest, PointLightFallsOffWithDistanceAndAngle)
{
    // A white point light above the left half of a surface facing it. The
    // lights module takes a point light's z negated: -0.5 is 0.5 towards the viewer.
    EngLightsSetPointLightSystem();
    EngLightsSetAmbientColour(0, 0, 0);
    struct Case
    {
        float attenuation2;
        int under, aside; // red at x = -0.5 (under the light) and x = +0.5
    };
    // Under: distance 0.5, straight on. Aside: distance 1.118, at cos 0.447.
    const Case cases[] = {{0.0f, 255, 114}, {1.0f, 204, 51}};
    for (const Case& c : cases)
    {
        EngLightsSetPointLightAttributes(0, 1, 1, 1, 0, 0, 0, 0, 0, 0, -0.5f, 0.0f, -0.5f, 1.0f, 0.0f, c.attenuation2,
                                         100.0f);
        // Small patches: lighting is worked out at the corners.
        for (float centre : {-0.5f, 0.5f})
        {
            const PlatVertex patch[3] = {V(centre - 0.05f, -0.05f, 0, 0), V(centre + 0.1f, -0.05f, 0, 0),
                                         V(centre - 0.05f, 0.1f, 0, 0)};
            DrawLit(patch, 0);
        }
        EXPECT_NEAR(c.under, Pixel(16, 32)[0], 6) << "attenuation " << c.attenuation2;
        EXPECT_NEAR(c.aside, Pixel(48, 32)[0], 6) << "attenuation " << c.attenuation2;
    }
}
TEST_F(GLPixelTest, SaturatedSourceAlphaBlends)
{
    // Grey, opaque background; half-transparent red over it.
    device->SetClearColour(0.5f, 0.5f, 0.5f);
    device->ClearColourAndDepth();
    device->TurnOffLighting();
    device->EnableBlending(PLAT_BLEND_SRCALPHASAT, PLAT_BLEND_ONE);
    // As a source: min(0.5, 1 - 1) = 0 of the red, all of the grey.
    DrawRect(0, 0, 32, 32, 0.5f, 0x80FF0000u);
    EXPECT_EQ((Rgba{127, 127, 127, 255}), Pixel(16, 16));
    // As a destination the driver decides: the saturated factor (0: only the red's half)
    // or, where it is refused, ONE with a log line.
    device->EnableBlending(PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCALPHASAT);
    DrawRect(32, 32, 64, 64, 0.5f, 0x80FF0000u);
    const Rgba pixel = Pixel(48, 48);
    bool refused = false;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        refused = refused || strstr(DebugGetMessage(i), "refused as a destination factor") != nullptr;
    EXPECT_NEAR(refused ? 255 : 128, pixel[0], 2);
    EXPECT_NEAR(refused ? 127 : 0, pixel[1], 2);
    device->DisableBlending();
}
} // namespace

// A frame at rest whose part up to the mark repeats the last one drawn covers
// the back buffer with the still picture kept at that mark and draws only
// what follows it: the pixels are those a whole frame gives, whatever the
// still part left set (here a scissor and adding blending) and whatever the
// back buffer held before.
TEST_F(GLPixelTest, AFrameOverItsStillPictureHasTheWholeFramesPixels)
{
    auto frame = [&](EngUInt32 after_mark)
    {
        backend->BeginRestFrame();
        backend->SetDepthTest(false);
        backend->SetBlending(false);
        backend->SetScissor(false, 0, 0, 0, 0);
        DrawRect(0, 0, 32, 32, 0.5f, 0xFFFF0000u);
        DrawRect(32, 0, 64, 32, 0.5f, 0xFF00FF00u);
        DrawRect(0, 32, 32, 64, 0.5f, 0xFF0000FFu);
        DrawRect(32, 32, 64, 64, 0.5f, 0xFF336699u);
        backend->SetScissor(true, 0, 0, 8, 8);
        backend->SetBlending(true);
        backend->SetBlendFactors(PLAT_BLEND_ONE, PLAT_BLEND_ONE);
        backend->MarkStillEnd();
        DrawRect(0, 0, 64, 64, 0.5f, after_mark);
        return backend->EndRestFrame();
    };
    for (EngUInt32 after_mark : {0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u})
    {
        SCOPED_TRACE(after_mark);
        backend->SetScissor(false, 0, 0, 0, 0);
        device->SetClearColour(1.0f, 1.0f, 1.0f);
        device->ClearColourAndDepth();
        ASSERT_FALSE(frame(after_mark));
        const int g = after_mark == 0xFF00FF00u ? 255 : 0;
        EXPECT_EQ((Rgba{255, g, 255 - g, 255}), Pixel(4, 4));
        EXPECT_EQ((Rgba{255, 0, 0, 255}), Pixel(12, 12));
        EXPECT_EQ((Rgba{0, 255, 0, 255}), Pixel(60, 4));
        EXPECT_EQ((Rgba{0, 0, 255, 255}), Pixel(4, 60));
        EXPECT_EQ((Rgba{0x33, 0x66, 0x99, 255}), Pixel(60, 60));
        EXPECT_EQ((Rgba{0x33, 0x66, 0x99, 255}), Pixel(32, 32));
    }
}
