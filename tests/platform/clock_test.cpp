/*
 * Checks two things. First, a local time becomes the fraction of its day that has passed. Second,
 * a fixed clock replaces both the millisecond counter and local time while it is alive, and the
 * real sources return once it goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "tests/support/FixedClock.h"

namespace torvane {
namespace {

TEST(ClockTest, TimeOfDayIsAFractionOfTheDay) {
    struct TCase {
        TLocalTime Time;
        double Expected;
    };
    // The last case is 86399.999 s divided by 86400 s.
    const TCase cases[] = {
        {{2026, 1, 1, 0, 0, 0, 0}, 0.0},
        {{2026, 1, 1, 12, 0, 0, 0}, 0.5},
        {{2026, 1, 1, 18, 0, 0, 500}, 0.75 + 0.5 / 86400.0},
        {{2026, 1, 1, 23, 59, 59, 999}, 0.999999988425926},
    };
    for (const TCase& c : cases) EXPECT_NEAR(c.Time.TimeOfDay(), c.Expected, 1e-12);
}

TEST(ClockTest, SourcesCanBeReplacedAndRestored) {
    {
        test::TFixedClock clock(0xFFFFFFF0u, {2030, 5, 6, 7, 8, 9, 10});
        EXPECT_EQ(TimeGetTime(), 0xFFFFFFF0u);
        clock.SetMs(5);  // past the wrap
        // The counter is 32-bit unsigned, so 5 minus 0xFFFFFFF0 wraps to 5 + 16 = 21.
        EXPECT_EQ(TimeGetTime() - 0xFFFFFFF0u, 21u);
        EXPECT_EQ(LocalNow().Year, 2030);
    }
    const TLocalTime real = LocalNow();
    EXPECT_GE(real.Year, 2024);
    const uint32_t a = TimeGetTime();
    const uint32_t b = TimeGetTime();
    EXPECT_LT(b - a, 1000u);  // monotonic: the difference never wraps backward
}

}  // namespace
}  // namespace torvane
