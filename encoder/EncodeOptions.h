#pragma once
// What an encode is asked to do: the input, the output and the choices of `torvane-tool encode`
// and of the window's "Make IMG movie..." dialog, with their defaults. Plain value type.

#include <array>
#include <cstdint>
#include <string>

#include "common/Panel.h"
#include "encoder/PanelQuantizer.h"
#include "encoder/PanelScaler.h"

namespace torvane {

struct TEncodeOptions {
    std::string Input;   // a video, animated or still picture, or a series "name%03d.png"
    std::string Output;  // the IMG file to write
    TTickRate Rate = TTickRate::Rate50();  // the player's tick rate the hold counts are made for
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
