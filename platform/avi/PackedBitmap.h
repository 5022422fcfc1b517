#pragma once
// A decoded video frame as a packed device-independent bitmap: the 40-byte bitmap info header, a
// colour table of 256 entries for 8-bit pictures, then the rows, bottom row first, each padded to a
// multiple of 4 bytes with zero bytes.
//
// The depth follows the frame: 8 bits with the frame's palette for palette frames (the fourth byte
// of each entry 0), 16 bits 5-5-5 (top bit 0) for 15-bit RGB frames, 32 bits (blue, green, red,
// alpha) for frames with an alpha channel, 24 bits (blue, green, red) for everything else.
//
// Threads: one thread at a time. The bytes stay valid until the next Pack or destruction.

#include <cstddef>
#include <cstdint>

#include "platform/avi/AvHandles.h"

namespace torvane {

class TPackedBitmap {
  public:
    // Largest width and height packed; larger frames are refused.
    static constexpr int MaxSide = 8192;

    // The depth a frame of this pixel format is packed at: 8, 16, 24 or 32.
    static int DepthFor(AVPixelFormat format);

    // Packs the frame; false when it is empty, too large or cannot be converted.
    bool Pack(const AVFrame& frame);
    const uint8_t* Data() const { return Buffer_.get() + Lead; }
    std::size_t Size() const { return Size_; }

  private:
    // Bytes before the header, so that the rows start on a 64-byte boundary (both 40 and
    // 40 + 1024 leave 40 over a multiple of 64).
    static constexpr std::size_t Lead = 24;

    bool Reserve(std::size_t size);
    uint8_t* Rows() { return Buffer_.get() + Lead + RowsAt_; }
    void WriteHeader(int width, int height, int depth);
    void CopyPalette(const AVFrame& frame);
    void CopyRows(const AVFrame& frame, int bytesPerPixel);
    void CopyRgb555Rows(const AVFrame& frame);
    bool ScaleRows(const AVFrame& frame, AVPixelFormat target, int bytesPerPixel);
    void ClearPadding(int usedBytes);

    TAvMemoryPtr Buffer_;
    std::size_t Capacity_ = 0;
    std::size_t Size_ = 0;
    std::size_t RowsAt_ = 0;
    int Stride_ = 0;
    int Height_ = 0;
    TSwsContextPtr Scaler_;
    AVPixelFormat ScalerFrom_ = AV_PIX_FMT_NONE;
    AVPixelFormat ScalerTo_ = AV_PIX_FMT_NONE;
    int ScalerWidth_ = 0;
    int ScalerHeight_ = 0;
    int ScalerRange_ = -1;
};

}  // namespace torvane
