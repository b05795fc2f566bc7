#include "PlatClock.h"

#include <atomic>
#include <chrono>
#include <thread>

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

unsigned int PlatClockMilliseconds() { return (unsigned int)(long long)(PlatClockNowSeconds() * 1000.0); }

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
