// The splash and the battery gauge on the real OpenGL device (SDL's offscreen
// driver), 640 x 480 so that layout units are pixels. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Battery.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngPicture.h"
#include "EngWindow.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Splash.h"
#include "UsersControl.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
bool NeverReady(double, void*)
{
    return false;
}

std::vector<unsigned char> ReadBackBuffer(const char* name)
{
    std::vector<unsigned char> upside_down(640 * 480 * 4), frame(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
    for (int row = 0; row < 480; row++)
        memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
    if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
        lodepng_encode32_file((std::string(out) + "/" + name).c_str(), frame.data(), 640, 480);
    return frame;
}

const unsigned char* At(const std::vector<unsigned char>& frame, int x, int y)
{
    return &frame[(y * 640 + x) * 4];
}

TEST(SplashGLTest, TheSplashAtFullBrightnessAndTheGaugeAtHalf)
{
    DebugResetForTests();
    EngMainResetForTests();
    UseOpenGLRenderer();
    _ModulesSettings settings{};
    ModulesSetup(&settings, Program_GetModulesItemFilenameCB);
    SplashResetForTests();
    BatteryResetForTests();
    std::vector<unsigned char> splash, gauge;
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Splash", "Cribbage Class", &parms), 1);
        ASSERT_TRUE(SplashSetup("Splash", "Data\\Main\\0140.dat", nullptr, nullptr, 0, 0, nullptr, NeverReady, nullptr,
                                nullptr));
        ASSERT_TRUE(SplashStart()) << EngLogErrorRecords();
        SplashTick();
        SplashSkipFadeIn();
        // A screen under the splash: mid grey.
        ASSERT_TRUE(eng_main_device->BeginRendering());
        eng_main_device->SetClearColour(0.5f, 0.5f, 0.5f);
        eng_main_device->ClearScreen();
        ASSERT_TRUE(SplashRender(0));
        splash = ReadBackBuffer("splash.png");
        eng_main_device->EndRendering();
        SplashEnd();

        ASSERT_TRUE(BatterySetTextureFilename("Data\\Main\\0150.dat"));
        ASSERT_TRUE(BatteryCreateGraphics()) << EngLogErrorRecords();
        battery_status.Charge = 50;
        battery_gauge = {1, 220.0f, 210.0f, 200.0f, 60.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
        ASSERT_TRUE(eng_main_device->BeginRendering());
        eng_main_device->SetClearColour(0.0f, 0.0f, 0.0f);
        eng_main_device->ClearScreen();
        BatteryRender(true);
        gauge = ReadBackBuffer("battery_gauge.png");
        eng_main_device->EndRendering();
        BatteryDestroyGraphics();
    }
    EngPictureSetTextureFileOverwriteCB(nullptr);
    ModulesShutdown();
    SplashResetForTests();
    BatteryResetForTests();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    // The splash: the grey screen round it untouched, the ring's wood (warm,
    // red above blue) round the middle of the picture, the light lettering
    // in its lower part.
    for (int x : {20, 180, 460, 620})
        EXPECT_NEAR(At(splash, x, 240)[0], 128, 3) << x;
    int wood = 0, light = 0;
    for (int y = 115; y < 365; y++)
        for (int x = 195; x < 445; x++)
        {
            const unsigned char* p = At(splash, x, y);
            if (p[0] > p[2] + 40 && y < 300) wood++;
            if (p[0] > 200 && p[1] > 190 && y >= 295) light++;
        }
    EXPECT_GT(wood, 5000);
    EXPECT_GT(light, 200);

    // The gauge at half: the left half of its body filled white, the right
    // half dark inside its outline, the cap at the right end.
    EXPECT_GT(At(gauge, 260, 240)[0], 200);
    EXPECT_GT(At(gauge, 300, 240)[0], 200);
    EXPECT_LT(At(gauge, 360, 240)[0], 60);
    EXPECT_LT(At(gauge, 212, 240)[0], 20) << "nothing left of the gauge";
    EXPECT_LT(At(gauge, 430, 240)[0], 20) << "nothing right of the gauge";
}
} // namespace
