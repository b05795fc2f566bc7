#pragma once
// The battery's last read status and the gauge's place and colour: records the
// table's overlays set and read, kept here so that the game floor needs nothing
// of the application, which reads the system battery and draws the gauge.
#include "EngMath.h"
#include "EngTypes.h"

struct _BatteryStatus
{
    EngUInt8 Present; // a system battery that is not short-term was found
    EngUInt8 Charging;
    EngUInt8 Discharging; // draining
    EngInt32 Charge;      // percent 0-100; -1 when the full-charge capacity is 0
    EngUInt8 TimeKnown;
    EngInt32 SecondsLeft;
    EngUInt32 FullChargedCapacity;
    EngUInt32 Capacity;
    EngUInt8 Relative; // capacities are percentages
    EngUInt8 Critical;
    EngUInt8 OnLine; // external power
    EngUInt32 DesignedCapacity;
    EngInt32 Wear; // lost capacity in percent 0-100; -1 when the designed capacity is 0
};

struct _BatteryGauge
{
    EngUInt8 Horizontal; // 0 vertical
    float x, y, w, h;    // layout units
    _ColourRGBA Colour;
};

extern _BatteryStatus battery_status;
extern _BatteryGauge battery_gauge;
