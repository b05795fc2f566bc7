/*
 * Tests on a worker thread whether the web site answers and, if a callback is set, whether a UDP
 * test succeeds. ResolutionStartInternetTest launches one attempt, the worker publishes its
 * outcome in g_result, and ResolutionCollectInternetTest ends the thread and stores the outcome in
 * the settings. The worker never writes the settings record itself. A finished attempt must be
 * collected or stopped before another can start.
 */
#include "ResolutionInternetTest.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngInternet.h"
#include "EngMemory.h"
#include "EngThread.h"
#include "PlatClock.h"
#include "Resolution.h"
#include "Updater.h"

namespace
{
const int k_first_server_port = 3232;
const int k_test_server_port = 3234;
const int k_web_timeout_seconds = 5;

std::atomic<ResolutionUdpTestCB> g_udp_test{nullptr};
std::atomic<int> g_attempts{0};
// -2 nothing to collect; -1 no result (no address); 0 failed; 1 passed.
std::atomic<int> g_result{-2};
// Set at shut-down: the web read still waiting gives up at once.
std::atomic<bool> g_stop{false};
// Used by the start and collect calls but not by the worker, so it needs no atomic.
int g_variant = 0;

class InternetTestThread : public EngThread
{
  public:
    InternetTestThread() : EngThread("NetTest", 0, 0) {}
    // Ends the worker here, while TickCB's class still exists; in the base destructor the override
    // would already be gone.
    ~InternetTestThread() override { Destroy(1); }

    char TickCB() override
    {
        g_result = RunAttempt();
        return 0; // one attempt, then the worker ends
    }

  private:
    static int RunAttempt()
    {
        char text[256] = "";
        char address[512];
        if (!UpdaterGetCheckAddress(address, sizeof(address))[0])
        {
            DebugNoteWithCaller(ENG_FN, "Internet test: no web site set");
            return -1;
        }
        const bool web = UpdaterTestInternetAccess(text, 200);
        // Stays true without a callback, so the web half alone decides.
        bool udp = true;
        ResolutionUdpTestCB udp_test = g_udp_test.load();
        if (udp_test)
        {
            // Each UDP attempt uses the next port: 3232, then 3233.
            const int port = k_first_server_port + g_attempts++;
            char message[256] = "";
            udp = udp_test(port, k_test_server_port, message, sizeof(message));
            if (!udp && message[0])
            {
                const size_t used = strlen(text);
                snprintf(text + used, sizeof(text) - used, "%s%s", used ? "\n\n" : "", message);
            }
        }
        DebugNoteWithCaller(ENG_FN, "Internet test %s: %s", web && udp ? "passed" : "failed", text);
        return web && udp ? 1 : 0;
    }
};
InternetTestThread* g_thread = nullptr;
} // namespace

void ResolutionSetUdpTestCB(ResolutionUdpTestCB callback)
{
    g_udp_test = callback;
}

bool UpdaterTestInternetAccess(char* out, int size)
{
    char address[512];
    if (!UpdaterGetCheckAddress(address, sizeof(address))[0])
    {
        if (out && size > 0) EngSafeStrcpy(out, "No web site set", size);
        return false;
    }
    // Any HTTP 2xx answer shows the way out is open, whatever the page holds.
    char reason[200] = "";
    const bool ok = UpdaterProbeUrl(address, k_web_timeout_seconds, &g_stop, reason, sizeof(reason));
    char error[256];
    snprintf(error, sizeof(error), "Internet test - %s", reason);
    if (out && size > 0)
    {
        if (ok)
        {
            if (size > 32) EngSafeStrcpy(out, "Internet Test Ok", size);
        }
        else
            EngSafeStrcpy(out, error, size);
    }
    return ok;
}

bool ResolutionStartInternetTest(int variant)
{
    // Also refuses while a finished attempt is waiting to be collected.
    if (g_thread) return false;
    char address[512];
    if (!UpdaterGetCheckAddress(address, sizeof(address))[0])
    {
        DebugNoteWithCaller(ENG_FN, "Internet test: no web site set");
        return false;
    }
    g_variant = variant;
    // Reset before the thread is created, since a quick worker's result would otherwise be
    // overwritten.
    g_result = -2;
    g_stop = false;
    g_thread = new InternetTestThread();
    if (!g_thread->Create("NetTest"))
    {
        delete g_thread;
        g_thread = nullptr;
        return false;
    }
    return true;
}

bool ResolutionIsInternetTestRunning()
{
    // False as soon as a result is in, even if nobody has collected it.
    return g_thread && g_result.load() == -2;
}

// Without wait it returns false at once while the attempt runs. With wait it polls for up to 3000
// x 5 ms = 15 seconds, and the delete then waits for the worker, so a later result still counts. A
// result of -1 leaves the settings unchanged.
bool ResolutionCollectInternetTest(bool wait)
{
    if (!g_thread) return false;
    if (!wait && g_result.load() == -2) return false;
    // The attempt ends within the web read's time-out and the UDP half's own.
    for (int i = 0; i < 3000 && g_result.load() == -2; i++)
        PlatClockSleepMs(5);
    delete g_thread; // waits for the worker
    g_thread = nullptr;
    const int result = g_result.exchange(-2);
    if (result < 0) return false;
    // Variant 0 has the first slot; any other variant shares the second.
    ResolutionGetSettings()->InternetTest[g_variant == 0 ? 0 : 1] = (signed char)result;
    return true;
}

// Abandons the attempt and drops its result, leaving the settings alone. The flag is raised before
// the delete so that the wait is short, and lowered afterwards because later web tests read it
// too.
void ResolutionStopInternetTest()
{
    if (!g_thread) return;
    g_stop = true;
    delete g_thread; // waits for the worker, which now ends at once
    g_thread = nullptr;
    g_result = -2;
    g_stop = false;
}

int ResolutionGetInternetTestAttempts()
{
    return g_attempts.load();
}

void ResolutionInternetTestResetForTests()
{
    // Collected first, so that no worker is left using the values reset below.
    ResolutionCollectInternetTest(true);
    g_attempts = 0;
    g_udp_test = nullptr;
    g_result = -2;
}
