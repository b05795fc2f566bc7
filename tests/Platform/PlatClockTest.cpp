// The process's age as the system tells it, and the wait on the event
// queue of a display without a wait of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "PlatClock.h"
#include "PlatInput.h"

TEST(PlatClockTest, TheProcessAgeIsPositiveAndGrowsWithTheRealClock)
{
    const double first = PlatClockSecondsSinceProcessStart();
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 3600.0);
    PlatClockSleepMs(60);
    // The start time is counted in clock ticks of 0.01 s.
    EXPECT_GT(PlatClockSecondsSinceProcessStart() - first, 0.04);
}

namespace
{
// Another watch after the clock's: the event reaches the queue a while after
// the clock's watch was told of it, as when the pushing thread is held up.
int HoldUpThePush(void*, SDL_Event*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 1;
}
} // namespace

// An event queued from another thread ends the wait once it is in the queue,
// even when it gets there a while after the queue's watch was told of it: the
// waits that follow do not sleep through it.
TEST(PlatClockTest, AnEventQueuedLateAfterItsWatchStillEndsTheWait)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0)
        GTEST_SKIP() << "needs SDL's offscreen video driver";
    PlatClockWaitForEventMs(0); // the clock's watch, first in line
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_AddEventWatch(HoldUpThePush, nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::thread pusher(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            PlatQueuePointerMoveForTests(20, 20);
        });
    for (int waits = 0; waits < 3; waits++)
    {
        PlatClockWaitForEventMs(60000);
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_MOUSEMOTION)) break;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pusher.join();
    SDL_DelEventWatch(HoldUpThePush, nullptr);
    EXPECT_TRUE(SDL_HasEvent(SDL_MOUSEMOTION));
    EXPECT_LT(took, 30.0) << "the wait slept through the event";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
