#pragma once
// One panel output's health as its sender last saw it: a snapshot, plain value type.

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

}  // namespace torvane
