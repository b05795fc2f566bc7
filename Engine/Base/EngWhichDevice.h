#pragma once
// Which device the program runs on and which of the five layout kinds applies.
// This is a desktop build: the layout is the desktop's unless a caller asks
// for a particular kind.
#include "EngTypes.h"

enum _EngLayout : EngInt32
{
    ENG_LAYOUT_DESKTOP = 0,
    ENG_LAYOUT_PHONE_PORTRAIT = 1,
    ENG_LAYOUT_PHONE_LANDSCAPE = 2,
    ENG_LAYOUT_TABLET_PORTRAIT = 3,
    ENG_LAYOUT_TABLET_LANDSCAPE = 4,
};
#define ENG_NUM_LAYOUTS 5

bool EngWhichDeviceIsDesktop();
int EngWhichDeviceGetKind(); // tablet kind: 0 none, 1 or 2 a tablet model
// Test support: answer as a tablet of this kind (0 gives the desktop back).
void EngWhichDeviceForceTabletKindForTests(int kind);
bool EngWhichDeviceIsTabletKind2();
_EngLayout EngWhichDeviceGetDeviceOrientation();
const char* EngWhichDeviceGetPlatformName();

// A requested kind of 0 or more is returned unchanged; a negative one asks for
// the device's own kind.
_EngLayout EngLayoutGetKind(int requested);
bool EngLayoutIsMobile(int requested);
bool EngLayoutIsPhone(int requested);
bool EngLayoutIsTablet(int requested);
bool EngLayoutIsDesktopOrPortrait(int requested);
