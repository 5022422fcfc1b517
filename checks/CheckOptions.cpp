/*
 * Names the rate as users name it: fixed texts for 20 and 18 ms ticks, else ticks per second.
 */
#include "checks/CheckOptions.h"

#include <cstdio>

namespace torvane {

std::string TCheckOptions::RateName() const {
    if (TickMs == 20) return "50";
    if (TickMs == 18) return "55.5";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1000.0 / TickMs);
    return text;
}

}  // namespace torvane
