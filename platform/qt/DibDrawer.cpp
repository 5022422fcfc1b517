/*
 * Turns pictures into RGB32 images and draws them scaled without smoothing. For a bitmap, ToImage
 * checks the header, clips the source rectangle to the bitmap, finds the rows (given, or after the
 * header and colour table) and converts each clipped row, reading bottom-up bitmaps from the last
 * stored row backwards. For a tick picture it reads either colour codes through the picture's
 * table or packed RGB triples. Draw converts into the member Scratch_, which is reused while the
 * clipped size stays the same, then DrawScratch places it in the part of dest that the clipped
 * rectangle covers.
 */
#include "platform/qt/DibDrawer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <QPainter>

namespace torvane {
namespace {

constexpr uint32_t BI_RGB = 0;

int ColourCount(const TBitmapInfoHeader& header) {
    // Pictures above 8 bits carry no colour table here, so the rows follow the header directly.
    if (header.BitCount > 8) return 0;
    const int full = 1 << header.BitCount;
    // A ClrUsed of 0, or one not below the full count, means the full table: 8 bits with ClrUsed
    // 16 gives 16 entries, with ClrUsed 0 gives 256.
    return header.ClrUsed > 0 && header.ClrUsed < static_cast<uint32_t>(full)
               ? static_cast<int>(header.ClrUsed)
               : full;
}

bool Supported(const TBitmapInfoHeader& header) {
    // Only uncompressed pictures with a positive width and a non-zero height pass; the sign of the
    // height gives the row order.
    if (header.Compression != BI_RGB || header.Width <= 0 || header.Height == 0) return false;
    return header.BitCount == 8 || header.BitCount == 16 || header.BitCount == 24 ||
           header.BitCount == 32;
}

// The palette of an 8-bit bitmap as RGB32 values; entries beyond the table are black.
std::array<QRgb, 256> PaletteOf(const TBitmapInfoHeader& header) {
    std::array<QRgb, 256> palette{};
    palette.fill(qRgb(0, 0, 0));
    // The colour table starts header.Size bytes after the header's start, so a header longer than
    // 40 bytes moves it.
    const auto* table =
        reinterpret_cast<const TRGBQuad*>(reinterpret_cast<const uint8_t*>(&header) + header.Size);
    const int count = ColourCount(header);
    for (int i = 0; i < count; ++i) palette[i] = qRgb(table[i].Red, table[i].Green, table[i].Blue);
    return palette;
}

inline uint8_t Expand5(unsigned v) {
    // Copies the top bits into the low three so the scale ends at 255: 31 gives 248 | 7 = 255, 16
    // gives 128 | 4 = 132, 0 stays 0.
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

void ConvertRow(const TBitmapInfoHeader& header, const std::array<QRgb, 256>& palette,
                const uint8_t* row, int left, int width, QRgb* out) {
    switch (header.BitCount) {
        case 8:
            for (int x = 0; x < width; ++x) out[x] = palette[row[left + x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + 2 * (left + x);
                // A little-endian 5-5-5 word: red in bits 10 to 14, green in 5 to 9, blue in 0 to
                // 4; bit 15 is not read.
                const unsigned v = p[0] | (p[1] << 8);
                out[x] = qRgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + 3 * (left + x);
                // Stored blue, green, red; qRgb makes each pixel opaque.
                out[x] = qRgb(p[2], p[1], p[0]);
            }
            break;
        default:  // 32
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + 4 * (left + x);
                // The fourth byte of each 32-bit pixel is not read.
                out[x] = qRgb(p[2], p[1], p[0]);
            }
            break;
    }
}

TRect32 ClipToSize(const TRect32& source, int32_t width, int32_t height) {
    // Intersects source with 0..width by 0..height; a source wholly outside gives right not
    // greater than left (or bottom not greater than top), which callers treat as empty.
    return {std::max(source.Left, 0), std::max(source.Top, 0), std::min(source.Right, width),
            std::min(source.Bottom, height)};
}

TRect32 ClipToBitmap(const TRect32& source, const TBitmapInfoHeader& header) {
    const int32_t width = header.Width;  // copies: the header's fields are unaligned
    return ClipToSize(source, width, std::abs(header.Height));
}

// The image of width x height, reusing the one given when it has that size.
void Prepare(QImage& image, int width, int height) {
    // A new image is left uninitialised, which is harmless because the conversion loops write
    // every pixel of it.
    if (image.size() != QSize(width, height) || image.format() != QImage::Format_RGB32)
        image = QImage(width, height, QImage::Format_RGB32);
}

}  // namespace

const uint8_t* TDibDrawer::RowsOf(const TBitmapInfoHeader& header, const uint8_t* rows) {
    if (rows) return rows;
    // Rows follow the header and 4 bytes per colour entry: an 8-bit picture with a full table
    // starts its rows at Size + 1024, a 24-bit one at Size.
    return reinterpret_cast<const uint8_t*>(&header) + header.Size + 4 * ColourCount(header);
}

bool TDibDrawer::ToImage(const TBitmapInfoHeader& header, const uint8_t* rows,
                         const TRect32& source, QImage& image) {
    if (!Supported(header)) return false;
    const TRect32 clip = ClipToBitmap(source, header);
    const int width = clip.Right - clip.Left;
    const int height = clip.Bottom - clip.Top;
    if (width <= 0 || height <= 0) return false;

    Prepare(image, width, height);
    const std::array<QRgb, 256> palette =
        header.BitCount == 8 ? PaletteOf(header) : std::array<QRgb, 256>{};
    const uint8_t* pixels = RowsOf(header, rows);
    const int32_t stride = RowStride(header.Width, header.BitCount);
    const int32_t bitmapHeight = std::abs(header.Height);
    const bool bottomUp = header.Height > 0;
    for (int y = 0; y < height; ++y) {
        const int32_t top = clip.Top + y;
        // A bottom-up bitmap stores its top row last: with a height of 100, picture row 0 is
        // stored row 99 and row 99 stored row 0.
        const int32_t stored = bottomUp ? bitmapHeight - 1 - top : top;
        // The offset is formed in ptrdiff_t, so stored times stride is not computed in 32 bits.
        ConvertRow(header, palette, pixels + static_cast<std::ptrdiff_t>(stored) * stride,
                   clip.Left, width, reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return true;
}

bool TDibDrawer::ToImage(const TTickPicture& picture, const TRect32& source, QImage& image) {
    if (picture.Width <= 0 || picture.Height <= 0) return false;
    // An AVI picture needs 3 bytes per pixel in packed rows: 320 x 200 needs at least 192000
    // bytes.
    if (!picture.IsImg() && picture.Rgb.size() < static_cast<std::size_t>(picture.Width) *
                                                     static_cast<std::size_t>(picture.Height) * 3)
        return false;
    const TRect32 clip = ClipToSize(source, picture.Width, picture.Height);
    const int width = clip.Right - clip.Left;
    const int height = clip.Bottom - clip.Top;
    if (width <= 0 || height <= 0) return false;

    Prepare(image, width, height);
    if (picture.IsImg()) {
        std::array<QRgb, PanelColours> colours;
        for (int code = 0; code < PanelColours; ++code) {
            const auto& c = picture.Table[code];
            colours[code] = qRgb(c[0], c[1], c[2]);
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* codes = picture.Codes.data() +
                                   static_cast<std::size_t>(clip.Top + y) * PanelWidth + clip.Left;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Each code is masked to its low six bits before the colour lookup.
            for (int x = 0; x < width; ++x) out[x] = colours[codes[x] & 63];
        }
        return true;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* rgb =
            picture.Rgb.data() +
            (static_cast<std::size_t>(clip.Top + y) * picture.Width + clip.Left) * 3;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The bytes are red, green, blue in that order, unlike the bitmap rows.
        for (int x = 0; x < width; ++x, rgb += 3) out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    return true;
}

bool TDibDrawer::Draw(QPainter& painter, const QRect& dest, const TBitmapInfoHeader& header,
                      const uint8_t* rows, const TRect32& source) {
    // An empty source is refused here because DrawScratch divides by its width and height.
    if (dest.isEmpty() || source.Right <= source.Left || source.Bottom <= source.Top) return false;
    if (!ToImage(header, rows, source, Scratch_)) return false;
    // The clip is worked out again the same way ToImage did, so it matches Scratch_'s size.
    DrawScratch(painter, dest, source, ClipToBitmap(source, header));
    return true;
}

bool TDibDrawer::Draw(QPainter& painter, const QRect& dest, const TTickPicture& picture,
                      const TRect32& source) {
    if (dest.isEmpty() || source.Right <= source.Left || source.Bottom <= source.Top) return false;
    if (!ToImage(picture, source, Scratch_)) return false;
    DrawScratch(painter, dest, source, ClipToSize(source, picture.Width, picture.Height));
    return true;
}

void TDibDrawer::DrawScratch(QPainter& painter, const QRect& dest, const TRect32& source,
                             const TRect32& clip) {
    // Where clipping to the picture cut the source, cut dest in proportion.
    const double sx = double(dest.width()) / (source.Right - source.Left);
    const double sy = double(dest.height()) / (source.Bottom - source.Top);
    // With source left -10 to 90 over a 90-wide picture and dest 200 wide, sx is 2: the clip runs
    // 0 to 90, so the image goes 20 pixels in and 180 wide.
    const QRectF target(dest.left() + (clip.Left - source.Left) * sx,
                        dest.top() + (clip.Top - source.Top) * sy, (clip.Right - clip.Left) * sx,
                        (clip.Bottom - clip.Top) * sy);
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // Smoothing is turned off for nearest-neighbour scaling, then the caller's setting is put
    // back.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, Scratch_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace torvane
