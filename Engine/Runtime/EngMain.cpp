#include "EngMain.h"

#include <SDL.h>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <thread>
#include <unistd.h>

#include "EngDebug.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatClock.h"
#include "PlatMessageBox.h"
#include "PlatShell.h"

EngProgram* eng_main_program = nullptr;
double eng_main_time = 0.0;
float eng_frame_time = 1.0f / 60.0f;
float eng_frames_per_second = 60.0f;

namespace
{
std::mutex g_main_thread_lock;
pthread_t g_main_thread;
bool g_main_thread_set = false;
double g_timer_start = 0.0;
int g_orientation = 2;
int g_rotation = 0;
EngMainExitHandler g_exit_handler = nullptr;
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
    char probe = (char)0xFF;
    DebugAssert(probe < 0, ENG_FN, "char is not signed.");
}

void EngMainRecordMainThread()
{
    bool twice;
    {
        std::lock_guard<std::mutex> guard(g_main_thread_lock);
        twice = g_main_thread_set;
        if (!twice)
        {
            g_main_thread = pthread_self();
            g_main_thread_set = true;
        }
    }
    DebugAssert(!twice, ENG_FN, "Main thread already setup");
}

bool EngMainIsThisTheMainThread()
{
    bool set;
    pthread_t main_thread;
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
    return pthread_equal(main_thread, pthread_self()) != 0;
}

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
    pthread_exit(nullptr);
}

int EngMainGetWorkerExitCode() { return g_worker_exit_code.load(); }

void EngMainStartTimer_PC() { g_timer_start = PlatClockNowSeconds(); }

double EngMainGetSecondsSinceStart_PC() { return PlatClockNowSeconds() - g_timer_start; }

double EngMainGetSecondsSinceStart() { return EngMainGetSecondsSinceStart_PC(); }

double EngMainUpdateTime()
{
    eng_main_time = EngMainGetSecondsSinceStart();
    return eng_main_time;
}

void EngMainEmptyMessageQueue_PC(double seconds)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    double until = PlatClockNowSeconds() + seconds;
    SDL_Event event;
    do
    {
        SDL_PumpEvents();
        if (SDL_PollEvent(&event) == 0) break;
    } while (PlatClockNowSeconds() < until);
}

bool EngMiscGetDesktopArea_PC(int* left, int* top, int* width, int* height, char work_area)
{
    SDL_Rect area = {0, 0, 640, 480};
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (!work_area || SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    }
    if (left) *left = area.x;
    if (top) *top = area.y;
    if (width) *width = area.w;
    if (height) *height = area.h;
    return true;
}

void EngMainShowPrematureExitMessage()
{
    if (!EngMiscExitProgramNow(1)) return;
    const char* log_file = DebugGetLogFilename();
    bool have_log = log_file && log_file[0] && access(log_file, F_OK) == 0;
    EngMainEmptyMessageQueue_PC(0.0);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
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

int EngMainGetScreenOrientation() { return g_orientation; }
bool EngMainIsOrientationPortrait(int kind) { return kind < 2; }
bool EngMainIsOrientationLandscape(int kind) { return kind > 1; }
bool EngMainIsScreenPortrait() { return EngMainIsOrientationPortrait(g_orientation); }
bool EngMainIsScreenLandscape() { return EngMainIsOrientationLandscape(g_orientation); }

bool EngMainConvertWindowPosToLayoutPos(float x, float y, float* lx, float* ly)
{
    if (eng_screen_width <= 0 || eng_screen_height <= 0) return false;
    if (lx) *lx = x * 640.0f / (float)eng_screen_width;
    if (ly) *ly = y * 480.0f / (float)eng_screen_height;
    return true;
}

bool EngMainConvertScreenPosToWindowPos(float x, float y, float* wx, float* wy)
{
    if (eng_screen_width <= 0 || eng_screen_height <= 0) return false;
    (void)g_rotation; // the screen is never rotated on this platform
    if (wx) *wx = x;
    if (wy) *wy = y;
    return true;
}

int EngAbs(int value) { return value < 0 ? -value : value; }
float EngFabs(float value) { return value < 0 ? -value : value; }

int EngRoundFloat(float value) { return EngRoundDouble((double)value); }

int EngRoundDouble(double value)
{
    // Values an int cannot hold are pinned to its ends (a cast would be
    // undefined); not-a-number gives 0.
    if (value != value) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    // Truncate, then step away from zero only when the dropped part exceeds
    // one half: an exact half goes toward zero.
    int whole = (int)value;
    double rest = value - (double)whole;
    if (rest > 0.5) whole++;
    else if (rest < -0.5) whole--;
    return whole;
}

void EngMainResetForTests()
{
    std::lock_guard<std::mutex> guard(g_main_thread_lock);
    g_main_thread_set = false;
    g_worker_exit_code.store(0);
}

void EngMainSetExitHandlerForTests(EngMainExitHandler handler) { g_exit_handler = handler; }
