/*
 * Reaches the renderer through the engine's globals at each call and keeps no pointer, so a
 * missing device or DX9 half simply gives null.
 */
#include "EngRenderAccess.h"

#include "EngDevice.h"
#include "EngMain.h"
#include "EngProgram.h"

PlatRenderBackend* EngRenderGetBackend()
{
    EngDeviceDX9* half = eng_main_device ? eng_main_device->GetDX9() : nullptr;
    return half ? half->GetBackend() : nullptr;
}

bool EngRenderIsDX9()
{
    return eng_main_program && eng_main_program->GetMainDeviceType() == ENG_DEVICE_DX9;
}

void EngRenderMarkStillEnd()
{
    if (PlatRenderBackend* backend = EngRenderGetBackend()) backend->MarkStillEnd();
}
