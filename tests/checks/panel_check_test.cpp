// The panel measure of decoded pictures and the area rule of the flash count, on pictures built
// here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "checks/MovieCheck.h"
#include "checks/PanelMeasure.h"
#include "decoders/BitmapPicture.h"

namespace torvane {
namespace {

// A packed bitmap: header, colour table (8 bits), rows bottom first.
struct TBitmap {
    std::vector<uint8_t> Bytes;
    TBitmap(int width, int height, int bits) {
        const std::size_t table = bits == 8 ? 1024 : 0;
        Bytes.assign(sizeof(TBitmapInfoHeader) + table + RowStride(width, bits) * height, 0);
        TBitmapInfoHeader header;
        header.Width = width;
        header.Height = height;
        header.BitCount = static_cast<uint16_t>(bits);
        std::memcpy(Bytes.data(), &header, sizeof header);
    }
    const TBitmapInfoHeader& Header() const {
        return *reinterpret_cast<const TBitmapInfoHeader*>(Bytes.data());
    }
    uint8_t* Row(int bottomUp) {
        const auto& h = Header();
        return Bytes.data() + sizeof(TBitmapInfoHeader) + (h.BitCount == 8 ? 1024 : 0) +
               RowStride(h.Width, h.BitCount) * bottomUp;
    }
};

// Measures a bitmap as the checks see a decoded AVI frame: turned into the panel picture value.
bool MeasureBitmap(const TBitmap& bitmap, TPanelLight& panel) {
    TTickPicture picture;
    return TBitmapPicture::Fill(&bitmap.Header(), nullptr, true, picture) &&
           TPanelMeasure::Measure(picture, panel);
}

TEST(PanelMeasure, AnImgFramesCodesTakeTheirColours) {
    TTickPicture picture;
    picture.Table[5] = {255, 255, 255};
    std::fill(picture.Codes.begin() + 39 * 64, picture.Codes.end(), uint8_t{5});  // bottom row
    TPanelLight panel;
    ASSERT_TRUE(TPanelMeasure::Measure(picture, panel));
    EXPECT_FLOAT_EQ(panel.Luminance[39 * 64], 1.0f);
    EXPECT_FLOAT_EQ(panel.Luminance[0], 0.0f);
    EXPECT_NEAR(panel.Brightness, 100.0 / 40, 1e-9);
}

TEST(PanelMeasure, PaletteRowsBottomFirstAtThePanelSize) {
    TBitmap bitmap(64, 40, 8);
    uint8_t* colours = bitmap.Bytes.data() + sizeof(TBitmapInfoHeader);
    std::memset(colours + 4, 255, 3);   // entry 1 white
    std::memset(bitmap.Row(0), 1, 64);  // the bottom row
    TPanelLight panel;
    ASSERT_TRUE(MeasureBitmap(bitmap, panel));
    EXPECT_FLOAT_EQ(panel.Luminance[39 * 64], 1.0f);
    EXPECT_FLOAT_EQ(panel.Luminance[0], 0.0f);
    EXPECT_NEAR(panel.Brightness, 100.0 / 40, 1e-9);
}

TEST(PanelMeasure, LargerPicturesGiveEachPanelPixelTheMeanLightItCovers) {
    // 128 x 80, 24 bits: a white/black checkerboard of single pixels in the left half (mean
    // linear light 0.5, sRGB 188: level 2), pure red in the right half.
    TBitmap bitmap(128, 80, 24);
    for (int y = 0; y < 80; ++y) {
        uint8_t* row = bitmap.Row(y);
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = row + 3 * x;  // blue, green, red
            if (x < 64)
                std::memset(p, (x + y) % 2 ? 255 : 0, 3);
            else
                p[2] = 255;
        }
    }
    TPanelLight panel;
    ASSERT_TRUE(MeasureBitmap(bitmap, panel));
    EXPECT_NEAR(panel.Luminance[0], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(panel.Red[0], 0.0f);
    EXPECT_NEAR(panel.Luminance[63], 0.2126f, 1e-6);
    EXPECT_FLOAT_EQ(panel.Red[63], 320.0f);
    EXPECT_EQ(panel.SaturatedRed[63], 1);
    EXPECT_EQ(panel.SaturatedRed[0], 0);
    // Half the panel at level 2 in all channels, half at red 3: (6 + 3) / 2 of 9.
    EXPECT_NEAR(panel.Brightness, 100.0 * 4.5 / 9, 1e-9);
}

TEST(PanelMeasure, SixteenBitPicturesAndUnknownDepths) {
    TBitmap bitmap(8, 6, 16);
    for (int y = 0; y < 6; ++y)
        std::memset(bitmap.Row(y), 0xFF, 16);  // 5-5-5 white (top bit ignored)
    TPanelLight panel;
    ASSERT_TRUE(MeasureBitmap(bitmap, panel));
    EXPECT_FLOAT_EQ(panel.Luminance[2559], 1.0f);
    EXPECT_NEAR(panel.Brightness, 100.0, 1e-9);

    TBitmap odd(8, 6, 4);
    EXPECT_FALSE(MeasureBitmap(odd, panel));
}

// Pictures where the given rows are white and the rest black.
TPanelLight Rows(int first, int count) {
    TPanelLight picture;
    for (int p = first * 64; p < (first + count) * 64; ++p) picture.Luminance[p] = 1.0f;
    return picture;
}

TCheckResult FlashTwoParts(double areaPercent) {
    // Rows 0..5 and rows 20..25 (15 % each) flash at 5 Hz, half a period apart.
    TCheckOptions options;
    options.AreaPercent = areaPercent;
    TMovieCheck check(options);
    const TPanelLight dark = Rows(0, 0);
    TPanelLight both = Rows(0, 6);
    const TPanelLight lower = Rows(20, 6);
    for (int p = 20 * 64; p < 26 * 64; ++p) both.Luminance[p] = 1.0f;
    check.Show(dark, 5);
    for (int i = 0; i < 15; ++i) {
        check.Show(Rows(0, 6), 3);  // upper up
        check.Show(both, 2);        // lower up
        check.Show(lower, 3);       // upper down
        check.Show(dark, 2);        // lower down
    }
    check.EndPass();
    return check.Finish();
}

TEST(MovieCheck, FlashesOfSeparatePartsInTheSameSecondAddUpInArea) {
    const TCheckResult together = FlashTwoParts(25);
    EXPECT_FALSE(together.Passes());
    EXPECT_EQ(together.GeneralTransitions, 10);
    const TCheckResult apart = FlashTwoParts(35);
    EXPECT_TRUE(apart.Passes());
    EXPECT_EQ(apart.GeneralTransitions, 0);
}

TEST(MovieCheck, AreaShareInPanelPixels) {
    // The most pixels a change may cover and still not count.
    EXPECT_EQ(AreaPixels(25), 640);
    EXPECT_EQ(AreaPixels(20), 512);
    EXPECT_EQ(AreaPixels(0.001), 0);
    EXPECT_EQ(AreaPixels(100), 2559);  // the whole panel still counts
}

// Boundaries as the guidelines write them: a flashing area of exactly a quarter passes, one pixel
// more fails; exactly three flashes in a second pass, three and a half fail.
TEST(MovieCheck, BoundariesPassAndJustBeyondFail) {
    auto flash = [](int pixels, int hold, int ticks) {
        TPanelLight dark, lit;
        for (int p = 0; p < pixels; ++p) lit.Luminance[p] = 1.0f;
        TMovieCheck check{TCheckOptions{}};
        for (int t = 0; t < ticks; t += 2 * hold) {
            check.Show(dark, hold);
            check.Show(lit, hold);
        }
        check.EndPass();
        return check.Finish();
    };
    struct {
        int Pixels, Hold, Transitions;
        bool Passes;
    } cases[] = {{640, 5, 0, true}, {641, 5, 10, false}, {2560, 9, 6, true}, {2560, 7, 8, false}};
    for (const auto& c : cases) {
        const TCheckResult r = flash(c.Pixels, c.Hold, 270);  // whole cycles: no extra change
        EXPECT_EQ(r.GeneralTransitions, c.Transitions) << c.Pixels << " " << c.Hold;
        EXPECT_EQ(r.Passes(), c.Passes) << c.Pixels << " " << c.Hold;
    }
}

// 3.2 flashes a second for three seconds, 60 frames a second: between the frames that change,
// windows hold seven changes or six as changes leave them, but the failing windows overlap, so
// it is one stretch.
TEST(MovieCheck, OverlappingFailingWindowsMakeOneStretch) {
    TMovieCheck check{TCheckOptions{}};
    TPanelLight dark, lit;
    lit.Luminance.fill(1.0f);
    for (int i = 0; i < 60; ++i) check.ShowFor(dark, 1'000'000'000 / 60);
    for (int i = 0; i < 180; ++i)
        check.ShowFor((32 * i / 300) % 2 ? dark : lit, 1'000'000'000 / 60);
    for (int i = 0; i < 120; ++i) check.ShowFor(dark, 1'000'000'000 / 60);
    check.EndPass();
    const TCheckResult r = check.Finish();
    EXPECT_FALSE(r.Passes());
    ASSERT_EQ(r.Stretches.size(), 1u);
    EXPECT_NEAR(r.Stretches[0].FromSeconds, 1.0, 1e-6);
}

}  // namespace
}  // namespace torvane
