#pragma once
// One picture of the panel as the checks see it: per pixel the light it gives, measured the way
// the flash rules measure it (linear light from the displayed sRGB colour), and the picture's
// share of the panel's full output.

#include <array>
#include <cstdint>

#include "common/Panel.h"

namespace torvane {

struct TPanelLight {
    static constexpr int Width = PanelWidth;
    static constexpr int Height = PanelHeight;
    static constexpr int Pixels = PanelPixels;

    // Pixels row by row, top row first.
    std::array<float, Pixels>
        Luminance{};                  // relative luminance 0..1: 0.2126 R + 0.7152 G + 0.0722 B
    std::array<float, Pixels> Red{};  // (R - G - B) x 320, negative values taken as 0
    std::array<uint8_t, Pixels> SaturatedRed{};  // 1 where R / (R + G + B) >= 0.8
    // Mean of the panel levels 0..3 of the three channels over all pixels, in percent of all
    // channels at level 3.
    double Brightness = 0;
};

}  // namespace torvane
