#pragma once
// What an encode is asked to do: the input, the output and the choices of `torvane-tool encode`
// and of the window's "Make IMG movie..." dialog, with their defaults. Plain value type.

#include <array>
#include <cstdint>
#include <string>

#include "encoder/PanelQuantizer.h"
#include "encoder/PanelScaler.h"

namespace torvane {

struct TEncodeOptions {
    std::string Input;    // a video, animated or still picture, or a series "name%03d.png"
    std::string Output;   // the IMG file to write
    bool Rate55 = false;  // hold counts for the player's 55.5 option (18 ms ticks), not 20 ms
    TFit Fit = TFit::Contain;
    std::array<uint8_t, 3> Background = {0, 0, 0};  // bars and transparency, red, green, blue
    double Start = 0;                               // seconds into the input where the movie starts
    double Duration = 0;                            // seconds of input to use; 0: up to the end
    double StillSeconds = 5;                        // how long a single picture is shown
    double SeriesRate = 25;                         // pictures per second of a series
    bool Gamma = true;                              // match the gamma-corrected displayed colours
    TDither Dither = TDither::Ordered;
    double BlockSeconds = 0;  // start a new block after every so many seconds; 0: full blocks
    bool Force = false;       // replace an existing output

    // Ticks per second the hold counts are made for.
    double TicksPerSecond() const { return Rate55 ? 1000.0 / 18 : 50.0; }
};

// What an encode made.
struct TEncodeResult {
    int Frames = 0;
    int64_t Ticks = 0;
    int Blocks = 0;
    std::size_t Bytes = 0;
    double Psnr = 0;  // mean over the panel pictures shown, dB
};

}  // namespace torvane
