/*
 * Implements a polled lock with a time-out, a worker thread steered by flags, and a helper that
 * runs a function on such a worker for a limited time. Create starts the worker and then raises
 * the init flag; the worker's loop runs InitCB, the ticks and ExitCB in turn and raises the exited
 * flag when done. Destroy asks for the end and polls that flag, so both sides share the object
 * until then. The callbacks run without the thread mutex, which guards the exchange of flags at
 * start and stop. After a time-out Abandon hands the object to the worker, which deletes it.
 */
#include "EngThread.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <new>

#include "EngDebug.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatClock.h"

namespace
{
const int k_default_mutex_timeout_ms = 1000;
const double k_default_mutex_limit = 30.0;
const double k_mutex_wait_step = 0.1;    // WaitForMutex's sleep between tries
const double k_hold_wait_step = 0.01;    // the worker's sleep while the owner holds the mutex
const double k_destroy_poll_step = 0.01; // Destroy's sleep between looks at the exited flag
const double k_timeout_poll_step = 0.025;

// Error-checking mutexes: an unlock by a thread that does not hold the mutex is
// refused instead of silently releasing another thread's lock.
PlatMutex* CreateCheckedMutex()
{
    return PlatMutexCreate();
}

void DestroyCheckedMutex(PlatMutex* mutex)
{
    PlatMutexDestroy(mutex);
}

// Thread code must not write the engine's shared clock; it reads the clock itself.
double Now()
{
    return PlatClockNowSeconds();
}

void CopyName(char* out, const char* name)
{
    EngSafeStrcpy(out, name ? name : "", 16);
}
} // namespace

// ---------------------------------------------------------------------------
// EngMutex

EngMutex::EngMutex(double timeout_seconds)
    : m_mutex(nullptr), m_setup(0), m_timeout_ms(k_default_mutex_timeout_ms), m_held(0), m_holder(0)
{
    if (timeout_seconds > 0) Setup(timeout_seconds);
}

EngMutex::~EngMutex()
{
    if (!m_setup) return;
    if (!m_mutex)
    {
        DebugError(ENG_FN, "No mutex.");
        return;
    }
    DestroyCheckedMutex(m_mutex);
    m_mutex = nullptr;
    m_setup = 0;
}

bool EngMutex::Setup(double timeout_seconds)
{
    if (m_setup)
    {
        DebugError(ENG_FN, "Already setup.");
        return false;
    }
    if (timeout_seconds > 0) SetTimeout(timeout_seconds);
    m_mutex = CreateCheckedMutex();
    if (!m_mutex)
    {
        DebugError(ENG_FN, "Could not create mutex.");
        return false;
    }
    m_setup = 1;
    return true;
}

bool EngMutex::SetupIfNeeded(double timeout_seconds)
{
    if (m_setup) return true;
    return Setup(timeout_seconds);
}

void EngMutex::SetTimeout(double seconds)
{
    m_timeout_ms = seconds > 0 ? (int)(seconds * 1000.0) : k_default_mutex_timeout_ms;
    // The cast drops fractions: 0.25 s gives 250, but 0.0004 s gives 0, which would make Lock fail
    // without one try, so at least 1 is kept.
    if (m_timeout_ms <= 0) m_timeout_ms = 1;
}

bool EngMutex::Lock()
{
    if (!m_setup)
    {
        DebugError(ENG_FN, "Mutex not setup.");
        return false;
    }
    if (!m_mutex)
    {
        DebugError(ENG_FN, "No mutex.");
        return false;
    }
    // One try per pass with a sleep of about 1 ms after each failure, so 250 means 250 tries. Slow
    // sleeps stretch the real wait beyond the time-out.
    for (int attempt = 0; attempt < m_timeout_ms; attempt++)
    {
        if (PlatMutexTryLock(m_mutex))
        {
            m_holder = PlatThreadCurrent();
            m_held = 1;
            return true;
        }
        EngMiscSleep(0.001);
    }
    DebugError(ENG_FN, "Could not lock mutex.");
    return false;
}

bool EngMutex::Unlock()
{
    if (!m_setup) return false;
    if (!m_mutex)
    {
        DebugError(ENG_FN, "No mutex.");
        return false;
    }
    if (!m_held.load() || !PlatThreadIsCurrent(m_holder.load()))
    {
        DebugError(ENG_FN, "Mutex not held by this thread.");
        return false;
    }
    // Cleared while the lock is still held: after the unlock another thread may take it at once
    // and record itself, and a later clear would wipe that entry.
    m_held = 0;
    m_holder = 0;
    if (!PlatMutexUnlock(m_mutex))
    {
        DebugError(ENG_FN, "Could not unlock mutex.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// EngThread

EngThread::EngThread(const char* name, int verbosity, char flag)
    : m_verbosity((EngInt8)(verbosity < 0   ? 0
                            : verbosity > 4 ? 4
                                            : verbosity)),
      m_flag(flag), m_tick_sleep_ms(1), m_tick_function(nullptr), m_tick_data(nullptr), m_exit_function(nullptr),
      m_exit_data(nullptr), m_max_mutex_hold_time(k_default_mutex_limit), m_mutex_wait_timeout(k_default_mutex_limit),
      m_next_trace_time(0), m_state(0), m_mutex_held(0), m_mutex_holder(0), m_init_pending(0), m_exit_pending(0),
      m_exited(0), m_exit_requested_by_owner(0), m_running(0), m_abandoned(0), m_has_thread(0), m_mutex(nullptr)
{
    CopyName(m_name, name);
    ResetVars();
    Trace(2, "Thread %s> Constructed.", m_name);
}

EngThread::~EngThread()
{
    Trace(2, "Thread %s> Destructing.", m_name);
    Destroy(1);
}

void EngThread::Trace(int level, const char* format, ...) const
{
    if (m_verbosity < level) return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugInfoQuickAlt(ENG_FN, "%s", text);
}

// Puts the flags back to their state before Create. Tick and exit functions, intervals and limits
// are left alone and still hold for a new Create. The mutex pointer is dropped, not destroyed, so
// a live mutex must be destroyed first.
void EngThread::ResetVars()
{
    m_state = 0;
    m_mutex_held = 0;
    m_mutex_holder = 0;
    m_init_pending = 0;
    m_exit_pending = 0;
    m_exited = 0;
    m_exit_requested_by_owner = 0;
    m_running = 0;
    m_abandoned = 0;
    m_has_thread = 0;
    m_mutex = nullptr;
    m_next_trace_time = 0;
    Trace(2, "Thread %s> Variables reset.", m_name);
}

char EngThread::InitCB()
{
    return 1;
}

char EngThread::TickCB()
{
    EngThreadTickFunc function = m_tick_function.load();
    if (!function) return 1;
    return function(m_tick_data.load());
}

void EngThread::ExitCB(char)
{
    EngThreadExitFunc function = m_exit_function.load();
    if (function) function(m_exit_data.load());
}

void EngThread::SetTickInterval(double seconds)
{
    m_tick_sleep_ms = seconds < 0 ? 0 : (int)(seconds * 1000.0);
}

void EngThread::SetNextPause(double seconds)
{
    m_next_pause_ms = seconds < 0 ? 0 : (int)(seconds * 1000.0);
}

void EngThread::Wake()
{
    {
        // Set under the lock that the pause holds while testing the flag, so a wake cannot slip in
        // between that test and the sleep and be lost.
        std::lock_guard<std::mutex> guard(m_wake_lock);
        m_wake_pending = true;
    }
    m_wake_cond.notify_all();
}

void EngThread::SetTickFunction(EngThreadTickFunc function, void* data)
{
    // Data first: a worker that already loads the new function then finds its data in place.
    m_tick_data = data;
    m_tick_function = function;
}

void EngThread::SetExitFunction(EngThreadExitFunc function, void* data)
{
    m_exit_data = data;
    m_exit_function = function;
}

void EngThread::SetMaxMutexHoldTime(double seconds)
{
    m_max_mutex_hold_time = seconds < 0 ? 0 : seconds;
}

void EngThread::SetMutexWaitTimeout(double seconds)
{
    m_mutex_wait_timeout = seconds < 0 ? 0 : seconds;
}

bool EngThread::HasMutex() const
{
    return m_state.load() != 0 && m_mutex_held.load() && PlatThreadIsCurrent(m_mutex_holder.load());
}

bool EngThread::IsExiting() const
{
    // Stays false when the worker ends by itself because a callback returned 0; only Destroy
    // raises this flag.
    return m_state.load() != 0 && m_exit_requested_by_owner.load() != 0;
}

// Returns false on a time-out as well as on misuse, so a caller must not go on as if it held the
// mutex.
bool EngThread::WaitForMutex()
{
    if (m_state.load() == 0)
    {
        DebugErrorToConsole(ENG_FN, "Error: EngThread::WaitForMutex - Thread not setup");
        return false;
    }
    if (HasMutex())
    {
        DebugErrorToConsole(ENG_FN, "Error: EngThread::WaitForMutex - Already have mutex");
        return false;
    }
    if (!m_mutex)
    {
        DebugErrorToConsole(ENG_FN, "Error: EngThread::WaitForMutex - No mutex");
        return false;
    }
    double waited = 0;
    // The wait is counted in sleeps, not read from the clock: 30 s at 0.1 s a step is about 300
    // tries. A limit of 0 leaves a single try.
    double limit = m_mutex_wait_timeout.load();
    while (!PlatMutexTryLock(m_mutex))
    {
        if (waited >= limit)
        {
            DebugErrorToConsole(ENG_FN, "Error: EngThread::WaitForMutex - Wait timed-out");
            return false;
        }
        Trace(2, "Thread %s> Waiting for mutex...", m_name);
        EngMiscSleep(k_mutex_wait_step);
        waited += k_mutex_wait_step;
    }
    m_mutex_holder = PlatThreadCurrent();
    m_mutex_held = 1;
    Trace(4, "Thread %s> Took mutex.", m_name);
    return true;
}

void EngThread::DoneWithMutex()
{
    if (m_state.load() == 0)
    {
        DebugErrorToConsole(ENG_FN, "Thread not setup");
        return;
    }
    if (!HasMutex())
    {
        DebugErrorToConsole(ENG_FN, "Don't have mutex");
        return;
    }
    if (!m_mutex)
    {
        DebugErrorToConsole(ENG_FN, "No mutex.");
        return;
    }
    Trace(4, "Thread %s> Releasing mutex.", m_name);
    m_mutex_held = 0;
    m_mutex_holder = 0;
    // After this unlock the owner may destroy the object: nothing may follow.
    PlatMutexUnlock(m_mutex);
}

// Repeats WaitForMutex through any number of time-outs, each of which is reported. It gives up
// only where waiting cannot help: no mutex, state 0, or a lock this thread already has, which then
// simply stays held.
void EngThread::TakeMutexUntilHeld()
{
    while (!WaitForMutex())
    {
        if (!m_mutex || m_state.load() == 0 || HasMutex()) return;
        EngMiscSleep(0.001);
    }
}

bool EngThread::Create(const char* name)
{
    if (name) CopyName(m_name, name);
    if (m_state.load() != 0)
    {
        DebugError(ENG_FN, "Already Initialsed [%d]", (int)m_state.load());
        Destroy(1);
    }
    if (m_mutex_held.load()) DebugError(ENG_FN, "Already have mutex");
    if (m_has_thread)
    {
        DebugError(ENG_FN, "Warning: Not exited correctly");
        DestroyCheckedMutex(m_mutex);
        m_mutex = nullptr;
        m_has_thread = 0;
    }
    m_mutex = CreateCheckedMutex();
    if (!m_mutex)
    {
        DebugError(ENG_FN, "pthread_mutex_init() failed");
        return false;
    }
    // Set before the thread starts: ProcessThread turns away any state but 1 or 2, and
    // WaitForMutex refuses state 0.
    m_state = 1;
    Trace(1, "Thread %s> Creating thread...", m_name);
    // Nobody joins a worker; it ends by returning after ExitCB.
    bool started = PlatThreadStartDetached(ProcessThread, this);
    if (!started)
    {
        DebugError(ENG_FN, "pthread_create() failed");
        DestroyCheckedMutex(m_mutex);
        m_mutex = nullptr;
        m_state = 0;
        return false;
    }
    m_has_thread = 1;
    m_running = 1;
    TakeMutexUntilHeld();
    m_exited = 0;
    m_init_pending = 1;
    DoneWithMutex();
    // Raised only after the init flag. The other way round the worker could see state 2 with
    // nothing pending and tick before InitCB. InitCB may already be running, or have failed, at
    // this point, so a true result means only that the thread was started.
    m_state = 2;
    Trace(1, "Thread %s> Created.", m_name);
    return true;
}

void* EngThread::ProcessThread(void* argument)
{
    EngThread* thread = (EngThread*)argument;
    int state = thread ? thread->m_state.load() : 0;
    if (state != 1 && state != 2)
    {
        DebugErrorToConsole(ENG_FN, "Invalid pointer");
        return nullptr;
    }
    PlatThreadSetCurrentName(thread->m_name);
    thread->DoThreadMain();
    // The object may be gone already: nothing here may touch it.
    return nullptr;
}

// A fatal check on the worker ends the thread at once (EngMainCallExit) by
// unwinding its stack. This guard unwinds with it and hands the object back as
// a normal end would: the thread mutex released and "exited" set, so that the
// owner's Destroy does not wait for ever. A normal end disarms it first.
class EngThreadForcedExitGuard
{
  public:
    explicit EngThreadForcedExitGuard(EngThread* thread) : m_thread(thread) {}
    ~EngThreadForcedExitGuard()
    {
        if (m_thread) m_thread->FinishAfterForcedExit();
    }
    void Disarm() { m_thread = nullptr; }

  private:
    EngThread* m_thread;
};

// Ends the worker's side without calling ExitCB. The forced end may strike with the thread mutex
// held or free, so a held one is released first and then taken afresh for the hand-over.
void EngThread::FinishAfterForcedExit()
{
    if (HasMutex()) DoneWithMutex();
    TakeMutexUntilHeld();
    m_exit_pending = 0;
    m_exited = 1;
    bool abandoned = m_abandoned.load() != 0;
    DoneWithMutex();
    if (abandoned) delete this;
}

void EngThread::DoThreadMain()
{
    EngThreadForcedExitGuard guard(this);
    while (true)
    {
        if (m_verbosity > 2 && Now() >= m_next_trace_time)
        {
            m_next_trace_time = Now() + 2.0;
            Trace(3, "Thread %s> Loop [ it: %d  hm: %d  imw: %d emw: %d", m_name, (int)m_state.load(),
                  (int)m_mutex_held.load(), (int)m_init_pending.load(), (int)m_exit_pending.load());
        }
        int state = m_state.load();
        if (state < 1 || state > 2)
        {
            guard.Disarm();
            DebugErrorToConsole(ENG_FN, "Thread not initialised (A) (%d)", state);
            return;
        }

        // The other side holds the thread mutex: wait for it up to the longest
        // hold time. After that the worker goes on and takes its own turn for the
        // mutex (with WaitForMutex's time-out); it never releases the owner's lock
        // nor clears the owner's flag.
        if (m_mutex_held.load() && !HasMutex())
        {
            double waited = 0;
            double limit = m_max_mutex_hold_time.load();
            while (m_mutex_held.load() && waited < limit)
            {
                EngMiscSleep(k_hold_wait_step);
                waited += k_hold_wait_step;
            }
            if (m_mutex_held.load())
                DebugErrorToConsole(ENG_FN, "Error:  EngThread::DoThreadMain:Mutex - mutex locked for longer than "
                                            "max time allowed");
        }

        // Looked at without the mutex as a cheap hint; what counts is tested again below once the
        // mutex is held.
        if (m_init_pending.load() || m_exit_pending.load())
        {
            if (!WaitForMutex()) continue;
            if (m_init_pending.load())
            {
                // InitCB runs with the mutex free, so that a slow one does not keep Destroy from
                // leaving its request.
                m_init_pending = 0;
                DoneWithMutex();
                Trace(1, "Thread %s> InitCB()...", m_name);
                if (!InitCB())
                {
                    TakeMutexUntilHeld();
                    m_exit_pending = 1;
                    DoneWithMutex();
                    Trace(1, "Thread %s> InitCB() returned 0 => Exiting.%s", m_name, "");
                }
                // Taken again so that the exit flag is read under the mutex. A failed InitCB and a
                // Destroy that came during it are thus both handled in this pass, before any tick.
                TakeMutexUntilHeld();
            }
            if (m_exit_pending.load())
            {
                m_exit_pending = 0;
                DoneWithMutex();
                Trace(1, "Thread %s> ExitCB()...", m_name);
                // Nonzero only if the owner asked through Destroy; 0 when a callback ended the
                // worker first.
                ExitCB(m_exit_requested_by_owner.load());
                TakeMutexUntilHeld();
                // Disarmed before the object can vanish; otherwise the guard's destructor would
                // reach into it on return.
                guard.Disarm();
                m_exited = 1;
                // Exited is raised and abandoned is read under one hold of the mutex, and Abandon
                // does the reverse under its own. So one side alone ends up with the object:
                // either Abandon sees the exit and fails, or the worker sees the hand-over and
                // deletes.
                bool abandoned = m_abandoned.load() != 0;
                DoneWithMutex();
                // The owner may destroy the object from here on, unless it gave it
                // up: then this worker is its last user and frees it. An owner
                // still waiting for the result looks at once, also from a main
                // loop resting on a still screen.
                if (abandoned)
                    delete this;
                else
                    PlatClockWakeWaiter();
                return;
            }
            if (HasMutex()) DoneWithMutex();
        }

        if (m_state.load() != 2 || m_init_pending.load() || m_exit_pending.load()) continue;

        if (!TickCB())
        {
            m_exit_pending = 1;
            Trace(1, "Thread %s> TickCB(MWin *mwinp) returned 0 => Exiting.%s", m_name, "");
            continue;
        }
        // Reading and clearing in one step makes the request good for one pause. With an interval
        // of 1 ms, SetNextPause(2.0) gives 2000 ms once, then 1 ms again.
        const int asked = m_next_pause_ms.exchange(-1);
        const int pause_ms = asked >= 0 ? asked : m_tick_sleep_ms.load();
        if (pause_ms > 0)
        {
            m_pauses++;
            m_last_pause_ms = pause_ms;
            std::unique_lock<std::mutex> hold(m_wake_lock);
            // The flag is also tested before the sleep, so a wake that came during the tick
            // returns at once, and a spurious wake-up does not end the pause.
            if (m_wake_cond.wait_for(hold, std::chrono::milliseconds(pause_ms), [this] { return m_wake_pending; }))
                m_pauses_woken++;
            m_wake_pending = false;
        }
        else
        {
            // A wake is used up here too, since the next tick follows directly; left standing it
            // would cut short some later pause.
            std::lock_guard<std::mutex> guard(m_wake_lock);
            m_wake_pending = false;
        }
    }
}

// Blocks with no time limit until the exited flag is up. It belongs to the owner: called from
// InitCB, TickCB or ExitCB it would wait for a flag that the same thread raises only after the
// callback returns. Afterwards the object is back at state 0 and can be created again.
void EngThread::Destroy(char wait)
{
    int state = m_state.load();
    if (state == 0)
    {
        ResetVars();
        return;
    }
    if (!m_mutex)
    {
        DebugError(ENG_FN, "Not waiting as thread is not initialised [%d]", state);
        ResetVars();
        return;
    }
    Trace(1, "Thread %s> Destroy(%d)...", m_name, (int)wait);
    if (!m_exit_requested_by_owner.load() && m_has_thread && !m_exited.load())
    {
        if (HasMutex()) DoneWithMutex();
        TakeMutexUntilHeld();
        m_exit_pending = 1;
        m_exit_requested_by_owner = 1;
        DoneWithMutex();
    }
    // A worker resting between ticks hears it at once.
    Wake();
    // Look at the exited flag under the mutex: once the worker has released it
    // after raising the flag, it no longer touches this object.
    for (int round = 1;; round++)
    {
        TakeMutexUntilHeld();
        bool exited = m_exited.load() != 0;
        DoneWithMutex();
        if (exited) break;
        if (round % 100 == 0) Trace(1, "Thread %s> Destroy: Waiting... [%d]%s", m_name, round / 100, "");
        EngMiscSleep(k_destroy_poll_step);
    }
    m_running = 0;
    DestroyCheckedMutex(m_mutex);
    m_mutex = nullptr;
    ResetVars();
    Trace(1, "Thread %s> Destroyed.", m_name);
}

// More than a query: once the worker has finished, it also destroys the mutex and resets the
// object, so only the owner should call it. Later calls then return false from state 0.
bool EngThread::IsRunning()
{
    if (m_state.load() == 0) return false;
    if (!m_exited.load()) return true;
    Destroy(1);
    return false;
}

// After true the caller must drop its pointer, as the worker may delete the object at any moment.
bool EngThread::Abandon()
{
    if (m_state.load() == 0 || !m_mutex) return false;
    TakeMutexUntilHeld();
    if (m_exited.load())
    {
        DoneWithMutex();
        return false;
    }
    m_abandoned = 1;
    DoneWithMutex();
    return true;
}

// ---------------------------------------------------------------------------
// EngWaitThread

EngWaitThread::EngWaitThread(EngWaitThreadFunc function, void* data, const char* name, int verbosity, char flag)
    : EngThread(name, verbosity, flag), m_function(function), m_data(data), m_stage(0), m_verbose(verbosity != 0)
{
    CopyName(m_wait_name, name);
}

// When an abandoned worker deletes the object itself, its exited flag is already up, so Destroy
// asks for nothing and gets through at the first look.
EngWaitThread::~EngWaitThread()
{
    Destroy(1);
}

char EngWaitThread::InitCB()
{
    if (m_verbose) DebugNote("EWT %s> InitCB().", m_wait_name);
    return 1;
}

char EngWaitThread::TickCB()
{
    m_stage = 1;
    if (m_function)
    {
        if (m_verbose) DebugNote("EWT %s> Calling function...", m_wait_name);
        m_function(m_data);
        if (m_verbose) DebugNote("EWT %s> Done calling function.", m_wait_name);
    }
    else if (m_verbose)
        DebugNote("EWT %s> No function to call.", m_wait_name);
    m_stage = 2;
    // Zero ends the worker after this one tick, so the function runs at most once.
    return 0;
}

void EngWaitThread::ExitCB(char exit_requested_by_owner)
{
    if (m_verbose) DebugNote("EWT %s> ExitCB(%d).", m_wait_name, (int)exit_requested_by_owner);
    // Reached straight from 0 when Destroy came before the first tick; the function has then not
    // run at all.
    m_stage = 3;
}

// ---------------------------------------------------------------------------
// EngThreadFunctionWithTimeoutClass

EngThreadFunctionWithTimeoutClass::EngThreadFunctionWithTimeoutClass(EngWaitThreadFunc function, void* data,
                                                                     double seconds, const char* name, int verbosity)
    : m_wait_thread(nullptr), m_verbosity((EngInt8)verbosity), m_finished(0)
{
    CopyName(m_name, name);
    if (m_verbosity) DebugNote("ETCFWT %s> Starting WaitThread...", m_name);
    m_wait_thread = new (std::nothrow) EngWaitThread(function, data, m_name, verbosity > 1 ? verbosity - 1 : 0, 1);
    if (!m_wait_thread)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return;
    }
    if (!m_wait_thread->Create(nullptr))
    {
        DebugError(ENG_FN, "Could not create thread");
        delete m_wait_thread;
        m_wait_thread = nullptr;
        return;
    }
    if (m_verbosity) DebugNote("ETCFWT %s> Waiting for thread to finish...", m_name);
    double start = Now();
    // Looks every 25 ms, so a finished function may be noticed that much later. With zero seconds
    // the loop does not wait at all.
    while (Now() - start < seconds && m_wait_thread->IsRunning())
        EngMiscSleep(k_timeout_poll_step);

    // The loop may have ended on either condition, so the worker is asked again; one already found
    // finished gives false from state 0.
    if (!m_wait_thread->IsRunning())
    {
        if (m_verbosity) DebugNote("ETCFWT %s> Thread finished ok.", m_name);
        m_finished = 1;
        delete m_wait_thread;
    }
    else if (m_wait_thread->Abandon())
    {
        if (m_verbosity) DebugNote("ETCFWT %s> Timeout => Leaving thread running and returning.", m_name);
    }
    else
    {
        // It finished between the last look and the hand-over.
        if (m_verbosity) DebugNote("ETCFWT %s> Thread finished ok.", m_name);
        m_finished = 1;
        delete m_wait_thread;
    }
    m_wait_thread = nullptr;
}

EngThreadFunctionWithTimeoutClass::~EngThreadFunctionWithTimeoutClass()
{
    delete m_wait_thread;
}

bool EngThreadCallFunctionWithTimeout(EngWaitThreadFunc function, void* data, double seconds, const char* name,
                                      int verbosity)
{
    // The constructor does all the waiting. A caller who must know whether the time-out struck
    // needs the class and HasFinished.
    EngThreadFunctionWithTimeoutClass call(function, data, seconds, name, verbosity);
    return true;
}
