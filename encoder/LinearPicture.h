#pragma once
// A picture of the panel's size in linear light: red, green and blue 0..1 for each of the
// 64 x 40 pixels, row by row, top row first. Screen values (0..255, the sRGB curve) and linear
// light convert with the two functions below. Plain value type.

#include <array>
#include <cmath>
#include <cstddef>

#include "encoder/PanelPicture.h"

namespace torvane {

struct TLinearPicture {
    std::array<float, kPanelPixels * 3> Values{};

    float* Pixel(int index) { return &Values[static_cast<std::size_t>(index) * 3]; }
    const float* Pixel(int index) const { return &Values[static_cast<std::size_t>(index) * 3]; }
};

// A screen value 0..255 as linear light 0..1.
inline float ScreenToLinear(float screen) {
    const float v = screen / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Linear light 0..1 as a screen value 0..255 (not rounded).
inline float LinearToScreen(float linear) {
    const float v = linear <= 0.0f ? 0.0f : linear >= 1.0f ? 1.0f : linear;
    return 255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f);
}

}  // namespace torvane
