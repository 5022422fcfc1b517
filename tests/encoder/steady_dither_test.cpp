// Ordered dithering stays steady in time: a still source with a little noise, as video codecs
// leave it, and a slow fade keep each pixel on its panel level instead of flipping between
// levels from frame to frame (which the panel shows as flicker).

#include <gtest/gtest.h>

#include <random>

#include "encoder/LinearPicture.h"
#include "encoder/PanelQuantizer.h"

namespace torvane {
namespace {

// Pixels whose code differs between two pictures.
int Changed(const TPanelPicture& a, const TPanelPicture& b) {
    int changed = 0;
    for (int i = 0; i < kPanelPixels; ++i) changed += a[i] != b[i];
    return changed;
}

TLinearPicture Flat(float screen, std::mt19937& random, float noise) {
    std::uniform_real_distribution<float> jitter(-noise, noise);
    TLinearPicture picture;
    for (int i = 0; i < kPanelPixels; ++i)
        for (int c = 0; c < 3; ++c)
            picture.Pixel(i)[c] = ScreenToLinear(std::clamp(screen + jitter(random), 0.0f, 255.0f));
    return picture;
}

TEST(SteadyDither, NoisyStillSourcesDoNotFlicker) {
    for (const bool gamma : {true, false}) {
        const TPanelQuantizer quantizer(gamma, TDither::Ordered);
        for (const float screen : {250.0f, 235.0f, 128.0f, 40.0f}) {
            std::mt19937 random(7);
            TPanelPicture previous = quantizer.Quantize(Flat(screen, random, 1.5f));
            int withMemory = 0, without = 0;
            TPanelPicture plainPrevious = previous;
            for (int frame = 0; frame < 50; ++frame) {
                const TLinearPicture source = Flat(screen, random, 1.5f);
                const TPanelPicture steady = quantizer.Quantize(source, &previous);
                const TPanelPicture plain = quantizer.Quantize(source);
                withMemory += Changed(previous, steady);
                without += Changed(plainPrevious, plain);
                previous = steady;
                plainPrevious = plain;
            }
            EXPECT_EQ(withMemory, 0) << "screen " << screen << " gamma " << gamma;
            // The same noise without the previous picture does flip pixels: the test can tell.
            if (screen == 250.0f) {
                EXPECT_GT(without, 0) << gamma;
            }
        }
    }
}

TEST(SteadyDither, ASlowFadeMovesEachPixelOneWay) {
    const TPanelQuantizer quantizer(true, TDither::Ordered);
    std::mt19937 random(3);
    TPanelPicture previous = quantizer.Quantize(Flat(0, random, 0));
    std::vector<int> ups(kPanelPixels, 0), downs(kPanelPixels, 0);
    for (int step = 1; step <= 400; ++step) {  // 0 to 255 over 400 pictures, with noise
        const TPanelPicture next = quantizer.Quantize(
            Flat(std::min(255.0f, step * 255.0f / 400), random, 1.0f), &previous);
        for (int i = 0; i < kPanelPixels; ++i) {
            if (next[i] == previous[i]) continue;
            const int before = (previous[i] & 3) + (previous[i] >> 2 & 3) + (previous[i] >> 4 & 3);
            const int after = (next[i] & 3) + (next[i] >> 2 & 3) + (next[i] >> 4 & 3);
            (after > before ? ups : downs)[i]++;
        }
        previous = next;
    }
    for (int i = 0; i < kPanelPixels; ++i) EXPECT_EQ(downs[i], 0) << "pixel " << i;
}

}  // namespace
}  // namespace torvane
