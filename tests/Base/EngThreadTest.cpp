#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngThread.h"
#include "PlatClock.h"

namespace
{
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Polls a condition for up to ten seconds; the bound only stops a broken test
// from hanging.
template <typename F> bool WaitUntil(F condition)
{
    for (int i = 0; i < 1000; i++)
    {
        if (condition()) return true;
        EngMiscSleep(0.01);
    }
    return condition();
}

class ThreadTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};

TEST_F(ThreadTest, MutexSetUpAndTimeOut)
{
    EngMutex unset(0.0);
    EXPECT_FALSE(unset.IsSetup());
    EXPECT_FALSE(unset.Lock());
    EXPECT_TRUE(LogHas("Mutex not setup."));
    EXPECT_FALSE(unset.Unlock());
    ASSERT_TRUE(unset.Setup(0.0));
    EXPECT_EQ(unset.GetTimeoutMs(), 1000);
    EXPECT_FALSE(unset.Setup(2.0));
    EXPECT_TRUE(LogHas("Already setup."));
    EXPECT_TRUE(unset.SetupIfNeeded(2.0));

    // Setting up without a time-out keeps one set before.
    EngMutex preset(0.0);
    preset.SetTimeout(2.5);
    ASSERT_TRUE(preset.Setup(0.0));
    EXPECT_EQ(preset.GetTimeoutMs(), 2500);

    // Another thread holds the lock: Lock gives up after its time-out and
    // succeeds once the holder lets go.
    EngMutex mutex(0.05);
    EXPECT_EQ(mutex.GetTimeoutMs(), 50);
    std::atomic<bool> held{false}, release{false};
    std::thread holder(
        [&]
        {
            ASSERT_TRUE(mutex.Lock());
            held = true;
            WaitUntil([&] { return release.load(); });
            EXPECT_TRUE(mutex.Unlock());
        });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    DebugResetForTests();
    EXPECT_FALSE(mutex.Lock());
    EXPECT_TRUE(LogHas("Could not lock mutex."));
    EXPECT_FALSE(mutex.Unlock()); // never releases another thread's lock
    release = true;
    holder.join();
    EXPECT_TRUE(mutex.Lock());
    // Not recursive: the holder's second lock fails after the time-out.
    EXPECT_FALSE(mutex.Lock());
    EXPECT_TRUE(mutex.Unlock());
}

// A worker that counts its callbacks.
class CountingThread : public EngThread
{
  public:
    CountingThread(char init_result, int ticks_before_end)
        : EngThread("Counting", 0, 0), init_result(init_result), ticks_before_end(ticks_before_end)
    {
    }
    ~CountingThread() override { Destroy(1); }
    char InitCB() override
    {
        inits++;
        return init_result;
    }
    char TickCB() override
    {
        int count = ++ticks;
        if (rest_seconds > 0) SetNextPause(rest_seconds);
        return ticks_before_end == 0 || count < ticks_before_end;
    }
    void ExitCB(char requested) override
    {
        EngMiscSleep(0.05); // the owner must wait for the end of ExitCB
        exit_requested = requested;
        exits++;
    }

    char init_result;
    int ticks_before_end;
    std::atomic<double> rest_seconds{0}; // asked after each tick, when above 0
    std::atomic<int> inits{0}, ticks{0}, exits{0};
    std::atomic<int> exit_requested{-1};
};

TEST_F(ThreadTest, InitFailureEndsTheWorkerWithoutTicks)
{
    CountingThread thread(0, 0);
    ASSERT_TRUE(thread.Create(nullptr));
    EXPECT_TRUE(thread.IsCreated());
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.inits, 1);
    EXPECT_EQ(thread.ticks, 0);
    EXPECT_EQ(thread.exits, 1);
    EXPECT_EQ(thread.exit_requested, 0);
    EXPECT_FALSE(thread.IsCreated()); // IsRunning reset it
}

TEST_F(ThreadTest, TickReturningZeroEndsTheWorker)
{
    CountingThread thread(1, 3);
    thread.SetTickInterval(0.0);
    PlatClockTakeWake();
    ASSERT_TRUE(thread.Create("Ticker"));
    EXPECT_STREQ(thread.GetName(), "Ticker");
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.ticks, 3);
    EXPECT_EQ(thread.exits, 1);
    EXPECT_EQ(thread.exit_requested, 0);
    // Its end wakes a main loop resting on a still screen, which looks at once.
    EXPECT_TRUE(WaitUntil([] { return PlatClockTakeWake(); }));

    // A reset object runs again.
    ASSERT_TRUE(thread.Create(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.exits, 2);
}

TEST_F(ThreadTest, DestroyRunsExitOnceAndWaitsForIt)
{
    CountingThread thread(1, 0);
    thread.SetTickInterval(0.001);
    ASSERT_TRUE(thread.Create(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return thread.ticks.load() >= 5; }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsExiting());
    thread.Destroy(1);
    EXPECT_EQ(thread.exits, 1); // ExitCB has finished when Destroy returns
    EXPECT_EQ(thread.exit_requested, 1);
    EXPECT_FALSE(thread.IsCreated());
    EXPECT_FALSE(thread.IsRunning());
    thread.Destroy(1); // nothing more to do
    EXPECT_EQ(thread.exits, 1);
}

// A worker with nothing due rests as long as its tick asks, instead of its
// tick interval; a wake from another thread brings its next tick at once, a
// wake during a tick ends the pause that follows, and the owner's Destroy
// ends a rest at once.
TEST_F(ThreadTest, ATickAsksForItsRestAndAWakeEndsIt)
{
    CountingThread thread(1, 0);
    thread.SetTickInterval(0.001);
    thread.rest_seconds = 600.0;
    ASSERT_TRUE(thread.Create(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return thread.GetPauses() == 1; }));
    EXPECT_EQ(600000, thread.GetLastPauseMs());
    EXPECT_EQ(1, thread.ticks.load());
    thread.Wake();
    ASSERT_TRUE(WaitUntil([&] { return thread.ticks.load() == 2 && thread.GetPauses() == 2; }));
    EXPECT_EQ(1, thread.GetPausesWoken());
    EXPECT_EQ(2, thread.ticks.load());

    // Back to the tick interval: short pauses again, none of them woken.
    thread.rest_seconds = 0;
    thread.Wake();
    ASSERT_TRUE(WaitUntil([&] { return thread.ticks.load() >= 10; }));
    EXPECT_EQ(1, thread.GetLastPauseMs());

    thread.rest_seconds = 600.0;
    const int ticks = thread.ticks.load();
    ASSERT_TRUE(WaitUntil([&] { return thread.GetLastPauseMs() == 600000; }));
    EXPECT_LE(thread.ticks.load(), ticks + 2);
    const double start = PlatClockNowSeconds();
    thread.Destroy(1);
    EXPECT_EQ(1, thread.exits.load());
    // Not the ten minutes of the rest.
    EXPECT_LT(PlatClockNowSeconds() - start, 300.0);
}

TEST_F(ThreadTest, TickAndExitFunctionsOfTheBaseClass)
{
    struct Shared
    {
        std::atomic<int> ticks{0};
        std::atomic<int> exits{0};
    } shared;
    {
        EngThread thread("Functions", 0, 0);
        thread.SetTickFunction([](void* data) -> char { return ++((Shared*)data)->ticks < 4; }, &shared);
        thread.SetExitFunction([](void* data) { ((Shared*)data)->exits++; }, &shared);
        ASSERT_TRUE(thread.Create(nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    }
    EXPECT_EQ(shared.ticks, 4);
    EXPECT_EQ(shared.exits, 1);
}

TEST_F(ThreadTest, ThreadMutexIsReleasedOnlyByItsHolder)
{
    CountingThread thread(1, 0);
    ASSERT_TRUE(thread.Create(nullptr));
    ASSERT_TRUE(thread.WaitForMutex());
    EXPECT_TRUE(thread.HasMutex());
    EXPECT_FALSE(thread.WaitForMutex()); // not recursive
    std::thread other(
        [&]
        {
            EXPECT_FALSE(thread.HasMutex());
            thread.DoneWithMutex(); // refused: this thread does not hold it
        });
    other.join();
    EXPECT_TRUE(thread.HasMutex());
    thread.DoneWithMutex();
    EXPECT_FALSE(thread.HasMutex());
    thread.Destroy(1);
    EXPECT_EQ(thread.exits, 1);
}

// The slow function's data lives as long as the function needs it.
struct SlowCall
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    int result = 0;
};

void SlowFunction(void* data)
{
    SlowCall* call = (SlowCall*)data;
    call->started = true;
    WaitUntil([&] { return call->release.load(); });
    call->result = 42;
    call->finished = true;
}

TEST_F(ThreadTest, CallWithTimeoutReturnsWhenTheFunctionEnds)
{
    SlowCall call;
    call.release = true;
    {
        EngThreadFunctionWithTimeoutClass wait(SlowFunction, &call, 60.0, "Quick", 2);
        EXPECT_TRUE(wait.HasFinished());
    }
    EXPECT_TRUE(call.finished);
    EXPECT_EQ(call.result, 42);
    EXPECT_TRUE(LogHas("ETCFWT Quick> Thread finished ok."));
    EXPECT_TRUE(LogHas("EWT Quick> Done calling function."));
    EXPECT_TRUE(EngThreadCallFunctionWithTimeout(nullptr, nullptr, 1.0, "Nothing", 2));
    EXPECT_TRUE(LogHas("EWT Nothing> No function to call."));
}

TEST_F(ThreadTest, CallWithTimeoutAbandonsASlowFunctionSafely)
{
    static SlowCall call; // outlives the abandoned worker
    call.started = call.release = call.finished = false;
    call.result = 0;
    {
        EngThreadFunctionWithTimeoutClass wait(SlowFunction, &call, 0.1, "Slow", 2);
        EXPECT_FALSE(wait.HasFinished());
    }
    // The caller is back while the function still runs; its wait object is gone.
    EXPECT_TRUE(call.started);
    EXPECT_FALSE(call.finished);
    EXPECT_TRUE(LogHas("ETCFWT Slow> Timeout => Leaving thread running and returning."));

    // The worker finishes later on its own and frees itself.
    call.release = true;
    ASSERT_TRUE(WaitUntil([&] { return LogHas("EWT Slow> ExitCB(0)."); }));
    EXPECT_EQ(call.result, 42);
}
} // namespace

// A fatal check on the worker ends its thread at once; the owner must still see
// it end, with the thread mutex free, instead of waiting for ever.
TEST_F(ThreadTest, AFatalCheckOnTheWorkerStillLetsTheOwnerDestroyIt)
{
    class Failing : public EngThread
    {
      public:
        Failing() : EngThread("Failing", 0, 0) {}
        ~Failing() override { Destroy(1); }
        char TickCB() override
        {
            // Fails while holding the thread mutex, the hardest case.
            if (!WaitForMutex()) return 0;
            DebugAssert(false, ENG_FN, "Lost the table");
            return 1;
        }
    };
    EngMainResetForTests();
    EngMainRecordMainThread();
    Failing* thread = new Failing();
    ASSERT_TRUE(thread->Create(nullptr));
    ASSERT_TRUE(WaitUntil([] { return LogHas("Exiting thread..."); }));
    static std::atomic<bool> destroyed{false};
    // A broken build would hang here: the bound turns that into a failure.
    std::thread(
        [thread]
        {
            delete thread;
            destroyed = true;
        })
        .detach();
    EXPECT_TRUE(WaitUntil([] { return destroyed.load(); }));
    EXPECT_TRUE(LogHas("Lost the table"));
    EXPECT_EQ(EngMainGetWorkerExitCode(), -1);
    EngMainResetForTests();
}
