#include "PlatWindowAreas.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstring>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class PlatWindowAreas
{
  public:
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    std::vector<EngUInt32> rows; // the part turned top row first
};

PlatWindowAreas* PlatWindowAreasOpen(SDL_Window* window)
{
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (!display || !XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual)
        return nullptr;
    Visual* visual = attributes.visual;
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return nullptr;
    // Only a depth whose pixels the server keeps as 32-bit words takes the
    // back buffer's words as they are.
    XImage* probe = XCreateImage(display, visual, (unsigned)attributes.depth, ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!probe) return nullptr;
    const bool words = probe->bits_per_pixel == 32;
    XDestroyImage(probe);
    if (!words) return nullptr;
    PlatWindowAreas* areas = new PlatWindowAreas();
    areas->display = display;
    areas->window = info.info.x11.window;
    areas->visual = visual;
    areas->depth = attributes.depth;
    areas->gc = XCreateGC(display, areas->window, 0, nullptr);
    if (!areas->gc)
    {
        delete areas;
        return nullptr;
    }
    return areas;
}

void PlatWindowAreasClose(PlatWindowAreas* areas)
{
    if (!areas) return;
    XFreeGC(areas->display, areas->gc);
    delete areas;
}

bool PlatWindowAreasPut(PlatWindowAreas* areas, int left, int top, int width, int height, const EngUInt32* bottom_up)
{
    if (!areas || width < 1 || height < 1 || !bottom_up) return false;
    areas->rows.resize((size_t)width * (size_t)height);
    for (int y = 0; y < height; y++)
        memcpy(&areas->rows[(size_t)y * (size_t)width], bottom_up + (size_t)(height - 1 - y) * (size_t)width,
               sizeof(EngUInt32) * (size_t)width);
    XImage* image =
        XCreateImage(areas->display, areas->visual, (unsigned)areas->depth, ZPixmap, 0, (char*)areas->rows.data(),
                     (unsigned)width, (unsigned)height, 32, width * (int)sizeof(EngUInt32));
    if (!image) return false;
    // The words are this machine's; the library turns them for a server
    // of the other order.
    const EngUInt32 one = 1;
    image->byte_order = *(const unsigned char*)&one ? LSBFirst : MSBFirst;
    XPutImage(areas->display, areas->window, areas->gc, image, 0, 0, left, top, (unsigned)width, (unsigned)height);
    image->data = nullptr; // the rows stay ours
    XDestroyImage(image);
    return true;
}

void PlatWindowAreasFlush(PlatWindowAreas* areas)
{
    if (areas) XFlush(areas->display);
}
#else
class PlatWindowAreas
{
};
PlatWindowAreas* PlatWindowAreasOpen(SDL_Window*)
{
    return nullptr;
}
void PlatWindowAreasClose(PlatWindowAreas*) {}
bool PlatWindowAreasPut(PlatWindowAreas*, int, int, int, int, const EngUInt32*)
{
    return false;
}
void PlatWindowAreasFlush(PlatWindowAreas*) {}
#endif
