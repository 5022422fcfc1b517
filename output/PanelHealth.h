#pragma once
// One panel output's health as its sender last saw it: a snapshot, plain value type; and its
// one-line text for people (the dialog's live line, the show's status line).

#include <cstdint>
#include <string>

namespace torvane {

struct TPanelHealth {
    std::string Url;             // as configured
    std::string State;           // "resolving", "sending", "retrying", "stopped"
    double FramesPerSecond = 0;  // frames sent over the last second
    uint64_t Frames = 0;         // frames sent since start
    uint64_t Packets = 0;        // packets sent since start
    uint64_t Errors = 0;         // sends that failed since start (each retry too)
    std::string LastError;       // empty: none yet
    double StateSeconds = 0;     // how long it has been in State
};

// "sending for 2 min, 50.0 frames/s, 96012 packets, 0 errors" and, once there was one,
// ", last error: TEXT".
std::string HealthText(const TPanelHealth& health);
// "12 s", "3 min", "2 h 5 min": a duration at the precision people read it in.
std::string DurationText(double seconds);

}  // namespace torvane
