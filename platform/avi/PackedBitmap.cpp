/*
 * Turns a decoded AVFrame into one bottom-up bitmap in a reused buffer: an info header, then a
 * 256-entry palette for 8-bit pictures, then rows padded to the stride. Pack picks the depth from
 * the pixel format with DepthFor, sizes the buffer with Reserve and writes the header. It then
 * either copies rows directly, when the frame already has the target layout, or converts them with
 * a swscale context that is kept and rebuilt only when format, size or range change. Every row
 * path ends by zeroing the padding bytes after each row.
 */
#include "platform/avi/PackedBitmap.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "common/PictureTypes.h"

namespace torvane {
namespace {

constexpr std::size_t HeaderBytes = sizeof(TBitmapInfoHeader);
constexpr std::size_t PaletteBytes = 256 * sizeof(TRGBQuad);

// Both byte orders and both channel orders of 15-bit RGB count, so each of them is packed at 16
// bits.
bool IsRgb555(AVPixelFormat format) {
    return format == AV_PIX_FMT_RGB555LE || format == AV_PIX_FMT_RGB555BE ||
           format == AV_PIX_FMT_BGR555LE || format == AV_PIX_FMT_BGR555BE;
}

// The JPEG-range formats are their plain counterparts with full colour range.
AVPixelFormat PlainFormat(AVPixelFormat format, int& fullRange) {
    // fullRange is only ever set here, never cleared, so a range already taken from color_range is
    // kept. For example, YUVJ420P becomes YUV420P with fullRange 1.
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = 1;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = 1;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = 1;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = 1;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            fullRange = 1;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

}  // namespace

// Palette is tested before alpha, so a palette format is 8 bits whatever its other flags. A format
// with no descriptor falls back to 24.
int TPackedBitmap::DepthFor(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor) return 24;
    if (descriptor->flags & AV_PIX_FMT_FLAG_PAL) return 8;
    if (IsRgb555(format)) return 16;
    if (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) return 32;
    return 24;
}

bool TPackedBitmap::Pack(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // MaxSide bounds each side before any size arithmetic, and an unknown format is refused before
    // DepthFor would call it 24.
    if (frame.width <= 0 || frame.height <= 0 || frame.width > MaxSide || frame.height > MaxSide ||
        !av_pix_fmt_desc_get(format)) {
        return false;
    }
    const int depth = DepthFor(format);
    Stride_ = RowStride(frame.width, depth);
    Height_ = frame.height;
    // The rows follow the header, and for 8-bit pictures also the palette of 256 four-byte
    // entries.
    RowsAt_ = HeaderBytes + (depth == 8 ? PaletteBytes : 0);
    if (!Reserve(RowsAt_ + static_cast<std::size_t>(Stride_) * Height_)) return false;
    WriteHeader(frame.width, frame.height, depth);
    switch (depth) {
        case 8:
            // An 8-bit picture needs its palette in data[1].
            if (!frame.data[1]) return false;
            CopyPalette(frame);
            CopyRows(frame, 1);
            return true;
        case 16:
            // Only little-endian RGB555 in this channel order is copied directly; the other three
            // variants are converted to it by swscale.
            if (format == AV_PIX_FMT_RGB555LE) {
                CopyRgb555Rows(frame);
                return true;
            }
            return ScaleRows(frame, AV_PIX_FMT_RGB555LE, 2);
        case 32:
            if (format == AV_PIX_FMT_BGRA) {
                CopyRows(frame, 4);
                return true;
            }
            return ScaleRows(frame, AV_PIX_FMT_BGRA, 4);
        default:
            if (format == AV_PIX_FMT_BGR24) {
                CopyRows(frame, 3);
                return true;
            }
            return ScaleRows(frame, AV_PIX_FMT_BGR24, 3);
    }
}

// The buffer only grows, so a smaller picture reuses the larger allocation while Size_ records the
// bytes in use. On allocation failure the old buffer is gone, and Size_ and Capacity_ are both 0.
bool TPackedBitmap::Reserve(std::size_t size) {
    Size_ = 0;
    if (size + Lead > Capacity_) {
        Buffer_.reset(static_cast<uint8_t*>(av_mallocz(size + Lead)));
        Capacity_ = Buffer_ ? size + Lead : 0;
        if (!Buffer_) return false;
    }
    Size_ = size;
    return true;
}

void TPackedBitmap::WriteHeader(int width, int height, int depth) {
    TBitmapInfoHeader header;
    header.Width = width;
    header.Height = height;
    header.BitCount = static_cast<uint16_t>(depth);
    // SizeImage counts the padded rows, Stride_ bytes each, not just the pixels.
    header.SizeImage = static_cast<uint32_t>(Stride_) * static_cast<uint32_t>(height);
    header.ClrUsed = depth == 8 ? 256 : 0;
    std::memcpy(Buffer_.get() + Lead, &header, sizeof header);
}

void TPackedBitmap::CopyPalette(const AVFrame& frame) {
    // FFmpeg's palette entries are native 32-bit 0xAARRGGBB words.
    uint8_t* table = Buffer_.get() + Lead + HeaderBytes;
    for (int i = 0; i < 256; ++i) {
        uint32_t argb;
        std::memcpy(&argb, frame.data[1] + 4 * i, 4);
        // The low three bytes of each word are stored in order, followed by a 0 byte in place of
        // alpha.
        const TRGBQuad entry{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb >> 16), 0};
        std::memcpy(table + 4 * i, &entry, 4);
    }
}

void TPackedBitmap::CopyRows(const AVFrame& frame, int bytesPerPixel) {
    const int used = frame.width * bytesPerPixel;
    for (int y = 0; y < Height_; ++y) {
        const uint8_t* source = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        // Frame row y goes to bitmap row Height_ - 1 - y, so the bottom row comes first. Only
        // width times bytesPerPixel bytes are copied, never the frame's own line padding.
        std::memcpy(Rows() + static_cast<std::size_t>(Height_ - 1 - y) * Stride_, source, used);
    }
    ClearPadding(used);
}

void TPackedBitmap::CopyRgb555Rows(const AVFrame& frame) {
    for (int y = 0; y < Height_; ++y) {
        const uint8_t* source = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        uint8_t* target = Rows() + static_cast<std::size_t>(Height_ - 1 - y) * Stride_;
        for (int x = 0; x < frame.width; ++x) {
            target[2 * x] = source[2 * x];
            // The top bit of each pixel's high byte is cleared, leaving only the 15 colour bits.
            target[2 * x + 1] = source[2 * x + 1] & 0x7F;
        }
    }
    ClearPadding(frame.width * 2);
}

bool TPackedBitmap::ScaleRows(const AVFrame& frame, AVPixelFormat target, int bytesPerPixel) {
    // The range comes from color_range, and PlainFormat may then set it for the JPEG-range
    // formats.
    int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const AVPixelFormat from = PlainFormat(static_cast<AVPixelFormat>(frame.format), fullRange);
    if (!Scaler_ || from != ScalerFrom_ || target != ScalerTo_ || frame.width != ScalerWidth_ ||
        frame.height != ScalerHeight_ || fullRange != ScalerRange_) {
        // Input and output have the same size with point sampling, so only the pixel format
        // changes.
        Scaler_.reset(sws_getContext(frame.width, frame.height, from, frame.width, frame.height,
                                     target, SWS_POINT, nullptr, nullptr, nullptr));
        if (!Scaler_) return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        // The source range follows fullRange and the destination range is 0; brightness is 0, and
        // contrast and saturation are 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(Scaler_.get(), coefficients, fullRange, coefficients, 0, 0,
                                 1 << 16, 1 << 16);
        ScalerFrom_ = from;
        ScalerTo_ = target;
        ScalerWidth_ = frame.width;
        ScalerHeight_ = frame.height;
        ScalerRange_ = fullRange;
    }
    // Bottom row first: start at the last row and step backwards.
    uint8_t* targets[4] = {Rows() + static_cast<std::size_t>(Height_ - 1) * Stride_, nullptr,
                           nullptr, nullptr};
    const int strides[4] = {-Stride_, 0, 0, 0};
    // Anything short of the full height counts as a failure.
    if (sws_scale(Scaler_.get(), frame.data, frame.linesize, 0, frame.height, targets, strides) !=
        frame.height) {
        return false;
    }
    ClearPadding(frame.width * bytesPerPixel);
    return true;
}

void TPackedBitmap::ClearPadding(int usedBytes) {
    // Rows that fill the stride exactly have no padding to clear.
    if (usedBytes >= Stride_) return;
    for (int y = 0; y < Height_; ++y) {
        std::memset(Rows() + static_cast<std::size_t>(y) * Stride_ + usedBytes, 0,
                    Stride_ - usedBytes);
    }
}

}  // namespace torvane
