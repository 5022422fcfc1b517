#pragma once
// Times of day as text. The system's time format is the 24-hour clock with two digits each:
// "HH:MM:SS"; the precise form adds milliseconds: "HH:MM:SS.mmm". Thread-safe.

#include <cstdint>
#include <string>

namespace torvane {

// A time of day (fraction of a day; a whole-day part is dropped) in whole milliseconds since
// midnight, rounded to the nearest millisecond, 0..86399999.
int64_t MillisecondsOfDay(double timeOfDay);

std::string FormatTimeOfDay(double timeOfDay);         // "HH:MM:SS"
std::string FormatTimeOfDayPrecise(double timeOfDay);  // "HH:MM:SS.mmm"

}  // namespace torvane
