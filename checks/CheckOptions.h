#pragma once
// What a check measures against: the tick length (the engine's 20 ms at 50 ticks per second, 18 ms
// at 55.5), the share of the panel a change must cover to count, and the colours the decoders use.

#include <string>

#include "common/Panel.h"

namespace torvane {

struct TCheckOptions {
    TTickRate Rate = TTickRate::Rate50();
    double AreaPercent = 25;  // a change counts when it covers more than this share of the panel
    bool GammaCorrection = true;  // the decoders' colour setting the panel is previewed with
    // AVI movies: false measures the source pictures at the movie's own frame times; true what
    // the window draws (tick-paced, preview colours). IMG movies are measured at the panel's
    // levels tick by tick either way.
    bool AsShown = false;

    // Engine ticks per second, as the decoders pace by.
    float EngineRate() const { return Rate.DecoderRate(); }
    // The rate as users name it: "50" or "55.5".
    std::string RateName() const { return std::string(Rate.Name()); }
};

}  // namespace torvane
