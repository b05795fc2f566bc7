#pragma once
// What the display and the renderer offer before any device exists: the
// primary display's modes and the anti-aliasing sample counts a window and
// device can be made with. The window, the device and the mode lists all ask
// here, so they never disagree.
#include <vector>

struct PlatDisplayMode
{
    int width, height, bit_depth, refresh_rate;
};

// The primary display's full-screen modes and its desktop mode; 24-bit formats
// count as 32. Starts the video system for the question when nobody has.
// False when the video system cannot start; *desktop_known tells whether the
// desktop mode could be read.
bool PlatDisplayGetModes(std::vector<PlatDisplayMode>* modes, PlatDisplayMode* desktop, bool* desktop_known);

// The multisample counts (2 and up, ascending) the current back-end can make a
// window and device with. OpenGL is asked once per run, with hidden windows:
// a driver may refuse a count that its configurations list. Ask before the
// program's window is made: the hidden windows change which configuration the
// next device creation picks.
const std::vector<int>& PlatDisplayGetSampleCounts();

// Whether windows can be shown: the video system starts, and not on SDL's
// offscreen or dummy driver unless that was asked for (SDL_VIDEODRIVER, or a
// headless run with CRIBBAGE_HEADLESS=1). Without a display SDL may fall back
// to such a driver, where windows open unseen and wait for ever. reason gets
// why not.
bool PlatDisplayCanShowWindows(char* reason, int reason_size);

// The same question of the video system already started, asked by every
// window as it opens: the display can go away between the check at start and
// a window (an X server that resets when its first client leaves), and SDL
// then falls back to its offscreen driver without a word. False, with the
// reason, when the window would open unseen.
bool PlatDisplayDriverShowsWindows(char* reason, int reason_size);

// The line that tells the player why no window opened: "Could not open a
// window: " and the reason. The start's check and every window that refuses
// write it alike.
void PlatDisplayFormatNoWindow(const char* reason, char* text, int text_size);

// Whether a window of this run refused to open for want of a display (its
// line was made). A start that ends so ends with the status of a start
// without a display, PLAT_DISPLAY_NONE_STATUS, wherever it found out.
bool PlatDisplayNoWindowReported();
#define PLAT_DISPLAY_NONE_STATUS 1

// Test support: the video driver taken as SDL's choice, and whether it was
// asked for, in place of SDL's own answer and the environment (null brings
// them back).
void PlatDisplaySetDriverChoiceForTests(const char* (*choice)(bool* asked));
