/*
 * Puts the graphics device through state changes, 2D set-up, crop, loss and re-creation, and reads
 * the outcome from the null back-end's record, its call counts and the debug log. The fixture
 * builds a new program, window and device for each of its tests, so call order matters only within
 * a test. Time passes by adding to eng_main_time. The closing table test matches display settings
 * without any device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EngDevice.h"
#include "EngDeviceSettings.h"
#include "DrawTestSupport.h"

namespace
{
bool LogHas(const char* text)
{
    return DrawLogHas(text);
}

// The device on the null back-end, with the hooks of its creation forgotten.
class DeviceTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        // The base set-up creates the program, so it has to run before the hooks can be cleared.
        // The lost-device test compares the whole hook list and would fail on leftovers from
        // creation.
        DrawTest::SetUp();
        program->hooks.clear();
    }
};

TEST_F(DeviceTest, BlendingTypesGiveTheirFactorPairs)
{
    const int S = PLAT_BLEND_SRCALPHA, IS = PLAT_BLEND_INVSRCALPHA, O = PLAT_BLEND_ONE, SC = PLAT_BLEND_SRCCOLOR,
              ISC = PLAT_BLEND_INVSRCCOLOR, DC = PLAT_BLEND_DESTCOLOR, Z = PLAT_BLEND_ZERO;
    // The row number is the blending type and a row holds source, then destination: type 2 expects
    // SRCALPHA with DESTCOLOR.
    const int expected[19][2] = {{S, IS},  {S, S},  {S, DC},  {O, S},   {SC, S}, {SC, ISC}, {ISC, ISC},
                                 {O, IS},  {S, O},  {SC, IS}, {O, O},   {IS, O}, {ISC, O},  {SC, O},
                                 {Z, ISC}, {IS, S}, {SC, O},  {O, ISC}, {DC, O}};
    for (int type = 0; type < 19; type++)
    {
        device->EnableBlendingType(type);
        EXPECT_EQ(expected[type][0], record->blend_source) << type;
        EXPECT_EQ(expected[type][1], record->blend_destination) << type;
        EXPECT_TRUE(record->blending);
    }
    // Emptied so that the refused type 19, the first number past the table, can be shown to send
    // nothing.
    record->calls.clear();
    device->EnableBlendingType(19);
    EXPECT_TRUE(LogHas("Invalid Blending Type 19"));
    EXPECT_TRUE(record->calls.empty());
    // Types 13 and 16 are the same pair: the second sends nothing.
    device->EnableBlendingType(13);
    const size_t sent = record->calls.size();
    device->EnableBlendingType(16);
    EXPECT_EQ(sent, record->calls.size());
}

TEST_F(DeviceTest, StatesAreSentOnlyWhenTheyChange)
{
    device->TurnOffLighting();
    device->TurnOffLighting();
    device->TurnOnLighting();
    device->TurnOnLighting();
    // Two calls out of four, one for each real change. This also relies on lighting being on at
    // the start, or turning it off would not count.
    EXPECT_EQ(2, PlatNullRenderCountCalls("SetLighting"));
    device->SuspendZBuffer();
    device->SuspendZBuffer();
    device->ResumeZBuffer();
    EXPECT_EQ(2, PlatNullRenderCountCalls("SetDepthTest"));
    device->EnableBlending(PLAT_BLEND_ONE, PLAT_BLEND_ONE);
    device->EnableBlending(PLAT_BLEND_ONE, PLAT_BLEND_ONE);
    device->DisableBlending();
    device->DisableBlending();
    // One factor pair but two blending switches, on and off: disabling blending leaves the factors
    // alone.
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetBlendFactors"));
    EXPECT_EQ(2, PlatNullRenderCountCalls("SetBlending "));
    device->ShowTwoSidedPolygons(1);
    device->ShowTwoSidedPolygons(1);
    EXPECT_TRUE(LogHas("Flag already set to 1"));
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetCullMode"));
    // Saving and restoring the blending state.
    EXPECT_TRUE(device->SaveOrRestoreBlendingState(1));
    // Only one state can be held at a time, so a second save is refused instead of overwriting the
    // first.
    EXPECT_FALSE(device->SaveOrRestoreBlendingState(1));
    EXPECT_TRUE(LogHas("Already saved"));
    device->EnableBlendingType(0);
    EXPECT_TRUE(device->SaveOrRestoreBlendingState(0));
    // Blending was off when the state was saved, so the restore has to undo type 0. It also uses
    // up the saved state, which is why the next restore fails.
    EXPECT_FALSE(record->blending);
    EXPECT_FALSE(device->SaveOrRestoreBlendingState(0));
    EXPECT_TRUE(LogHas("Not saved"));
}

TEST_F(DeviceTest, TwoDimensionalDrawingAndMatrixStackMisuse)
{
    device->PrepareFor2D(1);
    EXPECT_FALSE(device->IsLightingOn());
    EXPECT_FALSE(record->depth_test);
    device->PrepareFor2D(1);
    EXPECT_TRUE(LogHas("Already Called"));
    EXPECT_FALSE(device->PrepareFor2DIfNeeded(1));
    // Preparations are not counted: one restore ends the 2D state even after two calls to
    // PrepareFor2D, and a further restore is only reported.
    device->RestoreAfter2D();
    EXPECT_TRUE(device->IsLightingOn());
    EXPECT_TRUE(record->depth_test);
    // A perspective matrix carries -z into w through this element, where an orthographic one has
    // 0.
    EXPECT_NEAR(-1.0f, record->transforms[PLAT_TRANSFORM_PROJECTION].m[2][3], 1e-6f); // perspective is back
    device->RestoreAfter2D();
    EXPECT_TRUE(LogHas("Not prepared"));

    // The UI's variant is the same set-up: a quad positioned in layout units
    // (640x480 at (+1, -1)) lands on the viewport's corner.
    EXPECT_TRUE(device->PrepareFor2DIfNeededAlt(1));
    EXPECT_FALSE(device->PrepareFor2DIfNeededAlt(1));
    float corner[3] = {1.0f, -1.0f, 0.0f}, out[3];
    PlatMatrixTransformPoint(record->transforms[PLAT_TRANSFORM_PROJECTION], corner, out, true);
    EXPECT_NEAR(1.0f, out[0], 1e-5f);
    EXPECT_NEAR(-1.0f, out[1], 1e-5f);
    device->RestoreAfter2D();

    // The stack takes ten levels. The eleventh push is reported and adds no level, since ten pops
    // then empty the stack and the eleventh pop is the first to complain.
    for (int i = 0; i < 10; i++)
        device->PushTransformMatrix();
    EXPECT_FALSE(LogHas("Too many pushes"));
    device->PushTransformMatrix();
    EXPECT_TRUE(LogHas("Too many pushes"));
    for (int i = 0; i < 10; i++)
        device->PopTransformMatrix();
    EXPECT_FALSE(LogHas("Not pushed"));
    device->PopTransformMatrix();
    EXPECT_TRUE(LogHas("Not pushed"));
}

TEST_F(DeviceTest, DefaultProjectionAndClearColour)
{
    const PlatMatrix& p = record->transforms[PLAT_TRANSFORM_PROJECTION];
    // A field of view of 45 degrees, turned into radians: 1 / tan(22.5 degrees) is about 2.414.
    const float y_scale = 1.0f / tanf(45.0f * 0.017453292f / 2.0f);
    EXPECT_NEAR(y_scale, p.m[0][0], 1e-5f); // aspect 1
    EXPECT_NEAR(y_scale, p.m[1][1], 1e-5f);
    // With the near plane at 0.01 and the far plane at 100 this is about -1.0001, and m[3][2]
    // about -0.010001. After the division by w, the near plane lands on depth 0 and the far plane
    // on 1.
    EXPECT_NEAR(100.0f / (0.01f - 100.0f), p.m[2][2], 1e-6f);
    EXPECT_NEAR(-1.0f, p.m[2][3], 1e-6f);
    EXPECT_NEAR(0.01f * 100.0f / (0.01f - 100.0f), p.m[3][2], 1e-6f);
    device->SetPerspectiveAspect(0.0f, 1);
    EXPECT_TRUE(LogHas("Bad Aspect [ 0.000]"));
    device->SetClearColour(0.2f, 0.4f, 0.3f);
    device->ClearScreen();
    // 0.3 x 255 is 76.5 and must become 76 (0x4C), not 77.
    EXPECT_EQ(0xFF33664Cu, record->last_clear); // alpha 255, 51, 102, 76
}

TEST_F(DeviceTest, CropIsAScissorInPixels)
{
    // 800x600: 1.25 pixels per layout unit.
    device->TurnOnCrop(10.0f, 20.0f, 100.5f, 50.0f);
    EXPECT_TRUE(record->scissor);
    EXPECT_EQ(12, record->scissor_rect[0]); // 12.5: an exact half goes toward zero
    EXPECT_EQ(25, record->scissor_rect[1]);
    // The record holds right and bottom edges, not a size: 12 + 126 = 138 and 25 + 62 = 87.
    EXPECT_EQ(12 + 126, record->scissor_rect[2]); // 125.625
    EXPECT_EQ(25 + 62, record->scissor_rect[3]);  // 62.5
    device->TurnOffCrop();
    EXPECT_FALSE(record->scissor);
    device->TurnOffCrop();
    EXPECT_TRUE(LogHas("Crop is not on."));
    // Said once, however often it happens again.
    for (int i = 0; i < 5; i++)
        device->TurnOffCrop();
    // Six calls without a crop have been made by now, the one above and five in the loop, for one
    // message.
    EXPECT_EQ(1, DrawLogCount("Crop is not on."));
}

TEST_F(DeviceTest, LostDeviceIsRecreatedOnATickAfterFiveSeconds)
{
    record->lose_at_present = true;
    device->SwapBuffers();
    EXPECT_TRUE(LogHas("Warning: Device Lost..."));
    EXPECT_FALSE(device->BeginRendering());
    record->cooperative = PLAT_COOPERATIVE_CAN_RESET;
    // Four seconds after the loss is still too early, even though the device could be reset:
    // neither BeginRendering nor the tick starts anything.
    eng_main_time += 4.0;
    EXPECT_FALSE(device->BeginRendering());
    program->GetWindow()->Tick();
    EXPECT_TRUE(program->hooks.empty());
    eng_main_time += 1.5;
    record->cooperative = PLAT_COOPERATIVE_OK;
    // Now 5.5 seconds have been added. BeginRendering still refuses and only announces the
    // re-creation; the hooks run in the window's next tick.
    EXPECT_FALSE(device->BeginRendering());
    EXPECT_TRUE(LogHas("Re-creating device that was lost."));
    program->GetWindow()->Tick();
    EXPECT_EQ((std::vector<std::string>{"PreDestroyGraphicsObjectsCB", "DestroyGraphicsObjectsCB",
                                        "PostDestroyDeviceCB", "PreCreateGraphicsObjectsCB", "CreateGraphicsObjectsCB",
                                        "PostCreateGraphicsObjectsCB", "DeviceCreatedCB"}),
              program->hooks);
    // The fixture's device pointer was taken before the re-creation, so the test goes on through
    // eng_main_device.
    ASSERT_NE(nullptr, eng_main_device);
    EXPECT_TRUE(eng_main_device->BeginRendering());
    eng_main_device->EndRendering();
}

TEST_F(DeviceTest, GpuSyncSwitchesToTheOtherMethodOnlyOncePerRun)
{
    program->SetSyncWithGPUMethod(1, 0, 1);
    record->fail_sync = true;
    device->GetDX9()->SyncWithGPU();
    EXPECT_EQ(1, program->GetSyncWithGPUMethod());
    EXPECT_TRUE(LogHas("Trying method 1"));
    // A device made anew (resize, lost device) does not earn a second switch.
    ASSERT_EQ(1, program->GetWindow()->DoRecreateDevice(ENG_DEVICE_DX9));
    record->fail_sync = true;
    eng_main_device->GetDX9()->SyncWithGPU();
    // The one switch was used up before the re-creation, so this failure leaves -1 instead of
    // another method.
    EXPECT_EQ(-1, program->GetSyncWithGPUMethod());
}

TEST_F(DeviceTest, FailedCreationFailsTheStart)
{
    // SetUp has already made a working device, so everything is torn down and reset before the
    // failure is armed. The new program goes into the fixture's member, where TearDown deletes it.
    delete program;
    EngMainResetForTests();
    PlatNullRenderReset();
    PlatNullRenderGetRecord()->fail_create = true;
    program = new HookRecorder();
    EXPECT_EQ(0, program->CreateMainWindowAndDevice("Test", "TestClass", &parms));
    EXPECT_TRUE(LogHas("Could not create graphics device."));
    EXPECT_EQ(nullptr, eng_main_device);
}

TEST(DeviceSettings, MatchingTable)
{
    const _DXUTDisplayMode modes[] = {
        {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 16, 60}, {1280, 1024, 24, 60}};
    const int samples[] = {2, 4};
    const _DXUTAdapterInfo adapter = {1920, 1080, 32, modes, 5, samples, 2};
    const _DXUTAdapterInfo no_modes = {1920, 1080, 32, nullptr, 0, samples, 2};
    struct Case
    {
        const char* name;
        _DXUTDeviceSettings in;
        const _DXUTAdapterInfo* adapter;
        bool ok;
        int width, height, bit_depth, aa;
    };
    // Windowed sizes are limited by the desktop, not by the mode list: 2500 x 1200 becomes 1920 x
    // 1080, which is no listed mode. Full screen takes the nearest mode: 1000 x 700 is 24 and 68
    // away from 1024 x 768, but 200 and 100 away from 800 x 600.
    const Case cases[] = {
        {"windowed kept", {1, 1024, 768, 32, 60, 0}, &adapter, true, 1024, 768, 32, 0},
        {"windowed capped at the desktop", {1, 2500, 1200, 32, 60, 0}, &adapter, true, 1920, 1080, 32, 0},
        {"full screen exact", {0, 1024, 768, 32, 60, 0}, &adapter, true, 1024, 768, 32, 0},
        {"full screen closest", {0, 1000, 700, 32, 60, 0}, &adapter, true, 1024, 768, 32, 0},
        {"full screen 16 bit", {0, 1000, 700, 16, 60, 0}, &adapter, true, 1024, 768, 16, 0},
        {"24-bit modes count as 32", {0, 1300, 1000, 32, 60, 0}, &adapter, true, 1280, 1024, 32, 0},
        {"full screen without modes", {0, 1024, 768, 32, 60, 0}, &no_modes, false, 0, 0, 0, 0},
        {"anti-aliasing kept", {1, 800, 600, 32, 60, 4}, &adapter, true, 800, 600, 32, 4},
        {"anti-aliasing not offered", {1, 800, 600, 32, 60, 8}, &adapter, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        _DXUTDeviceSettings out = {};
        EXPECT_EQ(c.ok, DXUTFindValidDeviceSettings(&out, &c.in, c.adapter)) << c.name;
        // A refused row has no expected output; its zeros are only fillers.
        if (!c.ok) continue;
        EXPECT_EQ(c.width, out.width) << c.name;
        EXPECT_EQ(c.height, out.height) << c.name;
        EXPECT_EQ(c.bit_depth, out.bit_depth) << c.name;
        EXPECT_EQ(c.aa, out.aa_samples) << c.name;
        // The rows ask for 60, yet an accepted result carries 0, windowed or full screen.
        EXPECT_EQ(0, out.refresh_rate) << c.name;
    }
}
} // namespace
