// The computer's sleep and wake: logind played by the test on a private bus
// of its own (DBUS_SYSTEM_BUS_ADDRESS points the watch at it), and the clock
// jump that shows a wake where there is no logind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "EngProgram.h"
#include "PlatClock.h"
#include "PlatPower.h"

extern char** environ;

namespace
{
// logind as far as the watch uses it: the Inhibit method, whose answer is
// one end of a pipe (the lock is held while the caller keeps it open), and
// the PrepareForSleep signal.
class FakeLogind
{
  public:
    // Waits up to 60 seconds for Run to finish its set-up. The wait can also end by timeout or
    // with a failed set-up, so a test checks Ready() before going on.
    explicit FakeLogind(const std::string& address) : m_thread([this, address] { Run(address); })
    {
        const double end = PlatClockNowSeconds() + 60.0;
        while (!m_ready.load() && PlatClockNowSeconds() < end)
            PlatClockSleepMs(5);
    }
    // The join comes first: once the thread has ended nothing else touches m_locks, so the pipe
    // ends can be closed without the mutex.
    ~FakeLogind()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_locks)
            close(fd);
    }
    bool Ready() const { return m_ready.load() && m_ok.load(); }
    // Only queues the signal. The bus connection belongs to the thread in Run, which sends it on
    // its next turn.
    void PrepareForSleep(bool sleeping)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signals.push_back(sleeping);
    }
    // Counts every lock handed out, released ones included, because m_locks is never trimmed while
    // the object lives.
    int LocksTaken()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return (int)m_locks.size();
    }
    // Locks whose holder has not closed its end.
    int LocksHeld()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int held = 0;
        for (int fd : m_locks)
        {
            pollfd p = {fd, POLLIN, 0};
            char byte;
            // With the write end open and nothing written, poll gives 0 and read is skipped, so
            // this cannot block. Once the last write end is closed, poll reports the hang-up and
            // read returns 0.
            const bool closed = poll(&p, 1, 0) > 0 && read(fd, &byte, 1) == 0;
            if (!closed) held++;
        }
        return held;
    }
    std::string LastMode()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_mode;
    }

  private:
    // Called from sd_bus_process on the thread in Run, while the test reads the same fields from
    // its own thread; hence the mutex around the bookkeeping.
    static int Inhibit(sd_bus_message* message, void* self, sd_bus_error*)
    {
        FakeLogind* fake = (FakeLogind*)self;
        const char *what, *who, *why, *mode;
        int result = sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
        if (result < 0) return result;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
        {
            // Recorded before the reply goes out, so a caller that has its answer is already
            // counted in LocksTaken().
            std::lock_guard<std::mutex> guard(fake->m_lock);
            fake->m_locks.push_back(ends[0]);
            fake->m_mode = std::string(what) + ":" + mode;
        }
        // The write end kept here has to be closed even if the reply fails: while it stayed open,
        // LocksHeld() would count the lock as held for good.
        result = sd_bus_reply_method_return(message, "h", ends[1]);
        // The answer carries its own copy.
        close(ends[1]);
        return result;
    }

    void Run(const std::string& address)
    {
        // Static because sd-bus keeps using the table after the call that registers it.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus* bus = nullptr;
        sd_bus_slot* slot = nullptr;
        // Each step needs the one before it; the chain stops at the first failure and the loop
        // below is then skipped.
        bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                  sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                  sd_bus_request_name(bus, "org.freedesktop.login1", 0) >= 0 &&
                  sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                           vtable, this) >= 0;
        // Stored before m_ready, so whoever sees m_ready set also sees the final m_ok.
        m_ok = ok;
        m_ready = true;
        while (ok && !m_stop.load())
        {
            std::vector<bool> signals;
            {
                // The queue is swapped out and the mutex released before the bus is processed:
                // Inhibit takes the same mutex on this very thread and would deadlock.
                std::lock_guard<std::mutex> guard(m_lock);
                signals.swap(m_signals);
            }
            for (bool sleeping : signals)
                sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                                   "b", (int)sleeping);
            while (sd_bus_process(bus, nullptr) > 0)
            {
            }
            // The limit is in microseconds, so 10 ms. A queued signal or m_stop does not wake the
            // bus, and this bounds how long either goes unnoticed.
            sd_bus_wait(bus, 10000);
        }
        sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
    }

    std::atomic<bool> m_ready{false}, m_ok{false}, m_stop{false};
    std::mutex m_lock;
    std::vector<bool> m_signals;
    std::vector<int> m_locks;
    std::string m_mode;
    // Declared last so that the flags, mutex and lists are built before the thread starts using
    // them.
    std::thread m_thread;
};

// A bus of the test's own: dbus-daemon on a socket in a temporary folder.
class PrivateBus
{
  public:
    // Any failure leaves m_address empty, which the test takes as the daemon not having started.
    PrivateBus()
    {
        char pattern[] = "/tmp/sleepbus_XXXXXX";
        if (!mkdtemp(pattern)) return;
        m_dir = pattern;
        const std::string socket = m_dir + "/bus";
        const std::string config = m_dir + "/bus.conf";
        FILE* file = fopen(config.c_str(), "w");
        if (!file) return;
        fprintf(file,
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:path=%s</listen><auth>EXTERNAL</auth>\n"
                "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n",
                socket.c_str());
        fclose(file);
        const std::string config_arg = "--config-file=" + config;
        // Without forking, the daemon stays the process whose id is in m_pid, so the destructor
        // can stop and reap it.
        char* argv[] = {(char*)"dbus-daemon", (char*)config_arg.c_str(), (char*)"--nofork", (char*)"--nopidfile",
                        nullptr};
        if (posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, argv, environ) != 0)
        {
            // Keeps the destructor from signalling a process that was never started.
            m_pid = -1;
            return;
        }
        struct stat info;
        const double end = PlatClockNowSeconds() + 60.0;
        while (stat(socket.c_str(), &info) != 0 && PlatClockNowSeconds() < end)
            PlatClockSleepMs(10);
        // Looked at once more because the loop also ends on timeout.
        if (stat(socket.c_str(), &info) == 0) m_address = "unix:path=" + socket;
    }
    ~PrivateBus()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) (void)!system(("rm -rf '" + m_dir + "'").c_str());
    }
    const std::string& Address() const { return m_address; }

  private:
    pid_t m_pid = -1;
    std::string m_dir;
    std::string m_address;
};

// Points the system bus variable elsewhere for its own lifetime, then restores it. m_had tells a
// variable that was unset from one that was empty.
class SystemBusAt
{
  public:
    explicit SystemBusAt(const std::string& address)
    {
        const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAt()
    {
        if (m_had)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", m_old.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

  private:
    bool m_had = false;
    std::string m_old;
};

// Globals, so that the clock lambdas can read them without captures. They start 50 seconds apart,
// and that alone must not count as a sleep.
double g_boot = 100.0, g_monotonic = 50.0;

// Returns the first event at once. On a quiet watch it uses up the whole time, so checks for no
// event pass a short one.
int PollUntilEvent(double seconds = 60.0)
{
    const double end = PlatClockNowSeconds() + seconds;
    while (PlatClockNowSeconds() < end)
    {
        if (int event = PlatPowerPollSleep()) return event;
        PlatClockSleepMs(5);
    }
    return PLAT_POWER_NO_EVENT;
}

// Asks once more after the deadline, so done() must bear repeated calls.
bool WaitFor(const std::function<bool()>& done)
{
    const double end = PlatClockNowSeconds() + 60.0;
    while (!done() && PlatClockNowSeconds() < end)
        PlatClockSleepMs(5);
    return done();
}

// A program that only notes what the sleep watch told it.
class SleepProgram : public EngProgram
{
  public:
    void ComputerSleepingCB(char sleeping) override { told.push_back(sleeping); }
    std::vector<int> told;
};

class PlatPowerSleepTest : public testing::Test
{
  protected:
    // Runs even when an ASSERT ended the test early, so a running watch or the fake clocks do not
    // leak into the next test.
    void TearDown() override
    {
        PlatPowerStopSleepWatch();
        PlatPowerSetSleepClocksForTests(nullptr, nullptr);
    }
};
} // namespace

TEST_F(PlatPowerSleepTest, WithoutLogindAJumpOfTheBootClockIsOneWake)
{
    SystemBusAt nowhere("unix:path=/nonexistent/bus");
    PlatPowerSetSleepClocksForTests([] { return g_boot; }, [] { return g_monotonic; });
    EXPECT_FALSE(PlatPowerStartSleepWatch("Test", "Testing"));
    EXPECT_FALSE(PlatPowerIsWatchingLogind());
    EXPECT_EQ(PlatPowerPollSleep(), PLAT_POWER_NO_EVENT);

    // Both clocks running together, or a short gap, is no sleep.
    g_boot += 60.0, g_monotonic += 60.0;
    EXPECT_EQ(PlatPowerPollSleep(), PLAT_POWER_NO_EVENT);
    // The clocks are now 54 seconds apart instead of 50; a growth of 4 is still no sleep.
    g_boot += 4.0;
    EXPECT_EQ(PlatPowerPollSleep(), PLAT_POWER_NO_EVENT);

    // Hours asleep: one wake, and the program hears of it without a device to rebuild.
    SleepProgram program;
    g_boot += 3600.0;
    program.PollComputerSleep();
    // A single 0: the clock jump is seen only after the fact, so the program hears of the waking
    // and of no sleep before it.
    EXPECT_EQ(program.told, std::vector<int>{0});
    EXPECT_EQ(PlatPowerPollSleep(), PLAT_POWER_NO_EVENT);
    EXPECT_FALSE(program.IsSuspended());

    // A stopped watch tells nothing.
    PlatPowerStopSleepWatch();
    g_boot += 3600.0;
    EXPECT_EQ(PlatPowerPollSleep(), PLAT_POWER_NO_EVENT);
}

TEST_F(PlatPowerSleepTest, LogindsNoticesGiveSleepThenWakeAndTheDelayLockGoesAfterTheSleepIsHandled)
{
    // Locals are destroyed in reverse order: the fake logind leaves first, then the variable is
    // restored, and the daemon is stopped last.
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    SystemBusAt here(bus.Address());
    FakeLogind logind(bus.Address());
    ASSERT_TRUE(logind.Ready());

    ASSERT_TRUE(PlatPowerStartSleepWatch("Test", "Testing"));
    EXPECT_TRUE(PlatPowerIsWatchingLogind());
    EXPECT_EQ(logind.LocksTaken(), 1);
    EXPECT_EQ(logind.LastMode(), "sleep:delay");
    EXPECT_EQ(logind.LocksHeld(), 1);

    logind.PrepareForSleep(true);
    EXPECT_EQ(PollUntilEvent(), PLAT_POWER_GOING_TO_SLEEP);
    EXPECT_EQ(logind.LocksHeld(), 1) << "held until the program is done";
    PlatPowerSleepHandled();
    // Waited for rather than read once, since the release need not show in the pipe immediately.
    EXPECT_TRUE(WaitFor([&] { return logind.LocksHeld() == 0; }));

    logind.PrepareForSleep(false);
    EXPECT_EQ(PollUntilEvent(), PLAT_POWER_WOKEN);
    // The next sleep is delayed again.
    PlatPowerPollSleep();
    // Two taken in all but one held: the first was released for the sleep, the second was taken
    // after the wake.
    EXPECT_EQ(logind.LocksTaken(), 2);
    EXPECT_EQ(logind.LocksHeld(), 1);
    EXPECT_EQ(PollUntilEvent(0.2), PLAT_POWER_NO_EVENT);

    PlatPowerStopSleepWatch();
    EXPECT_TRUE(WaitFor([&] { return logind.LocksHeld() == 0; }));
}
