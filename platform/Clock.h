#pragma once
// The millisecond clock and the time of day. Both read a replaceable source so that tests can
// fix the time; the replacement is process-wide and meant to be set before threads use it.

#include <cstdint>
#include <functional>

namespace torvane {

// Unsigned 32-bit milliseconds of the monotonic clock. Wraps after about 49.7 days; only
// differences of two stamps mean anything.
uint32_t TimeGetTime();
void SetTimeGetTimeSource(std::function<uint32_t()> source);  // empty = the real clock

// A local date and time, to the millisecond.
struct TLocalTime {
    int Year = 2000;  // four digits
    int Month = 1;    // 1..12
    int Day = 1;      // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    // The time of day as a fraction of a day: 0.0 is midnight, 0.5 noon.
    double TimeOfDay() const;
};

TLocalTime LocalNow();
void SetLocalTimeSource(std::function<TLocalTime()> source);  // empty = the real local time

// Convenience: LocalNow().TimeOfDay().
double TimeOfDayNow();

}  // namespace torvane
