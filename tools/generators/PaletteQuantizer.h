#pragma once
// Chooses a palette for a true-colour picture (median cut refined by k-means) and maps the picture
// onto it with error diffusion. Some entries can be fixed in advance: they keep their colour and
// index and take part in the mapping. Single-threaded; plain value type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tools/generators/RgbColour.h"

namespace torvane::gen {

using TRgb8 = std::array<uint8_t, 3>;  // red, green, blue

class TPaletteQuantizer {
  public:
    explicit TPaletteQuantizer(int size) : Size_(size) {}

    void Fix(int index, const TRgb8& colour) { Fixed_[index] = colour; }

    // A palette of Size entries for pixels: the fixed entries at their indices, the others chosen
    // for the picture and ordered from dark to light.
    std::vector<TRgb8> Build(const std::vector<TRgb>& pixels) const;

    // Maps every pixel to a palette index (0..palette.size()-1), diffusing the error.
    static std::vector<uint8_t> Dither(const std::vector<TRgb>& pixels, int width, int height,
                                       const std::vector<TRgb8>& palette, float diffusion);

    static int Nearest(const TRgb& c, const std::vector<TRgb8>& palette);

  private:
    int Size_;
    std::map<int, TRgb8> Fixed_;
};

}  // namespace torvane::gen
