// The OpenGL back-end's present of a frame's changed places alone, in a
// window on an X server of the test's own (Mesa's llvmpipe through GLX): what
// the window shows, read back from the server, is the frame drawn, though
// only the places that changed were sent. Without Xvfb it says skipped.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "EngDevice.h"
#include "EngLights.h"
#include "OwnXServer.h"
#include "PlatWindowAreas.h"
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
int g_width = k_width, g_height = k_height; // the window of the test running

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

// A rectangle of one colour, or shading from one colour at its top to
// another at its bottom (each row of its pixels then differs).
void DrawRect(PlatRenderBackend* backend, float left, float top, float right, float bottom, EngUInt32 colour,
              EngUInt32 bottom_colour = 0)
{
    const EngUInt32 low = bottom_colour ? bottom_colour : colour;
    const PlatVertex quad[6] = {V(left, top, colour), V(right, top, colour), V(right, bottom, low),
                                V(left, top, colour), V(right, bottom, low), V(left, bottom, low)};
    backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_LIST, 2, quad, PLAT_FVF_XYZRHW | PLAT_FVF_DIFFUSE);
}

// The back buffer as 0xRRGGBB, top row first.
std::vector<unsigned> BackBuffer()
{
    const int w = g_width, h = g_height;
    std::vector<unsigned> bottom_up((size_t)w * h), pixels((size_t)w * h);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottom_up.data());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[(size_t)y * w + x] = bottom_up[(size_t)(h - 1 - y) * w + x] & 0xFFFFFF;
    return pixels;
}

// The window's pixels as the X server holds them, 0xRRGGBB, top row first.
std::vector<unsigned> Shown(Display* display, Window window)
{
    const int w = g_width, h = g_height;
    std::vector<unsigned> pixels((size_t)w * h);
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) return {};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[(size_t)y * w + x] = (unsigned)XGetPixel(image, x, y) & 0xFFFFFF;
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
            where += " " + std::to_string(i % g_width) + "," + std::to_string(i / g_width);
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
    g_width = k_width;
    g_height = k_height;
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

namespace
{
// The thread's waits so far (each time it gave the processor up).
long Waits()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
} // namespace

// A still screen with many small pictures moving over it, as the game-over
// sparkles do, at the game's size, each row of each picture its own shade:
// through the memory shared with the server and through plain puts on the
// connection, each way seen taken, the window holds each frame the right
// way up, and presenting a frame's parts waits for the server only once in
// several frames.
TEST(GLWindowAreasTest, PartsReachTheWindowTheRightWayUpEitherWayWithoutWaitingForTheServer)
{
    for (const bool shared : {true, false})
    {
        SCOPED_TRACE(shared ? "shared memory" : "plain puts");
        OwnXServer server;
        std::string why;
        if (!server.Start("1280x800x24", {}, &why)) GTEST_SKIP() << "no X server: " << why;
        g_width = 1280;
        g_height = 800;
        ScopedEnv display_name("DISPLAY", server.Display().c_str());
        ScopedEnv driver("SDL_VIDEODRIVER", "x11");
        // The rasteriser draws on this thread: its own threads' hand-overs
        // are not the waits counted here.
        ScopedEnv threads("LP_NUM_THREADS", "0");
        DebugResetForTests();
        EngMainResetForTests();
        EngLightsResetForTests();
        if (__lsan_disable) __lsan_disable();
        PlatWindowAreasAllowShared(shared);
        PlatRenderSetKind(PLAT_RENDER_OPENGL);
        HookRecorder* program = new HookRecorder();
        _EngCreateWindowParms parms = TestWindowParms();
        parms.width = g_width;
        parms.height = g_height;
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Areas", "TestClass", &parms));
        EngDevice* device = eng_main_device;
        PlatRenderBackend* backend = device->GetDX9()->GetBackend();
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(nullptr, window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        Display* own = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(nullptr, own);

        device->BeginRendering();
        long waited = 0;
        auto frame = [&](int step)
        {
            backend->BeginRestFrame();
            backend->SetViewport(PlatViewport{0, 0, g_width, g_height, 0.0f, 1.0f});
            backend->SetDepthTest(false);
            backend->SetBlending(false);
            backend->SetScissor(false, 0, 0, 0, 0);
            backend->Clear(true, true, 0xFF000000u, 1.0f);
            DrawRect(backend, 0, 0, (float)g_width, (float)g_height, 0xFF203040u, 0xFF406080u);
            backend->MarkStillEnd();
            // 24 pictures of 60 x 60, from white at the top to blue below.
            for (int i = 0; i < 24; i++)
            {
                const float x = 40.0f + 50.0f * (float)i + 3.0f * (float)step;
                const float y = 60.0f + 25.0f * (float)i;
                DrawRect(backend, x, y, x + 60, y + 60, 0xFFFFFFFFu, 0xFF0000FFu);
            }
            if (backend->EndRestFrame()) return;
            const long before = Waits();
            backend->Present();
            waited += Waits() - before;
        };
        const PlatWindowAreasCounts at_start = PlatWindowAreasGetCounts();
        int count = 0;
        for (int step = 0; step < 4; step++)
        {
            frame(step);
            XSync(info.info.x11.display, False);
            const std::string where = Differences(Shown(own, info.info.x11.window), BackBuffer(), &count);
            EXPECT_EQ(0, count) << "step " << step << ":" << where;
        }
        const PlatWindowAreasCounts taken = PlatWindowAreasGetCounts();
        EXPECT_GT(shared ? taken.shared - at_start.shared : taken.plain - at_start.plain, 0);
        EXPECT_EQ(shared ? taken.plain - at_start.plain : taken.shared - at_start.shared, 0);

        // The game-over's pace: a frame's parts put, and the server done
        // with them before the next frame, as an eighth of a second leaves
        // it. Only the presents' own waits count: the shared segment's
        // reuse waits once in several frames; a present that waits at every
        // frame (a frame's parts more than the connection holds) doubles
        // the program's wake-ups.
        waited = 0;
        const int frames = 16;
        for (int step = 4; step < 4 + frames; step++)
        {
            frame(step);
            XSync(info.info.x11.display, False);
        }
        printf("%s: %ld waits in %d frames of parts\n", shared ? "shared memory" : "plain puts", waited, frames);
        EXPECT_LE(waited, frames / 4);
        XSync(info.info.x11.display, False);
        const std::string where = Differences(Shown(own, info.info.x11.window), BackBuffer(), &count);
        EXPECT_EQ(0, count) << "at the end:" << where;
        XCloseDisplay(own);

        device->EndRendering();
        delete program;
        PlatWindowAreasAllowShared(true);
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        if (__lsan_enable) __lsan_enable();
    }
}
