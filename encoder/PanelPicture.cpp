#include "encoder/PanelPicture.h"

#include <algorithm>
#include <cmath>

namespace torvane {

namespace {

int DitherLevel(float v, int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const float threshold = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 3;
    const int base = static_cast<int>(scaled);
    return std::min(3, base + (scaled - base > threshold ? 1 : 0));
}

}  // namespace

void TPanelPicture::Set(int x, int y, uint8_t code) {
    if (x < 0 || y < 0 || x >= kPanelColumns || y >= kPanelRows) return;
    Codes_[static_cast<size_t>(y) * kPanelColumns + x] = code & 0x3F;
}

uint8_t TPanelPicture::Dithered(float red, float green, float blue, int x, int y) {
    return Code(DitherLevel(red, x, y), DitherLevel(green, x, y), DitherLevel(blue, x, y));
}

std::array<uint8_t, 3> TPanelPicture::Rgb(uint8_t code) {
    return DisplayedColour(code, false);
}

std::vector<uint8_t> ToRgb(const TPanelPicture& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(kPanelPixels * 3);
    for (int i = 0; i < kPanelPixels; ++i) {
        const auto c = TPanelPicture::Rgb(picture[i]);
        rgb.insert(rgb.end(), c.begin(), c.end());
    }
    return rgb;
}

}  // namespace torvane
