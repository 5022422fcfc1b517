/*
 * Scales an AVI picture's RGB24 rows into linear panel values through the panel scaler, then turns
 * them back into screen bytes for the panel frame.
 */
#include "show/AviFitter.h"

#include <cmath>

namespace torvane {

TAviFitter::TAviFitter() : Scaler_(TFit::Contain, {0, 0, 0}), Frame_(av_frame_alloc()) {}

bool TAviFitter::Fit(const TTickPicture& picture, TPanelFrame& out) {
    if (!Frame_ || picture.IsImg() || picture.Width <= 0 || picture.Height <= 0) return false;
    // A buffer shorter than Width × Height × 3 bytes cannot hold the RGB24 rows.
    if (picture.Rgb.size() < static_cast<std::size_t>(picture.Width) * picture.Height * 3)
        return false;
    AVFrame& frame = *Frame_;
    frame.format = AV_PIX_FMT_RGB24;
    frame.width = picture.Width;
    frame.height = picture.Height;
    frame.sample_aspect_ratio = {1, 1};
    // The scaler only reads the rows.
    frame.data[0] = const_cast<uint8_t*>(picture.Rgb.data());
    frame.linesize[0] = picture.Width * 3;
    frame.data[1] = nullptr;
    TLinearPicture linear;
    const bool good = Scaler_.Scale(frame, linear);
    // The reused frame borrows the picture's buffer only for this call, so its pointer is cleared
    // before the early return as well; out is written only after a good scale.
    frame.data[0] = nullptr;
    if (!good) return false;
    out.Coded = false;
    for (int i = 0; i < PanelPixels * 3; ++i)
        out.Rgb[i] = static_cast<uint8_t>(std::lround(LinearToScreen(linear.Values[i])));
    return true;
}

}  // namespace torvane
