/*
 * Assembles a whole PNG in memory and writes it in one go: the signature, a header chunk, one
 * zlib-compressed data chunk and an end chunk. ContactSheet lays equal-size RGB pictures into one
 * larger buffer, ready for WritePng with 3 channels.
 */
#include "tools/generators/PngFile.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace torvane::gen {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    // Writes the most significant byte first, as PNG requires, so 0x01020304 is written as 01 02
    // 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The length counts only the data, while the CRC covers the type and the data but not the
    // length.
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBE32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> raw;
    // pixels must hold height * stride bytes. Each row gets a leading filter byte of 0, so it is
    // stored unfiltered.
    const size_t stride = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride);
    }
    // compressBound gives the worst-case size, and compress2 shrinks packedSize to the real
    // length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    header.push_back(8);                      // bits per channel
    // Any channel count other than 4 is labelled RGB, so the pixels must then be 3 bytes each.
    header.push_back(channels == 4 ? 6 : 2);  // RGBA or RGB
    header.insert(header.end(), {0, 0, 0});   // compression, filter, interlace

    // This is the fixed eight-byte PNG signature.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // Returns false when the file could not be opened or written.
    return static_cast<bool>(out);
}

std::vector<uint8_t> ContactSheet(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                  int height, int columns, int zoom, int& sheetWidth,
                                  int& sheetHeight) {
    const int gap = 2;
    // Rounds up, so 10 pictures in 4 columns need 3 rows.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    // Each cell is the zoomed picture plus a 2-pixel gap, with one more gap at the far edge. Four
    // columns of 64-wide pictures at zoom 4 give 4 * 258 + 2 = 1034.
    sheetWidth = columns * (width * zoom + gap) + gap;
    sheetHeight = rows * (height * zoom + gap) + gap;
    // Every byte starts at 96, so the gaps and any unfilled cells stay grey.
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight * 3, 96);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int left = gap + static_cast<int>(i % columns) * (width * zoom + gap);
        const int top = gap + static_cast<int>(i / columns) * (height * zoom + gap);
        for (int y = 0; y < height * zoom; ++y)
            for (int x = 0; x < width * zoom; ++x) {
                // Zooms by nearest neighbour: cell pixel (x, y) reads source pixel (x / zoom, y /
                // zoom).
                const uint8_t* c =
                    &pictures[i][(static_cast<size_t>(y / zoom) * width + x / zoom) * 3];
                std::copy(
                    c, c + 3,
                    sheet.begin() + (static_cast<size_t>(top + y) * sheetWidth + left + x) * 3);
            }
    }
    return sheet;
}

}  // namespace torvane::gen
