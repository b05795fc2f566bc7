// The native window kit drawing a real window through SDL's 2-D renderer on
// the offscreen driver: a text box and two push buttons, read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <SDL.h>
#include <lodepng.h>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "PlatNativeWindow.h"
#include "SWin.h"

// The offscreen video driver loads Mesa, whose blocks the leak checker cannot
// name; the kit's own logic is leak-checked by the tests without a display.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
class SWinScreenshotTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        if (__lsan_disable) __lsan_disable();
        SWinSetSystemForTests(true, 1280, 1024, 96, false);
    }
    void TearDown() override
    {
        SWinSetSystemForTests(false, 0, 0, 0, false);
        DebugResetForTests();
        if (__lsan_enable) __lsan_enable();
    }

    // A window of the kit, centred, of the size and background colour given.
    static bool Open(SWin* swin, const char* title, int w, int h, float r = 0, float g = 0, float b = 0)
    {
        _SWinCreateInfo info;
        memset(&info, 0, sizeof(info));
        strcpy(info.title, title);
        info.x = info.y = -1;
        info.width = w;
        info.height = h;
        info.r = r;
        info.g = g;
        info.b = b;
        return swin->CreateMainWindow(&info);
    }

    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    const unsigned char* At(int x, int y) const { return &pixels[((size_t)y * width + x) * 4]; }
    int DarkIn(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += At(x, y)[0] < 100 && At(x, y)[1] < 100 && At(x, y)[2] < 100;
        return n;
    }
};
} // namespace

TEST_F(SWinScreenshotTest, TextBoxAndTwoButtons)
{
    SWin swin;
    ASSERT_TRUE(Open(&swin, "Updating", 640, 420, 0.85f, 0.9f, 0.85f));
    ASSERT_NE(nullptr, swin.GetNativeWindow());
    swin.AddButtonToWindow(SWIN_BUTTON_STATIC, 20, 10, 600, 30, "A new version of the game is ready.");
    const int box = swin.AddButtonToWindow(SWIN_BUTTON_EDIT, 20, 50, 600, 300, "");
    std::string text;
    for (int i = 1; i <= 40; i++)
        text += "Line " + std::to_string(i) + ": what changed in this version of the game.\n";
    swin.SetButtonText(box, text.c_str());
    swin.AddPushButton(400, 370, 100, 30, "Update", nullptr);
    swin.AddPushButton(520, 370, 100, 30, "Later", nullptr);
    swin.Redraw(false);
    ASSERT_TRUE(swin.GetNativeWindow()->ReadPixels(&pixels, &width, &height));
    ASSERT_EQ(640, width);
    ASSERT_EQ(420, height);
    if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
        lodepng_encode32_file((std::string(out) + "/swin_text_box_and_buttons.png").c_str(), pixels.data(), 640, 420);

    auto near = [this](int x, int y, int r, int g, int b)
    {
        const unsigned char* p = At(x, y);
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
    };
    EXPECT_TRUE(near(5, 5, 216, 229, 216));     // the window's colour
    EXPECT_TRUE(near(300, 340, 255, 255, 255)); // the text box
    EXPECT_TRUE(near(405, 395, 225, 225, 225)); // a button's face
    EXPECT_TRUE(near(612, 100, 170, 170, 170)); // the scroll bar's thumb sits at the top
    EXPECT_TRUE(near(612, 340, 235, 235, 235)); // of its track
    EXPECT_GT(DarkIn(25, 52, 300, 70), 30);     // the first line of text
    EXPECT_GT(DarkIn(420, 375, 480, 395), 10);  // "Update"
    EXPECT_GT(DarkIn(20, 10, 400, 40), 30);     // the static text
}

// While a window waits for its own events, the other windows' are kept for
// them and queued again when it goes: in their order, a pointer's moves in a
// row as one (its last place, the moves added up), so that a pointer moved
// over another window for as long as the wait lasts keeps nothing growing.
TEST_F(SWinScreenshotTest, WhatOtherWindowsGetDuringAWaitComesBackInOrderAndBounded)
{
    // The other windows' display stays up when the waiting window goes, as
    // the game's does.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
    SWin swin;
    ASSERT_TRUE(Open(&swin, "Waiting", 320, 200));
    ASSERT_NE(nullptr, swin.GetNativeWindow());
    const Uint32 other = 4242; // no window of this test's
    auto move = [&](int x)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = other;
        event.motion.x = x;
        event.motion.xrel = 1;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    for (int x = 1; x <= 3000; x++)
    {
        move(x);
        // The queue is looked at in rounds, as the waits come.
        if (x % 500 == 0) swin.WaitForEventMs(1);
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = other;
    key.key.keysym.sym = SDLK_q;
    ASSERT_EQ(1, SDL_PushEvent(&key));
    for (int x = 3001; x <= 3500; x++)
        move(x);
    swin.WaitForEventMs(1);
    swin.DestroyMainWindow();

    std::vector<SDL_Event> queued(8192);
    SDL_PumpEvents();
    const int n = SDL_PeepEvents(queued.data(), (int)queued.size(), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::vector<std::string> seen;
    for (int i = 0; i < n; i++)
    {
        const SDL_Event& e = queued[(size_t)i];
        if (e.type == SDL_MOUSEMOTION && e.motion.windowID == other)
            seen.push_back("move to " + std::to_string(e.motion.x) + " by " + std::to_string(e.motion.xrel));
        if (e.type == SDL_KEYDOWN && e.key.windowID == other) seen.push_back("key q");
    }
    const std::vector<std::string> expected = {"move to 3000 by 3000", "key q", "move to 3500 by 500"};
    EXPECT_EQ(expected, seen);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
