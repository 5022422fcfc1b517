/*
 * Turns a decoded frame, a bitmap info header followed by its colour table and pixel rows, into a
 * TTickPicture. Fill checks the header, finds the rows just after the colour table when none are
 * given, and passes to FillImg for panel frames or FillAvi for AVI pictures. FillImg accepts only
 * 8-bit 64 by 40 frames; it keeps the low six bits of each pixel as its code and takes colours
 * from table entries 192 to 255. FillAvi converts 8, 16, 24 or 32-bit pictures of any size into
 * unpadded RGB rows with the top row first.
 */
#include "decoders/BitmapPicture.h"

#include <array>
#include <cstdlib>

namespace torvane {
namespace {

const TRGBQuad* ColourTable(const TBitmapInfoHeader& header) {
    // The colour table begins header.Size bytes after the start of the header.
    return reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(&header) +
                                             header.Size);
}

// The entries of an 8-bit picture's colour table: ClrUsed when it is set and smaller than 256.
int ColourCount(const TBitmapInfoHeader& header) {
    if (header.BitCount != 8) return 0;
    const uint32_t used = header.ClrUsed;
    // A ClrUsed of zero, or 256 and above, means a full 256 entries; depths other than 8 bits have
    // no table.
    return used > 0 && used < 256 ? static_cast<int>(used) : 256;
}

// A 5-bit level widened to 8 bits by repeating its top bits (31 becomes 255).
uint8_t Widen5(uint32_t level) {
    // 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
    return static_cast<uint8_t>(level << 3 | level >> 2);
}

// One row of an AVI frame's pixels (blue, green, red in memory) as red, green, blue; the depth is
// chosen once a row, so that each loop is a plain copy the compiler can vectorise.
void ConvertRow(const uint8_t* row, int width, int bits,
                const std::array<std::array<uint8_t, 3>, 256>& palette, uint8_t* out) {
    switch (bits) {
        case 8:
            for (int x = 0; x < width; ++x, out += 3) {
                const std::array<uint8_t, 3>& c = palette[row[x]];
                out[0] = c[0], out[1] = c[1], out[2] = c[2];
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x, out += 3) {
                // A little-endian 16-bit pixel holds red in bits 10 to 14, green in 5 to 9 and
                // blue in 0 to 4; the top bit is ignored.
                const uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
                out[0] = Widen5(v >> 10 & 31), out[1] = Widen5(v >> 5 & 31);
                out[2] = Widen5(v & 31);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x, out += 3, row += 3)
                out[0] = row[2], out[1] = row[1], out[2] = row[0];
            break;
        // FillAvi lets only 32 bits reach here: four bytes a pixel, with the fourth skipped.
        default:
            for (int x = 0; x < width; ++x, out += 3, row += 4)
                out[0] = row[2], out[1] = row[1], out[2] = row[0];
            break;
    }
}

}  // namespace

bool TBitmapPicture::Fill(const TBitmapInfoHeader* header, const uint8_t* rows, bool avi,
                          TTickPicture& picture) {
    // A negative height is accepted and means rows top first; zero height or a non-positive width
    // is rejected.
    if (!header || header->Width <= 0 || header->Height == 0) return false;
    if (!rows)
        rows = reinterpret_cast<const uint8_t*>(ColourTable(*header)) +
               ColourCount(*header) * sizeof(TRGBQuad);
    return avi ? FillAvi(*header, rows, picture) : FillImg(*header, rows, picture);
}

bool TBitmapPicture::FillImg(const TBitmapInfoHeader& header, const uint8_t* rows,
                             TTickPicture& picture) {
    if (header.BitCount != 8 || header.Width != PanelWidth ||
        std::abs(header.Height) != PanelHeight)
        return false;
    FillColours(header, picture);
    const bool bottomUp = header.Height > 0;
    for (int y = 0; y < PanelHeight; ++y) {
        // A 64-byte row needs no padding, so rows are read at a plain PanelWidth stride.
        const uint8_t* row = rows + (bottomUp ? PanelHeight - 1 - y : y) * PanelWidth;
        for (int x = 0; x < PanelWidth; ++x)
            picture.Codes[y * PanelWidth + x] = static_cast<uint8_t>(row[x] & 0x3f);
    }
    picture.Kind = TTickPicture::TKind::Img;
    picture.Width = PanelWidth;
    picture.Height = PanelHeight;
    // Clearing Rgb keeps an IMG picture from carrying pixels left over from an earlier AVI frame.
    picture.Rgb.clear();
    return true;
}

bool TBitmapPicture::FillColours(const TBitmapInfoHeader& header, TTickPicture& picture) {
    // Entries 192 to 255 are read, so the table must hold all 256 entries.
    if (header.BitCount != 8) return false;
    const TRGBQuad* colours = ColourTable(header);
    for (int code = 0; code < PanelColours; ++code) {
        const TRGBQuad& entry = colours[PanelColourBase + code];
        picture.Table[code] = {entry.Red, entry.Green, entry.Blue};
    }
    return true;
}

bool TBitmapPicture::FillAvi(const TBitmapInfoHeader& header, const uint8_t* rows,
                             TTickPicture& picture) {
    const int bits = header.BitCount;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const int width = header.Width;
    const int height = std::abs(header.Height);
    // Source rows are padded to 4 bytes; a width of 63 at 24 bits gives 189 bytes padded to 192.
    const int stride = RowStride(width, bits);
    const bool bottomUp = header.Height > 0;
    // An 8-bit picture's codes past its table show black, as the drawing of bitmaps does.
    std::array<std::array<uint8_t, 3>, 256> palette{};
    const TRGBQuad* table = ColourTable(header);
    for (int i = 0; i < ColourCount(header); ++i)
        palette[i] = {table[i].Red, table[i].Green, table[i].Blue};
    // Output rows are width times 3 bytes with no padding.
    picture.Rgb.resize(static_cast<std::size_t>(width) * height * 3);
    uint8_t* out = picture.Rgb.data();
    for (int y = 0; y < height; ++y, out += static_cast<std::size_t>(width) * 3) {
        const uint8_t* row =
            rows + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * stride;
        ConvertRow(row, width, bits, palette, out);
    }
    picture.Kind = TTickPicture::TKind::Avi;
    picture.Width = width;
    picture.Height = height;
    return true;
}

}  // namespace torvane
