// The OpenGL back-end's present of a frame's changed places alone, in a
// window on an X server of the test's own (Mesa's llvmpipe through GLX): what
// the window shows, read back from the server, is the frame drawn, though
// only the places that changed were sent. Without Xvfb it says skipped.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngDevice.h"
#include "EngLights.h"
#include "OwnXServer.h"
#include "ScopedEnv.h"
#include "WindowTestSupport.h"
// Last: the window system's headers define short names as macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

constexpr int k_width = 96, k_height = 64;

PlatVertex V(float x, float y, EngUInt32 colour)
{
    PlatVertex vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.5f;
    vertex.rhw = 1.0f;
    vertex.diffuse = colour;
    return vertex;
}

void DrawRect(PlatRenderBackend* backend, float left, float top, float right, float bottom, EngUInt32 colour)
{
    const PlatVertex quad[6] = {V(left, top, colour), V(right, top, colour),    V(right, bottom, colour),
                                V(left, top, colour), V(right, bottom, colour), V(left, bottom, colour)};
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 2, quad, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
}

// The back buffer as 0xRRGGBB, top row first.
std::vector<unsigned> BackBuffer()
{
    std::vector<unsigned> bottom_up((size_t)k_width * k_height), pixels((size_t)k_width * k_height);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, k_width, k_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottom_up.data());
    for (int y = 0; y < k_height; y++)
        for (int x = 0; x < k_width; x++)
            pixels[(size_t)y * k_width + x] = bottom_up[(size_t)(k_height - 1 - y) * k_width + x] & 0xFFFFFF;
    return pixels;
}

// The window's pixels as the X server holds them, 0xRRGGBB, top row first.
std::vector<unsigned> Shown(Display* display, Window window)
{
    std::vector<unsigned> pixels((size_t)k_width * k_height);
    XImage* image = XGetImage(display, window, 0, 0, k_width, k_height, AllPlanes, ZPixmap);
    if (!image) return {};
    for (int y = 0; y < k_height; y++)
        for (int x = 0; x < k_width; x++)
            pixels[(size_t)y * k_width + x] = (unsigned)XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

// The places where two pictures differ, as "x,y" texts (the first few).
std::string Differences(const std::vector<unsigned>& a, const std::vector<unsigned>& b, int* count)
{
    std::string where;
    *count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i] && ++*count <= 5)
            where += " " + std::to_string(i % k_width) + "," + std::to_string(i / k_width);
    return where;
}
} // namespace

// A still scene with a small square moving over it, each step a frame at
// rest over the scene's kept picture: after every present the window holds
// exactly the frame. A block the test paints into the window away from the
// square stays there while only the square's places are sent, and a frame
// after the window was uncovered is sent whole and covers it.
TEST(GLWindowAreasTest, TheWindowShowsEveryFrameAtRestThoughOnlyItsChangedPlacesAreSent)
{
    OwnXServer server;
    std::string why;
    if (!server.Start("320x240x24", {}, &why)) GTEST_SKIP() << "no X server: " << why;
    ScopedEnv display_name("DISPLAY", server.Display().c_str());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    DebugResetForTests();
    EngMainResetForTests();
    EngLightsResetForTests();
    // Mesa's own blocks: see the pixel tests.
    if (__lsan_disable) __lsan_disable();
    PlatRenderSetKind(PLAT_RENDER_OPENGL);
    HookRecorder* program = new HookRecorder();
    _EngCreateWindowParms parms = TestWindowParms();
    parms.width = k_width;
    parms.height = k_height;
    ASSERT_EQ(1, program->CreateMainWindowAndDevice("Areas", "TestClass", &parms));
    EngDevice* device = eng_main_device;
    ASSERT_NE(nullptr, device);
    PlatRenderBackend* backend = device->GetDX9()->GetBackend();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(nullptr, window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    Display* own = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, own);
    const Window shown_window = info.info.x11.window;
    // The program's requests reach the server before the test's read.
    auto shown = [&]
    {
        XSync(info.info.x11.display, False);
        return Shown(own, shown_window);
    };

    device->BeginRendering();
    auto frame = [&](int step)
    {
        backend->BeginRestFrame();
        backend->SetViewport(PlatViewport{0, 0, k_width, k_height, 0.0f, 1.0f});
        backend->SetDepthTest(false);
        backend->SetBlending(false);
        backend->SetScissor(false, 0, 0, 0, 0);
        backend->Clear(true, true, 0xFF000000u, 1.0f);
        DrawRect(backend, 0, 0, 48, 32, 0xFFFF0000u);
        DrawRect(backend, 48, 0, 96, 32, 0xFF00FF00u);
        DrawRect(backend, 0, 32, 48, 64, 0xFF0000FFu);
        DrawRect(backend, 48, 32, 96, 64, 0xFF336699u);
        backend->MarkStillEnd();
        const float x = 4.0f + 9.0f * (float)step;
        DrawRect(backend, x, 10, x + 6, 16, step % 2 ? 0xFFFFFFFFu : 0xFFFFFF00u);
        if (!backend->EndRestFrame()) backend->Present();
    };
    int count = 0;
    for (int step = 0; step < 4; step++)
    {
        frame(step);
        const std::string where = Differences(shown(), BackBuffer(), &count);
        EXPECT_EQ(0, count) << "step " << step << ":" << where;
    }
    // A block painted into the window, far from the square.
    GC gc = XCreateGC(own, shown_window, 0, nullptr);
    XSetForeground(own, gc, 0xFF00FF);
    XFillRectangle(own, shown_window, gc, 80, 48, 16, 16);
    XSync(own, False);
    for (int step = 4; step < 6; step++)
    {
        frame(step);
        std::vector<unsigned> expected = BackBuffer();
        for (int y = 48; y < 64; y++)
            for (int x = 80; x < 96; x++)
                expected[(size_t)y * k_width + x] = 0xFF00FF;
        const std::string where = Differences(shown(), expected, &count);
        EXPECT_EQ(0, count) << "step " << step << ":" << where;
    }
    backend->ForgetShownFrame();
    frame(6);
    const std::string where = Differences(shown(), BackBuffer(), &count);
    EXPECT_EQ(0, count) << "after the window was uncovered:" << where;
    XFreeGC(own, gc);
    XCloseDisplay(own);

    device->EndRendering();
    delete program;
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();
}
