/*
 * Gives frame tests a hand-driven clock and a scripted application start-up. FakeClock answers
 * time reads and sleeps from its own fields, so a sleep moves time without waiting. The Main
 * functions create, start and delete one recording program, following the settings in g_fake_app.
 */
#include "FrameTestSupport.h"

#include <cstring>

#include "EngMain.h"
#include "PlatClock.h"

FakeApp g_fake_app;

namespace
{
double FakeNow(void* context)
{
    return ((FakeClock*)context)->now;
}
void FakeSleep(void* context, int milliseconds)
{
    FakeClock* clock = (FakeClock*)context;
    clock->now += milliseconds / 1000.0;
    clock->sleeps++;
    // Runs after time and count have moved, so the first sleep passes 1.
    if (clock->on_sleep) clock->on_sleep(clock->sleeps);
}
_EngCreateWindowParms g_parms;
} // namespace

void FakeClock::Install()
{
    PlatClockSource source = {FakeNow, FakeSleep, this};
    PlatClockSetSource(&source);
}

void FakeClock::Uninstall()
{
    PlatClockSetSource(nullptr);
}

void ResetFakeApp()
{
    // Must precede the overwrite, which drops the pointer and also clears the deletion counted
    // here.
    if (g_fake_app.program) MainDeleteMainProgram();
    g_fake_app = FakeApp();
}

_EngCreateWindowParms DefaultWindowParms()
{
    _EngCreateWindowParms parms;
    memset(&parms, 0, sizeof(parms));
    parms.x = -1;
    parms.y = -1;
    parms.width = 800;
    parms.height = 600;
    parms.bit_depth = 32;
    parms.windowed = 1;
    parms.refresh_rate = 60;
    return parms;
}

// The application side that the entry calls.
char MainCreateAndInitMainProgram(void* instance, char* command_line, int* exit_code)
{
    if (!g_fake_app.create_program) return 1;
    g_fake_app.program = new RecordingProgram();
    g_fake_app.program->results = g_fake_app.hook_results;
    // Set after the copy, so init_result wins over an "InitCB" entry in hook_results.
    g_fake_app.program->results["InitCB"] = g_fake_app.init_result;
    char result = g_fake_app.program->Init(instance, command_line);
    if (result != 1 && exit_code) *exit_code = g_fake_app.exit_code_to_set;
    return result;
}

const char* MainGetProgramTitle()
{
    return "Test Title";
}
const char* MainGetWindowClassName()
{
    return "Test Class";
}
_EngCreateWindowParms* MainGetCreateWindowParms()
{
    // Refilled on each call, so a caller's edits do not carry over.
    g_parms = DefaultWindowParms();
    return &g_parms;
}

void MainDeleteMainProgram()
{
    if (!g_fake_app.program) return;
    g_fake_app.deletions++;
    g_fake_app.program->Shutdown();
    delete g_fake_app.program;
    g_fake_app.program = nullptr;
}
