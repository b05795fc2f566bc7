#pragma once
// The engine's main module: process entry, start-up checks, the clock, the
// main-thread test, the exit call and the layout-space conversions.
#include "EngFrameHooks.h"
#include "EngMath.h"
#include "EngMisc.h"
#include "EngTypes.h"

class EngProgram;
class EngWindow;
struct _EngCreateWindowParms;

extern EngProgram* eng_main_program;
// eng_main_time lives with the hooks that let the engine's base reach the frame.
extern float eng_frame_time;
extern float eng_frames_per_second;

// The process entry. argv[1..] joined by single blanks is the command line.
int WinMain(void* instance, void* previous_instance, char* command_line, int show);

void EngMainCheckInternals();
// Lets the engine's base reach the program frame (EngFrameHooks.h). Done as
// the process starts and again by every program object.
void EngMainInstallFrameHooks();
char EngMainCreateMainWindowAndDevice();
void EngMainShowPrematureExitMessage();
bool EngMainIsThisTheMainThread();
void EngMainRecordMainThread(); // by the EngProgram constructor; a second call is fatal
void EngMainCallExit(int code);
// The non-zero code a worker thread ended with through EngMainCallExit, else 0.
int EngMainGetWorkerExitCode();
double EngMainGetSecondsSinceStart();
double EngMainUpdateTime();
void EngMainSetScreenOrientation(int kind);
int EngMainGetScreenOrientation();
bool EngMainIsOrientationPortrait(int kind);
bool EngMainIsOrientationLandscape(int kind);
bool EngMainIsScreenPortrait();
bool EngMainIsScreenLandscape();
bool EngMainConvertWindowPosToLayoutPos(float x, float y, float* lx, float* ly);
bool EngMainConvertScreenPosToWindowPos(float x, float y, float* wx, float* wy);

// Platform half.
void EngMainStartTimer_PC();
double EngMainGetSecondsSinceStart_PC();
void EngMainEmptyMessageQueue_PC(double seconds);

// Test support: forget the recorded main thread and the process exit hook.
void EngMainResetForTests();
// Test support: when set, EngMainCallExit on the main thread calls this instead
// of ending the process.
typedef void (*EngMainExitHandler)(int code);
void EngMainSetExitHandlerForTests(EngMainExitHandler handler);

// What the application shell provides to the entry (defined by the application).
char MainCreateAndInitMainProgram(void* instance, char* command_line, int* exit_code);
const char* MainGetProgramTitle();
const char* MainGetWindowClassName();
_EngCreateWindowParms* MainGetCreateWindowParms();
void MainDeleteMainProgram();
