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
        return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    TLinearTable() {
        for (int v = 0; v < 256; ++v) Values[v] = Decode(v / 255.0);
        for (int i = 0; i < 3; ++i) LevelEdges[i] = Decode((42.5 + 85.0 * i) / 255.0);
    }
};

const TLinearTable& Table() {
    static const TLinearTable table;
    return table;
}

struct TLight {
    float R = 0, G = 0, B = 0;
};

int Level(float linear) {
    const auto& edges = Table().LevelEdges;
    return (linear >= edges[0]) + (linear >= edges[1]) + (linear >= edges[2]);
}

// Reads pixel x of a row as linear light.
struct TPixelReader {
    int Bits = 0;
    std::array<TLight, 256> Palette{};  // 8 bits only

    TLight Read(const uint8_t* row, int x) const {
        const auto& lin = Table().Values;
        switch (Bits) {
            case 8:
                return Palette[row[x]];
            case 16: {
                const unsigned w = row[2 * x] | row[2 * x + 1] << 8;
                auto five = [&](unsigned v) { return lin[(v << 3) | (v >> 2)]; };
                return {five((w >> 10) & 31), five((w >> 5) & 31), five(w & 31)};
            }
            default: {
                const uint8_t* p = row + x * (Bits / 8);  // blue, green, red
                return {lin[p[2]], lin[p[1]], lin[p[0]]};
            }
        }
    }
};

void SetPixel(TPanelLight& panel, int index, const TLight& light, int& levels) {
    panel.Luminance[index] = 0.2126f * light.R + 0.7152f * light.G + 0.0722f * light.B;
    panel.Red[index] = std::max(0.0f, (light.R - light.G - light.B) * 320.0f);
    const float sum = light.R + light.G + light.B;
    panel.SaturatedRed[index] = sum > 0 && light.R >= 0.8f * sum;
    levels += Level(light.R) + Level(light.G) + Level(light.B);
}

// The picture columns (or rows) a panel column (or row) covers: [first, last), at least one.
void Span(int panelIndex, int panelSize, int pictureSize, int& first, int& last) {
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

bool TPanelMeasure::Measure(const TBitmapInfoHeader& header, const uint8_t* rows,
                            TPanelLight& panel) {
    TPixelReader reader{header.BitCount};
    if (reader.Bits != 8 && reader.Bits != 16 && reader.Bits != 24 && reader.Bits != 32)
        return false;
    const int width = header.Width;
    const int height = std::abs(header.Height);
    if (width <= 0 || height <= 0) return false;
    const auto* block = reinterpret_cast<const uint8_t*>(&header);
    const uint8_t* colours = block + header.Size;
    if (reader.Bits == 8) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* q = colours + 4 * i;  // blue, green, red, reserved
            reader.Palette[i] = {Linear(q[2]), Linear(q[1]), Linear(q[0])};
        }
    }
    if (!rows) rows = colours + (reader.Bits == 8 ? 1024 : 0);
    const int32_t stride = RowStride(width, reader.Bits);
    const bool bottomFirst = header.Height > 0;

    int levels = 0;
    for (int py = 0; py < TPanelLight::Height; ++py) {
        int y0 = 0, y1 = 0;
        Span(py, TPanelLight::Height, height, y0, y1);
        for (int px = 0; px < TPanelLight::Width; ++px) {
            int x0 = 0, x1 = 0;
            Span(px, TPanelLight::Width, width, x0, x1);
            TLight sum;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row =
                    rows + static_cast<int64_t>(bottomFirst ? height - 1 - y : y) * stride;
                for (int x = x0; x < x1; ++x) {
                    const TLight light = reader.Read(row, x);
                    sum.R += light.R;
                    sum.G += light.G;
                    sum.B += light.B;
                }
            }
            const float n = static_cast<float>((y1 - y0) * (x1 - x0));
            SetPixel(panel, py * TPanelLight::Width + px, {sum.R / n, sum.G / n, sum.B / n},
                     levels);
        }
    }
    panel.Brightness = 100.0 * levels / (3.0 * 3.0 * TPanelLight::Pixels);
    return true;
}

}  // namespace torvane
