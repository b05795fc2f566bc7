// The board sets on the real OpenGL device (SDL's offscreen driver): the
// table images' sizes and tiling, the table mesh, and a screenshot of every
// built-in set's background and table, saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Cameras.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngTexture.h"
#include "EngTga.h"
#include "EngTriangleList.h"
#include "EngWindow.h"
#include "Game.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Sets.h"
#include "UserDefaults.h"
#include "UserInfo.h"

// Draws board sets through an OpenGL device and checks the pixels, texture sizes and mesh that
// come out. The fixture builds window, device and game in that order and takes them down in
// reverse. A test either edits the current set in place or picks one by number and loads it, then
// asks Sets for its table or background. Texture quality and table position are set before those
// loads, because the images and the mesh are made from them.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
class SetsGLTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The log and engine state are reset first, so the error records printed with a failed
        // check belong to this test.
        DebugResetForTests();
        EngMainResetForTests();
        UseOpenGLRenderer();
        program = new Program();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        // A failed assertion leaves SetUp here with game and sets still null. GoogleTest runs
        // TearDown even then, which is why TearDown checks its pointers.
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Sets", "TestClass", &parms));
        game = new Game(program, nullptr, -1);
        sets = game->GetSets();
    }
    void TearDown() override
    {
        // The set's graphics go while the device still exists, and the game goes before the
        // program it was given. Sets came from the game and is not deleted here.
        if (sets) sets->DestroyGraphics();
        delete game;
        if (program) program->DestroyMainGraphics();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        // A weak function that nothing defines has a null address, so the test also links without
        // the leak sanitizer and then skips this call.
        if (__lsan_enable) __lsan_enable();
    }
    // Returns a reference, so a test assigns to it to pick a set. The assignment loads nothing;
    // LoadCurrentSet has to follow.
    EngInt16& Number() { return *sets->GetCurrentSetNumDesktop(); }

    Program* program = nullptr;
    Game* game = nullptr;
    Sets* sets = nullptr;
};

TEST_F(SetsGLTest, TilingTwoAcrossMirrorsTheRightCopyAndFourByFourMakesACheckerOfFlips)
{
    // This points at the live set, so each change below is seen by the next
    // BoardApplyTextureToData call without a reload.
    _BoardSet* s = sets->GetCurrentSet();
    s->table_type = 1;
    snprintf(s->table_std_tex, sizeof(s->table_std_tex), "%s", "Checkered");
    // Both images start as the same flat grey, so a difference between them comes from the tiling
    // alone.
    EngTga once, twice;
    ASSERT_TRUE(once.CreateWithColour(512, 512, 32, 0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(twice.CreateWithColour(512, 512, 32, 0.5f, 0.5f, 0.5f, 1.0f));
    s->table_tiling[0] = 0, s->table_tiling[1] = 0;
    ASSERT_TRUE(sets->BoardApplyTextureToData(false, &once)) << EngLogErrorRecords();
    s->table_tiling[0] = 2, s->table_tiling[1] = 0;
    ASSERT_TRUE(sets->BoardApplyTextureToData(false, &twice));
    // The left copy is the picture squeezed to half the width; the right one
    // is that copy mirrored.
    for (int y = 8; y < 512; y += 61)
        for (int x = 0; x < 256; x += 7)
        {
            // Column x pairs with 511 - x: 0 with 511, and 252, the last one tried, with 259. The
            // low byte is enough to compare brightness.
            const EngUInt32 left = twice.m_data[y * 512 + x], right = twice.m_data[y * 512 + 511 - x];
            EXPECT_NEAR((int)(left & 0xff), (int)(right & 0xff), 40) << x << ", " << y;
        }
    // The 8 x 8 checker squeezed into a half: a change every 32 pixels across,
    // as against every 64 in the single copy.
    EXPECT_GT(std::abs((int)(twice.m_data[16 * 512 + 16] & 0xff) - (int)(twice.m_data[16 * 512 + 48] & 0xff)), 60);
    // Columns 16 and 48 are the middles of two neighbouring 32-pixel squares in the tiled image,
    // but both lie inside the first 64-pixel square of the single copy.
    EXPECT_LT(std::abs((int)(once.m_data[16 * 512 + 16] & 0xff) - (int)(once.m_data[16 * 512 + 48] & 0xff)), 40);

    s->table_tiling[0] = 4, s->table_tiling[1] = 4;
    EngTga sixteen;
    ASSERT_TRUE(sixteen.CreateWithColour(512, 512, 32, 0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(sets->BoardApplyTextureToData(false, &sixteen));
    // Tile (1, 0) is tile (0, 0) flipped across; tile (0, 1) flipped down; (1, 1) both.
    for (int y = 4; y < 128; y += 13)
        for (int x = 4; x < 128; x += 13)
        {
            // A tile is 512 / 4 = 128 pixels wide, so 255 - x mirrors x about the edge between the
            // first two tiles: 4 becomes 251 and 121 becomes 134. The same holds down the image
            // for y.
            const int a = (int)(sixteen.m_data[y * 512 + x] & 0xff);
            EXPECT_NEAR(a, (int)(sixteen.m_data[y * 512 + 255 - x] & 0xff), 40);
            EXPECT_NEAR(a, (int)(sixteen.m_data[(255 - y) * 512 + x] & 0xff), 40);
            EXPECT_NEAR(a, (int)(sixteen.m_data[(255 - y) * 512 + 255 - x] & 0xff), 40);
        }
}

TEST_F(SetsGLTest, QualityTwoMakesLargeTexturesAndTheWideTableKeepsItsCentre)
{
    Number() = 8;
    ASSERT_TRUE(sets->LoadCurrentSet());
    // The quality must be set before the load, since the size of the texture is chosen there.
    sets->SetTextureQuality(2);
    sets->BoardSetTablePosition(0, 0, 0, 61.8f, 61.8f, true, true);
    ASSERT_TRUE(sets->BoardLoadTable()) << EngLogErrorRecords();
    EXPECT_EQ(2048, sets->GetTableTexture()->GetWidth());
    EXPECT_EQ(2048, sets->GetTableTexture()->GetHeight());
    const EngTriangleList* mesh = sets->GetTableMesh();
    ASSERT_TRUE(mesh->IsCreated());
    EXPECT_EQ(40u, mesh->GetNumTriangles());
    // Every vertex within the enlarged table, its corners reached.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    // The vertex size is in bytes and is turned into a step in floats. The position comes first in
    // each vertex, so v[i * stride] is x and the next float is y.
    const int stride = mesh->GetVertexSize() / (int)sizeof(float);
    const float* v = reinterpret_cast<const float*>(mesh->GetVertices());
    // 40 triangles with three vertices of their own make 120.
    for (int i = 0; i < 120; i++)
        for (int k = 0; k < 2; k++)
        {
            lo[k] = std::min(lo[k], v[i * stride + k]);
            hi[k] = std::max(hi[k], v[i * stride + k]);
        }
    // The set enlarges the table by 0.665 of its width and 0.09 of its height, so 61.8 grows to
    // about 102.9 by 67.4.
    EXPECT_NEAR(61.8f * 1.665f, hi[0] - lo[0], 0.01f);
    EXPECT_NEAR(61.8f * 1.09f, hi[1] - lo[1], 0.01f);
    // The two ends add up to zero only when the table grows equally to both sides of the origin.
    EXPECT_NEAR(0.0f, hi[0] + lo[0], 0.01f);
    EXPECT_NEAR(0.0f, hi[1] + lo[1], 0.01f);

    Number() = 2;
    ASSERT_TRUE(sets->LoadCurrentSet());
    ASSERT_TRUE(sets->BoardLoadBackgroundTexture()) << EngLogErrorRecords();
    EXPECT_EQ(1024, sets->GetBackgroundTexture()->GetWidth());
    // Changing the quality does not resize a texture already made, so the background is loaded
    // again.
    sets->SetTextureQuality(0);
    ASSERT_TRUE(sets->BoardLoadBackgroundTexture());
    EXPECT_EQ(256, sets->GetBackgroundTexture()->GetWidth());
}

TEST_F(SetsGLTest, EveryBuiltInSetShowsItsBackgroundAndTable)
{
    // glReadPixels delivers the bottom row first, while the PNG and the checks below want the top
    // row first, hence two buffers.
    std::vector<unsigned char> frame(640 * 480 * 4), upside_down(640 * 480 * 4);
    sets->BoardSetTablePosition(0, 0, 0, 61.8f, 61.8f, true, true);
    sets->SetTextureQuality(1);
    game->SetScreenMode(GAME_MODE_TABLE);
    // A new player's options: the first camera, looking down on the table, and the lights.
    SetDefaultUserOptions(nullptr, game->GetUserInfo());
    game->GetCameras()->SetCamera(0);
    // The game was made after the device, so its device callback is called by hand.
    game->DeviceCreatedCB();
    for (int n = 0; n < SETS_NUM_BUILT_IN; n++)
    {
        Number() = (EngInt16)n;
        ASSERT_TRUE(sets->LoadCurrentSet());
        ASSERT_TRUE(sets->BoardLoadBackgroundTexture()) << n << EngLogErrorRecords();
        ASSERT_TRUE(sets->BoardLoadTable()) << n << EngLogErrorRecords();
        const _BoardSet* s = sets->GetCurrentSet();
        eng_main_device->SetClearColour(s->bg_col_1[0], s->bg_col_1[1], s->bg_col_1[2]);
        game->ApplySceneSettings();
        // Set once more so that ClearScreen uses the set's own colour whatever ApplySceneSettings
        // leaves behind.
        eng_main_device->SetClearColour(s->bg_col_1[0], s->bg_col_1[1], s->bg_col_1[2]);
        ASSERT_TRUE(eng_main_device->BeginRendering());
        eng_main_device->ClearScreen();
        sets->BoardRenderBackground();
        // Applied again so the table is drawn with the scene's settings, not with what drawing the
        // background left.
        game->ApplySceneSettings();
        sets->BoardRender();
        // Read before EndRendering, while the drawn frame is still in the buffer. A row is 2560
        // bytes, a multiple of four, so GL adds no padding.
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        eng_main_device->EndRendering();
        for (int row = 0; row < 480; row++)
            memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/board_set_" + std::to_string(n) + ".png").c_str(), frame.data(),
                                  640, 480);
        // The table covers the middle and differs from the corner's background.
        const unsigned char* centre = &frame[(240 * 640 + 320) * 4];
        const unsigned char* corner = &frame[(2 * 640 + 2) * 4];
        // The three channel differences are added up, so a table that differs in hue but not in
        // brightness still counts.
        EXPECT_GT(std::abs(centre[0] - corner[0]) + std::abs(centre[1] - corner[1]) + std::abs(centre[2] - corner[2]),
                  12)
            << n;
        if (s->bg_type == 0)
        {
            // With background type 0 the corner shows the plain colour: a green of 0.168 is
            // expected as 42, give or take 3.
            EXPECT_NEAR(corner[1], (int)(s->bg_col_1[1] * 255), 3) << n;
        }
    }
}
} // namespace
