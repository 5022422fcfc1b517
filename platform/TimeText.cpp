/*
 * Turns a fraction of a day into milliseconds since midnight and prints it as HH:MM:SS, adding
 * .mmm in the precise form.
 */
#include "platform/TimeText.h"

#include <cmath>
#include <cstdio>

namespace torvane {
namespace {

constexpr int64_t MsPerDay = 86400000;

}  // namespace

int64_t MillisecondsOfDay(double timeOfDay) {
    if (!std::isfinite(timeOfDay)) return 0;
    // floor keeps the fraction in [0, 1) for negative values too: -0.25 gives 0.75, which prints
    // as 18:00:00.
    const double fraction = timeOfDay - std::floor(timeOfDay);
    const auto ms = static_cast<int64_t>(std::llround(fraction * MsPerDay));
    // Rounding can reach a full day: a fraction just under 1 rounds to 86400000, which wraps to 0
    // instead of printing 24:00:00.
    return ms % MsPerDay;
}

std::string FormatTimeOfDay(double timeOfDay) {
    const int64_t ms = MillisecondsOfDay(timeOfDay);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
    return text;
}

std::string FormatTimeOfDayPrecise(double timeOfDay) {
    const int64_t ms = MillisecondsOfDay(timeOfDay);
    char text[40];
    std::snprintf(text, sizeof text, "%s.%03d", FormatTimeOfDay(timeOfDay).c_str(),
                  static_cast<int>(ms % 1000));
    return text;
}

}  // namespace torvane
