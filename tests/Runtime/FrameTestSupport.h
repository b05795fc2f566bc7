#pragma once
// A program frame that records every hook it receives, a clock the test
// drives, and a stand-in for the application's start-up that the entry calls.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EngProgram.h"
#include "EngWindow.h"

class RecordingProgram : public EngProgram
{
  public:
    std::vector<std::string> calls;
    std::map<std::string, char> results; // hook name -> result to return (default 1)
    std::function<void()> on_tick;

    char Result(const char* name)
    {
        calls.push_back(name);
        auto it = results.find(name);
        return it == results.end() ? 1 : it->second;
    }
    void Note(const std::string& name) { calls.push_back(name); }

    char InitCB(char*) override { return Result("InitCB"); }
    char PreCreateWindowCB(_EngCreateWindowParms*) override { return Result("PreCreateWindowCB"); }
    char PreDeviceInitCB() override { return Result("PreDeviceInitCB"); }
    char PostDeviceInitCB() override { return Result("PostDeviceInitCB"); }
    char PreCreateGraphicsObjectsCB() override { return Result("PreCreateGraphicsObjectsCB"); }
    char CreateGraphicsObjectsCB() override { return Result("CreateGraphicsObjectsCB"); }
    char PostCreateGraphicsObjectsCB() override { return Result("PostCreateGraphicsObjectsCB"); }
    void PreDestroyGraphicsObjectsCB() override { Note("PreDestroyGraphicsObjectsCB"); }
    void DestroyGraphicsObjectsCB() override { Note("DestroyGraphicsObjectsCB"); }
    void PostDestroyDeviceCB() override { Note("PostDestroyDeviceCB"); }
    char TickCB() override
    {
        Note("TickCB");
        if (on_tick) on_tick();
        return 1;
    }
    void RenderCB() override { Note("RenderCB"); }
    void ComputerSleepingCB(char sleeping) override
    {
        Note(std::string("ComputerSleepingCB(") + (sleeping ? "1)" : "0)"));
    }
    void DeviceCreatedCB() override { Note("DeviceCreatedCB"); }
    void DeviceDestroyingCB() override { Note("DeviceDestroyingCB"); }
    void DeviceDestroyedCB() override { Note("DeviceDestroyedCB"); }
    void ShutdownCB() override { Note("ShutdownCB"); }
};

// A clock that only moves when the frame sleeps or the test says so.
struct FakeClock
{
    double now = 1000.0;
    int sleeps = 0;
    std::function<void(int)> on_sleep;

    void Install();
    void Uninstall();
};

// What the test's stand-in for the application start-up does.
struct FakeApp
{
    char init_result = 1;
    int exit_code_to_set = 0;
    bool create_program = true;
    std::map<std::string, char> hook_results;
    RecordingProgram* program = nullptr;
    int deletions = 0;
};
extern FakeApp g_fake_app;
void ResetFakeApp();

_EngCreateWindowParms DefaultWindowParms();
