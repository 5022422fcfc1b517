/*
 * Maps scene rectangles to device pixels with one scale, rounding each edge to the nearest pixel,
 * and maps them back by widening to whole logical pixels.
 */
#include "presentation/IsotropicMap.h"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

int32_t Round(double value) {
    return static_cast<int32_t>(std::lround(value));
}

}  // namespace

TIsotropicMap::TIsotropicMap(int logicalWidth, int logicalHeight, int clientWidth,
                             int clientHeight) {
    if (logicalWidth == 0 || logicalHeight == 0) {
        Scale_ = 0.0;  // nothing to map: everything lands on the origin
        return;
    }
    // Example: logical 320 x 240 in an 800 x 480 client gives min(2.5, 2) = 2, so the height fills
    // and the width leaves room.
    Scale_ = std::min(double(clientWidth) / logicalWidth, double(clientHeight) / logicalHeight);
}

TRect32 TIsotropicMap::ToDevice(const TRect32& r) const {
    return {Round(r.Left * Scale_), Round(r.Top * Scale_), Round(r.Right * Scale_),
            Round(r.Bottom * Scale_)};
}

TRect32 TIsotropicMap::ToLogical(const TRect32& r) const {
    // A zero scale has no inverse, so the empty rectangle is returned.
    if (Scale_ <= 0.0) return {};
    return {static_cast<int32_t>(std::floor(r.Left / Scale_)),
            static_cast<int32_t>(std::floor(r.Top / Scale_)),
            static_cast<int32_t>(std::ceil(r.Right / Scale_)),
            static_cast<int32_t>(std::ceil(r.Bottom / Scale_))};
}

}  // namespace torvane
