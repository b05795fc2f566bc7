#pragma once
// The table's camera presets: their defaults in the player's options.
#include "UserInfo.h"

// Writes the default values of preset n, or of all twelve when n is negative;
// any other number changes nothing.
void CamerasSetDefaultOptions(_CameraPreset* presets, int n);
