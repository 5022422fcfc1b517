/*
 * Checks that FormatTimeOfDay and FormatTimeOfDayPrecise read a time as a fraction of a day and
 * print its clock, with and without milliseconds, over whole days, negative times and rounding up
 * to midnight.
 */
#include <gtest/gtest.h>

#include "platform/TimeText.h"

namespace torvane {
namespace {

TEST(TimeText, TwentyFourHourClockWithAndWithoutMilliseconds) {
    // The fourth time is 7:05:30.250 in milliseconds over the 86,400,000 milliseconds of a day,
    // about 0.2955.
    const struct {
        double Time;
        const char* Plain;
        const char* Precise;
    } cases[] = {
        {0.0, "00:00:00", "00:00:00.000"},
        {0.5, "12:00:00", "12:00:00.000"},
        {0.999999988425926, "23:59:59", "23:59:59.999"},
        {(((7 * 60 + 5) * 60 + 30) * 1000 + 250) / 86400000.0, "07:05:30", "07:05:30.250"},
        {1.25, "06:00:00", "06:00:00.000"},          // a whole-day part is dropped
        {0.9999999999, "00:00:00", "00:00:00.000"},  // rounds to the next midnight
        {-0.25, "18:00:00", "18:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimeOfDay(c.Time), c.Plain) << c.Time;
        EXPECT_EQ(FormatTimeOfDayPrecise(c.Time), c.Precise) << c.Time;
    }
}

}  // namespace
}  // namespace torvane
