/*
 * Paints the 64×64 application icon as straight-alpha RGBA. The scene goes onto one canvas: a dusk
 * sky gradient, a building with windows, three legs and a steel frame, and a grid of
 * plasma-coloured panel cells. A second canvas paints only the rounded square in white, so its
 * resolved red channel gives each pixel's coverage. PaintAppIcon then walks both resolved pictures
 * together, undoes the blending of edge pixels with black, and emits R, G, B, A per pixel.
 */
#include "tools/generators/AppIcon.h"

#include <algorithm>
#include <cmath>

#include "tools/generators/RgbCanvas.h"

namespace torvane::gen {

namespace {

constexpr float kUnits = kAppIconSize;

// The square spans 2 to 62 with corners of radius 11. The point is clamped into the inner square
// [13, 51], and the distance to that clamped point decides the corners: (2, 2) lies 15.6 from (13,
// 13) and is outside, while (30, 2) lies exactly 11 from (30, 13) and is inside.
bool InRoundedSquare(float x, float y) {
    const float r = 11, lo = 2, hi = 62;
    const float cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return x >= lo && x < hi && y >= lo && y < hi && std::hypot(x - cx, y - cy) <= r;
}

TRgb PanelCell(int col, int row) {
    // A little plasma of bright panel colours with an empty dark corner or two.
    const float v =
        std::sin(col * 0.7f) + std::sin(row * 0.9f + col * 0.4f) + std::sin((col + row) * 0.35f);
    // The three sines sum to a value in [-3, 3], which is mapped to [0, 5.99) and truncated to a
    // ramp index. For example, v = 0 gives 2.995, so level 2 is purple. The clamp below guards
    // against float rounding at the ends.
    const int level = static_cast<int>((v + 3) / 6 * 5.99f);
    static const TRgb ramp[6] = {{0, 0, 85},    {85, 0, 170},  {170, 0, 170},
                                 {255, 85, 85}, {255, 170, 0}, {255, 255, 85}};
    return ramp[std::clamp(level, 0, 5)];
}

void PaintIconScene(TRgbCanvas& c) {
    c.Shade(0, 0, kUnits, kUnits, [](float x, float y, const TRgb&) -> std::optional<TPaint> {
        if (!InRoundedSquare(x, y)) return std::nullopt;
        const float t = y / kUnits;
        // The sky blends navy to purple over the top 55% of the height, then purple to orange. At
        // y = 32, t = 0.5, so it is 91% of the way to purple.
        TRgb sky = t < 0.55f ? Mix({16, 18, 60}, {96, 58, 130}, t / 0.55f)
                             : Mix({96, 58, 130}, {244, 150, 96}, (t - 0.55f) / 0.45f);
        return TPaint{sky, 1};
    });
    // The building, cut off by the icon's rounded edge.
    c.Shade(12, 44, 52, 64, [](float x, float y, const TRgb&) -> std::optional<TPaint> {
        if (!InRoundedSquare(x, y)) return std::nullopt;
        // Windows are 4×4 squares repeating every 7 units from (15, 48).
        const bool window = std::fmod(x - 15, 7.0f) < 4 && std::fmod(y - 48, 7.0f) < 4;
        const bool lit =
            (static_cast<int>((x - 15) / 7) * 3 + static_cast<int>((y - 48) / 7)) % 3 != 1;
        if (window) return TPaint{lit ? TRgb{255, 206, 120} : TRgb{40, 36, 70}, 1};
        return TPaint{{60, 44, 62}, 1};
    });
    c.FillRect(10, 42, 54, 45, {92, 76, 96});
    const TRgb steel = {40, 40, 52};
    // Three legs between the frame and the roof slab. The frame is painted afterwards and covers
    // their tops.
    for (float lx : {17.f, 30.5f, 44.f}) c.FillRect(lx, 37, lx + 3, 42, {26, 26, 34});
    c.FillRect(6, 8, 58, 38, steel);
    c.FillRect(6, 8, 58, 9.2f, {140, 136, 160});
    c.Shade(8, 10, 56, 36, [](float x, float y, const TRgb&) {
        const float cell = 3;
        const int col = static_cast<int>((x - 8) / cell), row = static_cast<int>((y - 10) / cell);
        // Each 3-unit cell keeps a 0.45-unit dark line on its left and top edges. The cell's
        // column and row pick its plasma colour.
        const bool gap = std::fmod(x - 8, cell) < 0.45f || std::fmod(y - 10, cell) < 0.45f;
        return TPaint{gap ? TRgb{10, 10, 16} : PanelCell(col, row), 1};
    });
}

}  // namespace

std::vector<uint8_t> PaintAppIcon() {
    constexpr int size = kAppIconSize;
    TRgbCanvas picture(size, size, 4), cover(size, size, 4);
    PaintIconScene(picture);
    cover.Shade(0, 0, size, size, [](float x, float y, const TRgb&) -> std::optional<TPaint> {
        if (!InRoundedSquare(x, y)) return std::nullopt;
        return TPaint{{255, 255, 255}, 1};
    });
    const std::vector<TRgb> colours = picture.Resolve();
    const std::vector<TRgb> alpha = cover.Resolve();
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < colours.size(); ++i) {
        // Coverage comes from the white cover canvas: 255 inside, 0 outside, and in between on the
        // rounded edge.
        const float a = alpha[i].R;
        // Edge pixels were blended with the black outside the rounded square: undo that.
        const float k = a > 0.5f ? 255 / a : 0;
        for (float v : {colours[i].R * k, colours[i].G * k, colours[i].B * k})
            rgba.push_back(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
        rgba.push_back(static_cast<uint8_t>(std::clamp(std::lround(a), 0L, 255L)));
    }
    return rgba;
}

}  // namespace torvane::gen
