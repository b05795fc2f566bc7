#pragma once
// The battery gauge drawn over the table and the small platform icons.
//
// The battery status is read from the computer's system battery on request
// only (the table's overlays poll it); the gauge's place and colour are one
// shared record that the display options and the overlays set. The platform
// icons mark the kind of device another player's program runs on, keyed by a
// one-letter code; this program's own letter is 'W'.
#include "BatteryGauge.h"
#include "EngMath.h"
#include "EngTypes.h"

#define BATTERY_FILENAME_SIZE 511

// What the system query gives of the battery it settled on.
struct _BatteryInformation
{
    EngUInt8 SystemBattery;
    EngUInt8 ShortTerm;
    EngUInt8 Relative;
    EngUInt32 DesignedCapacity;
    EngUInt32 FullChargedCapacity;
};

struct _BatteryPowerState
{
    EngUInt8 OnLine;
    EngUInt8 Charging;
    EngUInt8 Discharging;
    EngUInt8 Critical;
    EngUInt32 Capacity;
};

// Flags of BatteryQuerySystemBattery.
#define BATTERY_QUERY_FOUND 1
#define BATTERY_QUERY_NOT_ON_LINE 2

bool BatterySetTextureFilename(const char* path);
bool BatteryCreateGraphics();
void BatteryDestroyGraphics();
bool BatteryUpdateStatus(bool with_time);
void BatteryRender(bool prepare_2d);
// The flags when a system battery that is not short-term was found, else 0;
// seconds (when asked) -1 when unknown.
int BatteryQuerySystemBattery(_BatteryInformation* information, _BatteryPowerState* state, EngInt32* seconds);
bool BatteryReadStatus(_BatteryStatus* status, bool with_time);
// Test support: the status and gauge as before the first update.
void BatteryResetForTests();

bool PlatformCreateGraphics();
void PlatformDestroyGraphics();
void PlatformDrawIcon(char letter, const _Dimension* rectangle, float alpha);
char PlatformGetOwnLetter();
// The icon's cell in the icons picture (u, v left top, u, v right bottom);
// false for a letter without an icon.
bool PlatformGetIconCoordinates(char letter, float uv[4]);
// Test support: no icons texture and no unknown letters logged yet.
void PlatformResetForTests();
