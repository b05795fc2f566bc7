// The process's age as the system tells it.
#include <gtest/gtest.h>

#include "PlatClock.h"

TEST(PlatClockTest, TheProcessAgeIsPositiveAndGrowsWithTheRealClock)
{
    const double first = PlatClockSecondsSinceProcessStart();
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 3600.0);
    PlatClockSleepMs(60);
    // The start time is counted in clock ticks of 0.01 s.
    EXPECT_GT(PlatClockSecondsSinceProcessStart() - first, 0.04);
}
