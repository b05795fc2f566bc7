// The computer's sleep and wake: logind's PrepareForSleep over the system bus
// with a delay lock, or the boot clock's jump when there is no logind.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <string>

#include <systemd/sd-bus.h>

#include "PlatLog.h"
#include "PlatPower.h"

namespace
{
const char* const login_service = "org.freedesktop.login1";
const char* const login_path = "/org/freedesktop/login1";
const char* const login_manager = "org.freedesktop.login1.Manager";
// logind answers at once; a bus that does not must not hold up the start.
const uint64_t call_timeout_us = 2000000;

double ClockSeconds(clockid_t clock)
{
    timespec now;
    if (clock_gettime(clock, &now) != 0) return 0.0;
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
double RealBoot()
{
    return ClockSeconds(CLOCK_BOOTTIME);
}
double RealMonotonic()
{
    return ClockSeconds(CLOCK_MONOTONIC);
}

double (*g_boot)() = RealBoot;
double (*g_monotonic)() = RealMonotonic;

struct SleepWatch
{
    bool started = false;
    sd_bus* bus = nullptr;
    sd_bus_slot* signal = nullptr;
    int lock_fd = -1;
    bool lock_wanted = false; // taken again after a wake
    std::string who, why;
    std::deque<int> events;
    double clock_gap = 0.0; // boot minus monotonic when last looked at
};
SleepWatch g_watch;

double ClockGap()
{
    return g_boot() - g_monotonic();
}

bool TakeDelayLock()
{
    if (g_watch.lock_fd >= 0) return true;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(g_watch.bus, login_service, login_path, login_manager, "Inhibit", &error, &reply,
                                    "ssss", "sleep", g_watch.who.c_str(), g_watch.why.c_str(), "delay");
    if (result < 0)
    {
        PlatLogNote("No sleep lock: %s", error.message ? error.message : "no answer");
        sd_bus_error_free(&error);
        return false;
    }
    int fd = -1;
    // The descriptor belongs to the message: keep a copy of our own.
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) g_watch.lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    sd_bus_message_unref(reply);
    return g_watch.lock_fd >= 0;
}

void ReleaseDelayLock()
{
    if (g_watch.lock_fd < 0) return;
    close(g_watch.lock_fd);
    g_watch.lock_fd = -1;
}

int OnPrepareForSleep(sd_bus_message* message, void*, sd_bus_error*)
{
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
    if (sleeping)
        g_watch.events.push_back(PLAT_POWER_GOING_TO_SLEEP);
    else
    {
        g_watch.events.push_back(PLAT_POWER_WOKEN);
        // Not from inside the bus's own processing.
        g_watch.lock_wanted = true;
    }
    return 0;
}

void CloseBus()
{
    ReleaseDelayLock();
    if (g_watch.signal) g_watch.signal = sd_bus_slot_unref(g_watch.signal);
    if (g_watch.bus) g_watch.bus = sd_bus_flush_close_unref(g_watch.bus);
}

bool OpenBus()
{
    // DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus.
    if (sd_bus_open_system(&g_watch.bus) < 0)
    {
        g_watch.bus = nullptr;
        return false;
    }
    sd_bus_set_method_call_timeout(g_watch.bus, call_timeout_us);
    if (sd_bus_match_signal(g_watch.bus, &g_watch.signal, login_service, login_path, login_manager, "PrepareForSleep",
                            OnPrepareForSleep, nullptr) < 0 ||
        !TakeDelayLock())
    {
        CloseBus();
        return false;
    }
    return true;
}
} // namespace

bool PlatPowerStartSleepWatch(const char* who, const char* why)
{
    PlatPowerStopSleepWatch();
    g_watch.started = true;
    g_watch.who = who ? who : "";
    g_watch.why = why ? why : "";
    g_watch.clock_gap = ClockGap();
    return OpenBus();
}

void PlatPowerStopSleepWatch()
{
    CloseBus();
    g_watch.started = false;
    g_watch.lock_wanted = false;
    g_watch.events.clear();
}

bool PlatPowerIsWatchingLogind()
{
    return g_watch.bus != nullptr;
}

int PlatPowerPollSleep()
{
    if (!g_watch.started) return PLAT_POWER_NO_EVENT;
    if (g_watch.bus)
    {
        int result;
        while ((result = sd_bus_process(g_watch.bus, nullptr)) > 0)
        {
        }
        if (result < 0)
        {
            // The bus went away (logind or the bus restarted): the clocks go on watching.
            PlatLogNote("The system bus closed; waking is watched by the clock.");
            CloseBus();
            g_watch.clock_gap = ClockGap();
        }
        else if (g_watch.lock_wanted)
        {
            g_watch.lock_wanted = false;
            TakeDelayLock();
        }
    }
    else
    {
        // The boot clock runs on while the computer sleeps; the monotonic one stops.
        const double gap = ClockGap();
        if (gap - g_watch.clock_gap > PLAT_POWER_WAKE_JUMP_SECONDS) g_watch.events.push_back(PLAT_POWER_WOKEN);
        g_watch.clock_gap = gap;
    }
    if (g_watch.events.empty()) return PLAT_POWER_NO_EVENT;
    const int event = g_watch.events.front();
    g_watch.events.pop_front();
    return event;
}

void PlatPowerSleepHandled()
{
    ReleaseDelayLock();
}

void PlatPowerSetSleepClocksForTests(double (*boot)(), double (*monotonic)())
{
    g_boot = boot ? boot : RealBoot;
    g_monotonic = monotonic ? monotonic : RealMonotonic;
}
