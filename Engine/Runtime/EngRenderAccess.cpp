#include "EngRenderAccess.h"

#include "EngMain.h"
#include "EngProgram.h"

PlatRenderBackend* EngRenderGetBackend()
{
    return nullptr; // until the device exists
}

bool EngRenderIsDX9()
{
    return eng_main_program && eng_main_program->GetMainDeviceType() == ENG_DEVICE_DX9;
}
