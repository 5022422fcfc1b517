/*
 * Scale works in three stages. Geometry places the source on the panel and picks k. libswscale
 * then converts the frame to planar RGB at k times the fitted size, and the overhang is cut by
 * offsets. The Average functions fold each k x k block into one panel pixel through the Linear_
 * table. The output starts filled with the background, so pixels outside the picture's rectangle
 * keep it. The scaling context is kept between frames and replaced by sws_getCachedContext when
 * the frame changes.
 */
#include "encoder/PanelScaler.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace torvane {

namespace {

constexpr int kMaxK = 4;
constexpr int kLargestImage = 4096;  // panel pixels each way, before the cut

int RoundAtLeastOne(double v) {
    return std::max(1, static_cast<int>(std::lround(v)));
}

}  // namespace

TPanelScaler::TPanelScaler(TFit fit, std::array<uint8_t, 3> background) : Fit_(fit) {
    // A precomputed linear value for each 8-bit screen value, looked up for every intermediate
    // pixel.
    for (int v = 0; v < 256; ++v) Linear_[v] = ScreenToLinear(static_cast<float>(v));
    for (int c = 0; c < 3; ++c) Background_[c] = Linear_[background[c]];
}

TFitGeometry TPanelScaler::Geometry(TFit fit, int width, int height, double sampleAspect) {
    // The test !(x > 0) also catches NaN.
    if (!(sampleAspect > 0) || !std::isfinite(sampleAspect)) sampleAspect = 1;
    const double displayWidth = width * sampleAspect;
    // Panel pixels per source unit, across (per display unit) and down.
    double scale = 1;
    // Contain takes the smaller scale so that both sides fit; Cover takes the larger so that both
    // fill.
    if (fit == TFit::Contain)
        scale = std::min(kPanelColumns / displayWidth, kPanelRows / double(height));
    else if (fit == TFit::Cover)
        scale = std::max(kPanelColumns / displayWidth, kPanelRows / double(height));
    const double imageWidth = fit == TFit::Stretch ? kPanelColumns : displayWidth * scale;
    const double imageHeight = fit == TFit::Stretch ? kPanelRows : height * scale;

    TFitGeometry g;
    // A picture of absurd shape is squeezed rather than scaled to a giant size to be cut.
    const int fullWidth = std::min(RoundAtLeastOne(imageWidth), kLargestImage);
    const int fullHeight = std::min(RoundAtLeastOne(imageHeight), kLargestImage);
    // For 1920 x 1080 square pixels, Contain gives scale 64/1920 and a 64 x 36 image, so Left is 0
    // and Top is 2. Across and down are 1920/128 and 1080/72, both 15, so K is clamped to 4 and
    // the image is 256 x 144.
    g.Width = std::min(kPanelColumns, fullWidth);
    g.Height = std::min(kPanelRows, fullHeight);
    // Integer halving puts the odd pixel of a gap on the right or bottom: for a width of 63, Left
    // is 0.
    g.Left = (kPanelColumns - g.Width) / 2;
    g.Top = (kPanelRows - g.Height) / 2;
    // Each intermediate pixel should cover about two source pixels each way or fewer.
    const int across = static_cast<int>(width / (2.0 * std::max(fullWidth, 1)));
    const int down = static_cast<int>(height / (2.0 * std::max(fullHeight, 1)));
    g.K = std::clamp(std::min(across, down), 1, kMaxK);
    g.ImageWidth = std::max(fullWidth, g.Width) * g.K;
    g.ImageHeight = std::max(fullHeight, g.Height) * g.K;
    // Cover on the same source gives scale 40/1080, an image of 71 x 40 and K 4, so ImageWidth is
    // 284 and CropLeft is (284 - 256) / 2 = 14.
    g.CropLeft = (g.ImageWidth - g.Width * g.K) / 2;
    g.CropTop = (g.ImageHeight - g.Height * g.K) / 2;
    return g;
}

bool TPanelScaler::Scale(const AVFrame& frame, TLinearPicture& out) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || frame.width <= 0 || frame.height <= 0) return false;
    // A missing or non-positive sample aspect counts as square.
    const double aspect = frame.sample_aspect_ratio.num > 0 && frame.sample_aspect_ratio.den > 0
                              ? av_q2d(frame.sample_aspect_ratio)
                              : 1.0;
    const TFitGeometry g = Geometry(Fit_, frame.width, frame.height, aspect);
    const bool alpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // Planar RGB out keeps an RGB source in RGB all the way (packed RGB out would go through
    // YUV inside libswscale and lose the exact colours).
    const AVPixelFormat outFormat = alpha ? AV_PIX_FMT_GBRAP : AV_PIX_FMT_GBRP;
    const int planes = alpha ? 4 : 3;

    // SWS_AREA averages the source down to the intermediate picture, which has K x K pixels per
    // panel pixel.
    Context_ = sws_getCachedContext(Context_, frame.width, frame.height, format, g.ImageWidth,
                                    g.ImageHeight, outFormat, SWS_AREA | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
    ContextOwner_.release();
    ContextOwner_.reset(Context_);
    if (!Context_) return false;
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, outRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(Context_, &inverse, &sourceRange, &table, &outRange, &brightness,
                                 &contrast, &saturation) >= 0) {
        // The frame's own colour matrix replaces the context's when it names one other than RGB.
        // Full-range sources are marked as such, and the output range is set to full.
        if (frame.colorspace != AVCOL_SPC_UNSPECIFIED && frame.colorspace != AVCOL_SPC_RGB)
            inverse = const_cast<int*>(sws_getCoefficients(frame.colorspace));
        if (frame.color_range == AVCOL_RANGE_JPEG) sourceRange = 1;
        sws_setColorspaceDetails(Context_, inverse, sourceRange, table, 1, brightness, contrast,
                                 saturation);
    }

    // The stride is rounded up to a multiple of 64; for example, 284 becomes 320.
    const int stride = (g.ImageWidth + 63) / 64 * 64;
    const std::size_t planeSize = static_cast<std::size_t>(stride) * g.ImageHeight;
    Buffer_.resize(planeSize * planes + 64);
    // libswscale's planar RGB order: green, blue, red, alpha.
    uint8_t* work[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    // Each plane follows the previous one in Buffer_.
    for (int p = 0; p < planes; ++p) work[p] = Buffer_.data() + p * planeSize, strides[p] = stride;
    if (sws_scale(Context_, frame.data, frame.linesize, 0, frame.height, work, strides) <= 0)
        return false;
    const uint8_t* channel[4] = {work[2], work[0], work[1], work[3]};  // red, green, blue, alpha

    // The background goes in first because the averaging writes only the picture's rectangle,
    // which leaves the bars.
    for (int i = 0; i < kPanelPixels; ++i) std::copy_n(Background_.data(), 3, out.Pixel(i));
    if (alpha)
        AverageOverBackground(g, channel, stride, out);
    else
        Average(g, channel, stride, out);
    return true;
}

// The sums run in the same order as AverageOverBackground's, whose terms for opaque pixels are
// the linear values themselves, so both give the same floats for an opaque picture.
void TPanelScaler::Average(const TFitGeometry& g, const uint8_t* const channel[4], int stride,
                           TLinearPicture& out) const {
    const float share = 1.0f / static_cast<float>(g.K * g.K);
    for (int y = 0; y < g.Height; ++y) {
        // Intermediate rows start at CropTop plus K per panel row, and columns likewise start from
        // CropLeft.
        const std::size_t top = static_cast<std::size_t>(g.CropTop + y * g.K) * stride;
        for (int x = 0; x < g.Width; ++x) {
            const std::size_t left = top + g.CropLeft + x * g.K;
            float* pixel = out.Pixel((g.Top + y) * kPanelColumns + g.Left + x);
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int j = 0; j < g.K; ++j) {
                    const uint8_t* row = channel[c] + left + static_cast<std::size_t>(j) * stride;
                    for (int i = 0; i < g.K; ++i) sum += Linear_[row[i]];
                }
                // share is 1 / K², so with K 4 each panel value is the mean of 16 linear values.
                pixel[c] = sum * share;
            }
        }
    }
}

void TPanelScaler::AverageOverBackground(const TFitGeometry& g, const uint8_t* const channel[4],
                                         int stride, TLinearPicture& out) const {
    const float share = 1.0f / static_cast<float>(g.K * g.K);
    for (int y = 0; y < g.Height; ++y) {
        for (int x = 0; x < g.Width; ++x) {
            float sum[3] = {0, 0, 0};
            for (int j = 0; j < g.K; ++j) {
                const std::size_t row = static_cast<std::size_t>(g.CropTop + y * g.K + j) * stride;
                for (int i = 0; i < g.K; ++i) {
                    const std::size_t at = row + g.CropLeft + x * g.K + i;
                    const float a = channel[3][at] / 255.0f;
                    // Each intermediate pixel is blended in linear light by its own alpha before
                    // averaging; alpha 0 gives the background.
                    for (int c = 0; c < 3; ++c)
                        sum[c] += a * Linear_[channel[c][at]] + (1 - a) * Background_[c];
                }
            }
            float* pixel = out.Pixel((g.Top + y) * kPanelColumns + g.Left + x);
            for (int c = 0; c < 3; ++c) pixel[c] = sum[c] * share;
        }
    }
}

}  // namespace torvane
