// The device's geometry against values worked out by hand: the matrix module,
// the world-matrix compositions, picking a table point under the mouse,
// viewports with crop inside them and the window-scaled perspective aspect.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "DrawTestSupport.h"
#include "EngDevice.h"
#include "EngMath.h"

namespace
{
const float k_quarter = 1.5707964f; // 90 degrees

void ExpectMatrix(const float (&expected)[4][4], const PlatMatrix& m, const char* name)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(expected[r][c], m.m[r][c], 1e-5f) << name << " [" << r << "][" << c << "]";
}

// Where a world point appears on the screen: row vector x view x projection,
// divided by w, to back-buffer pixels with y downwards.
void Project(const PlatMatrix& view, const PlatMatrix& projection, int width, int height, const float world[3],
             float* px, float* py)
{
    float eye[3], clip[3];
    PlatMatrixTransformPoint(view, world, eye, false);
    PlatMatrixTransformPoint(projection, eye, clip, true);
    *px = (clip[0] + 1.0f) * 0.5f * (float)width;
    *py = (1.0f - clip[1]) * 0.5f * (float)height;
}

TEST(Matrix, ElementaryMatricesHoldTheirHandValues)
{
    const float c = cosf(0.5f), s = sinf(0.5f);
    const float eye[3] = {0, -10, 0}, origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    struct Case
    {
        const char* name;
        PlatMatrix m;
        float expected[4][4];
    };
    const Case cases[] = {
        {"translation", PlatMatrixTranslation(1, 2, 3), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}},
        {"scaling", PlatMatrixScaling(2, 3, 4), {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}},
        {"rotation x", PlatMatrixRotationX(0.5f), {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}},
        {"rotation y", PlatMatrixRotationY(0.5f), {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}},
        {"rotation z", PlatMatrixRotationZ(0.5f), {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        // Field of view 90 degrees: y scale 1; aspect 2; near 1, far 11.
        {"perspective",
         PlatMatrixPerspectiveFovRH(k_quarter, 2.0f, 1.0f, 11.0f),
         {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.1f, -1}, {0, 0, -1.1f, 0}}},
        // 0..640 x 0..480 to -1..1; view z from -near to -far to depth 0..1.
        {"orthographic",
         PlatMatrixOrthoOffCenterRH(0, 640, 0, 480, -1, 1),
         {{2.0f / 640, 0, 0, 0}, {0, 2.0f / 480, 0, 0}, {0, 0, -0.5f, 0}, {-1, -1, 0.5f, 1}}},
        // Looking from (0, -10, 0) at the origin with +Z up: x stays, world z is view y, world y is view -z.
        {"look-at", PlatMatrixLookAtRH(eye, origin, up), {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, -10, 1}}},
    };
    for (const Case& k : cases)
        ExpectMatrix(k.expected, k.m, k.name);

    // "a then b": translating then scaling scales the translation too.
    const float then[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {2, 4, 6, 1}};
    ExpectMatrix(then, PlatMatrixMultiply(PlatMatrixTranslation(1, 2, 3), PlatMatrixScaling(2, 2, 2)), "multiply");
    PlatMatrix inverse;
    ASSERT_TRUE(
        PlatMatrixInverse(PlatMatrixMultiply(PlatMatrixTranslation(1, 2, 3), PlatMatrixScaling(2, 2, 2)), &inverse));
    const float undone[4][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}, {-1, -2, -3, 1}};
    ExpectMatrix(undone, inverse, "inverse");
    PlatMatrix untouched = PlatMatrixIdentity();
    EXPECT_FALSE(PlatMatrixInverse(PlatMatrixScaling(1, 0, 1), &untouched));
    ExpectMatrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, untouched, "singular leaves out");
}

class DeviceGeometryTest : public DrawTest
{
  protected:
    // The world matrix the device sent last, applied to a point.
    std::array<float, 3> World(float x, float y, float z)
    {
        const float in[3] = {x, y, z};
        float out[3];
        PlatMatrixTransformPoint(record->transforms[PLAT_TRANSFORM_WORLD], in, out, false);
        return {out[0], out[1], out[2]};
    }
    void ExpectPoint(std::array<float, 3> expected, std::array<float, 3> got, const char* name)
    {
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(expected[i], got[i], 1e-5f) << name << " axis " << i;
    }
};

TEST_F(DeviceGeometryTest, WorldCompositionsScaleThenRotateYXZThenMove)
{
    // (0, 1, 0) turned a quarter about y and then x ends on +z; x first would end on +x.
    device->SetWorldMatrixToRotation(k_quarter, k_quarter, 0);
    ExpectPoint({0, 0, 1}, World(0, 1, 0), "rotation y, x");
    // A quarter about z takes +x to +y.
    device->SetWorldMatrixToRotation(0, 0, k_quarter);
    ExpectPoint({0, 1, 0}, World(1, 0, 0), "rotation z");
    device->SetWorldMatrixToPositionAndRotation(1, 2, 3, 0, 0, k_quarter);
    ExpectPoint({1, 3, 3}, World(1, 0, 0), "rotation then position");
    // Scale (2, 3, 4): (1, 0, 0) -> (2, 0, 0) -> turned to (0, 2, 0) -> moved to (1, 4, 3).
    device->SetWorldMatrixToPositionRotationAndScale(1, 2, 3, 0, 0, k_quarter, 2, 3, 4);
    ExpectPoint({1, 4, 3}, World(1, 0, 0), "scale, rotation, position");

    const _Vector3d position = {1, 2, 3}, angles = {0, 0, k_quarter}, scale = {2, 3, 4};
    struct Case
    {
        const char* name;
        const _Vector3d *position, *angles, *scale;
        std::array<float, 3> expected; // where (1, 0, 0) goes
    };
    const Case cases[] = {
        {"both", &position, &angles, nullptr, {1, 3, 3}},
        {"no position: rotation alone", nullptr, &angles, nullptr, {0, 1, 0}},
        {"no angles: translation alone", &position, nullptr, nullptr, {2, 2, 3}},
        {"neither: identity", nullptr, nullptr, nullptr, {1, 0, 0}},
        {"with scale", &position, &angles, &scale, {1, 4, 3}},
    };
    for (const Case& c : cases)
    {
        device->SetWorldMatrixFromPositionRotationAndScaleVectors(c.position, c.angles, c.scale);
        ExpectPoint(c.expected, World(1, 0, 0), c.name);
    }
    const float floats[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    device->SetWorldMatrixFromFloats(floats);
    ExpectPoint({6, 6, 7}, World(1, 0, 0), "floats");
    device->SetWorldMatrixFromFloats(nullptr);
    ExpectPoint({1, 0, 0}, World(1, 0, 0), "null floats");
}

TEST_F(DeviceGeometryTest, AScreenPointComesBackToTheTablePointUnderIt)
{
    // A camera above and in front of the table, as the game looks at its cards.
    device->SetPerspectiveAspect(800.0f / 600.0f, 1);
    const _Vector3d eye = {0.0f, -14.0f, 12.0f}, target = {0.0f, 1.0f, 0.0f};
    device->SetViewMatrixLookAt(&eye, &target);
    const PlatMatrix view = record->transforms[PLAT_TRANSFORM_VIEW];
    const PlatMatrix projection = record->transforms[PLAT_TRANSFORM_PROJECTION];
    const float points[][3] = {{0, 0, 0}, {2.5f, 1.5f, 0}, {-4, -3, 0}, {3, 6, 0}, {1, 2, 0.8f}};
    for (const auto& point : points)
    {
        float px, py;
        Project(view, projection, 800, 600, point, &px, &py);
        ASSERT_TRUE(px > 0 && px < 800 && py > 0 && py < 600) << point[0] << ", " << point[1];
        float wx = -99, wy = -99;
        ASSERT_TRUE(device->GetWorldXYAtZFromScreenPoint((int)lroundf(px), (int)lroundf(py), point[2], &wx, &wy));
        // Half a pixel of rounding is a few hundredths of a unit at this distance.
        EXPECT_NEAR(point[0], wx, 0.05f) << "x of " << point[0] << ", " << point[1];
        EXPECT_NEAR(point[1], wy, 0.05f) << "y of " << point[0] << ", " << point[1];
    }
    // Nearer the camera the same pixel looks at a point nearer the eye.
    float far_y = 0, near_y = 0;
    ASSERT_TRUE(device->GetWorldXYAtZFromScreenPoint(400, 300, 0.0f, nullptr, &far_y));
    ASSERT_TRUE(device->GetWorldXYAtZFromScreenPoint(400, 300, 6.0f, nullptr, &near_y));
    EXPECT_LT(near_y, far_y);

    // Inside an area the point is relative to it; outside, the outputs stay.
    const _Dimension area = {100, 50, 400, 300};
    float wx = 7, wy = 8;
    EXPECT_FALSE(device->GetDX9()->GetWorldXYAtZFromScreenPointInArea(&area, 99, 60, 0, &wx, &wy));
    EXPECT_EQ(7.0f, wx);
    EXPECT_EQ(8.0f, wy);
    float cx = 0, cy = 0, ax = 1, ay = 1;
    ASSERT_TRUE(device->GetWorldXYAtZFromScreenPoint(400, 300, 0, &cx, &cy));
    ASSERT_TRUE(device->GetDX9()->GetWorldXYAtZFromScreenPointInArea(&area, 300, 200, 0, &ax, &ay));
    EXPECT_NEAR(cx, ax, 1e-4f); // the same fraction of the area as of the screen
    EXPECT_NEAR(cy, ay, 1e-4f);

    // Looking straight along the table's plane never meets it.
    const _Vector3d level_eye = {0, -10, 0}, level_target = {0, 0, 0};
    device->SetViewMatrixLookAt(&level_eye, &level_target);
    EXPECT_FALSE(device->GetWorldXYAtZFromScreenPoint(400, 300, 0, &wx, &wy));
}

TEST_F(DeviceGeometryTest, ViewportsInPixelsAndCropInsideThem)
{
    // 800 x 600: 1.25 pixels per layout unit.
    const _Dimension layout = {64, 48, 320, 240};
    device->SetViewportToSizeRatioed(&layout);
    EXPECT_FALSE(device->IsViewportFullScreen());
    EXPECT_EQ(80, record->viewport.x);
    EXPECT_EQ(60, record->viewport.y);
    EXPECT_EQ(400, record->viewport.width);
    EXPECT_EQ(300, record->viewport.height);
    _EngViewport copy;
    ASSERT_EQ(&copy, device->CopyCurrentViewport(&copy));
    EXPECT_EQ(400, copy.width);

    // In the viewport the crop is scaled by viewport / screen (a half) and moved to its origin.
    device->TurnOnCropInViewport(40.0f, 20.0f, 100.0f, 60.0f);
    EXPECT_EQ(80 + 25, record->scissor_rect[0]); // 40 x 1.25 x 0.5
    EXPECT_EQ(60 + 12, record->scissor_rect[1]); // 20 x 1.25 x 0.5 = 12.5, truncated
    EXPECT_EQ(80 + 25 + 62, record->scissor_rect[2]);
    EXPECT_EQ(60 + 12 + 37, record->scissor_rect[3]);
    device->TurnOffCrop();

    // Back to the full window: the crop is the plain layout crop.
    device->SetViewportFullScreen();
    EXPECT_TRUE(device->IsViewportFullScreen());
    EXPECT_EQ(800, record->viewport.width);
    device->TurnOnCropInViewport(40.0f, 20.0f, 100.0f, 60.0f);
    EXPECT_EQ(50, record->scissor_rect[0]);
    EXPECT_EQ(25, record->scissor_rect[1]);
    EXPECT_EQ(50 + 125, record->scissor_rect[2]);
    EXPECT_EQ(25 + 75, record->scissor_rect[3]);
    device->TurnOffCrop();
}

TEST_F(DeviceGeometryTest, PerspectiveAspectScaledToTheWindow)
{
    const float y_scale = 1.0f / tanf(45.0f * 0.017453292f / 2.0f);
    struct Case
    {
        int width, height;
        float aspect;   // asked
        float expected; // used by the projection
    };
    // The window widens the picture beyond 1.28; narrower windows count as 1.28.
    const Case cases[] = {
        {1280, 1000, 1.28f, 1.28f},
        {1024, 768, 1.28f, 1024.0f / 768.0f},
        {1920, 1080, 1.0f, 1920.0f / 1080.0f / 1.28f},
        {800, 800, 1.5f, 1.5f},
        {480, 640, 1.28f, 1.28f},
    };
    for (const Case& c : cases)
    {
        program->GetWindow()->UpdateScreenValues(c.width, c.height, 1, 0, 0);
        device->SetPerspectiveAspectScaledToWindow(c.aspect, 0);
        EXPECT_NEAR(y_scale / c.expected, record->transforms[PLAT_TRANSFORM_PROJECTION].m[0][0], 1e-5f)
            << c.width << " x " << c.height;
        EXPECT_NEAR(y_scale, record->transforms[PLAT_TRANSFORM_PROJECTION].m[1][1], 1e-5f);
    }
}
} // namespace
