#pragma once
// What a check measures against: the tick length (the engine's 20 ms at 50 ticks per second, 18 ms
// at 55.5), the share of the panel a change must cover to count, and the colours the decoders use.

#include <cstdint>
#include <string>

namespace torvane {

struct TCheckOptions {
    int32_t TickMs = 20;      // 20: 50 ticks per second; 18: 55.5
    double AreaPercent = 25;  // a change counts when it covers more than this share of the panel
    bool GammaCorrection = true;  // the decoders' colour setting the panel is previewed with
    // AVI movies: false measures the source pictures at the movie's own frame times; true what
    // the window draws (tick-paced, preview colours). IMG movies are measured at the panel's
    // levels tick by tick either way.
    bool AsShown = false;

    // Engine ticks per second, as the decoders pace by: 1000 / TickMs.
    float EngineRate() const { return 1000.0f / static_cast<float>(TickMs); }
    // Ticks in a one-second window: the ticks whose start lies within one second of the first.
    int32_t WindowTicks() const { return (1000 + TickMs - 1) / TickMs; }
    // The rate as users name it: "50" or "55.5".
    std::string RateName() const;
};

}  // namespace torvane
