/*
 * Measures a decoded picture as panel light. Each channel value becomes linear light through an
 * sRGB decoding table built once. Each panel pixel gets its luminance, a red measure, a
 * saturated-red flag and the panel levels of its three channels, and the level total becomes the
 * picture's brightness. IMG pictures map colour codes through their own colour table; other
 * pictures are averaged in linear light over the block of source pixels that each panel pixel
 * covers.
 */
#include "checks/PanelMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace torvane {
namespace {

struct TLinearTable {
    std::array<float, 256> Values{};
    // Linear light at the midpoints between the panel levels (42.5, 127.5, 212.5 on the sRGB
    // scale): a mean below the first is level 0, and so on.
    std::array<float, 3> LevelEdges{};

    static float Decode(double c) {
        // The sRGB transfer curve: a straight part up to 0.04045 and a 2.4 power beyond it.
        return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    TLinearTable() {
        for (int v = 0; v < 256; ++v) Values[v] = Decode(v / 255.0);
        // The edges sit halfway between the four levels 0, 85, 170 and 255 on the sRGB scale.
        for (int i = 0; i < 3; ++i) LevelEdges[i] = Decode((42.5 + 85.0 * i) / 255.0);
    }
};

const TLinearTable& Table() {
    // Built on first use; a local static is initialised once, even with several threads.
    static const TLinearTable table;
    return table;
}

struct TLight {
    float R = 0, G = 0, B = 0;
};

int Level(float linear) {
    const auto& edges = Table().LevelEdges;
    // Counts the edges reached: linear 0 gives level 0, and linear 1 (value 255) gives level 3.
    return (linear >= edges[0]) + (linear >= edges[1]) + (linear >= edges[2]);
}

// What the checks read of one pixel's light.
struct TPixelMeasure {
    float Luminance = 0, Red = 0;
    uint8_t SaturatedRed = 0;
    int Levels = 0;

    explicit TPixelMeasure(const TLight& light)
        : Luminance(0.2126f * light.R + 0.7152f * light.G + 0.0722f * light.B),
          Red(std::max(0.0f, (light.R - light.G - light.B) * 320.0f)),
          Levels(Level(light.R) + Level(light.G) + Level(light.B)) {
        const float sum = light.R + light.G + light.B;
        // Black has no share of red, so a zero sum is never saturated.
        SaturatedRed = sum > 0 && light.R >= 0.8f * sum;
    }
    TPixelMeasure() = default;

    void Set(TPanelLight& panel, int index, int& levels) const {
        panel.Luminance[index] = Luminance;
        panel.Red[index] = Red;
        panel.SaturatedRed[index] = SaturatedRed;
        levels += Levels;
    }
};

void SetPixel(TPanelLight& panel, int index, const TLight& light, int& levels) {
    TPixelMeasure(light).Set(panel, index, levels);
}

// An IMG frame covers the panel pixel for pixel, so each pixel is its code's colour: the
// measures are worked out once for each of the colours.
void MeasureCodes(const TTickPicture& picture, TPanelLight& panel) {
    const auto& lin = Table().Values;
    std::array<TPixelMeasure, PanelColours> measures;
    for (int code = 0; code < PanelColours; ++code) {
        const std::array<uint8_t, 3>& c = picture.Table[code];
        measures[code] = TPixelMeasure({lin[c[0]], lin[c[1]], lin[c[2]]});
    }
    int levels = 0;
    for (int i = 0; i < TPanelLight::Pixels; ++i)
        measures[picture.Codes[i] & 63].Set(panel, i, levels);
    // A pixel adds at most nine, three levels in each of three channels, so a fully white panel
    // reads 100.
    panel.Brightness = 100.0 * levels / (3.0 * 3.0 * TPanelLight::Pixels);
}

// The picture columns (or rows) a panel column (or row) covers: [first, last), at least one.
void Span(int panelIndex, int panelSize, int pictureSize, int& first, int& last) {
    // Integer division spreads the picture evenly. A panel of 10 over a picture of 25 gives [0,2)
    // for column 0 and [2,5) for column 1. A picture of 5 repeats columns: columns 0 and 1 both
    // get [0,1).
    first = static_cast<int>(static_cast<int64_t>(panelIndex) * pictureSize / panelSize);
    last = static_cast<int>(static_cast<int64_t>(panelIndex + 1) * pictureSize / panelSize);
    last = std::max(last, first + 1);
}

}  // namespace

float TPanelMeasure::Linear(uint8_t value) {
    return Table().Values[value];
}

void TPanelMeasure::MeasureLinear(const float* rgb, TPanelLight& panel) {
    int levels = 0;
    for (int i = 0; i < TPanelLight::Pixels; ++i, rgb += 3)
        SetPixel(panel, i, {rgb[0], rgb[1], rgb[2]}, levels);
    panel.Brightness = 100.0 * levels / (3.0 * 3.0 * TPanelLight::Pixels);
}

bool TPanelMeasure::Measure(const TTickPicture& picture, TPanelLight& panel) {
    if (picture.IsImg()) {
        MeasureCodes(picture, panel);
        return true;
    }
    const int width = picture.Width, height = picture.Height;
    if (width <= 0 || height <= 0) return false;
    // A buffer shorter than width × height × 3 bytes is refused rather than read past.
    if (picture.Rgb.size() < static_cast<std::size_t>(width) * height * 3) return false;
    const auto& lin = Table().Values;

    int levels = 0;
    for (int py = 0; py < TPanelLight::Height; ++py) {
        int y0 = 0, y1 = 0;
        Span(py, TPanelLight::Height, height, y0, y1);
        for (int px = 0; px < TPanelLight::Width; ++px) {
            int x0 = 0, x1 = 0;
            Span(px, TPanelLight::Width, width, x0, x1);
            TLight sum;
            // Averaged in linear light, not on the sRGB values, since light mixes linearly.
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = picture.Rgb.data() + static_cast<std::size_t>(y) * width * 3;
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p = row + 3 * x;
                    sum.R += lin[p[0]];
                    sum.G += lin[p[1]];
                    sum.B += lin[p[2]];
                }
            }
            // Never zero, as each span holds at least one pixel.
            const float n = static_cast<float>((y1 - y0) * (x1 - x0));
            SetPixel(panel, py * TPanelLight::Width + px, {sum.R / n, sum.G / n, sum.B / n},
                     levels);
        }
    }
    panel.Brightness = 100.0 * levels / (3.0 * 3.0 * TPanelLight::Pixels);
    return true;
}

}  // namespace torvane
