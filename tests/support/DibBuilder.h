#pragma once
// Builds device-independent bitmaps in memory for drawing tests: an info header, its colour table
// and the rows bottom first, in one block (the layout the decoders hand to drawing), and bitmap
// files with the layout of the background picture BOOKS.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "common/PictureTypes.h"

namespace torvane::test {

struct TColour {
    uint8_t Red, Green, Blue;
};

// A bitmap of width x height at bits per pixel whose pixel (x, y), top row 0, is pixel(x, y):
// a palette index for 8 bits, a colour otherwise. palette: the colour table of an 8-bit bitmap.
inline std::vector<uint8_t> BuildDib(int width, int height, int bits,
                                     const std::function<uint32_t(int, int)>& pixel,
                                     const std::vector<TColour>& palette = {}) {
    TBitmapInfoHeader header;
    header.Width = width;
    header.Height = height;
    header.BitCount = static_cast<uint16_t>(bits);
    header.ClrUsed = bits == 8 ? 256 : 0;
    const int stride = RowStride(width, bits);
    const std::size_t tableBytes = bits == 8 ? 256 * 4 : 0;
    std::vector<uint8_t> block(sizeof header + tableBytes + std::size_t(stride) * height, 0);
    std::memcpy(block.data(), &header, sizeof header);
    for (std::size_t i = 0; i < palette.size() && bits == 8; ++i) {
        uint8_t* entry = block.data() + sizeof header + 4 * i;
        entry[0] = palette[i].Blue;
        entry[1] = palette[i].Green;
        entry[2] = palette[i].Red;
    }
    uint8_t* rows = block.data() + sizeof header + tableBytes;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + std::size_t(height - 1 - y) * stride;  // bottom row first
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            switch (bits) {
                case 8:
                    row[x] = static_cast<uint8_t>(v);
                    break;
                case 16:
                    row[2 * x] = static_cast<uint8_t>(v);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                default:  // 24 or 32: v is 0xRRGGBB
                    uint8_t* p = row + x * (bits / 8);
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>(v >> 8);
                    p[2] = static_cast<uint8_t>(v >> 16);
                    break;
            }
        }
    }
    return block;
}

// A bitmap file like BOOKS: 14-byte file header with the panel's place in the reserved words, then
// an 8-bit bitmap of width x height filled with palette index fill.
inline std::vector<uint8_t> BuildBooks(int width, int height, uint16_t panelLeft, uint16_t panelTop,
                                       uint8_t fill, const std::vector<TColour>& palette) {
    const std::vector<uint8_t> dib = BuildDib(
        width, height, 8, [fill](int, int) { return fill; }, palette);
    std::vector<uint8_t> file(14 + dib.size(), 0);
    std::memcpy(file.data() + 14, dib.data(), dib.size());
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[6], &panelLeft, 2);
    std::memcpy(&file[8], &panelTop, 2);
    const uint32_t offset = 14 + 40 + 1024;
    std::memcpy(&file[10], &offset, 4);
    return file;
}

}  // namespace torvane::test
