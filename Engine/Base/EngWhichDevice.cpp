/*
 * Answers which kind of device the program runs on and which screen layout fits it. Constants and
 * one settable tablet number hold the facts, and the layout predicates at the end ask one shared
 * function for the kind and compare its answer. While the desktop constant is true, a layout that
 * nobody requested is the desktop's, decided before orientation or tablet number is looked at.
 */
#include "EngWhichDevice.h"

#include "EngDebug.h"
#include "EngFrameHooks.h"

namespace
{
// The facts of this platform.
const bool k_is_desktop = true;
// Tests stand in for a tablet through EngWhichDeviceForceTabletKindForTests.
int g_tablet_kind = 0;
const bool k_is_phone = false;

bool IsTablet()
{
    return g_tablet_kind != 0;
}
} // namespace

namespace
{
// Landscape without a frame to ask.
int ScreenOrientation()
{
    // Both callers read 0 and 1 as upright and 2 as sideways, so 2 is the fallback when the hook
    // is not set.
    const EngFrameHooks& frame = EngFrameGetHooks();
    return frame.get_screen_orientation ? frame.get_screen_orientation() : 2;
}
} // namespace

bool EngWhichDeviceIsDesktop()
{
    return k_is_desktop;
}

int EngWhichDeviceGetKind()
{
    return g_tablet_kind;
}

void EngWhichDeviceForceTabletKindForTests(int kind)
{
    g_tablet_kind = kind;
}

bool EngWhichDeviceIsTabletKind2()
{
    return g_tablet_kind == 2;
}

_EngLayout EngWhichDeviceGetDeviceOrientation()
{
    if (k_is_desktop) return ENG_LAYOUT_DESKTOP;
    int kind = ScreenOrientation();
    bool upright = kind < 2;
    if (IsTablet()) return upright ? ENG_LAYOUT_TABLET_PORTRAIT : ENG_LAYOUT_TABLET_LANDSCAPE;
    if (k_is_phone) return upright ? ENG_LAYOUT_PHONE_PORTRAIT : ENG_LAYOUT_PHONE_LANDSCAPE;
    DebugError(ENG_FN, "Unknown");
    return ENG_LAYOUT_DESKTOP;
}

const char* EngWhichDeviceGetPlatformName()
{
    return "Linux";
}

_EngLayout EngLayoutGetKind(int requested)
{
    // Zero counts as a request, for the desktop layout; only negative numbers go on to the device
    // checks.
    if (requested >= 0) return (_EngLayout)requested;
    if (k_is_desktop) return ENG_LAYOUT_DESKTOP;
    int orientation = ScreenOrientation();
    bool upright = orientation == 0 || orientation == 1;
    bool side = orientation == 2 || orientation == 3;
    // An orientation outside 0 to 3 belongs to neither group and ends in the desktop layout.
    if (!upright && !side) return ENG_LAYOUT_DESKTOP;
    if (IsTablet()) return upright ? ENG_LAYOUT_TABLET_PORTRAIT : ENG_LAYOUT_TABLET_LANDSCAPE;
    if (k_is_phone) return upright ? ENG_LAYOUT_PHONE_PORTRAIT : ENG_LAYOUT_PHONE_LANDSCAPE;
    return ENG_LAYOUT_DESKTOP;
}

bool EngLayoutIsMobile(int requested)
{
    // Relies on the desktop being 0 and the mobile layouts lying above it in the enum.
    return EngLayoutGetKind(requested) > ENG_LAYOUT_DESKTOP;
}

bool EngLayoutIsPhone(int requested)
{
    _EngLayout kind = EngLayoutGetKind(requested);
    return kind == ENG_LAYOUT_PHONE_PORTRAIT || kind == ENG_LAYOUT_PHONE_LANDSCAPE;
}

bool EngLayoutIsTablet(int requested)
{
    _EngLayout kind = EngLayoutGetKind(requested);
    return kind == ENG_LAYOUT_TABLET_PORTRAIT || kind == ENG_LAYOUT_TABLET_LANDSCAPE;
}

bool EngLayoutIsDesktopOrPortrait(int requested)
{
    _EngLayout kind = EngLayoutGetKind(requested);
    return kind == ENG_LAYOUT_DESKTOP || kind == ENG_LAYOUT_PHONE_PORTRAIT || kind == ENG_LAYOUT_TABLET_PORTRAIT;
}
