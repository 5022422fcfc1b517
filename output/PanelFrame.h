#pragma once
// One picture for the roof's panel, as the output library takes it: either the panel's colour
// codes (IMG frames; red level in bits 0-1, green in 2-3, blue in 4-5) with the colours the player
// displays them in, or ready RGB values (fitted AVI pictures, the test pattern, black). Pixels row
// by row, top row first. Plain value type.

#include <array>
#include <cstdint>

#include "common/Panel.h"

namespace torvane {

struct TPanelFrame {
    bool Coded = false;                        // Codes (true) or Rgb (false) hold the picture
    std::array<uint8_t, PanelPixels> Codes{};  // colour codes 0..63
    // The colour the player shows for each code (with or without gamma correction), red, green,
    // blue; the pixel map's levels when none are configured.
    std::array<std::array<uint8_t, 3>, PanelColours> Displayed{};
    std::array<uint8_t, PanelPixels * 3> Rgb{};  // red, green, blue per pixel

    // A black frame in RGB.
    static TPanelFrame Black() { return TPanelFrame{}; }
};

}  // namespace torvane
