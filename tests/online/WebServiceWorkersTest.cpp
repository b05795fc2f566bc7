// The pool that runs the web service's forms: every job handed over runs
// once, whatever the timing of the hand-overs, stopping ends the running
// jobs and turns the waiting ones away, waiting jobs take turns by key, and
// heavy jobs keep to the heavy workers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WebServiceWorkers.h"

namespace
{
// Counts the jobs run and lets a test wait until a number have.
class Tally
{
  public:
    void Add(bool run)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        (run ? m_run : m_refused)++;
        m_changed.notify_all();
    }
    // False when fewer than count ran within a minute.
    bool WaitFor(long count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return m_run >= count; });
    }
    long Run()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_run;
    }
    long Refused()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_refused;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    long m_run = 0, m_refused = 0;
};
} // namespace

// Bursts of jobs, each waited for before the next is handed over, so that
// workers keep finding the queue empty, looking for work and going to sleep
// just as a job comes: a job left waiting with every worker asleep would
// stay so, since no later job comes to wake one. Alongside, four threads
// hand over jobs as fast as the pool takes them.
TEST(WebServiceWorkersTest, EveryJobHandedOverRunsOnceWhateverTheTiming)
{
    WebServiceWorkers pool;
    pool.Start(16, 64);
    Tally tally;
    long handed = 0;
    for (int round = 0; round < 3000; round++)
    {
        const int burst = 1 + round % 5;
        for (int n = 0; n < burst; n++)
            ASSERT_TRUE(pool.Submit([&tally](bool run) { tally.Add(run); }));
        handed += burst;
        ASSERT_TRUE(tally.WaitFor(handed)) << "round " << round << ": ran " << tally.Run() << " of " << handed;
    }
    Tally busy;
    std::atomic<long> accepted{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; s++)
        senders.emplace_back(
            [&, s]
            {
                for (int n = 0; n < 5000; n++)
                {
                    const int spin = (n * 7 + s) % 13 == 0 ? 20000 : (n % 3) * 50;
                    auto job = [&busy, spin](bool run)
                    {
                        for (volatile int i = 0; i < spin; i++)
                        {
                        }
                        busy.Add(run);
                    };
                    // A full queue turns the job away: hand it over again.
                    while (!pool.Submit(job))
                        std::this_thread::yield();
                    accepted++;
                }
            });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(accepted.load(), 20000);
    EXPECT_TRUE(busy.WaitFor(20000)) << "ran " << busy.Run() << " of 20000";
    pool.Stop();
    EXPECT_EQ(busy.Run(), 20000);
    EXPECT_EQ(busy.Refused() + tally.Refused(), 0);
}

// Stopping lets the running jobs finish and turns the waiting ones away,
// each told so once.
TEST(WebServiceWorkersTest, StoppingRunsTheRunningAndTurnsAwayTheWaiting)
{
    WebServiceWorkers pool;
    pool.Start(2, 8);
    Tally tally;
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<int> started{0};
    auto job = [&](bool run)
    {
        if (run)
        {
            started++;
            std::lock_guard<std::mutex> wait(gate);
        }
        tally.Add(run);
    };
    // Both workers hold a job, then eight more wait.
    for (int n = 0; n < 2; n++)
        ASSERT_TRUE(pool.Submit(job));
    while (started < 2)
        std::this_thread::yield();
    for (int n = 0; n < 8; n++)
        ASSERT_TRUE(pool.Submit(job));
    EXPECT_FALSE(pool.Submit([](bool) {})) << "a ninth waiting job was taken";
    std::thread stopper([&] { pool.Stop(); });
    // The waiting ones are turned away before the running ones end.
    while (tally.Refused() < 8)
        std::this_thread::yield();
    held.unlock();
    stopper.join();
    EXPECT_EQ(tally.Run(), 2);
    EXPECT_EQ(tally.Refused(), 8);
    EXPECT_FALSE(pool.Submit([](bool) {}));
}

namespace
{
// A gate jobs wait at until it opens, and a record of what ran, in order.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::vector<std::string> ran;

    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> guard(lock);
        ran.push_back(what);
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
    // False when fewer than count have run within a minute.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return ran.size() >= count; });
    }
};
} // namespace

// Waiting jobs take turns by key: one key's burst waits behind no more than
// one job of each other key.
TEST(WebServiceWorkersTest, WaitingJobsTakeTurnsByKey)
{
    WebServiceWorkers pool;
    pool.Start(1, 16);
    Gate gate;
    ASSERT_TRUE(pool.Submit("a",
                            [&](bool)
                            {
                                gate.Note("a0");
                                gate.Wait();
                            }));
    ASSERT_TRUE(gate.WaitFor(1));
    for (const char* job : {"a1", "a2", "a3", "b1", "c1", "b2"})
        ASSERT_TRUE(pool.Submit(std::string(1, job[0]), [&gate, job](bool) { gate.Note(job); }));
    gate.Open();
    ASSERT_TRUE(gate.WaitFor(7));
    pool.Stop();
    EXPECT_EQ(gate.ran, (std::vector<std::string>{"a0", "a1", "b1", "c1", "a2", "b2", "a3"}));
}

// Heavy jobs run only on the heavy workers: with the one heavy worker busy, a
// second heavy job waits while a light one runs at once on the other worker.
TEST(WebServiceWorkersTest, HeavyJobsWaitForTheHeavyWorkersAndLightOnesPassThem)
{
    WebServiceWorkers pool;
    thread_local bool heavy_thread = false;
    pool.Start(2, 8, 1, [](bool heavy) { heavy_thread = heavy; });
    Gate gate;
    std::atomic<int> heavy_elsewhere{0};
    auto heavy = [&](const char* name)
    {
        return [&, name](bool run)
        {
            if (!run) return;
            heavy_elsewhere += !heavy_thread;
            gate.Note(name);
            gate.Wait();
        };
    };
    ASSERT_TRUE(pool.Submit("a", heavy("h1"), true));
    ASSERT_TRUE(gate.WaitFor(1));
    ASSERT_TRUE(pool.Submit("b", heavy("h2"), true));
    ASSERT_TRUE(pool.Submit("c", [&](bool run) { gate.Note(run ? "light" : "refused"); }));
    ASSERT_TRUE(gate.WaitFor(2));
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        EXPECT_EQ(gate.ran, (std::vector<std::string>{"h1", "light"}));
    }
    gate.Open();
    ASSERT_TRUE(gate.WaitFor(3));
    pool.Stop();
    EXPECT_EQ(gate.ran.back(), "h2");
    EXPECT_EQ(heavy_elsewhere, 0);
}
