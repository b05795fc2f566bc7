#pragma once
// Device state around the table's flat drawings (scene buttons, the count's
// line cards): blended, over everything and unlit; put back as it was.
#include "EngDevice.h"

struct FlatDrawing
{
    explicit FlatDrawing(EngDevice* device) : device(device)
    {
        device->EnableBlendingType(0);
        device->SuspendZBuffer();
        lighting = device->TurnOffLightingIfOn();
        device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    }
    ~FlatDrawing()
    {
        if (modulation_was_off) device->TurnOffAlphaModulation();
        device->DisableBlending();
        device->ResumeZBuffer();
        if (lighting) device->TurnOnLighting();
    }
    FlatDrawing(const FlatDrawing&) = delete;
    FlatDrawing& operator=(const FlatDrawing&) = delete;

    EngDevice* device;
    bool lighting;
    char modulation_was_off = 0;
};
