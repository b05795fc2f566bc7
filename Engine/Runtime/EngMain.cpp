/*
 * Links lower engine code to the running program by filling a table of function pointers, mostly
 * small adapters that check the global program or window pointer before forwarding to it. The
 * table also carries the clock and the exit call. Exit depends on the recorded main thread: there
 * the process ends, while on another thread only that thread ends and its failure code is kept for
 * the process to return later. Elapsed time counts from EngMainStartTimer_PC, and
 * EngMainUpdateTime publishes each reading in eng_main_time.
 */
#include "EngMain.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatClock.h"
#include "PlatDesktop.h"
#include "PlatMessageBox.h"
#include "PlatShell.h"
#include "PlatThread.h"

EngProgram* eng_main_program = nullptr;
float eng_frame_time = 1.0f / 60.0f;
float eng_frames_per_second = 60.0f;

namespace
{
// Guards the thread id and its flag, which must be read and written as a pair.
std::mutex g_main_thread_lock;
PlatThreadId g_main_thread = 0;
bool g_main_thread_set = false;
double g_timer_start = 0.0;
// Starts as a landscape kind, by the test in EngMainIsOrientationLandscape.
int g_orientation = 2;
int g_rotation = 0;
EngMainExitHandler g_exit_handler = nullptr;
// Atomic because worker threads store it while the main thread may read it.
std::atomic<int> g_worker_exit_code{0};
} // namespace

void EngMainCheckInternals()
{
    DebugAssert(sizeof(EngInt8) == 1, ENG_FN, "sizeof(EngInt8) == 1");
    DebugAssert(sizeof(EngUInt8) == 1, ENG_FN, "sizeof(EngUInt8) == 1");
    DebugAssert(sizeof(EngInt16) == 2, ENG_FN, "sizeof(EngInt16) == 2");
    DebugAssert(sizeof(EngUInt16) == 2, ENG_FN, "sizeof(EngUInt16) == 2");
    DebugAssert(sizeof(EngInt32) == 4, ENG_FN, "sizeof(EngInt32) == 4");
    DebugAssert(sizeof(EngUInt32) == 4, ENG_FN, "sizeof(EngUInt32) == 4");
    // 0xFF becomes -1 in a signed char and 255 in an unsigned one. Results such as the -1 of
    // EngParticles::Update travel in a plain char, and a test for below zero would miss them if
    // char were unsigned.
    char probe = (char)0xFF;
    DebugAssert(probe < 0, ENG_FN, "char is not signed.");
}

// The check stands outside the locked block on purpose: a failed check can exit through
// EngMainCallExit, which asks for the main thread and takes the same lock, and std::mutex must not
// be locked twice by one thread.
void EngMainRecordMainThread()
{
    bool twice;
    {
        std::lock_guard<std::mutex> guard(g_main_thread_lock);
        twice = g_main_thread_set;
        if (!twice)
        {
            g_main_thread = PlatThreadCurrent();
            g_main_thread_set = true;
        }
    }
    DebugAssert(!twice, ENG_FN, "Main thread already setup");
}

// Copies the pair under the lock and compares afterwards. Before a thread is recorded it logs an
// error and answers true, so an early exit ends the process and not just the calling thread.
bool EngMainIsThisTheMainThread()
{
    bool set;
    PlatThreadId main_thread;
    {
        std::lock_guard<std::mutex> guard(g_main_thread_lock);
        set = g_main_thread_set;
        main_thread = g_main_thread;
    }
    if (!set)
    {
        DebugError(ENG_FN, "Main thread var not set");
        return true;
    }
    return PlatThreadIsCurrent(main_thread);
}

// On the main thread an installed handler replaces exit, and this function then returns to its
// caller. On a worker the code is stored before the thread ends, since nothing after that call
// would run. A zero code does not erase an earlier failure; of several failures the last one
// stored remains.
void EngMainCallExit(int code)
{
    DebugNote("Exiting.");
    if (EngMainIsThisTheMainThread())
    {
        if (g_exit_handler)
        {
            g_exit_handler(code);
            return;
        }
        exit(code);
    }
    // The process ends later, when the main loop sees the quit flag: it must
    // still report the failure that ended this thread.
    if (code != 0) g_worker_exit_code.store(code);
    DebugNote("Exiting thread...");
    PlatThreadExitCurrent();
}

int EngMainGetWorkerExitCode()
{
    return g_worker_exit_code.load();
}

// Until this has run the start is 0, and the elapsed time is the raw clock reading.
void EngMainStartTimer_PC()
{
    g_timer_start = PlatClockNowSeconds();
}

double EngMainGetSecondsSinceStart_PC()
{
    return PlatClockNowSeconds() - g_timer_start;
}

double EngMainGetSecondsSinceStart()
{
    return EngMainGetSecondsSinceStart_PC();
}

double EngMainUpdateTime()
{
    eng_main_time = EngMainGetSecondsSinceStart();
    return eng_main_time;
}

void EngMainEmptyMessageQueue_PC(double seconds)
{
    PlatDesktopDiscardEvents(seconds);
}

// Shows nothing when EngMiscExitProgramNow(1) returns zero. Otherwise the box either reports that
// no log exists or offers to open it.
void EngMainShowPrematureExitMessage()
{
    if (!EngMiscExitProgramNow(1)) return;
    // The log's name is in the program's form.
    char log_file[4096];
    // The log is offered only if its path could be built, is not empty and names an existing file.
    // F_OK tests existence, not whether the file can be read.
    bool have_log = EngFileMakeSystemPath(DebugGetLogFilename(), log_file, sizeof(log_file)) && log_file[0] &&
                    access(log_file, F_OK) == 0;
    EngMainEmptyMessageQueue_PC(0.0);
    PlatDesktopShowSystemCursor();
    if (!have_log)
    {
        PlatShowMessageBox("Error Running Program",
                           "The program had to terminate prematurely. No error logs were generated.", PLAT_ICON_ERROR,
                           PLAT_BUTTONS_OK, PLAT_RESULT_OK);
        return;
    }
    int answer = PlatShowMessageBox("Error Running Program",
                                    "The program had to terminate prematurely.\n\nDo you wish to see the log file ?",
                                    PLAT_ICON_ERROR, PLAT_BUTTONS_YES_NO, PLAT_RESULT_YES);
    if (answer == PLAT_RESULT_YES) PlatOpenFile(log_file);
}

void EngMainSetScreenOrientation(int kind)
{
    g_orientation = kind;
    g_rotation = 0;
}

int EngMainGetScreenOrientation()
{
    return g_orientation;
}
// Kinds 0 and 1 are portrait and 2 upwards landscape; a negative kind would count as portrait.
bool EngMainIsOrientationPortrait(int kind)
{
    return kind < 2;
}
bool EngMainIsOrientationLandscape(int kind)
{
    return kind > 1;
}
bool EngMainIsScreenPortrait()
{
    return EngMainIsOrientationPortrait(g_orientation);
}
bool EngMainIsScreenLandscape()
{
    return EngMainIsOrientationLandscape(g_orientation);
}

// Scales from the current screen size to a fixed 640 by 480 layout: on a 1280 by 960 screen, (320,
// 480) becomes (160, 240). Either output may be null. Without a screen size it returns false,
// which avoids the division by zero and leaves the outputs untouched.
bool EngMainConvertWindowPosToLayoutPos(float x, float y, float* lx, float* ly)
{
    if (eng_screen_width <= 0 || eng_screen_height <= 0) return false;
    if (lx) *lx = x * 640.0f / (float)eng_screen_width;
    if (ly) *ly = y * 480.0f / (float)eng_screen_height;
    return true;
}

// Copies the position unchanged, yet still fails while the screen has no size, as the layout
// conversion does.
bool EngMainConvertScreenPosToWindowPos(float x, float y, float* wx, float* wy)
{
    if (eng_screen_width <= 0 || eng_screen_height <= 0) return false;
    (void)g_rotation; // the screen is never rotated on this platform
    if (wx) *wx = x;
    if (wy) *wy = y;
    return true;
}

namespace
{
void FrameForceExit(const char* title, const char* text)
{
    if (eng_main_program) eng_main_program->ForceExitNow(title, text, 0);
}
bool FrameIsRunning()
{
    return eng_main_program && !eng_main_program->IsQuitRequested();
}
void FrameShowMouseCursor()
{
    if (eng_main_window) eng_main_window->ShowMouseCursor();
}
// The start is the last published time, not a new clock reading. The clock is updated after
// rendering, so the statistics can compare that start with a time that includes the drawing.
void FrameRender(char render, char statistics)
{
    double start = eng_main_time;
    if (render && eng_main_program) eng_main_program->Render();
    if (statistics && eng_main_program)
    {
        EngMainUpdateTime();
        eng_main_program->UpdateFrameStatistics(start);
    }
}
void FrameRequestExit()
{
    if (eng_main_program) eng_main_program->QuitMainLoopQuietly();
}
bool FrameHasDevice()
{
    return eng_main_window && eng_main_window->HasDevice();
}
bool FrameWasWindowCreated()
{
    return eng_main_window_was_created != 0;
}
bool FrameIsWindowed()
{
    return eng_screen_windowed != 0;
}
void FrameCloseWindow()
{
    if (eng_main_window) eng_main_window->Close();
}
void FrameShutdownProgram()
{
    if (eng_main_program) eng_main_program->Shutdown();
}
bool FrameToggleFullscreen()
{
    return eng_main_window && eng_main_window->ToggleFullscreenMode();
}
bool FrameHasWindow()
{
    return eng_main_window && eng_main_window->IsCreated();
}
void FrameRaiseWindow()
{
    if (eng_main_window) eng_main_window->ShowWindow(1);
}
// False tells the caller that no program exists and the callback was not registered.
bool FrameSetExitCallback(void (*callback)())
{
    if (!eng_main_program) return false;
    eng_main_program->SetExitCB(callback);
    return true;
}

// Installed as the process starts, so that even a fatal check before the
// program object exists takes the frame's exit path.
const bool g_frame_hooks_installed = (EngMainInstallFrameHooks(), true);
} // namespace

// The table starts zeroed, so a hook not assigned here is null. Only function addresses are
// stored, so it does not matter that the program pointer is still null when this runs at process
// start; the adapters test it at each call.
void EngMainInstallFrameHooks()
{
    EngFrameHooks hooks = {};
    hooks.update_time = EngMainUpdateTime;
    hooks.call_exit = EngMainCallExit;
    hooks.force_exit = FrameForceExit;
    hooks.is_running = FrameIsRunning;
    hooks.show_mouse_cursor = FrameShowMouseCursor;
    hooks.render_frame = FrameRender;
    hooks.request_exit = FrameRequestExit;
    hooks.has_device = FrameHasDevice;
    hooks.was_window_created = FrameWasWindowCreated;
    hooks.is_windowed = FrameIsWindowed;
    hooks.close_window = FrameCloseWindow;
    hooks.shutdown_program = FrameShutdownProgram;
    hooks.get_screen_orientation = EngMainGetScreenOrientation;
    hooks.toggle_fullscreen = FrameToggleFullscreen;
    hooks.set_exit_callback = FrameSetExitCallback;
    hooks.has_window = FrameHasWindow;
    hooks.raise_window = FrameRaiseWindow;
    EngFrameSetHooks(&hooks);
}

// The old thread id may stay, because the flag decides whether it counts.
void EngMainResetForTests()
{
    std::lock_guard<std::mutex> guard(g_main_thread_lock);
    g_main_thread_set = false;
    g_worker_exit_code.store(0);
}

void EngMainSetExitHandlerForTests(EngMainExitHandler handler)
{
    g_exit_handler = handler;
}
