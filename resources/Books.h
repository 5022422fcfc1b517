#pragma once
// The background picture BOOKS, compiled into the program: an uncompressed 8-bit bitmap file
// (14-byte file header, 40-byte info header, 256-entry colour table at offset 54, rows bottom
// first). The two reserved words of the file header (offsets 6 and 8) hold the panel's place in the
// picture: left and top of the 64 x 40 frame.

#include <cstdint>
#include <span>

namespace torvane {

// The bytes of the bitmap file; empty when the program was built without the picture.
std::span<const uint8_t> BooksResource();

}  // namespace torvane
