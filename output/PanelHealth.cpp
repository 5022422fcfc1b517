/*
 * Turns a sender's health snapshot into the one line people read: the time in the current state
 * becomes a rounded-down duration, and the counters are joined with the state and the last error.
 */
#include "output/PanelHealth.h"

#include <cmath>
#include <cstdio>

namespace torvane {

std::string DurationText(double seconds) {
    // Zero or negative seconds count as 0, and fractions are dropped, so 59.9 reads "59 s" and
    // 3599 reads "59 min".
    const long whole = seconds > 0 ? std::lround(std::floor(seconds)) : 0;
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min";
    // Only hours keep a remainder: 7500 s gives 2 h, and 7500 / 60 % 60 = 5 gives "2 h 5 min". An
    // exact hour drops the minutes part.
    const long minutes = whole / 60 % 60;
    return std::to_string(whole / 3600) + " h" +
           (minutes ? " " + std::to_string(minutes) + " min" : std::string());
}

std::string HealthText(const TPanelHealth& health) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", health.FramesPerSecond);
    std::string text = health.State + " for " + DurationText(health.StateSeconds) + ", " + rate +
                       " frames/s, " + std::to_string(health.Packets) + " packets, " +
                       std::to_string(health.Errors) + (health.Errors == 1 ? " error" : " errors");
    if (!health.LastError.empty()) text += ", last error: " + health.LastError;
    return text;
}

}  // namespace torvane
