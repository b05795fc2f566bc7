#pragma once
// The desktop around the game's window: its area, the system's mouse cursor
// and the window system's pending events. Each does nothing (or answers a
// 640 x 480 desktop) while the video system is not running.

// The desktop's area, or its work area (without panels) when asked and known.
void PlatDesktopGetArea(int* left, int* top, int* width, int* height, bool work_area);
// Makes the system's mouse cursor visible, so a message box can be answered.
void PlatDesktopShowSystemCursor();
// Discards the window system's pending events for up to seconds (at least one
// pass), so that a box shown next is not answered by stale input.
void PlatDesktopDiscardEvents(double seconds);
// Calls back with the mount point of every volume of the system's mount table
// that a player may browse (those under /media, /mnt and /run/media); returns
// how many were reported.
int PlatDesktopListVolumes(void (*callback)(const char* mount_point, void* user), void* user);
