#pragma once
// How the drawable resources (textures, quads, triangle lists, lights, the
// screen dimmer) reach the device: its back-end while a device exists, and the
// renderer kind their device-neutral fronts test.
#include "PlatRender.h"

// The current device's back-end; null while no device exists.
PlatRenderBackend* EngRenderGetBackend();
// The renderer kind is Direct3D 9 (kind 1), the only one with an implementation.
bool EngRenderIsDX9();
// The still part of the frame being drawn ends here (see
// PlatRenderBackend::MarkStillEnd); nothing happens without a device.
void EngRenderMarkStillEnd();
