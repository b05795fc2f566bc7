/*
 * Defines the shared battery records with their start values.
 */
#include "BatteryGauge.h"

// Wear starts at -1 because DesignedCapacity starts at 0.
_BatteryStatus battery_status = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
_BatteryGauge battery_gauge = {1, 220.0f, 210.0f, 200.0f, 60.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
