/*
 * Reads the panel's placement and the picture size from the background bitmap BOOKS and checks
 * whether its pixel data can be drawn. ReadBooksLayout keeps the defaults unless the bytes reach
 * the height field. BooksPicture returns the info header only when the header, colour table and
 * rows all fit.
 */
#include "presentation/BooksLayout.h"

#include <cstdlib>
#include <cstring>

namespace torvane {
namespace {

constexpr std::size_t FileHeaderSize = 14;

template <typename T>
T ReadAt(std::span<const uint8_t> bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));  // little-endian, as the file
    return value;
}

}  // namespace

TBooksLayout ReadBooksLayout(std::span<const uint8_t> books) {
    TBooksLayout layout;
    // 26 is the end of the 4-byte height at offset 22.
    if (books.size() < 26) return layout;
    const int32_t left = ReadAt<uint16_t>(books, 6);
    const int32_t top = ReadAt<uint16_t>(books, 8);
    layout.Panel = {left, top, left + PanelWidth, top + PanelHeight};
    layout.Picture.Right = ReadAt<int32_t>(books, 18);
    layout.Picture.Bottom = ReadAt<int32_t>(books, 22);
    return layout;
}

const TBitmapInfoHeader* BooksPicture(std::span<const uint8_t> books) {
    if (books.size() < FileHeaderSize + sizeof(TBitmapInfoHeader)) return nullptr;
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(books.data() + FileHeaderSize);
    if (header->Size < sizeof(TBitmapInfoHeader) || header->Width <= 0 || header->Height == 0 ||
        header->BitCount == 0 || header->BitCount > 32)
        return nullptr;
    const uint64_t colours =
        header->BitCount <= 8 ? (header->ClrUsed ? header->ClrUsed : 1u << header->BitCount) : 0;
    // A negative height marks a top-down bitmap, so its absolute value counts rows; 64-bit
    // arithmetic keeps the product from overflowing.
    const uint64_t rows =
        uint64_t(RowStride(header->Width, header->BitCount)) * uint64_t(std::llabs(header->Height));
    const uint64_t needed = FileHeaderSize + uint64_t(header->Size) + 4 * colours + rows;
    return needed <= books.size() ? header : nullptr;
}

}  // namespace torvane
