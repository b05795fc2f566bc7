#include "PlatClock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <chrono>
#include <thread>

#include <SDL.h>

namespace
{
PlatClockSource g_source = {nullptr, nullptr, nullptr};
std::atomic<bool> g_injected{false};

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
    if ((g_injected.load() && g_source.sleep_ms) || !SDL_WasInit(SDL_INIT_VIDEO))
    {
        PlatClockSleepMs(milliseconds);
        return false;
    }
    // A null event leaves the one found in the queue. On a display connection
    // this sleeps in the system until the connection has something for us.
    return SDL_WaitEventTimeout(nullptr, milliseconds > 0 ? milliseconds : 0) == 1;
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
