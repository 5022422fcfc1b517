#include "tools/generators/PanelColours.h"

#include <algorithm>

#include "common/Panel.h"
#include "encoder/Dither.h"

namespace torvane::gen {

namespace {

// The level 0..3 of one channel on the even scale: the upper of the two levels around v where
// v's share of the way between them exceeds the pixel's threshold.
int DitherLevel(float v, int x, int y) {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 3;
    const int base = static_cast<int>(scaled);
    return std::min(3, base + (scaled - base > BayerThreshold(x, y) ? 1 : 0));
}

}  // namespace

uint8_t Dithered(float red, float green, float blue, int x, int y) {
    return PanelCode(DitherLevel(red, x, y), DitherLevel(green, x, y), DitherLevel(blue, x, y));
}

std::vector<uint8_t> ToRgb(const TPanelPicture& picture) {
    std::vector<uint8_t> rgb;
    rgb.reserve(PanelPixels * 3);
    for (int i = 0; i < PanelPixels; ++i) {
        const auto c = DisplayedColour(picture[i], false);
        rgb.insert(rgb.end(), c.begin(), c.end());
    }
    return rgb;
}

}  // namespace torvane::gen
