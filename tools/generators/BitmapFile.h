#pragma once
// Encoding an uncompressed 8-bit bitmap file: 14-byte file header, 40-byte info header, a colour
// table of 256 entries at offset 54, rows bottom first padded to 4 bytes. The two reserved words
// of the file header carry a point of the picture (the player reads the panel's place from them).

#include <cstdint>
#include <vector>

#include "tools/generators/PaletteQuantizer.h"

namespace torvane::gen {

struct TBitmapMark {
    uint16_t Left = 0;  // first reserved word, offset 6
    uint16_t Top = 0;   // second reserved word, offset 8
};

// pixels: width x height indices, top row first; palette: up to 256 entries (the rest black);
// importantColours goes into the info header's field of that name.
std::vector<uint8_t> EncodeBitmap8(int width, int height, const std::vector<uint8_t>& pixels,
                                   const std::vector<TRgb8>& palette, TBitmapMark mark,
                                   uint32_t importantColours);

}  // namespace torvane::gen
