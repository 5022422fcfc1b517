// Panel colours and fitting: pixels already in a displayed colour keep it under every dither,
// each mode does what it promises, and pictures of every shape land where --fit puts them.

#include <gtest/gtest.h>

#include <random>

#include "encoder/PanelQuantizer.h"
#include "encoder/PanelScaler.h"

namespace torvane {
namespace {

TLinearPicture Displayed(const TPanelQuantizer& q, const TPanelPicture& codes) {
    TLinearPicture picture;
    for (int i = 0; i < kPanelPixels; ++i)
        for (int c = 0; c < 3; ++c) picture.Pixel(i)[c] = ScreenToLinear(q.Displayed(codes[i])[c]);
    return picture;
}

TEST(PanelQuantizer, DisplayedColoursComeThroughUnchangedInEveryMode) {
    std::mt19937 random(5);
    TPanelPicture codes;
    for (int i = 0; i < kPanelPixels; ++i) codes.Set(i % 64, i / 64, random() & 63);
    for (bool gamma : {true, false}) {
        for (TDither dither : {TDither::None, TDither::Ordered, TDither::Diffusion}) {
            const TPanelQuantizer q(gamma, dither);
            const TLinearPicture source = Displayed(q, codes);
            EXPECT_EQ(q.Quantize(source), codes) << "gamma " << gamma << " dither " << int(dither);
            EXPECT_GT(q.Psnr(source, codes), 60);
        }
    }
}

TEST(PanelQuantizer, TheDisplayedColoursAreThePlayersTables) {
    const TPanelQuantizer on(true, TDither::None), off(false, TDither::None);
    EXPECT_EQ(on.Displayed(0), (std::array<uint8_t, 3>{12, 20, 8}));
    EXPECT_EQ(on.Displayed(TPanelPicture::Code(1, 2, 3)), (std::array<uint8_t, 3>{125, 206, 255}));
    EXPECT_EQ(off.Displayed(TPanelPicture::Code(1, 2, 3)), (std::array<uint8_t, 3>{85, 170, 255}));
}

TEST(PanelQuantizer, NearestIsPerceptualAndOrderedDitherKeepsTheMeanLight) {
    // A mid grey between levels 1 and 2 of the even scale: without dither one flat code, with
    // ordered dither a fixed pattern of the two levels whose mean light is the grey's.
    const float grey = (ScreenToLinear(85) + 3 * ScreenToLinear(170)) / 4;
    TLinearPicture source;
    for (float& v : source.Values) v = grey;
    const TPanelPicture flat = TPanelQuantizer(false, TDither::None).Quantize(source);
    for (int i = 1; i < kPanelPixels; ++i) ASSERT_EQ(flat[i], flat[0]);
    EXPECT_EQ(flat[0], TPanelPicture::Code(2, 2, 2));

    const TPanelPicture pattern = TPanelQuantizer(false, TDither::Ordered).Quantize(source);
    int upper = 0;
    for (int i = 0; i < kPanelPixels; ++i) {
        ASSERT_TRUE(pattern[i] == TPanelPicture::Code(1, 1, 1) ||
                    pattern[i] == TPanelPicture::Code(2, 2, 2));
        upper += pattern[i] == TPanelPicture::Code(2, 2, 2);
    }
    EXPECT_EQ(upper, kPanelPixels * 3 / 4);
    // The same picture again gives the same pattern: nothing crawls between frames.
    EXPECT_EQ(TPanelQuantizer(false, TDither::Ordered).Quantize(source), pattern);

    // Black on the gamma-corrected panel is the faint glow of level 0, the nearest it has.
    TLinearPicture black;
    EXPECT_EQ(TPanelQuantizer(true, TDither::Diffusion).Quantize(black)[100], 0);
}

TEST(PanelScaler, FitGeometry) {
    struct TCase {
        TFit Fit;
        int Width, Height;
        double Aspect;
        int Left, Top, W, H;  // panel pixels covered
        int CropLeft, CropTop, K;
    } cases[] = {
        {TFit::Contain, 1280, 720, 1, 0, 2, 64, 36, 0, 0, 4},         // 16:9: bars top and bottom
        {TFit::Contain, 640, 480, 1, 5, 0, 53, 40, 0, 0, 4},          // 4:3: bars left and right
        {TFit::Contain, 64, 40, 1, 0, 0, 64, 40, 0, 0, 1},            // the panel's own size
        {TFit::Contain, 720, 576, 64.0 / 45, 0, 2, 64, 36, 0, 0, 4},  // anamorphic 16:9 PAL
        {TFit::Cover, 1280, 720, 1, 0, 0, 64, 40, 14, 0, 4},          // 71 wide: 3.5 cut each side
        {TFit::Cover, 40, 40, 1, 0, 0, 64, 40, 0, 12, 1},             // square: 64 high, 24 cut
        {TFit::Stretch, 1280, 720, 1, 0, 0, 64, 40, 0, 0, 4},
        {TFit::Stretch, 8, 6, 1, 0, 0, 64, 40, 0, 0, 1},  // enlarged
    };
    for (const TCase& c : cases) {
        const TFitGeometry g = TPanelScaler::Geometry(c.Fit, c.Width, c.Height, c.Aspect);
        EXPECT_EQ(
            (std::array<int, 7>{g.Left, g.Top, g.Width, g.Height, g.CropLeft, g.CropTop, g.K}),
            (std::array<int, 7>{c.Left, c.Top, c.W, c.H, c.CropLeft, c.CropTop, c.K}))
            << "fit " << int(c.Fit) << " " << c.Width << "x" << c.Height;
        EXPECT_GE(g.ImageWidth, g.Width * g.K);
        EXPECT_GE(g.ImageHeight, g.Height * g.K);
    }
}

}  // namespace
}  // namespace torvane
