// The in-scene panels drawn on the recording back-end: which part of the
// button picture each quad shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Cameras.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "UserInfo.h"

namespace
{
// A panel drawn on the recording back-end leaves its vertices and its world matrix in a record,
// and the test reads both instead of pixels. DrawnQuads reduces each recorded vertex list to one
// Quad of ranges, whose u edges show how the panel was sliced. The record keeps growing from draw
// to draw, so it is cleared before each panel whose quads are counted. The press offset and the
// marker's turn are read from the matrix instead.
struct Quad
{
    float u0, u1, x0, x1, y0, y1;
};

// The quads drawn since the last reset, with their texture and place ranges.
std::vector<Quad> DrawnQuads()
{
    std::vector<Quad> quads;
    for (const auto& vertices : PlatNullRenderGetRecord()->drawn)
    {
        if (vertices.empty()) continue;
        // Each range starts inverted, so the first vertex sets both ends; u values of 0.5 and 0.6
        // end as u0 = 0.5 and u1 = 0.6. An empty list would stay inverted, which is why it is
        // skipped.
        Quad q = {1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
        for (const PlatVertex& v : vertices)
        {
            q.u0 = std::min(q.u0, v.u), q.u1 = std::max(q.u1, v.u);
            q.x0 = std::min(q.x0, v.x), q.x1 = std::max(q.x1, v.x);
            q.y0 = std::min(q.y0, v.y), q.y1 = std::max(q.y1, v.y);
        }
        quads.push_back(q);
    }
    return quads;
}

TEST(CribbageSceneDrawTest, WidePanelsAreDrawnInThreeSlicesAndNarrowOnesWhole)
{
    DebugResetForTests();
    EngMainResetForTests();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program.CreateMainWindowAndDevice("Panels", "TestClass", &parms));
        Game game(&program, nullptr, -1);
        CamerasSetDefaultOptions(game.GetUserOptions()->CameraPresets, -1);
        Cribbage* cribbage = game.GetCribbage();
        ASSERT_TRUE(cribbage->SceneButtonsCreateGraphics());
        ASSERT_TRUE(eng_main_device->BeginRendering());

        // A panel twice as wide as high, 8 by 4, is one quad; 8.1 by 4 is just past that and takes
        // three.
        struct
        {
            float width, height;
            int picture;
            std::vector<float> u; // the u edges of the quads, left to right
        } table[] = {
            {8, 4, 0, {0.0f, 0.5f}}, {8.1f, 4, 1, {0.5f, 0.6f, 0.9f, 1.0f}}, {12, 3, 2, {0.0f, 0.2f, 0.3f, 0.5f}}};
        for (const auto& row : table)
        {
            PlatNullRenderGetRecord()->drawn.clear();
            cribbage->DrawScenePanel(0, 0, row.width, row.height, row.picture, 0.5f, "", 1, 1.0f, 0);
            const std::vector<Quad> quads = DrawnQuads();
            // Quads side by side have one edge more than their number, so three quads need four
            // values. This must stop the test, as the loop below reads row.u[i + 1].
            ASSERT_EQ(quads.size() + 1, row.u.size()) << row.width;
            for (size_t i = 0; i < quads.size(); i++)
            {
                EXPECT_NEAR(quads[i].u0, row.u[i], 1e-5f) << row.width << " " << i;
                EXPECT_NEAR(quads[i].u1, row.u[i + 1], 1e-5f) << row.width << " " << i;
            }
        }
        // A pressed panel is moved by the press offset, right and down.
        cribbage->DrawScenePanel(0, 0, 8, 4, 0, 0.5f, "", 2, 1.0f, 0);
        const PlatMatrix& world = PlatNullRenderGetRecord()->transforms[PLAT_TRANSFORM_WORLD];
        // The matrix places the panel's centre: 8 by 4 at the origin gives (4, 2), and the press
        // adds 0.15 to x and takes 0.15 from y, which points up.
        EXPECT_NEAR(world.m[3][0], 4.15f, 1e-5f);
        EXPECT_NEAR(world.m[3][1], 1.85f, 1e-5f);
        // The turn marker turned toward the local player.
        cribbage->DrawMarker(-18.5f, 1.7f, 4, 4, -0.78539816f, 1, 0.5f);
        const PlatMatrix& turned = PlatNullRenderGetRecord()->transforms[PLAT_TRANSFORM_WORLD];
        // Again the centre, half of 4 added to each coordinate: -18.5 + 2 and 1.7 + 2.
        EXPECT_NEAR(turned.m[3][0], -16.5f, 1e-5f);
        EXPECT_NEAR(turned.m[3][1], 3.7f, 1e-5f);
        // The angle is an eighth of a turn, where sine and cosine have the same size; the sine is
        // compared without its sign.
        EXPECT_NEAR(std::fabs(turned.m[0][1]), 0.70710678f, 1e-5f);
        EXPECT_NEAR(turned.m[0][0], 0.70710678f, 1e-5f);
        eng_main_device->EndRendering();
        cribbage->SceneButtonsDestroyGraphics();
    }
    EngMainResetForTests();
}
} // namespace
