#include "PlatDesktop.h"

#include <SDL.h>

#include "PlatClock.h"

void PlatDesktopGetArea(int* left, int* top, int* width, int* height, bool work_area)
{
    SDL_Rect area = {0, 0, 640, 480};
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (!work_area || SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    }
    if (left) *left = area.x;
    if (top) *top = area.y;
    if (width) *width = area.w;
    if (height) *height = area.h;
}

void PlatDesktopShowSystemCursor()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void PlatDesktopDiscardEvents(double seconds)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    double until = PlatClockNowSeconds() + seconds;
    SDL_Event event;
    do
    {
        SDL_PumpEvents();
        if (SDL_PollEvent(&event) == 0) break;
    } while (PlatClockNowSeconds() < until);
}
