#include "PlatWindowAreas.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstring>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

// Where the server shares memory with us (a local display), the parts are
// laid in a segment both see and each put is a short request: a frame of
// many parts (the game-over sparkles) writes a few hundred kilobytes
// through the connection otherwise, which fills the socket, and the thread
// waits for the server to read it, a few times a frame. The parts go into
// the segment one after the other; once it is full the server is waited
// for once (all it was asked to read is read) and the segment starts over.
// It holds some frames of the largest seen: the wait then comes once in
// that many frames, and no more memory is held than they take.
const size_t k_shared_frames = 8;
const size_t k_shared_least = 256u << 10, k_shared_most = 16u << 20;

class PlatWindowAreas
{
  public:
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    std::vector<EngUInt32> rows; // the part turned top row first
    XShmSegmentInfo shared{};
    bool shared_on = false;
    bool shared_tried = false;
    size_t shared_size = 0, shared_used = 0;
};

namespace
{
bool g_allow_shared = true;
PlatWindowAreasCounts g_counts;
bool g_attach_failed = false;
int NoteAttachError(Display*, XErrorEvent*)
{
    g_attach_failed = true;
    return 0;
}

// The shared segment, attached by the server too; false (and nothing kept)
// where the server cannot reach it.
bool AttachShared(PlatWindowAreas* areas, size_t size)
{
    if (!XShmQueryExtension(areas->display)) return false;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* memory = shmat(id, nullptr, 0);
    if (memory == (void*)-1)
    {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    areas->shared.shmid = id;
    areas->shared.shmaddr = (char*)memory;
    areas->shared.readOnly = False;
    // A server on another machine answers the attach with an error, which
    // must not reach the default handler (it ends the program).
    XSync(areas->display, False);
    g_attach_failed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteAttachError);
    const Bool attached = XShmAttach(areas->display, &areas->shared);
    XSync(areas->display, False);
    XSetErrorHandler(previous);
    // Gone once both have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached || g_attach_failed)
    {
        shmdt(memory);
        areas->shared = XShmSegmentInfo{};
        return false;
    }
    areas->shared_on = true;
    areas->shared_size = size;
    areas->shared_used = 0;
    return true;
}

void DetachShared(PlatWindowAreas* areas)
{
    if (!areas->shared_on) return;
    XShmDetach(areas->display, &areas->shared);
    XSync(areas->display, False);
    shmdt(areas->shared.shmaddr);
    areas->shared = XShmSegmentInfo{};
    areas->shared_on = false;
    areas->shared_size = areas->shared_used = 0;
}

// Without shared memory every part's pixels go through the connection. The
// socket's buffer is made to hold a frame of parts (as far as the system
// allows), so that a frame's puts are queued and the thread does not wait
// for the server to read them.
void WidenSocket(PlatWindowAreas* areas, long long bytes)
{
    const int fd = ConnectionNumber(areas->display);
    int now = 0;
    socklen_t length = sizeof(now);
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &now, &length) != 0) return;
    // The system counts its own overhead in the buffer (about as much again
    // for a stream of large writes) and doubles what is asked.
    if (bytes > (1 << 28) || now >= 4 * bytes) return;
    const int want = (int)(2 * bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &want, sizeof(want));
}
} // namespace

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
    DetachShared(areas);
    XFreeGC(areas->display, areas->gc);
    delete areas;
}

namespace
{
bool PutShared(PlatWindowAreas* areas, int left, int top, int width, int height, const EngUInt32* bottom_up)
{
    const size_t row = sizeof(EngUInt32) * (size_t)width;
    // Each part starts on a cache line of its own.
    const size_t bytes = (row * (size_t)height + 63u) & ~(size_t)63u;
    if (bytes > areas->shared_size) return false;
    if (areas->shared_used + bytes > areas->shared_size)
    {
        XSync(areas->display, False);
        areas->shared_used = 0;
    }
    char* at = areas->shared.shmaddr + areas->shared_used;
    for (int y = 0; y < height; y++)
        memcpy(at + (size_t)y * row, bottom_up + (size_t)(height - 1 - y) * (size_t)width, row);
    XImage* image = XShmCreateImage(areas->display, areas->visual, (unsigned)areas->depth, ZPixmap, at, &areas->shared,
                                    (unsigned)width, (unsigned)height);
    if (!image) return false;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != (int)row)
    {
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    const EngUInt32 one = 1;
    image->byte_order = *(const unsigned char*)&one ? LSBFirst : MSBFirst;
    XShmPutImage(areas->display, areas->window, areas->gc, image, 0, 0, left, top, (unsigned)width, (unsigned)height,
                 False);
    image->data = nullptr; // the segment's
    XDestroyImage(image);
    areas->shared_used += bytes;
    g_counts.shared++;
    return true;
}
} // namespace

void PlatWindowAreasBegin(PlatWindowAreas* areas, long long pixels, int parts)
{
    if (!areas || pixels < 0 || parts < 0) return;
    const long long frame = pixels * (long long)sizeof(EngUInt32) + 64LL * parts;
    const long long frames = frame * (long long)k_shared_frames;
    const long long most = frame > (long long)k_shared_most ? frame : (long long)k_shared_most;
    if (areas->shared_on && (frames <= (long long)areas->shared_size || most <= (long long)areas->shared_size)) return;
    if (!areas->shared_tried || areas->shared_on)
    {
        // Made, or made again larger: some frames of this size, in whole 64 KB.
        long long size = frames < most ? frames : most;
        if (size < (long long)k_shared_least) size = (long long)k_shared_least;
        size = (size + 0xFFFF) & ~0xFFFFLL;
        areas->shared_tried = true;
        DetachShared(areas);
        if (g_allow_shared && AttachShared(areas, (size_t)size)) return;
    }
    WidenSocket(areas, frame);
}

bool PlatWindowAreasPut(PlatWindowAreas* areas, int left, int top, int width, int height, const EngUInt32* bottom_up)
{
    if (!areas || width < 1 || height < 1 || !bottom_up) return false;
    if (areas->shared_on && PutShared(areas, left, top, width, height, bottom_up)) return true;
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
    g_counts.plain++;
    return true;
}

void PlatWindowAreasFlush(PlatWindowAreas* areas)
{
    if (areas) XFlush(areas->display);
}

void PlatWindowAreasAllowShared(bool allow)
{
    g_allow_shared = allow;
}

PlatWindowAreasCounts PlatWindowAreasGetCounts()
{
    return g_counts;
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
void PlatWindowAreasBegin(PlatWindowAreas*, long long, int) {}
void PlatWindowAreasFlush(PlatWindowAreas*) {}
void PlatWindowAreasAllowShared(bool) {}
PlatWindowAreasCounts PlatWindowAreasGetCounts()
{
    return PlatWindowAreasCounts();
}
#endif
