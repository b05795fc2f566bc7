// The pool that runs the web service's forms: every job handed over runs
// once, whatever the timing of the hand-overs, and stopping ends the running
// jobs and turns the waiting ones away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
