#pragma once
// A picture of the panel's size in linear light: red, green and blue 0..1 for each of the
// 64 x 40 pixels, row by row, top row first. Screen values (0..255, the sRGB curve) and linear
// light convert with the two functions below. Plain value type.

#include <array>
#include <cstddef>

#include "common/Colour.h"
#include "encoder/PanelPicture.h"

namespace torvane {

struct TLinearPicture {
    std::array<float, kPanelPixels * 3> Values{};

    float* Pixel(int index) { return &Values[static_cast<std::size_t>(index) * 3]; }
    const float* Pixel(int index) const { return &Values[static_cast<std::size_t>(index) * 3]; }
};

}  // namespace torvane
