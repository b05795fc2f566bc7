#pragma once
// Device creation settings: what the window asks for, what the display
// offers, and the one pure function that matches them.
#include "EngTypes.h"

struct _DXUTDisplayMode
{
    int width, height, bit_depth, refresh_rate;
};

struct _DXUTDeviceSettings
{
    char windowed;
    int width, height;
    int bit_depth;
    int refresh_rate;
    int aa_samples; // 0 = none; otherwise the multisample count
};

// What the display offers: the desktop, its full-screen modes and the
// multisample counts the renderer supports.
struct _DXUTAdapterInfo
{
    int desktop_width, desktop_height, desktop_bit_depth;
    const _DXUTDisplayMode* modes;
    int num_modes;
    const int* sample_counts;
    int num_sample_counts;
};

// Windowed: the requested size capped at the desktop, the desktop's bit depth.
// Full screen: the mode of the requested bit depth (the desktop's when none is
// given; 24-bit modes count as 32) with the least sum of width and height
// differences, first found, an exact match stopping the search; without a mode
// of that depth, the request. Multisampling is kept only when offered. The
// refresh rate is left to the display (0). False when nothing fits.
bool DXUTFindValidDeviceSettings(_DXUTDeviceSettings* out, const _DXUTDeviceSettings* in,
                                 const _DXUTAdapterInfo* adapter);
