// Layered animated pictures on the null back-end: reading the description
// files, the running values on an injected clock, loading the shown textures
// and what a draw sends to the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DrawTestSupport.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngTexture.h"
#include "EngTextureDX9.h"
#include "ImageFixtures.h"

namespace
{
// Every stage key a stage must have, for pictures written by the tests.
const char* k_required = "\"Show\": 1, \"Alpha Level\": 1, \"Alpha Throb Min Level\": 0, \"Alpha Throb Speed\": 1, "
                         "\"Alpha Throb Mult\": 1";

// Each test gets its own scratch folder with two description files and three small textures, and
// one picture to load from there. Time is injected: tests set eng_main_time and eng_frame_time
// themselves or through Step, and loads, ticks and draws read those clocks, so the expected values
// do not depend on how fast the test runs.
class PictureTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // Repeated messages are logged only a few times, so counts left by an earlier test could
        // hold back a message this one looks for.
        EngPictureResetLogLimitsForTests();
        EngPictureSetTextureFileOverwriteCB(nullptr);
        // A fixed seed gives the random placement test the same sequence on every run.
        srand(3);
        const std::string name =
            std::string("picture_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = TestScratchFolder(name.c_str());
        // CRIBBAGE_FIXTURES must name the folder holding both files before the tests run.
        for (const char* fixture : {"picture_layers.ttx", "picture_sets.ttx"})
        {
            std::ifstream in(std::string(getenv("CRIBBAGE_FIXTURES")) + "/" + fixture, std::ios::binary);
            std::ofstream out(folder + "/" + fixture, std::ios::binary);
            out << in.rdbuf();
        }
        ASSERT_TRUE(WriteBytes(folder + "/a.png", MakePng(2, 2, std::vector<uint32_t>(4, 0x80FF0000))));
        ASSERT_TRUE(WriteBytes(folder + "/b.PNG", MakePng(2, 2, std::vector<uint32_t>(4, 0x8000FF00))));
        ASSERT_TRUE(WriteBytes(folder + "/c.tga", MakeTga(2, 2, std::vector<uint32_t>(4, 0x800000FF), 32)));
        // This must come before the first load, because stages are timed from the clock at
        // loading: 100.5 in a test means half a second into the first stage.
        eng_main_time = 100.0;
        eng_frame_time = 0.0f;
    }
    void TearDown() override
    {
        // The picture is a member and would outlive DrawTest::TearDown, so it gives up its
        // textures before the base class takes its own set-up down.
        picture.Destroy();
        // The callback and the clocks are global and would carry over into the next test.
        EngPictureSetTextureFileOverwriteCB(nullptr);
        eng_frame_time = 1.0f / 60.0f;
        DrawTest::TearDown();
    }

    void Write(const char* name, const std::string& text)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
    }

    // A one-layer picture of texture a.png with the given extra stage keys.
    char LoadLayer(const std::string& keys)
    {
        // The throb switch is added only when the caller does not give it, so the key stands once
        // in the file and the caller's value counts.
        const std::string throb = keys.find("Alpha Throb On") == std::string::npos ? "\"Alpha Throb On\": 0, " : "";
        Write("layer.ttx", "{\"Textures\": [{\"Path\": \"\", \"Filename\": \"a.png\"}], \"Layers\": [{\"Name\": \"L\", "
                           "\"TexNum\": 0, " +
                               throb + k_required + (keys.empty() ? "" : ", ") + keys + "}]}");
        // The load's own tick then advances nothing.
        eng_frame_time = 0.0f;
        // With 1 as the last argument the load adds ".ttx" to the name; callers that pass 0 give
        // the whole file name.
        return picture.LoadFromFile(folder.c_str(), "layer", 1);
    }

    // The reference points into the loaded picture, so tests can change a stage in place, but it
    // must not be kept across another load. The indices are not checked.
    _EngPictureStage& Stage(int set = 0, int stage = 0) { return picture.GetSet(set)->stages[stage]; }

    // The opacity byte of the last quad drawn; a quad without vertex colours is opaque.
    int DrawnAlpha()
    {
        // -1 lies outside the byte range, which keeps "nothing was drawn" apart from a quad drawn
        // fully transparent.
        if (record->drawn.empty() || record->drawn.back().empty()) return -1;
        if (!(record->drawn_formats.back() & PLAT_FVF_DIFFUSE)) return 255;
        return (int)(record->drawn.back()[0].diffuse >> 24);
    }

    // Both clocks move together: stage changes go by eng_main_time, while eng_frame_time is the
    // length of the one tick made here.
    void Step(float seconds)
    {
        eng_frame_time = seconds;
        eng_main_time += seconds;
        picture.Tick(1.0f);
    }

    std::string folder;
    EngPicture picture;
};
} // namespace

TEST_F(PictureTest, LayersBecomeOneStageSets)
{
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_layers", 1));
    EXPECT_EQ(3, picture.GetNumTextures());
    EXPECT_STREQ("b.PNG", picture.GetTexture(1)->filename);
    ASSERT_EQ(3, picture.GetNumSets());
    EXPECT_STREQ("Layer 0", picture.GetSet(0)->name);
    EXPECT_STREQ("Middle", picture.GetSet(1)->name);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1u, picture.GetSet(i)->stages.size());
    // TexNum: 2.5 rounds to 2 (a half goes toward zero); 3 and -2 lie outside the three textures.
    EXPECT_EQ(2, Stage(0).texture_number);
    // -1 stands for no texture. The draw test relies on it when it draws set 1 and expects no
    // quad.
    EXPECT_EQ(-1, Stage(1).texture_number);
    EXPECT_EQ(-1, Stage(2).texture_number);
    // Layers read neither locks nor alpha times.
    EXPECT_EQ(0, Stage(0).locks[0]);
    EXPECT_EQ(0.0f, Stage(0).alpha_vars.total);
    EXPECT_EQ(320.0f, picture.GetDrawArea()->w);
    EXPECT_EQ(1.0f, Stage(0).pos.main.w); // the default main area: all of the draw area
}

TEST_F(PictureTest, SetsOverLayersWithTheirDefaultsAndChecks)
{
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_sets.ttx", 0));
    ASSERT_EQ(3, picture.GetNumSets()); // "Layers" ignored
    EXPECT_STREQ("Set 0", picture.GetSet(0)->name);
    EXPECT_EQ(2u, picture.GetSet(0)->stages.size());
    EXPECT_EQ(5.0f, Stage(0, 1).alpha_vars.total);
    // An unknown transition type does not refuse the file: the stage falls back to type 0 and the
    // load still returns 1.
    EXPECT_EQ(0, Stage(1).pos.trans_type);
    EXPECT_TRUE(DrawLogHas("Invalid trans type 7."));
    EXPECT_EQ(640.0f, picture.GetDrawArea()->w);
    EXPECT_STREQ(folder.c_str(), picture.GetPath());
}

TEST_F(PictureTest, RefusedLoadsLeaveAnEmptyPicture)
{
    const std::string texture = "\"Textures\": [{\"Path\": \"\", \"Filename\": \"a.png\"}]";
    struct Case
    {
        const char* name;
        std::string text;
        // Null where the wording of the message is not checked, as for text that breaks off in the
        // middle.
        const char* log;
    } cases[] = {
        {"no sets or layers", "{" + texture + "}", "Needed elements not found file [bad.ttx]"},
        {"missing required stage key", "{" + texture + ", \"Layers\": [{\"Name\": \"\", \"TexNum\": 0}]}",
         "json::Exception <"},
        {"missing texture file name", "{\"Textures\": [{\"Path\": \"\"}], \"Layers\": []}", "json::Exception <"},
        {"text for a number",
         "{" + texture + ", \"Layers\": [{\"Name\": \"\", \"TexNum\": \"1\", " + k_required +
             ", \"Alpha Throb On\": 0}]}",
         "json::Exception <"},
        {"not JSON", "{\"Textures\": [", nullptr},
    };
    for (const Case& c : cases)
    {
        // A good picture is loaded first in each round, so the empty counts below show that the
        // refused load cleared it and did not merely add nothing.
        ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_sets", 1));
        Write("bad.ttx", c.text);
        EXPECT_EQ(0, picture.LoadFromFile(folder.c_str(), "bad.ttx", 0)) << c.name;
        if (c.log)
        {
            EXPECT_TRUE(DrawLogHas(c.log)) << c.name;
        }
        EXPECT_EQ(0, picture.GetNumSets()) << c.name;
        EXPECT_EQ(0, picture.GetNumTextures()) << c.name;
    }
    EXPECT_EQ(0, picture.LoadFromFile(folder.c_str(), "", 0));
    EXPECT_TRUE(DrawLogHas("No filename"));
    EXPECT_EQ(0, picture.LoadFromFile(folder.c_str(), "absent", 1));
    EXPECT_TRUE(DrawLogHas(("File not found <" + folder + "/absent.ttx>").c_str()));
    // Directory, name and extension that do not fit in 1023 characters are refused, not cut.
    EXPECT_EQ(0, picture.LoadFromFile(folder.c_str(), std::string(1020 - folder.size(), 'n').c_str(), 1));
    // For a folder of length F the path is F + 1 + (1020 - F) = 1021 characters, which fits; the
    // four of ".ttx" make it 1025.
    EXPECT_TRUE(DrawLogHas("Path too long"));
}

TEST_F(PictureTest, StagesFadeHoldAndSwitchOnTheClock)
{
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_sets", 1));
    // Needed before the draws below, as a stage without a loaded texture would leave no quad to
    // read the opacity from.
    ASSERT_EQ(1, picture.CreateGraphics());
    // [1, 1, 2, 1]: in for a second, held for two, out for one, hidden for one.
    struct Point
    {
        // Absolute clock times. At 100.5 the fade in is half done: 0.5 * 255 = 127.5, cut to 127.
        // The hold runs from 101 to 103, so 103.5 is half way out, and after 104 the stage is
        // hidden.
        double at;
        int alpha;
    } points[] = {{100.5, 127}, {102.0, 255}, {103.5, 127}, {104.5, 0}};
    for (const Point& p : points)
    {
        eng_main_time = p.at;
        ClearDrawn();
        // No tick comes between setting the clock and drawing, so the draw itself must work out
        // the opacity from the current time.
        picture.DrawSet(0, 1.0f);
        // At 104.5 the expected value is 0 and not -1: a hidden stage still sends its quad, fully
        // transparent.
        EXPECT_EQ(p.alpha, DrawnAlpha()) << p.at;
        // A one-stage set never fades.
        ClearDrawn();
        picture.DrawSet(1, 1.0f);
        EXPECT_EQ(255, DrawnAlpha()) << p.at;
    }
    eng_main_time = 104.9;
    picture.Tick(1.0f);
    EXPECT_EQ(0, picture.GetSet(0)->current_stage);
    // The four times add up to 5, so the first stage ends at 100 + 5 = 105. Reaching the end
    // exactly is enough to switch.
    eng_main_time = 105.0;
    picture.Tick(1.0f);
    EXPECT_EQ(1, picture.GetSet(0)->current_stage);
    EXPECT_EQ(105.0, picture.GetSet(0)->stage_start_time);
    eng_main_time = 200.0;
    picture.Tick(1.0f);
    // A one-stage set has no other stage to go to, however long the clock has run.
    EXPECT_EQ(0, picture.GetSet(1)->current_stage);

    // With all times 0 a two-stage set moves on at every tick.
    for (_EngPictureStage& stage : picture.GetSet(0)->stages)
        stage.alpha_vars.total = 0.0f;
    const int before = picture.GetSet(0)->current_stage;
    // One tick makes one move. Two moves in a set of two stages would land on the stage it started
    // from and fail the next check.
    picture.Tick(1.0f);
    EXPECT_NE(before, picture.GetSet(0)->current_stage);
    picture.Tick(1.0f);
    EXPECT_EQ(before, picture.GetSet(0)->current_stage);
}

TEST_F(PictureTest, TransitionsWrapOrTurnAtTheirEnds)
{
    // The curve is slow at both ends and agrees with (1 - cos(pi * t)) / 2: for 0.25 that is (1 -
    // 0.70711) / 2 = 0.14645.
    EXPECT_NEAR(0.14645f, EngPictureEase(0.25f), 1e-5f);
    EXPECT_EQ(0.0f, EngPictureEase(0.0f));
    EXPECT_NEAR(1.0f, EngPictureEase(1.0f), 1e-6f);
    struct Case
    {
        int type;
        // Progress after each step of 0.6 seconds at a speed of 0.5 * 2 = 1. Type 1 wraps and
        // keeps the excess: 1.2 becomes 0.2. Types 2 and 3 stop at the end and turn, dropping the
        // excess: 1.2 becomes 1, then 0.4, then -0.2 becomes 0.
        float progress[4];
    } cases[] = {
        {1, {0.6f, 0.2f, 0.8f, 0.4f}},
        {2, {0.6f, 1.0f, 0.4f, 0.0f}},
        {3, {0.6f, 1.0f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Loading anew for each case puts the progress back to 0 and the direction to forward.
        ASSERT_EQ(1, LoadLayer("\"Trans Type\": " + std::to_string(c.type) +
                               ", \"Trans Speeds\": [0.5, 2], \"Main Area\": [0, 0, 0.5, 0.5], "
                               "\"Trans End Area\": [0.5, 0.5, 0.5, 0.5]"));
        for (int i = 0; i < 4; i++)
        {
            Step(0.6f);
            const _EngPictureStagePosVars& v = Stage().pos_vars;
            EXPECT_NEAR(c.progress[i], v.progress, 1e-5f) << c.type << " step " << i;
            // Type 3 eases only the place, not the stored progress, which is why its row equals
            // that of type 2. At 0.6 the eased value is about 0.6545.
            const float along = c.type == 3 ? EngPictureEase(v.progress) : v.progress;
            // The area runs from x 0 to x 0.5, so a linear progress of 0.6 gives 0.3 and an eased
            // one about 0.327.
            EXPECT_NEAR(0.5f * along, v.current.x, 1e-5f) << c.type << " step " << i;
        }
    }
}

TEST_F(PictureTest, RotationModesAndTextureScrolling)
{
    // Start 10, end 90 and a speed of 30 * 2 = 60 degrees a second, so one second leads to 70.
    ASSERT_EQ(1, LoadLayer("\"RotFlags\": [1, 1], \"RotValues\": [10, 90, 30, 2]"));
    Step(1.0f);
    EXPECT_NEAR(70.0f, Stage().pos_vars.angle, 1e-4f);
    Step(1.0f); // 130 passes the end: back to the start
    EXPECT_NEAR(10.0f, Stage().pos_vars.angle, 1e-4f);

    // In this mode the angle goes round without stopping at the end value: 300 + 50 = 350, then
    // 400 less a full turn is 40.
    ASSERT_EQ(1, LoadLayer("\"RotFlags\": [1, 2], \"RotValues\": [300, 0, 50, 2]"));
    Step(0.5f);
    EXPECT_NEAR(350.0f, Stage().pos_vars.angle, 1e-4f);
    Step(0.5f);
    EXPECT_NEAR(40.0f, Stage().pos_vars.angle, 1e-4f);

    // Each step of 0.4 seconds moves the left edge by 0.5 * 2 * 0.4 = 0.4, the speed counting in
    // tiles. The edge wraps at 1, so 1.2 becomes 0.2.
    ASSERT_EQ(1, LoadLayer("\"TC Default\": 1, \"TC Tile\": [2, 1], \"TC Move\": 1, \"TC Speed\": [0.5, 0]"));
    const float lefts[] = {0.4f, 0.8f, 0.2f, 0.6f};
    for (float left : lefts)
    {
        Step(0.4f);
        EXPECT_NEAR(left, Stage().tc_current[0], 1e-5f);
        // The right edge keeps its distance of two tiles through the wrap. Wrapping one edge alone
        // would stretch the picture for a frame.
        EXPECT_NEAR(left + 2.0f, Stage().tc_current[2], 1e-5f);
        // With no vertical speed the top and bottom stay exactly where they were, so no tolerance
        // is given.
        EXPECT_EQ(0.0f, Stage().tc_current[1]);
        EXPECT_EQ(1.0f, Stage().tc_current[3]);
    }
}

TEST_F(PictureTest, RandomPlacesChangeOncePerThrobCycle)
{
    ASSERT_EQ(1, LoadLayer("\"Trans Type\": 4, \"Main Area\": [0, 0, 0.2, 0.2], "
                           "\"Trans Random Area\": [0.2, 0.3, 0.6, 0.5], \"Alpha Throb On\": 1"));
    int moves = 0;
    float x = Stage().pos_vars.current.x;
    for (int i = 0; i < 14; i++)
    {
        // Phase 1 a tick: cycles end as it passes 2 pi (tick 7) and 4 pi (tick 13); the area
        // follows the new place on the tick after.
        Step(0.5f);
        const _Dimension& area = Stage().pos_vars.current;
        // The place is chosen so that the whole area stays inside the random one: x lies between
        // 0.2 and 0.2 + 0.6 - 0.2 = 0.6, and y between 0.3 and 0.3 + 0.5 - 0.2 = 0.6.
        EXPECT_TRUE(area.x >= 0.2f && area.x < 0.6f) << area.x;
        EXPECT_TRUE(area.y >= 0.3f && area.y < 0.6f) << area.y;
        if (area.x != x) moves++;
        x = area.x;
    }
    // The changes show on ticks 8 and 14, so the loop needs all 14 ticks to see the second.
    EXPECT_EQ(2, moves);
}

TEST_F(PictureTest, CreateGraphicsLoadsOnlyShownTexturesWithAlphaByName)
{
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_sets", 1));
    ASSERT_EQ(1, picture.CreateGraphics());
    ASSERT_NE(nullptr, picture.GetTexture(0)->texture);
    EXPECT_EQ(1, picture.GetTexture(1)->texture->GetDX9()->HasAlpha()); // ".PNG"
    EXPECT_EQ(nullptr, picture.GetTexture(2)->texture);                 // only a hidden stage uses it

    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_layers", 1));
    ASSERT_EQ(1, picture.CreateGraphics());
    EXPECT_EQ(1, picture.GetTexture(2)->texture->GetDX9()->HasAlpha()); // ".tga"
    // Set 0 uses texture 2 and the other two sets have no texture, so nothing calls for texture 0.
    EXPECT_EQ(nullptr, picture.GetTexture(0)->texture);

    // The callback names the files; one it cannot name fails the call, the others still load.
    EngPictureSetTextureFileOverwriteCB(
        [](const char* directory, const char* name, char* buffer, int size) -> char
        {
            // This reports success but writes nothing, so the loader has to notice the missing
            // name from the buffer and not from the result.
            if (strcmp(name, "b.PNG") == 0) return 1;
            snprintf(buffer, size, "%s/%s", directory, name);
            return 1;
        });
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_sets", 1));
    EXPECT_EQ(0, picture.CreateGraphics());
    EXPECT_TRUE(DrawLogHas("No file returned for <b.PNG>"));
    EXPECT_EQ(1, picture.GetTexture(0)->texture->IsCreated());
    // Only the device textures go; the description stays, and its texture entries can still be
    // asked for.
    picture.DestroyGraphics();
    EXPECT_EQ(nullptr, picture.GetTexture(0)->texture);
}

TEST_F(PictureTest, DrawPlacesTheViewportAndBlends)
{
    ASSERT_EQ(1, picture.LoadFromFile(folder.c_str(), "picture_layers", 1));
    ASSERT_EQ(1, picture.CreateGraphics());
    // The area is given in 640 x 480 units and scaled to the viewport. With a viewport half that
    // size at 100, 50 it starts at 100 + 160 = 260 and 50 + 120 = 170 and measures 160 x 120.
    picture.SetDrawArea(320, 240, 320, 240);
    const _Dimension inner = {100, 50, 320, 240};
    device->SetViewportToSize(&inner);
    // Cleared after the viewport is set, or that call would be counted along with the one that
    // restores it.
    record->calls.clear();
    picture.DrawSet(0, 1.0f);
    // The draw area's lower-right quarter of the 320 x 240 viewport, then the viewport as it was.
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetViewport 260 170 160 120"));
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetViewport 100 50 320 240"));
    ASSERT_EQ(1u, record->drawn.size());
    device->SetViewportFullScreen();

    struct Case
    {
        int type, source, destination;
    } cases[] = {
        {1, PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCALPHA},
        {10, PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCALPHASAT},
        {19, PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_INVDESTALPHA},
        {21, PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_ZERO},
        {0, PLAT_BLEND_ONE, PLAT_BLEND_ONE}, // the blending in force stays, on
    };
    for (const Case& c : cases)
    {
        Stage().blend_type = (char)c.type;
        // ONE with ONE is in force before every draw, so a pair that differs from it must come
        // from the stage's own type.
        device->EnableBlending(PLAT_BLEND_ONE, PLAT_BLEND_ONE);
        record->calls.clear();
        picture.DrawSet(0, 1.0f);
        EXPECT_EQ(c.source, record->blend_source) << c.type;
        EXPECT_EQ(c.destination, record->blend_destination) << c.type;
        // A stage that sets its own blending switches it off after the draw; type 0 touches
        // nothing, so blending is still on.
        EXPECT_EQ(c.type == 0, record->blending) << c.type;
        device->DisableBlending();
    }
    // 20 is a gap between the valid types 19 and 21, so a plain upper limit would not catch it.
    Stage().blend_type = 20;
    for (int i = 0; i < 10; i++)
        picture.DrawSet(0, 1.0f);
    // Ten draws log the message three times, which keeps a bad stage from filling the log frame
    // after frame.
    EXPECT_EQ(3, DrawLogCount("Invalid blend num"));

    // Nothing to draw: no set, a stage without a texture.
    ClearDrawn();
    picture.DrawSet(7, 1.0f);
    picture.DrawSet(1, 1.0f);
    EXPECT_TRUE(record->drawn.empty());
    EXPECT_TRUE(DrawLogHas("Invalid set num 7 (3)"));

    // An area without size draws nothing and leaves the blending in force as it was.
    Stage().blend_type = 1;
    Stage().pos.main.w = 0.0f;
    device->EnableBlending(PLAT_BLEND_ONE, PLAT_BLEND_ONE);
    for (int i = 0; i < 10; i++)
        picture.DrawSet(0, 1.0f);
    EXPECT_TRUE(record->drawn.empty());
    EXPECT_TRUE(record->blending);
    EXPECT_EQ(PLAT_BLEND_ONE, record->blend_source);
    // The limit is counted for each message apart: the three blend messages above do not use up
    // these.
    EXPECT_EQ(3, DrawLogCount("No pos."));
}
