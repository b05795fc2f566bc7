/*
 * Asks SDL which display modes exist and whether a window would be seen, and asks the renderer for
 * its sample counts. The mode query and the start's check run the video system just for the
 * question if it is down, and stop it again only if they started it. The check made by each window
 * works on the running system, and the start's check passes through it too, so both judge the
 * driver alike.
 */
#include "PlatDisplay.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatMessageBox.h"
#include "PlatRender.h"

std::vector<int> PlatRenderGLProbeSampleCounts();

namespace
{
int BitDepthOf(Uint32 format)
{
    const int bits = SDL_BITSPERPIXEL(format);
    // Formats of 24 bits are reported as 32, so equal modes compare equal whichever way the driver
    // names them.
    return bits == 24 ? 32 : bits;
}
} // namespace

bool PlatDisplayGetModes(std::vector<PlatDisplayMode>* modes, PlatDisplayMode* desktop, bool* desktop_known)
{
    if (modes) modes->clear();
    if (desktop_known) *desktop_known = false;
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const int count = SDL_GetNumDisplayModes(0);
    // SDL gives a negative count on failure, which simply leaves the list empty.
    for (int i = 0; i < count && modes; i++)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            modes->push_back({mode.w, mode.h, BitDepthOf(mode.format), mode.refresh_rate});
    }
    SDL_DisplayMode current;
    if (SDL_GetDesktopDisplayMode(0, &current) == 0)
    {
        if (desktop) *desktop = {current.w, current.h, BitDepthOf(current.format), current.refresh_rate};
        if (desktop_known) *desktop_known = true;
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

const std::vector<int>& PlatDisplayGetSampleCounts()
{
    // The null renderer's counts are read from its record on every call, whereas the probe below
    // runs once and its answer is kept.
    if (PlatRenderGetKind() == PLAT_RENDER_NULL) return PlatNullRenderGetRecord()->sample_counts;
    static const std::vector<int> counts = PlatRenderGLProbeSampleCounts();
    return counts;
}

namespace
{
const char* (*g_driver_choice)(bool* asked) = nullptr;

// The video driver in use and whether it was asked for.
const char* CurrentDriver(bool* asked)
{
    // A test's choice replaces both answers, the driver's name and whether it was asked for.
    if (g_driver_choice) return g_driver_choice(asked);
    *asked = getenv("SDL_VIDEODRIVER") != nullptr || PlatIsHeadless();
    return SDL_GetCurrentVideoDriver();
}
} // namespace

void PlatDisplaySetDriverChoiceForTests(const char* (*choice)(bool* asked))
{
    g_driver_choice = choice;
}

bool PlatDisplayDriverShowsWindows(char* reason, int reason_size)
{
    if (reason && reason_size > 0) reason[0] = 0;
    bool asked = false;
    const char* driver = CurrentDriver(&asked);
    const bool unseen = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    // An unseen driver passes only when it was asked for: "offscreen" by fallback is refused, the
    // same name from the environment is accepted. No driver at all is refused too.
    if (driver && !(unseen && !asked)) return true;
    if (reason && reason_size > 0)
        snprintf(reason, (size_t)reason_size, "no display could be reached (video driver \"%s\")",
                 driver ? driver : "none");
    return false;
}

namespace
{
bool g_no_window_reported = false;
}

bool PlatDisplayNoWindowReported()
{
    return g_no_window_reported;
}

void PlatDisplayFormatNoWindow(const char* reason, char* text, int text_size)
{
    // Making the line is what records the refusal, even when there is no buffer to write it to.
    g_no_window_reported = true;
    if (text && text_size > 0) snprintf(text, (size_t)text_size, "Could not open a window: %s", reason ? reason : "");
}

bool PlatDisplayCanShowWindows(char* reason, int reason_size)
{
    if (reason && reason_size > 0) reason[0] = 0;
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    // The hint must come before the start, when SDL would install its own handlers for SIGINT and
    // SIGTERM.
    if (started) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (reason && reason_size > 0) snprintf(reason, (size_t)reason_size, "%s", SDL_GetError());
        return false;
    }
    // The driver has to be asked before the video system stops, as there is no current one
    // afterwards.
    const bool ok = PlatDisplayDriverShowsWindows(reason, reason_size);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}
