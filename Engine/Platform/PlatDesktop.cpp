/*
 * Answers questions about the desktop through SDL and lists mounted volumes from the kernel's
 * mount table. The SDL functions first check that the video system runs and do not start it
 * themselves.
 */
#include "PlatDesktop.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <mntent.h>

#include "PlatClock.h"

void PlatDesktopGetArea(int* left, int* top, int* width, int* height, bool work_area)
{
    SDL_Rect area = {0, 0, 640, 480};
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        // The full bounds are read when no work area is wanted, and also when asking for it fails.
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
        // An empty queue ends the loop early; the deadline only matters while events keep
        // arriving.
        if (SDL_PollEvent(&event) == 0) break;
    } while (PlatClockNowSeconds() < until);
}

int PlatDesktopListVolumes(void (*callback)(const char* mount_point, void* user), void* user)
{
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table) return 0;
    int count = 0;
    while (struct mntent* entry = getmntent(table))
    {
        const char* dir = entry->mnt_dir;
        if (!dir) continue;
        // The closing slashes demand something below each directory: /mnt/usb is reported, /mnt
        // itself is not.
        if (strncmp(dir, "/media/", 7) != 0 && strncmp(dir, "/mnt/", 5) != 0 && strncmp(dir, "/run/media/", 11) != 0)
            continue;
        if (callback) callback(dir, user);
        count++;
    }
    endmntent(table);
    return count;
}
