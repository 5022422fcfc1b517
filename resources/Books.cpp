/*
 * Gives the compiled-in bitmap bytes, or an empty span when the build has no picture.
 */
#include "resources/Books.h"

#include <cstddef>

#if TORVANE_HAVE_BOOKS
extern const uint8_t books_bitmap[];
extern const std::size_t books_bitmap_size;
#endif

namespace torvane {

std::span<const uint8_t> BooksResource() {
#if TORVANE_HAVE_BOOKS
    return {books_bitmap, books_bitmap_size};
#else
    return {};
#endif
}

}  // namespace torvane
