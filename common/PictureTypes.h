#pragma once
// Device-independent bitmap layouts handed from the decoders to drawing: the 40-byte bitmap info
// header of the bitmap file format, its colour-table entries, and a rectangle of the picture.

#include <cstdint>

namespace torvane {

#pragma pack(push, 1)
struct TBitmapInfoHeader {
    uint32_t Size = 40;
    int32_t Width = 0;
    int32_t Height = 0;  // positive: rows bottom first
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
};

struct TRGBQuad {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint8_t Reserved = 0;
};
#pragma pack(pop)

static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(sizeof(TRGBQuad) == 4);

// Left, top, right, bottom; right and bottom exclusive; rows counted from the top.
struct TRect32 {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect32&) const = default;
};

// Bytes of one pixel row, padded to a multiple of 4.
constexpr int32_t RowStride(int32_t width, int32_t bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

}  // namespace torvane
