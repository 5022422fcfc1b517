#pragma once
// Colour maths shared by the checks and the encoder: the sRGB curve (screen values 0..255 against
// linear light 0..1), relative luminance as WCAG defines it, and the Oklab colour space (for
// distances that match what the eye sees). Pure functions; any thread.

#include <array>
#include <cmath>

namespace torvane {

// A screen value 0..255 (sRGB) as linear light 0..1.
inline float ScreenToLinear(float screen) {
    const float v = screen / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Linear light 0..1 as a screen value 0..255 (not rounded; clamped to the range).
inline float LinearToScreen(float linear) {
    const float v = linear <= 0.0f ? 0.0f : linear >= 1.0f ? 1.0f : linear;
    return 255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f);
}

// Relative luminance 0..1 of linear red, green and blue.
inline float RelativeLuminance(float red, float green, float blue) {
    return 0.2126f * red + 0.7152f * green + 0.0722f * blue;
}

// Linear RGB (0..1) to Oklab: lightness L and the two opponent axes a and b.
inline std::array<float, 3> LinearToOklab(const float* rgb) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

}  // namespace torvane
