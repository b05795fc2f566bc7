// Textures, quads, lights and the dimmer drawn by the OpenGL back-end on SDL's
// offscreen driver, read back pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "EngDevice.h"
#include "EngDim.h"
#include "EngLights.h"
#include "EngMath.h"
#include "EngParticles.h"
#include "EngTexture.h"
#include "EngXfile.h"
#include "ImageFixtures.h"
#include "WindowTestSupport.h"

namespace
{
// Mesa's llvmpipe keeps blocks that the leak checker cannot name (see the
// device's pixel tests); what these tests allocate themselves is leak-checked
// on the null back-end.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

using Rgb = std::array<int, 3>;

class DrawPixelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        EngLightsResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        program = new HookRecorder();
        parms = TestWindowParms();
        parms.width = 320; // half the layout space: layout units are half pixels
        parms.height = 240;
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Pixels", "TestClass", &parms));
        device = eng_main_device;
        ASSERT_NE(nullptr, device);
        backend = device->GetDX9()->GetBackend();
        ASSERT_TRUE(device->BeginRendering());
        device->SetClearColour(0.0f, 0.0f, 0.0f);
        device->ClearColourAndDepth();
    }
    void TearDown() override
    {
        textures.clear();
        EngDimDestroy();
        if (device && device->GetDX9() && device->GetDX9()->IsRendering()) device->EndRendering();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        if (__lsan_enable) __lsan_enable();
    }

    Rgb Pixel(int x, int y)
    {
        EngUInt8 rgba[4] = {0, 0, 0, 0};
        EXPECT_TRUE(backend->ReadPixel(x, y, rgba));
        return {rgba[0], rgba[1], rgba[2]};
    }

    void ExpectPixel(int x, int y, Rgb expected, int tolerance = 3)
    {
        Rgb got = Pixel(x, y);
        for (int i = 0; i < 3; i++)
            EXPECT_LE(std::abs(got[i] - expected[i]), tolerance)
                << "pixel (" << x << ", " << y << ") is " << got[0] << ", " << got[1] << ", " << got[2];
    }

    EngTexture* Load(const char* name, int w, int h, const std::vector<uint32_t>& pixels)
    {
        std::string path = TestScratchFolder("drawpixels") + "/" + name;
        EXPECT_TRUE(WriteBytes(path, MakePng(w, h, pixels)));
        textures.emplace_back(new EngTexture(name, 0));
        EngTexture* texture = textures.back().get();
        EXPECT_EQ(1, texture->LoadFromFile(path.c_str(), 1, 2));
        return texture;
    }

    _EngCreateWindowParms parms;
    HookRecorder* program = nullptr;
    EngDevice* device = nullptr;
    PlatRenderBackend* backend = nullptr;
    std::vector<std::unique_ptr<EngTexture>> textures;
};

const Rgb k_black = {0, 0, 0}, k_red = {255, 0, 0}, k_green = {0, 255, 0}, k_blue = {0, 0, 255},
          k_white = {255, 255, 255};
} // namespace

TEST_F(DrawPixelTest, TexturedQuadLandsOnItsLayoutRectangle)
{
    // Red, green / blue, white: the picture's top-left lands at the top-left.
    EngTexture* texture = Load("quad.png", 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    device->PrepareFor2D(1);
    texture->PositionRatioed(100, 100, 200, 100); // pixels 50..150 x 50..100
    texture->Draw();
    device->RestoreAfter2D();

    // Linear filtering mixes in a little of the neighbouring texel near the corners.
    ExpectPixel(51, 51, k_red, 20);
    ExpectPixel(148, 51, k_green, 20);
    ExpectPixel(51, 98, k_blue, 20);
    ExpectPixel(148, 98, k_white, 20);
    // The rectangle's edges: inside on the first and last pixel, nothing outside.
    for (int y : {50, 99})
        EXPECT_NE(k_black, Pixel(100, y)) << y;
    for (int x : {50, 149})
        EXPECT_NE(k_black, Pixel(x, 75)) << x;
    ExpectPixel(100, 49, k_black, 0);
    ExpectPixel(100, 100, k_black, 0);
    ExpectPixel(49, 75, k_black, 0);
    ExpectPixel(150, 75, k_black, 0);
}

TEST_F(DrawPixelTest, AlphaBlendsOverWhatIsThere)
{
    device->SetClearColour(0.0f, 0.0f, 1.0f);
    device->ClearColourAndDepth();
    EngTexture* texture = Load("half.png", 4, 4, std::vector<uint32_t>(16, 0x80FFFFFF));
    device->PrepareFor2D(1);
    device->EnableBlendingType(0);
    device->TurnOnAlphaModulation();
    texture->PositionRatioed(0, 0, 640, 480);
    texture->Draw();
    device->TurnOffAlphaModulation();
    device->DisableBlending();
    device->RestoreAfter2D();
    ExpectPixel(160, 120, {128, 128, 255}, 3);

    // Tinted through the quad's colour with alpha modulation: a quarter of the white.
    device->ClearColourAndDepth();
    device->PrepareFor2D(1);
    device->EnableBlendingType(0);
    device->TurnOnAlphaModulation();
    texture->DrawWithColour(1, 1, 1, 0.5f);
    device->TurnOffAlphaModulation();
    device->DisableBlending();
    device->RestoreAfter2D();
    ExpectPixel(160, 120, {64, 64, 255}, 4);
}

TEST_F(DrawPixelTest, NinePartBoxKeepsItsBorderAndCanLeaveTheCentreOut)
{
    // 8 x 8: a red border two texels wide round a green centre.
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pixels[y * 8 + x] = (x < 2 || x > 5 || y < 2 || y > 5) ? 0xFFFF0000 : 0xFF00FF00;
    EngTexture* texture = Load("box.png", 8, 8, pixels);
    device->PrepareFor2D(1);
    texture->PositionRatioed(100, 100, 400, 200); // pixels 50..250 x 50..150
    texture->DrawInNineParts(20, 20, 0.25f, 0.25f, 0);
    ExpectPixel(52, 52, k_red, 12);    // top-left corner
    ExpectPixel(150, 52, k_red, 12);   // top edge, stretched only sideways
    ExpectPixel(247, 147, k_red, 12);  // bottom-right corner
    ExpectPixel(52, 100, k_red, 12);   // left edge
    ExpectPixel(150, 100, k_black, 0); // no centre
    texture->DrawInNineParts(20, 20, 0.25f, 0.25f, 1);
    device->RestoreAfter2D();
    ExpectPixel(150, 100, k_green, 12);
    ExpectPixel(65, 65, k_green, 12); // just inside the border of 10 pixels
}

TEST_F(DrawPixelTest, LitQuadInTheSceneTakesTheLightsColour)
{
    EngTexture* texture = Load("lit.png", 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    // Camera on -y looking at the origin, z up; the quad stands in the plane y = 0 facing it,
    // its corners wound clockwise as the camera sees them (the other side is culled).
    _Vector3d eye = {0, -3, 0}, target = {0, 0, 0};
    device->SetViewMatrixLookAt(&eye, &target);
    device->SetWorldMatrixToIdentity();
    device->TurnOnLighting();
    _Vector3d a = {1, 0, -1}, b = {-1, 0, 1};
    texture->SetPositions3d(1, &a, &b);
    texture->SetNormal(0, -1, 0);

    EngLightsSetAmbientColour(0, 0, 0);
    EngLightsSetDirectionalLightSystem();
    EngLightsSetDirectionalLightColour(1.0f, 0.5f, 0.0f);
    EngLightsSetDirectionalLightDirection(0, 1, 0); // shining away from the camera, onto the quad
    texture->Draw();
    ExpectPixel(160, 120, {255, 128, 0}, 4);
    ExpectPixel(2, 2, k_black, 0); // outside the quad

    // Lit from behind, only the ambient colour is left.
    device->ClearColourAndDepth();
    EngLightsSetDirectionalLightDirection(0, -1, 0);
    EngLightsSetAmbientColour(0.2f, 0.2f, 0.2f);
    texture->Draw();
    ExpectPixel(160, 120, {51, 51, 51}, 4);
}

TEST_F(DrawPixelTest, DimmingDarkensTheWholeFrame)
{
    device->SetClearColour(1.0f, 1.0f, 1.0f);
    device->ClearColourAndDepth();
    EngDimScreen(0.5f);
    ExpectPixel(0, 0, {128, 128, 128}, 2);
    ExpectPixel(319, 239, {128, 128, 128}, 2);
    EngDimScreen(1.5f);
    ExpectPixel(160, 120, k_black, 0);
    device->ClearColourAndDepth();
    EngDimScreen(-0.2f);
    ExpectPixel(160, 120, k_white, 0);
}

TEST_F(DrawPixelTest, ModelIsLitAndTexturedPerMaterial)
{
    // The fixture box beside its two textures: red on the first material's faces,
    // white under the second material's light blue.
    const std::string folder = TestScratchFolder("drawpixels");
    {
        std::ifstream in(std::string(getenv("CRIBBAGE_FIXTURES")) + "/box.x", std::ios::binary);
        std::ofstream out(folder + "/box.x", std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_TRUE(WriteBytes(folder + "/box_a.png", MakePng(2, 2, std::vector<uint32_t>(4, 0xFFFF0000))));
    ASSERT_TRUE(WriteBytes(folder + "/box_b.png", MakePng(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF))));
    EngXfile model;
    ASSERT_EQ(1, model.LoadFromFile(folder.c_str(), "box.x", 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr));

    // Seen along the diagonal between its -y face (first material, on the left)
    // and its +x face (second material, on the right), lit from the eye.
    _Vector3d eye = {4, -4, 0}, target = {0, 0, 0};
    device->SetViewMatrixLookAt(&eye, &target);
    device->SetWorldMatrixToIdentity();
    device->TurnOnLighting();
    EngLightsSetAmbientColour(0, 0, 0);
    EngLightsSetDirectionalLightSystem();
    EngLightsSetDirectionalLightColour(1.0f, 1.0f, 1.0f);
    EngLightsSetDirectionalLightDirection(-1, 1, 0);
    model.Draw();
    const int lit = (int)(255 * 0.7071f); // both faces meet the light at 45 degrees
    ExpectPixel(130, 120, {lit, 0, 0}, 6);
    ExpectPixel(190, 120, {lit / 2, lit / 2, lit}, 6);
    ExpectPixel(5, 5, k_black, 0);
    model.Destroy();
}

TEST_F(DrawPixelTest, BlendedParticleLandsAtItsPlace)
{
    device->SetClearColour(0.0f, 0.0f, 1.0f);
    device->ClearColourAndDepth();
    const float eye[3] = {0, 0, 4}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    device->GetDX9()->SetViewMatrix(PlatMatrixLookAtRH(eye, target, up));
    device->SetWorldMatrixToIdentity();

    _EngParticleSystemParms parms;
    memset(&parms, 0, sizeof(parms));
    parms.mode = 2;
    parms.initial_count = 1;
    parms.use_colour = 1;
    parms.blend_kind = 4;
    parms.life_min = parms.life_max = 10.0f;
    parms.speed = 1.0f;
    parms.start_colour[0] = parms.end_colour[0] = 1.0f;
    parms.start_opacity = parms.end_opacity = 0.5f;
    parms.start_size = parms.end_size = 0.5f;
    parms.spread_divisor = 1.0f;
    parms.spread_kind = 9;
    parms.keep_depth_test = 1;
    parms.emitter_x = 0.75f;
    parms.emitter_y = 0.25f;
    EngParticles particles;
    ASSERT_EQ(1, particles.Create(1, &parms, 0));
    particles.Update(0.1f, 1);
    ASSERT_EQ(1, particles.Render());

    // Where the emitter lands on screen: half red over the blue.
    const PlatMatrix view_projection =
        PlatMatrixMultiply(device->GetDX9()->GetViewMatrix(), device->GetDX9()->GetProjectionMatrix());
    const float centre[3] = {0.75f, 0.25f, 0.0f};
    float ndc[3];
    PlatMatrixTransformPoint(view_projection, centre, ndc, true);
    const int x = (int)((ndc[0] + 1.0f) / 2.0f * 320.0f), y = (int)((1.0f - ndc[1]) / 2.0f * 240.0f);
    ExpectPixel(x, y, {127, 0, 128}, 3);
    ExpectPixel(320 - x, y, k_blue, 0); // mirrored across the centre: nothing drawn
    ExpectPixel(160, 120, k_blue, 0);
    particles.Destroy(1);
}
