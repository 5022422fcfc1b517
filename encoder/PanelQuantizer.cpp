/*
 * The constructor reads the 64 displayed colours from the colour table and derives from them each
 * code's Oklab colour and each channel's four levels in linear light. Quantize then picks a code
 * per pixel: Nearest searches those Oklab colours, and OrderedCode compares each channel with the
 * levels and a Bayer threshold. Diffuse runs Nearest on a working copy while spreading the
 * remaining error.
 */
#include "encoder/PanelQuantizer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/Colour.h"
#include "decoders/DecoderIMG.h"
#include "encoder/Dither.h"

namespace torvane {

namespace {

// The level 0..3 of one channel: the upper of the two levels around value where value's share of
// the way between them exceeds threshold (0..1).
// previous: the channel's level in the previous picture (-1: none); kept while the share stays
// within the hold of the threshold.
int OrderedLevel(const std::array<float, 4>& levels, float value, float threshold, int previous) {
    // A value at or below the lowest level gives 0; at or above the top level the loop ends and
    // gives 3.
    if (value <= levels[0]) return 0;
    for (int i = 0; i < 3; ++i) {
        if (value < levels[i + 1]) {
            // With levels 0, 0.1, 0.4, 1 and value 0.25, the span is levels 1 to 2 and the share
            // is 0.15 / 0.3 = 0.5. A threshold of 0.4 gives level 2, but a previous level of 1
            // needs more than 0.525, so it stays 1.
            const float share = (value - levels[i]) / (levels[i + 1] - levels[i]);
            // A previous level at the upper end lowers the bar and one at the lower end raises it;
            // any other previous level uses the plain threshold.
            if (previous == i + 1)
                return share > threshold - TPanelQuantizer::OrderedHold ? i + 1 : i;
            if (previous == i) return share > threshold + TPanelQuantizer::OrderedHold ? i + 1 : i;
            return share > threshold ? i + 1 : i;
        }
    }
    return 3;
}

}  // namespace

TPanelQuantizer::TPanelQuantizer(bool gammaCorrection, TDither dither) : Dither_(dither) {
    std::array<TRGBQuad, 256> table{};
    SetPanelColours(std::span<TRGBQuad, 256>(table), gammaCorrection);
    for (int code = 0; code < 64; ++code) {
        // The panel colours sit at table entries 192 to 255, one per code.
        const TRGBQuad& entry = table[192 + code];
        Displayed_[code] = {entry.Red, entry.Green, entry.Blue};
        float linear[3];
        for (int c = 0; c < 3; ++c) linear[c] = ScreenToLinear(Displayed_[code][c]);
        Lab_[code] = LinearToOklab(linear);
    }
    for (int level = 0; level < 4; ++level) {
        // Codes 0, 21, 42, 63 hold the same level in all three channels.
        for (int c = 0; c < 3; ++c) Levels_[c][level] = ScreenToLinear(Displayed_[level * 21][c]);
    }
}

uint8_t TPanelQuantizer::Nearest(const float* linear) const {
    const std::array<float, 3> lab = LinearToOklab(linear);
    uint8_t best = 0;
    float bestDistance = 1e30f;
    for (int code = 0; code < 64; ++code) {
        const float dl = lab[0] - Lab_[code][0], da = lab[1] - Lab_[code][1],
                    db = lab[2] - Lab_[code][2];
        const float d = dl * dl + da * da + db * db;
        // Strict less-than keeps the lowest code on ties, and squared distances are enough to
        // compare.
        if (d < bestDistance) bestDistance = d, best = static_cast<uint8_t>(code);
    }
    return best;
}

uint8_t TPanelQuantizer::OrderedCode(const float* linear, int x, int y, int previous) const {
    const float threshold = BayerThreshold(x, y);
    auto level = [&](int c) {
        // Shifts the previous code down to this channel's two bits: red at 0, green at 2, blue at
        // 4.
        return OrderedLevel(Levels_[c], linear[c], threshold,
                            previous < 0 ? -1 : (previous >> (2 * c)) & 3);
    };
    return TPanelPicture::Code(level(0), level(1), level(2));
}

TPanelPicture TPanelQuantizer::Diffuse(const TLinearPicture& picture) const {
    TLinearPicture work = picture;
    TPanelPicture out;
    const auto choose = [&](int x, int y) {
        const float* p = work.Pixel(y * kPanelColumns + x);
        const uint8_t code = Nearest(p);
        out.Set(x, y, code);
        std::array<float, 3> error;
        // The error is taken against the chosen code's levels in linear light, not against its
        // Oklab colour.
        for (int c = 0; c < 3; ++c) error[c] = p[c] - Levels_[c][(code >> (2 * c)) & 3];
        return error;
    };
    const auto spread = [&](int x, int y, const std::array<float, 3>& error, float weight) {
        float* p = work.Pixel(y * kPanelColumns + x);
        // Clamped so that accumulated error cannot push a pixel outside 0..1.
        for (int c = 0; c < 3; ++c) p[c] = std::clamp(p[c] + error[c] * weight, 0.0f, 1.0f);
    };
    DiffuseErrors(kPanelColumns, kPanelRows, choose, spread);
    return out;
}

TPanelPicture TPanelQuantizer::Quantize(const TLinearPicture& picture,
                                        const TPanelPicture* previous) const {
    if (Dither_ == TDither::Diffusion) return Diffuse(picture);
    TPanelPicture out;
    for (int y = 0; y < kPanelRows; ++y) {
        for (int x = 0; x < kPanelColumns; ++x) {
            const float* p = picture.Pixel(y * kPanelColumns + x);
            // -1 tells OrderedCode there is no previous level; Nearest does not use it.
            const int before = previous ? (*previous)[y * kPanelColumns + x] : -1;
            out.Set(x, y, Dither_ == TDither::Ordered ? OrderedCode(p, x, y, before) : Nearest(p));
        }
    }
    return out;
}

double TPanelQuantizer::Psnr(const TLinearPicture& source, const TPanelPicture& panel) const {
    double sum = 0;
    for (int i = 0; i < kPanelPixels; ++i) {
        const float* p = source.Pixel(i);
        const auto& shown = Displayed(panel[i]);
        for (int c = 0; c < 3; ++c) {
            const double d = LinearToScreen(p[c]) - shown[c];
            sum += d * d;
        }
    }
    const double mse = sum / (kPanelPixels * 3);
    if (mse < 1e-10) return 100;
    // The mean squared error is per channel sample in 0..255; an mse of 1 gives 10 * log10(65025),
    // about 48.1 dB.
    return std::min(100.0, 10 * std::log10(255.0 * 255.0 / mse));
}

}  // namespace torvane
