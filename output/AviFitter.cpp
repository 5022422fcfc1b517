/*
 * Lends the captured bitmap to a reused AVFrame without copying its rows. TPanelScaler fits that
 * frame in linear light, and each linear value is converted to a screen value in
 * picture.Frame.Rgb. The frame's data pointers are cleared after scaling, so Frame_ never keeps
 * pointers into the picture.
 */
#include "output/AviFitter.h"

#include <cmath>
#include <cstdlib>

namespace torvane {

TAviFitter::TAviFitter() : Scaler_(TFit::Contain, {0, 0, 0}), Frame_(av_frame_alloc()) {}

bool TAviFitter::Fit(TCapturedPicture& picture) {
    if (!Frame_) return false;
    const TBitmapInfoHeader& header = picture.Header;
    AVFrame& frame = *Frame_;
    // Only 8, 16, 24 and 32 bits map to a pixel format; any other bit count is refused.
    switch (header.BitCount) {
        case 8:
            frame.format = AV_PIX_FMT_PAL8;
            break;
        case 16:
            frame.format = AV_PIX_FMT_RGB555LE;
            break;
        case 24:
            frame.format = AV_PIX_FMT_BGR24;
            break;
        case 32:
            frame.format = AV_PIX_FMT_BGR0;
            break;
        default:
            return false;
    }
    const int height = std::abs(header.Height);
    const int stride = RowStride(header.Width, header.BitCount);
    // Refuses bitmaps shorter than their header claims, before any row is read.
    if (picture.Bits.size() < static_cast<std::size_t>(stride) * height) return false;
    frame.width = header.Width;
    frame.height = height;
    frame.sample_aspect_ratio = {1, 1};
    // Bottom-up rows: start at the last stored row and step backwards.
    const bool bottomUp = header.Height > 0;
    frame.data[0] =
        picture.Bits.data() + (bottomUp ? static_cast<std::size_t>(stride) * (height - 1) : 0);
    // Example: stride 192 and height 40 start at byte 192 × 39 = 7488 and step back by 192 bytes
    // per row.
    frame.linesize[0] = bottomUp ? -stride : stride;
    frame.data[1] = nullptr;
    if (header.BitCount == 8) {
        for (int i = 0; i < 256; ++i) {
            const TRGBQuad& c = picture.Palette[i];
            // Each palette entry is packed as opaque ARGB, the 32-bit form PAL8 reads.
            Palette_[i] = 0xff000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
        frame.data[1] = reinterpret_cast<uint8_t*>(Palette_.data());
        frame.linesize[1] = 0;
    }
    TLinearPicture linear;
    const bool good = Scaler_.Scale(frame, linear);
    frame.data[0] = frame.data[1] = nullptr;
    if (!good) return false;
    picture.Frame.Coded = false;
    for (int i = 0; i < PanelPixels * 3; ++i)
        picture.Frame.Rgb[i] = static_cast<uint8_t>(std::lround(LinearToScreen(linear.Values[i])));
    return true;
}

}  // namespace torvane
