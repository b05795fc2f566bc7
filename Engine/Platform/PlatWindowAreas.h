#pragma once
// Parts of a picture sent straight to the game's window on an X server, as a
// software rasteriser's own present sends the whole picture, but without its
// round trips to the server: each part is queued on the window system's
// connection and written out at once, and nothing waits for an answer.
#include "EngTypes.h"

struct SDL_Window;
class PlatWindowAreas;

// Null where the window is not on an X server, or its pixels are not 32-bit
// words of 8-bit red, green and blue.
PlatWindowAreas* PlatWindowAreasOpen(SDL_Window* window);
void PlatWindowAreasClose(PlatWindowAreas* areas);
// Makes ready for a frame of the given parts (their pixels in all, and how
// many): the shared segment grows to hold several such frames.
void PlatWindowAreasBegin(PlatWindowAreas* areas, long long pixels, int parts);
// Puts width x height pixels (0xAARRGGBB words, the bottom row first, as a
// back buffer is read) at left, top of the window (top-left origin).
bool PlatWindowAreasPut(PlatWindowAreas* areas, int left, int top, int width, int height, const EngUInt32* bottom_up);
// Sends what was put.
void PlatWindowAreasFlush(PlatWindowAreas* areas);

// For tests: whether windows opened from now on may share memory with the
// server (they do by default), and how many parts went each way so far.
void PlatWindowAreasAllowShared(bool allow);
struct PlatWindowAreasCounts
{
    long long shared = 0, plain = 0;
};
PlatWindowAreasCounts PlatWindowAreasGetCounts();
