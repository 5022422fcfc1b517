/*
 * Keeps a supersampled RGB canvas that every drawing call paints through Shade. Shade visits the
 * samples whose centres lie in a box and lets a shader decide each sample's new colour. Resolve
 * then averages each pixel's samples into one colour. Coordinates are in output pixels, so drawing
 * looks the same whatever the sample count. Hash01 and ValueNoise give repeatable noise.
 */
#include "tools/generators/RgbCanvas.h"

#include <algorithm>
#include <cmath>

namespace torvane::gen {

// Mixes the seed and coordinates into 32 bits, then divides the top 24 bits by 2^24. The result
// lies in [0, 1) and is always the same for the same inputs.
float Hash01(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Blends the hashes at the four lattice corners bilinearly, with weights smoothed by 3f^2 - 2f^3
// so the slope is zero at whole numbers. At integer x and y the result is that corner's hash, and
// at fx 0.5 the weight is 0.5.
float ValueNoise(float x, float y, uint32_t seed) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Storage is row-major, (width * samples) by (height * samples) samples.
TRgbCanvas::TRgbCanvas(int width, int height, int samples)
    : Width_(width),
      Height_(height),
      Samples_(samples),
      Data_(static_cast<size_t>(width * samples) * height * samples) {}

void TRgbCanvas::Shade(float x0, float y0, float x1, float y1, const TShader& shader) {
    const int w = Width_ * Samples_, h = Height_ * Samples_;
    // The sample bounds are clamped to the canvas, so shapes may extend off it.
    const int sx0 = std::max(0, static_cast<int>(std::floor(x0 * Samples_)));
    const int sy0 = std::max(0, static_cast<int>(std::floor(y0 * Samples_)));
    const int sx1 = std::min(w, static_cast<int>(std::ceil(x1 * Samples_)));
    const int sy1 = std::min(h, static_cast<int>(std::ceil(y1 * Samples_)));
    for (int sy = sy0; sy < sy1; ++sy) {
        const float y = (sy + 0.5f) / Samples_;
        // Only samples whose centres lie in [x0, x1) x [y0, y1) are painted: with 4 samples per
        // pixel and x0 1.1, sample 4 has its centre at 1.125 and is kept.
        if (y < y0 || y >= y1) continue;
        for (int sx = sx0; sx < sx1; ++sx) {
            const float x = (sx + 0.5f) / Samples_;
            if (x < x0 || x >= x1) continue;
            TRgb& s = Data_[static_cast<size_t>(sy) * w + sx];
            // A shader that returns nothing leaves the sample as it is. Otherwise alpha is clamped
            // to 0..1 before mixing.
            if (auto p = shader(x, y, s)) s = Mix(s, p->Colour, std::clamp(p->Alpha, 0.0f, 1.0f));
        }
    }
}

void TRgbCanvas::FillRect(float x0, float y0, float x1, float y1, const TRgb& colour, float alpha) {
    Shade(x0, y0, x1, y1, [&](float, float, const TRgb&) { return TPaint{colour, alpha}; });
}

void TRgbCanvas::FillEllipse(float cx, float cy, float rx, float ry, const TRgb& colour,
                             float alpha) {
    Shade(cx - rx, cy - ry, cx + rx, cy + ry,
          [&](float x, float y, const TRgb&) -> std::optional<TPaint> {
              const float dx = (x - cx) / rx, dy = (y - cy) / ry;
              // Points exactly on the rim count as inside.
              if (dx * dx + dy * dy > 1) return std::nullopt;
              return TPaint{colour, alpha};
          });
}

void TRgbCanvas::FillPolygon(const std::vector<float>& xy, const TRgb& colour, float alpha) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // xy holds x, y pairs, and a trailing odd value is ignored.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        x0 = std::min(x0, xy[i]);
        x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]);
        y1 = std::max(y1, xy[i + 1]);
    }
    const size_t n = xy.size() / 2;
    Shade(x0, y0, x1, y1, [&](float x, float y, const TRgb&) -> std::optional<TPaint> {
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // This is an even-odd crossing test along a ray to the right. Its first condition
            // ensures yi != yj, so the division is defined.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (!inside) return std::nullopt;
        return TPaint{colour, alpha};
    });
}

void TRgbCanvas::AddGlow(float cx, float cy, float rx, float ry, const TRgb& colour,
                         float strength) {
    Shade(cx - rx, cy - ry, cx + rx, cy + ry,
          [&](float x, float y, const TRgb& below) -> std::optional<TPaint> {
              const float dx = (x - cx) / rx, dy = (y - cy) / ry;
              const float d = std::sqrt(dx * dx + dy * dy);
              if (d >= 1) return std::nullopt;
              // The fall-off is quadratic: full strength at the centre, a quarter of it halfway
              // out and none at the rim.
              const float f = strength * (1 - d) * (1 - d);
              // The colour is added to what lies below and painted with alpha 1, so values may
              // pass 255 until Resolve.
              return TPaint{Add(below, Scale(colour, f)), 1};
          });
}

std::vector<TRgb> TRgbCanvas::Resolve() const {
    std::vector<TRgb> out(static_cast<size_t>(Width_) * Height_);
    const int w = Width_ * Samples_;
    const float n = static_cast<float>(Samples_ * Samples_);
    for (int y = 0; y < Height_; ++y)
        for (int x = 0; x < Width_; ++x) {
            TRgb sum;
            for (int j = 0; j < Samples_; ++j)
                for (int i = 0; i < Samples_; ++i) {
                    const TRgb& s =
                        Data_[static_cast<size_t>(y * Samples_ + j) * w + x * Samples_ + i];
                    // Each sample is capped at 255 before averaging, so one overbright sample
                    // cannot lift the whole pixel. Values below 0 are not raised.
                    sum = Add(
                        sum, {std::min(s.R, 255.0f), std::min(s.G, 255.0f), std::min(s.B, 255.0f)});
                }
            // Acts as a box filter: with 2 samples per axis, each pixel is the mean of 4 samples.
            out[static_cast<size_t>(y) * Width_ + x] = Scale(sum, 1 / n);
        }
    return out;
}

}  // namespace torvane::gen
