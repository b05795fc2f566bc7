#include "PlatClock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <SDL.h>

namespace
{
PlatClockSource g_source = {nullptr, nullptr, nullptr};
std::atomic<bool> g_injected{false};

// The wake of a wait on the event queue, asked from any thread.
std::atomic<bool> g_wake{false};
// Drivers without a wait of their own (offscreen, dummy): SDL would look at
// its queue every millisecond. There the wait sleeps on this condition, which
// every wake signal ends, and every event put in the queue: SDL calls the
// watch just before it adds one, so a thread other than the waiter's also
// signals once its event is in (PlatClockEventQueued).
// Never destroyed: a worker its caller gave up on (a call with a time-out)
// may end, and wake the waiter, while the process is already ending.
struct Waiter
{
    std::mutex lock;
    std::condition_variable cond;
    bool signalled = false;
};
Waiter& TheWaiter()
{
    static Waiter* waiter = new Waiter;
    return *waiter;
}
std::once_flag g_watch_once;

void Signal()
{
    {
        std::lock_guard<std::mutex> guard(TheWaiter().lock);
        TheWaiter().signalled = true;
    }
    TheWaiter().cond.notify_all();
}

int SignalWaiter(void*, SDL_Event*)
{
    Signal();
    return 1;
}

Uint32 WakeEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

bool DriverWaitsItself()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

// With events, the queue is looked at first; without a video system there is
// no queue, only the wake.
bool WaitOnCondition(int milliseconds, bool events)
{
    if (events) std::call_once(g_watch_once, [] { SDL_AddEventWatch(SignalWaiter, nullptr); });
    {
        std::lock_guard<std::mutex> guard(TheWaiter().lock);
        TheWaiter().signalled = false;
    }
    if (g_wake.load()) return true;
    // What arrived before the flag was cleared is in the queue already.
    if (events)
    {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    }
    std::unique_lock<std::mutex> lock(TheWaiter().lock);
    TheWaiter().cond.wait_for(lock, std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0),
                              [] { return TheWaiter().signalled; });
    return TheWaiter().signalled;
}

double RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

double PlatClockNowSeconds()
{
    if (g_injected.load() && g_source.now) return g_source.now(g_source.context);
    return RealNow();
}

void PlatClockSleepMs(int milliseconds)
{
    if (g_injected.load() && g_source.sleep_ms)
    {
        g_source.sleep_ms(g_source.context, milliseconds);
        return;
    }
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool PlatClockWaitForEventMs(int milliseconds)
{
    if (g_injected.load() && g_source.sleep_ms)
    {
        PlatClockSleepMs(milliseconds);
        return false;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return WaitOnCondition(milliseconds, false);
    if (!DriverWaitsItself()) return WaitOnCondition(milliseconds, true);
    // A null event leaves the one found in the queue. On a display connection
    // this sleeps in the system until the connection has something for us,
    // or until another thread puts an event in the queue.
    return SDL_WaitEventTimeout(nullptr, milliseconds > 0 ? milliseconds : 0) == 1;
}

void PlatClockWakeWaiter()
{
    g_wake = true;
    Signal();
    // An event of no kind the window knows ends a wait on the display's queue.
    if (SDL_WasInit(SDL_INIT_EVENTS))
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = WakeEventType();
        if (event.type != (Uint32)-1) SDL_PushEvent(&event);
    }
}

void PlatClockEventQueued()
{
    Signal();
}

bool PlatClockTakeWake()
{
    return g_wake.exchange(false);
}

double PlatClockSecondsSinceProcessStart()
{
    // The start time is the 22nd field of /proc/self/stat, in clock ticks
    // after boot; the command name before it may hold blanks and brackets, so
    // the fields are counted from the last ')'.
    FILE* file = fopen("/proc/self/stat", "r");
    if (!file) return -1.0;
    char text[1024];
    const size_t length = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    text[length] = 0;
    const char* p = strrchr(text, ')');
    if (!p) return -1.0;
    p++;
    for (int field = 2; field < 21 && p; field++)
        p = strchr(p + 1, ' ');
    if (!p) return -1.0;
    char* end = nullptr;
    const unsigned long long ticks = strtoull(p + 1, &end, 10);
    const long per_second = sysconf(_SC_CLK_TCK);
    struct timespec now;
    if (end == p + 1 || per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9 - (double)ticks / (double)per_second;
}

unsigned int PlatClockMilliseconds()
{
    return (unsigned int)(long long)(PlatClockNowSeconds() * 1000.0);
}

void PlatClockSetSource(const PlatClockSource* source)
{
    if (source)
    {
        g_source = *source;
        g_injected = true;
    }
    else
    {
        g_injected = false;
        g_source = {nullptr, nullptr, nullptr};
    }
}
