#pragma once
// A floating-point RGB picture drawn with supersampling: every drawing call is given in picture
// pixels and evaluated at Samples x Samples points per pixel, and Resolve averages them down to
// the picture's own size. Used by the generators only; single-threaded, plain value type.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/generators/RgbColour.h"

namespace torvane::gen {

// A colour with coverage, returned by shaders; Alpha 0 leaves the sample as it is.
struct TPaint {
    TRgb Colour;
    float Alpha = 1;
};

// A deterministic hash of integer coordinates to [0, 1), for textures and random choices.
float Hash01(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1) over real coordinates.
float ValueNoise(float x, float y, uint32_t seed);

class TRgbCanvas {
  public:
    TRgbCanvas(int width, int height, int samples);

    int Width() const { return Width_; }
    int Height() const { return Height_; }

    // Calls shader for every sample centre inside [x0, x1) x [y0, y1) (picture pixels) and blends
    // the returned paint over the sample. shader gets picture coordinates and the current colour.
    using TShader = std::function<std::optional<TPaint>(float x, float y, const TRgb& below)>;
    void Shade(float x0, float y0, float x1, float y1, const TShader& shader);

    void FillRect(float x0, float y0, float x1, float y1, const TRgb& colour, float alpha = 1);
    void FillEllipse(float cx, float cy, float rx, float ry, const TRgb& colour, float alpha = 1);
    // Even-odd fill of a closed polygon given as x, y pairs.
    void FillPolygon(const std::vector<float>& xy, const TRgb& colour, float alpha = 1);
    // Adds light falling off smoothly from the centre to zero at radius.
    void AddGlow(float cx, float cy, float rx, float ry, const TRgb& colour, float strength);

    // The picture at its own size, each pixel the mean of its samples.
    std::vector<TRgb> Resolve() const;

  private:
    int Width_, Height_, Samples_;
    std::vector<TRgb> Data_;  // (Width_ * Samples_) x (Height_ * Samples_)
};

}  // namespace torvane::gen
