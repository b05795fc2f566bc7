/*
 * Gives each test a fresh start from reset globals and searches the debug log by substring. SetUp
 * resets, picks the back-end and only then creates the program and its device; derived fixtures
 * work through the device pointer and the null back-end's record.
 */
#pragma once
// A window and device on the chosen back-end for the tests of textures, quads,
// triangle lists, lights and the screen dimmer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDevice.h"
#include "EngLights.h"
#include "EngDim.h"
#include "WindowTestSupport.h"

inline bool DrawLogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

// Counts messages, not occurrences: a message holding the text twice adds one.
inline int DrawLogCount(const char* text)
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        count += strstr(DebugGetMessage(i), text) != nullptr;
    return count;
}

class DrawTest : public ::testing::Test
{
  protected:
    explicit DrawTest(PlatRenderKind kind = PLAT_RENDER_NULL) : kind(kind) {}

    void SetUp() override
    {
        DebugResetForTests();
        EngMainResetForTests();
        EngLightsResetForTests();
        // Has to come before the device is created, so a derived fixture sets kind in its
        // constructor at the latest.
        PlatRenderSetKind(kind);
        PlatNullRenderReset();
        program = new HookRecorder();
        eng_main_time = 1.0;
        parms = TestWindowParms();
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Test", "TestClass", &parms));
        ASSERT_NE(nullptr, eng_main_device);
        device = eng_main_device;
        record = PlatNullRenderGetRecord();
        // Forgets the calls made during creation, so a test's counts start at zero.
        record->calls.clear();
    }
    void TearDown() override
    {
        // The dimmer goes first, while the program still exists.
        EngDimDestroy();
        delete program;
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
    }

    void ClearDrawn()
    {
        record->drawn.clear();
        record->drawn_formats.clear();
        record->drawn_textures.clear();
    }

    PlatRenderKind kind;
    _EngCreateWindowParms parms;
    HookRecorder* program = nullptr;
    EngDevice* device = nullptr;
    PlatNullRenderRecord* record = nullptr;
};
