// The battery status read from power-supply trees, the gauge's pieces on the
// recording back-end, and the platform icons' letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Battery.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "PlatRender.h"
#include "PowerSupplyTree.h"
#include "Program.h"
#include "ProgramWindow.h"

namespace
{
// Feeds made-up power-supply trees to the battery reader and checks the status that comes out,
// then draws the battery gauge and the platform icons on the recording back-end and checks the
// quads. The status tests work on attribute lists like this one, written into a PowerSupplyTree
// before each read. The drawing tests skip the tree: they set the charge in the shared
// battery_status, render, and turn the recorded vertices back into texture rectangles and layout
// positions. Both battery_status and battery_gauge are globals, so tests reset or set them before
// relying on them.
typedef std::vector<std::pair<std::string, std::string>> Attributes;

// Builds a system battery that reports energy rather than charge. The amounts are texts, as in the
// attribute files, and only their ratios matter for charge and wear: 20000000 of 40000000 is 50 %,
// and 40000000 of a designed 50000000 leaves a wear of 20 %.
Attributes Battery(const char* status, const char* now, const char* full, const char* design)
{
    return {{"type", "Battery"},         {"scope", "System"},   {"status", status},
            {"energy_now", now},         {"energy_full", full}, {"energy_full_design", design},
            {"capacity_level", "Normal"}};
}

// Charge is now / full and wear is what full lacks of the design, both kept within 0 to 100. So
// 60000000 of 50000000 reads 100 rather than 120, and a full capacity of 55000000 against 50000000
// designed gives wear 0 rather than -10.
TEST(BatteryStatusTest, ChargeWearAndStateFromTheBattery)
{
    struct
    {
        const char* name;
        Attributes battery;
        bool mains_online;
        // -1 stands for a value that has no usable divisor: charge when the full capacity is 0,
        // wear when the designed one is 0. The other value is still worked out, so a full capacity
        // of 0 gives charge -1 but wear 100.
        int charge, wear;
        int charging, discharging, critical, on_line;
    } cases[] = {
        {"draining", Battery("Discharging", "20000000", "40000000", "50000000"), false, 50, 20, 0, 1, 0, 0},
        {"full-charge capacity 0", Battery("Discharging", "100", "0", "50000000"), false, -1, 100, 0, 1, 0, 0},
        {"designed capacity 0", Battery("Discharging", "100", "1000", "0"), false, 10, -1, 0, 1, 0, 0},
        {"above full", Battery("Full", "60000000", "50000000", "50000000"), true, 100, 0, 0, 0, 0, 1},
        {"full above designed", Battery("Charging", "1", "55000000", "50000000"), true, 0, 0, 1, 0, 0, 1},
        {"charge units",
         {{"type", "Battery"},
          {"status", "Charging"},
          {"charge_now", "3000000"},
          {"charge_full", "4000000"},
          {"charge_full_design", "5000000"}},
         true,
         75,
         20,
         1,
         0,
         0,
         1},
        {"percent only",
         {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "7"}, {"capacity_level", "Critical"}},
         false,
         7,
         0,
         0,
         1,
         1,
         0},
    };
    for (const auto& c : cases)
    {
        PowerSupplyTree tree;
        tree.Add("AC", {{"type", "Mains"}, {"online", c.mains_online ? "1" : "0"}});
        tree.Add("BAT0", c.battery);
        // Declared without an initialiser: the read itself has to fill in each field checked
        // below.
        _BatteryStatus status;
        ASSERT_TRUE(BatteryReadStatus(&status, false)) << c.name;
        EXPECT_EQ(status.Present, 1) << c.name;
        EXPECT_EQ(status.Charge, c.charge) << c.name;
        EXPECT_EQ(status.Wear, c.wear) << c.name;
        EXPECT_EQ(status.Charging, c.charging) << c.name;
        EXPECT_EQ(status.Discharging, c.discharging) << c.name;
        EXPECT_EQ(status.Critical, c.critical) << c.name;
        EXPECT_EQ(status.OnLine, c.on_line) << c.name;
        // The run time was not asked for (second argument false), so it must be reported as
        // unknown even while discharging.
        EXPECT_EQ(status.TimeKnown, 0) << c.name;
    }
}

// Goes through BatteryUpdateStatus, which fills the global battery_status, instead of a local
// status. A battery of scope Device and a supply of type UPS do not count, even under the name
// BAT0; of two system batteries the first wins, so 10000000 of 50000000 gives 20, not the 70 of
// BAT1.
TEST(BatteryStatusTest, OnlyTheComputersOwnBatteryCounts)
{
    struct
    {
        const char* name;
        std::vector<std::pair<std::string, Attributes>> supplies;
        bool present;
        int charge;
    } cases[] = {
        {"none", {}, false, 0},
        {"mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, false, 0},
        {"a mouse's battery",
         {{"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}}}},
         false,
         0},
        {"a UPS alone", {{"BAT0", {{"type", "UPS"}, {"capacity", "90"}}}}, false, 0},
        {"a UPS listed first",
         {{"BAT0", {{"type", "UPS"}, {"capacity", "90"}}},
          {"BAT1", Battery("Discharging", "35000000", "50000000", "50000000")}},
         true,
         70},
        {"the first system battery",
         {{"BAT0", Battery("Discharging", "10000000", "50000000", "50000000")},
          {"BAT1", Battery("Discharging", "35000000", "50000000", "50000000")}},
         true,
         20},
    };
    for (const auto& c : cases)
    {
        PowerSupplyTree tree;
        for (const auto& supply : c.supplies)
            tree.Add(supply.first, supply.second);
        // battery_status outlives each case; without the reset a charge left by the case before
        // could be mistaken for this one's result.
        BatteryResetForTests();
        EXPECT_EQ(BatteryUpdateStatus(false), c.present) << c.name;
        EXPECT_EQ(battery_status.Present, c.present ? 1 : 0) << c.name;
        EXPECT_EQ(battery_status.Charge, c.charge) << c.name;
    }
    // No power-supply folder at all.
    PlatPowerSetRootForTests("/nonexistent/power_supply");
    EXPECT_FALSE(BatteryUpdateStatus(false));
    EXPECT_EQ(battery_status.Present, 0);
    // The root set above is global too, so it is undone before other tests read a tree.
    PlatPowerSetRootForTests(nullptr);
    BatteryResetForTests();
}

// A time_to_empty_now attribute is taken as seconds directly. Without it the time is energy over
// draw: 10000000 / 10000000 is one hour, 3600 seconds. With neither, the time stays unknown and
// the seconds are 0.
TEST(BatteryStatusTest, TheRunTimeWhenAskedFor)
{
    struct
    {
        const char* name;
        Attributes extra;
        int known, seconds;
    } cases[] = {
        {"the battery's estimate", {{"time_to_empty_now", "5400"}}, 1, 5400},
        {"from energy and draw", {{"power_now", "10000000"}}, 1, 3600},
        {"unknown", {}, 0, 0},
    };
    for (const auto& c : cases)
    {
        PowerSupplyTree tree;
        Attributes battery = Battery("Discharging", "10000000", "50000000", "50000000");
        battery.insert(battery.end(), c.extra.begin(), c.extra.end());
        tree.Add("BAT0", battery);
        _BatteryStatus status;
        ASSERT_TRUE(BatteryReadStatus(&status, true)) << c.name;
        EXPECT_EQ(status.TimeKnown, c.known) << c.name;
        EXPECT_EQ(status.SecondsLeft, c.seconds) << c.name;
        // Reads into the same struct again without asking for the time: the 5400 or 3600 from the
        // read above must be cleared, not left standing.
        ASSERT_TRUE(BatteryReadStatus(&status, false)) << c.name;
        EXPECT_EQ(status.TimeKnown, 0) << c.name;
        EXPECT_EQ(status.SecondsLeft, 0) << c.name;
    }
}

// A drawn quad: its texture rectangle and its place in layout units.
struct Piece
{
    // The texture rectangle is held as two corners, while the place below is a corner with a width
    // and height.
    float u0, v0, u1, v1;
    float x, y, w, h;
};

// Reduces each recorded draw to its bounding rectangles, so the result does not depend on the
// order of a quad's corners; a mirrored texture would therefore not show. Pieces come back in
// drawing order, which the tests rely on when they index them.
std::vector<Piece> DrawnPieces()
{
    std::vector<Piece> pieces;
    for (const auto& vertices : PlatNullRenderGetRecord()->drawn)
    {
        // Draws with another number of vertices are not single quads and are left out of the list.
        if (vertices.size() != 4) continue;
        // Each pair is a minimum and a maximum, started the wrong way round so that the first
        // vertex replaces both.
        float u[2] = {1e9f, -1e9f}, v[2] = {1e9f, -1e9f}, x[2] = {1e9f, -1e9f}, y[2] = {1e9f, -1e9f};
        for (const PlatVertex& p : vertices)
        {
            u[0] = std::min(u[0], p.u), u[1] = std::max(u[1], p.u);
            v[0] = std::min(v[0], p.v), v[1] = std::max(v[1], p.v);
            // Clip space to the 640 x 480 layout, y down.
            const float lx = (p.x + 1.0f) * 320.0f, ly = (1.0f - p.y) * 240.0f;
            // The conversion takes x -1..1 to 0..640 and y 1..-1 to 0..480, so the clip-space
            // point (0, 0) lands at (320, 240).
            x[0] = std::min(x[0], lx), x[1] = std::max(x[1], lx);
            y[0] = std::min(y[0], ly), y[1] = std::max(y[1], ly);
        }
        pieces.push_back({u[0], v[0], u[1], v[1], x[0], y[0], x[1] - x[0], y[1] - y[0]});
    }
    return pieces;
}

// Keeps a whole program with its window and device alive for each drawing test, with rendering
// already begun, so a test can draw at once.
class BatteryDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        // Chosen before the window and device are made, since DrawnPieces reads the record of this
        // back-end.
        PlatRenderSetKind(PLAT_RENDER_NULL);
        BatteryResetForTests();
        PlatformResetForTests();
        program = new Program();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Battery", "TestClass", &parms));
        ASSERT_TRUE(eng_main_device->BeginRendering());
    }
    void TearDown() override
    {
        // Ends the rendering that SetUp began while the program, and the device made through it,
        // still exist.
        eng_main_device->EndRendering();
        BatteryResetForTests();
        PlatformResetForTests();
        delete program;
        EngMainResetForTests();
        DebugResetForTests();
    }
    // Sets the charge by hand, with no power-supply tree involved, and empties the record first so
    // that the pieces returned are from this one render.
    std::vector<Piece> Draw(int charge)
    {
        battery_status.Charge = charge;
        PlatNullRenderGetRecord()->drawn.clear();
        BatteryRender(true);
        return DrawnPieces();
    }
    Program* program = nullptr;
};

// Compares with tolerances because the positions went to clip space and back in floats: 1e-5 for
// texture coordinates, 1e-3 of a layout unit for places and sizes.
void ExpectPiece(const Piece& p, const Piece& e, const std::string& what)
{
    const float uv = 1e-5f, xy = 1e-3f;
    EXPECT_NEAR(p.u0, e.u0, uv) << what;
    EXPECT_NEAR(p.v0, e.v0, uv) << what;
    EXPECT_NEAR(p.u1, e.u1, uv) << what;
    EXPECT_NEAR(p.v1, e.v1, uv) << what;
    EXPECT_NEAR(p.x, e.x, xy) << what;
    EXPECT_NEAR(p.y, e.y, xy) << what;
    EXPECT_NEAR(p.w, e.w, xy) << what;
    EXPECT_NEAR(p.h, e.h, xy) << what;
}

// The charge splits the body left over by the cap. Horizontally at 50 %, 185 / 2 = 92.5, so the
// full part covers 220 to 312.5, the empty part runs on to 405 and the cap follows. Vertically the
// full part is at the bottom: 54 / 2 = 27, from 243 to 270. A part of no size is not drawn, which
// leaves two pieces at 0 % and 100 %.
TEST_F(BatteryDrawTest, TheGaugesPiecesAtEmptyHalfAndFull)
{
    EXPECT_FALSE(BatteryCreateGraphics()) << "no picture named yet";
    ASSERT_TRUE(BatterySetTextureFilename("Data\\Main\\0150.dat"));
    ASSERT_TRUE(BatteryCreateGraphics()) << EngLogErrorRecords();
    struct
    {
        const char* name;
        EngUInt8 horizontal;
        int charge;
        std::vector<Piece> pieces; // cap, empty, full as drawn
    } cases[] = {
        // Horizontal 200 x 60 at (220, 210): cap 15 wide, body 185.
        {"horizontal 0 %",
         1,
         0,
         {{0.46f, 0.51f, 0.5f, 0.74f, 405, 210, 15, 60}, {0.244f, 0.51f, 0.46f, 0.74f, 220, 210, 185, 60}}},
        {"horizontal 50 %",
         1,
         50,
         {{0.46f, 0.51f, 0.5f, 0.74f, 405, 210, 15, 60},
          {0.278f, 0.51f, 0.46f, 0.74f, 312.5f, 210, 92.5f, 60},
          {0.0f, 0.51f, 0.25f, 0.74f, 220, 210, 92.5f, 60}}},
        {"horizontal 100 %",
         1,
         100,
         {{0.46f, 0.51f, 0.5f, 0.74f, 405, 210, 15, 60}, {0.0f, 0.51f, 0.25f, 0.74f, 220, 210, 185, 60}}},
        // Vertical 200 x 60 at (220, 210): cap 6 high on top, body 54.
        {"vertical 0 %",
         0,
         0,
         {{0.005f, 0.0f, 0.245f, 0.04f, 220, 210, 200, 6}, {0.005f, 0.04f, 0.245f, 0.244f, 220, 216, 200, 54}}},
        {"vertical 50 %",
         0,
         50,
         {{0.005f, 0.0f, 0.245f, 0.04f, 220, 210, 200, 6},
          {0.005f, 0.04f, 0.245f, 0.2f, 220, 216, 200, 27},
          {0.005f, 0.31f, 0.245f, 0.5f, 220, 243, 200, 27}}},
        {"vertical 100 %",
         0,
         100,
         {{0.005f, 0.0f, 0.245f, 0.04f, 220, 210, 200, 6}, {0.005f, 0.31f, 0.245f, 0.5f, 220, 216, 200, 54}}},
    };
    for (const auto& c : cases)
    {
        battery_gauge.Horizontal = c.horizontal;
        const std::vector<Piece> pieces = Draw(c.charge);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (size_t i = 0; i < pieces.size(); i++)
            ExpectPiece(pieces[i], c.pieces[i], std::string(c.name) + " piece " + std::to_string(i));
    }
}

// The gauge's size at which its full part is exactly this wide (or high) at
// half charge, found the way the gauge works it out.
float SizeForFullPart(bool horizontal, float full)
{
    // Solves full = (size - cap) / 2 for the size: the body is 0.925 of the width or 0.9 of the
    // height, so a horizontal full part of 1 needs about 2.162. Rounding can leave this a few
    // float steps off.
    float size = horizontal ? 2.0f * full / 0.925f : 2.0f * full / 0.9f;
    for (int i = 0; i < 1000; i++)
    {
        const float cap = (horizontal ? 0.075f : 0.1f) * size;
        const float f = (size - cap) * (50 * 0.01f);
        if (f == full) return size;
        // Moves to the neighbouring float, up when the full part came out too small and down when
        // too large. If no size hits the value exactly, the last one tried is returned after 1000
        // steps.
        size = std::nextafter(size, f < full ? 1e9f : 0.0f);
    }
    return size;
}

TEST_F(BatteryDrawTest, AFullPartOfOneUnitStillTakesTheRoundedEnd)
{
    ASSERT_TRUE(BatterySetTextureFilename("Data\\Main\\0150.dat"));
    ASSERT_TRUE(BatteryCreateGraphics());
    struct
    {
        EngUInt8 horizontal;
        float full;
        float empty_edge; // u where a horizontal empty part starts, v where a vertical one ends
    } cases[] = {{1, 1.0f, 0.244f}, {1, 1.01f, 0.278f}, {0, 1.0f, 0.244f}, {0, 1.01f, 0.2f}};
    for (const auto& c : cases)
    {
        battery_gauge.Horizontal = c.horizontal;
        battery_gauge.w = c.horizontal ? SizeForFullPart(true, c.full) : 14.0f;
        battery_gauge.h = c.horizontal ? 14.0f : SizeForFullPart(false, c.full);
        const std::vector<Piece> pieces = Draw(50);
        ASSERT_EQ(pieces.size(), 3u);
        // Piece 1 is the empty part, drawn after the cap and before the full part.
        EXPECT_NEAR(c.horizontal ? pieces[1].u0 : pieces[1].v1, c.empty_edge, 1e-6f)
            << (int)c.horizontal << " " << c.full;
    }
}

// The cells lie on a grid of 0.25 steps, each drawn in by 0.01 on all sides: W, in the second
// column of the first row, spans 0.26 to 0.49. Case matters, as R and r or B and b have cells of
// their own, but m shares the cell of M.
TEST(PlatformIconsTest, LettersAndTheirCells)
{
    struct
    {
        char letter;
        float uv[4];
    } cases[] = {
        {'M', {0.01f, 0.01f, 0.24f, 0.24f}}, {'W', {0.26f, 0.01f, 0.49f, 0.24f}}, {'I', {0.51f, 0.01f, 0.74f, 0.24f}},
        {'P', {0.76f, 0.01f, 0.99f, 0.24f}}, {'A', {0.01f, 0.26f, 0.24f, 0.49f}}, {'L', {0.26f, 0.26f, 0.49f, 0.49f}},
        {'R', {0.51f, 0.26f, 0.74f, 0.49f}}, {'S', {0.76f, 0.26f, 0.99f, 0.49f}}, {'F', {0.01f, 0.51f, 0.24f, 0.74f}},
        {'r', {0.26f, 0.51f, 0.49f, 0.74f}}, {'B', {0.51f, 0.51f, 0.74f, 0.74f}}, {'b', {0.76f, 0.51f, 0.99f, 0.74f}},
        {'m', {0.01f, 0.01f, 0.24f, 0.24f}}};
    for (const auto& c : cases)
    {
        float uv[4];
        ASSERT_TRUE(PlatformGetIconCoordinates(c.letter, uv)) << c.letter;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(uv[i], c.uv[i], 1e-6f) << c.letter << " " << i;
    }
    float uv[4];
    // Lower-case w and a are refused although W and A are known: there is no general folding of
    // case.
    for (char letter : {'X', 'w', 'a', '\0'})
        EXPECT_FALSE(PlatformGetIconCoordinates(letter, uv)) << (int)letter;
    EXPECT_EQ(PlatformGetOwnLetter(), 'W');
}

TEST_F(BatteryDrawTest, IconsDrawTheirCellAndUnknownLettersAreLoggedTwentyTimes)
{
    const _Dimension area = {10, 10, 32, 32};
    // The program's main graphics made the icons with the window.
    PlatformDestroyGraphics();
    PlatNullRenderGetRecord()->drawn.clear();
    PlatformDrawIcon('W', &area, 1.0f);
    EXPECT_TRUE(PlatNullRenderGetRecord()->drawn.empty()) << "no icons picture yet";
    ASSERT_TRUE(PlatformCreateGraphics()) << EngLogErrorRecords();
    ASSERT_TRUE(PlatformCreateGraphics()) << "a second create keeps the picture";

    PlatNullRenderGetRecord()->drawn.clear();
    PlatformDrawIcon('m', &area, 0.5f);
    std::vector<Piece> pieces = DrawnPieces();
    ASSERT_EQ(pieces.size(), 1u);
    ExpectPiece(pieces[0], {0.01f, 0.01f, 0.24f, 0.24f, 10, 10, 32, 32}, "m");
    // The top byte of the colour is the alpha: 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(PlatNullRenderGetRecord()->drawn[0][0].diffuse >> 24, 127u);

    // Empties the message log, so that the count below covers only the draws that follow.
    DebugResetForTests();
    PlatNullRenderGetRecord()->drawn.clear();
    // One draw more than the limit: the 21st must be as silent on the log as it is on the screen.
    for (int i = 0; i < 21; i++)
        PlatformDrawIcon('X', &area, 1.0f);
    EXPECT_TRUE(PlatNullRenderGetRecord()->drawn.empty());
    int logged = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("Unknown platform: X") != std::string::npos) logged++;
    EXPECT_EQ(logged, 20);
    PlatformDestroyGraphics();
}
} // namespace
