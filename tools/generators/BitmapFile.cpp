/*
 * Builds a complete uncompressed 8-bit bitmap in memory: header fields are written little-endian
 * through Put16 and Put32, then a 256-entry colour table, then the indexed rows. The total byte
 * count is known before writing, so the vector is reserved once.
 */
#include "tools/generators/BitmapFile.h"

namespace torvane::gen {

namespace {

// Writes the low 16 bits of v, low byte first; Put32 writes two of these, low half first.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBitmap8(int width, int height, const std::vector<uint8_t>& pixels,
                                   const std::vector<TRgb8>& palette, TBitmapMark mark,
                                   uint32_t importantColours) {
    // Each row is padded to a multiple of 4 bytes: a width of 62 gives (62 + 3) & ~3 = 64.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(height);
    // 14 + 40 + 1024 = 1078: both headers plus 256 four-byte table entries, so the pixel data
    // starts right after the table.
    const uint32_t dataOffset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(dataOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + imageSize);
    Put16(out, mark.Left);
    Put16(out, mark.Top);
    Put32(out, dataOffset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));  // positive: bottom row first
    Put16(out, 1);                              // planes
    Put16(out, 8);                              // bits per pixel
    Put32(out, 0);                              // no compression
    Put32(out, imageSize);
    Put32(out, 0);  // horizontal resolution
    Put32(out, 0);  // vertical resolution
    Put32(out, 0);  // colours used: all 256
    Put32(out, importantColours);
    for (size_t i = 0; i < 256; ++i) {
        // Entries past palette.size() are written as black, so the table always has 256 entries.
        const TRgb8 c = i < palette.size() ? palette[i] : TRgb8{0, 0, 0};
        // Each table entry is stored as blue, green, red, then a zero byte.
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    }
    // pixels must hold at least width x height bytes, top row first. Walking y downward from
    // height - 1 writes the bottom row first, and each row is followed by stride - width zero
    // bytes.
    for (int y = height - 1; y >= 0; --y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        out.insert(out.end(), row, row + width);
        out.resize(out.size() + (stride - width), 0);
    }
    return out;
}

}  // namespace torvane::gen
