#pragma once
// A program frame that records its hooks as texts (with arguments) and every
// input event, for tests of the window and the device life cycle.
#include <SDL.h>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow_PC.h"

class HookRecorder : public EngProgram
{
  public:
    std::vector<std::string> hooks;
    std::vector<std::array<int, 3>> inputs;

    char PreCreateWindowCB(_EngCreateWindowParms*) override { return Hook("PreCreateWindowCB"); }
    char PreDeviceInitCB() override { return Hook("PreDeviceInitCB"); }
    char PostDeviceInitCB() override { return Hook("PostDeviceInitCB"); }
    char PreCreateGraphicsObjectsCB() override { return Hook("PreCreateGraphicsObjectsCB"); }
    char CreateGraphicsObjectsCB() override { return Hook("CreateGraphicsObjectsCB"); }
    char PostCreateGraphicsObjectsCB() override { return Hook("PostCreateGraphicsObjectsCB"); }
    void PreDestroyGraphicsObjectsCB() override { Hook("PreDestroyGraphicsObjectsCB"); }
    void DestroyGraphicsObjectsCB() override { Hook("DestroyGraphicsObjectsCB"); }
    void PostDestroyDeviceCB() override { Hook("PostDestroyDeviceCB"); }
    void LayoutChangedCB(int kind) override { Hook("LayoutChangedCB(" + std::to_string(kind) + ")"); }
    void ActivatedCB(char active) override { Hook("ActivatedCB(" + std::to_string((int)active) + ")"); }
    void MinimisedCB(char minimised) override { Hook("MinimisedCB(" + std::to_string((int)minimised) + ")"); }
    void DeviceCreatedCB() override { Hook("DeviceCreatedCB"); }
    void DeviceDestroyingCB() override { Hook("DeviceDestroyingCB"); }
    void DeviceDestroyedCB() override { Hook("DeviceDestroyedCB"); }
    void ShutdownCB() override { Hook("ShutdownCB"); }
    char InputEventCB(int type, int a, int b) override
    {
        inputs.push_back({type, a, b});
        return 0;
    }

  private:
    char Hook(const std::string& name)
    {
        hooks.push_back(name);
        return 1;
    }
};

// A pointer position as the window sends it: the bits of a float.
inline int PointerBits(float value)
{
    int bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Default window parameters of the tests: 800x600, centred, with double clicks.
inline _EngCreateWindowParms TestWindowParms(int windowed = 1)
{
    _EngCreateWindowParms parms{};
    parms.x = -1;
    parms.y = -1;
    parms.width = 800;
    parms.height = 600;
    parms.bit_depth = 32;
    parms.windowed = windowed;
    parms.refresh_rate = 60;
    parms.double_clicks = 1;
    return parms;
}
