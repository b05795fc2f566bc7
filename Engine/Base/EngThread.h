#pragma once
// The engine's concurrency primitives over the system's threads.
//
// EngMutex: a non-recursive lock whose Lock gives up after a time-out.
// EngThread: a named worker running InitCB once, TickCB with a sleep between
// passes until one of them returns 0 or the owner calls Destroy, then ExitCB.
// The owner never joins the worker: it raises the exit flag under the thread
// mutex and polls until the worker has finished ExitCB.
//
// A mutex is only ever released by the thread that took it. Every flag that
// owner and worker exchange is atomic; the thread mutex orders the hand-over
// at start and stop.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "EngTypes.h"
#include "PlatThread.h"

class EngMutex
{
  public:
    // A time-out above 0 sets the mutex up at once; otherwise call Setup.
    explicit EngMutex(double timeout_seconds = 0.0);
    ~EngMutex();
    EngMutex(const EngMutex&) = delete;
    EngMutex& operator=(const EngMutex&) = delete;

    bool Setup(double timeout_seconds);
    bool SetupIfNeeded(double timeout_seconds);
    void SetTimeout(double seconds);
    // Polls a try-lock every millisecond up to the time-out.
    bool Lock();
    // Fails (and leaves the mutex alone) when the calling thread does not hold it.
    bool Unlock();

    bool IsSetup() const { return m_setup != 0; }
    int GetTimeoutMs() const { return m_timeout_ms; }

  private:
    PlatMutex* m_mutex;
    char m_setup;
    int m_timeout_ms;
    // Who holds the lock, so that an unlock by any other thread is refused
    // before it reaches the system.
    std::atomic<char> m_held;
    std::atomic<PlatThreadId> m_holder;
};

typedef char (*EngThreadTickFunc)(void* data);
typedef void (*EngThreadExitFunc)(void* data);

class EngThread
{
  public:
    EngThread(const char* name, int verbosity, char flag);
    // A class deriving from EngThread must call Destroy in its own destructor,
    // so that its callbacks never run on a half-destroyed object.
    virtual ~EngThread();
    EngThread(const EngThread&) = delete;
    EngThread& operator=(const EngThread&) = delete;

    // Run on the worker.
    virtual char InitCB();
    virtual char TickCB();
    virtual void ExitCB(char exit_requested_by_owner);

    void SetTickInterval(double seconds);
    // From TickCB: the pause after this tick only, in place of the tick
    // interval (a worker with nothing due rests longer).
    void SetNextPause(double seconds);
    // From any thread: ends the worker's pause between two ticks at once, so
    // that it acts on what it was handed; a wake that comes while the worker
    // is in its tick ends the pause that follows before it begins.
    void Wake();
    // The pauses begun so far, those a wake ended early, and the length of
    // the last one begun (ms): what the worker's rest is made of.
    long long GetPauses() const { return m_pauses.load(); }
    long long GetPausesWoken() const { return m_pauses_woken.load(); }
    int GetLastPauseMs() const { return m_last_pause_ms.load(); }
    void SetTickFunction(EngThreadTickFunc function, void* data);
    void SetExitFunction(EngThreadExitFunc function, void* data);
    void SetMaxMutexHoldTime(double seconds);
    void SetMutexWaitTimeout(double seconds);

    bool Create(const char* name);
    // Stops the worker and waits until it has finished ExitCB. The wait flag is
    // only reported in the trace: the wait always happens.
    void Destroy(char wait);
    bool IsCreated() const { return m_state.load() == 2; }
    bool IsRunning();
    bool IsExiting() const;
    // Whether the calling thread holds the thread mutex.
    bool HasMutex() const;
    bool WaitForMutex();
    void DoneWithMutex();

    const char* GetName() const { return m_name; }
    int GetTickSleepMs() const { return m_tick_sleep_ms.load(); }

  protected:
    // The owner gives the object up while its worker may still run: the worker
    // then deletes the object itself once ExitCB has finished. Returns false
    // when the worker had already finished; the caller then still owns it.
    bool Abandon();
    friend class EngThreadFunctionWithTimeoutClass;

  private:
    static void* ProcessThread(void* argument);
    void DoThreadMain();
    friend class EngThreadForcedExitGuard;
    void FinishAfterForcedExit();
    void ResetVars();
    void TakeMutexUntilHeld();
    void Trace(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    EngInt8 m_verbosity;
    char m_name[16];
    char m_flag;
    std::atomic<int> m_tick_sleep_ms;
    std::atomic<int> m_next_pause_ms{-1};
    std::mutex m_wake_lock;
    std::condition_variable m_wake_cond;
    bool m_wake_pending = false;
    std::atomic<long long> m_pauses{0};
    std::atomic<long long> m_pauses_woken{0};
    std::atomic<int> m_last_pause_ms{0};
    std::atomic<EngThreadTickFunc> m_tick_function;
    std::atomic<void*> m_tick_data;
    std::atomic<EngThreadExitFunc> m_exit_function;
    std::atomic<void*> m_exit_data;
    std::atomic<double> m_max_mutex_hold_time;
    std::atomic<double> m_mutex_wait_timeout;
    double m_next_trace_time; // the worker's own

    std::atomic<char> m_state; // 0 not set up, 1 being created, 2 created
    std::atomic<char> m_mutex_held;
    std::atomic<PlatThreadId> m_mutex_holder;
    std::atomic<char> m_init_pending;
    std::atomic<char> m_exit_pending;
    std::atomic<char> m_exited;
    std::atomic<char> m_exit_requested_by_owner;
    std::atomic<char> m_running;
    std::atomic<char> m_abandoned;
    char m_has_thread;
    PlatMutex* m_mutex;
};

typedef void (*EngWaitThreadFunc)(void* data);

// Runs one function once on a worker, then ends.
class EngWaitThread : public EngThread
{
  public:
    EngWaitThread(EngWaitThreadFunc function, void* data, const char* name, int verbosity, char flag);
    ~EngWaitThread() override;

    char InitCB() override;
    char TickCB() override;
    void ExitCB(char exit_requested_by_owner) override;

    // 0 new, 1 calling, 2 called, 3 exited.
    int GetStage() const { return m_stage.load(); }

  private:
    EngWaitThreadFunc m_function;
    void* m_data;
    std::atomic<char> m_stage;
    char m_wait_name[16];
    char m_verbose;
};

// Runs a function on an EngWaitThread and waits for it up to a time-out. A
// function still running then is left to finish on its own; its worker frees
// itself afterwards and never touches this object again. What the function
// writes into its data is the caller's affair: data that the function may
// still write after the time-out must stay valid until the function ends (a
// process-wide block under its own EngMutex, for example).
class EngThreadFunctionWithTimeoutClass
{
  public:
    EngThreadFunctionWithTimeoutClass(EngWaitThreadFunc function, void* data, double seconds, const char* name,
                                      int verbosity);
    ~EngThreadFunctionWithTimeoutClass();
    EngThreadFunctionWithTimeoutClass(const EngThreadFunctionWithTimeoutClass&) = delete;
    EngThreadFunctionWithTimeoutClass& operator=(const EngThreadFunctionWithTimeoutClass&) = delete;

    // Whether the function finished within the time-out.
    bool HasFinished() const { return m_finished != 0; }

  private:
    EngWaitThread* m_wait_thread;
    EngInt8 m_verbosity;
    char m_name[16];
    char m_finished;
};

// Always true, also when the worker could not be started.
bool EngThreadCallFunctionWithTimeout(EngWaitThreadFunc function, void* data, double seconds, const char* name,
                                      int verbosity);
