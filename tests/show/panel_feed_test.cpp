// The road of a frame to the panel: the decoders' bitmaps (an IMG frame's rows bottom first,
// colour codes from entry PanelColourBase on, its colour table the displayed colours; AVI bitmaps
// of the four depths) become the picture value, and the show's feed turns that into the panel
// frame, an AVI fitted as the encoder fits video (whole picture, centred, black bars).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decoders/BitmapPicture.h"
#include "output/PanelOutput.h"
#include "show/PanelFeed.h"

namespace torvane {
namespace {

// A bitmap as the decoders hand it out: header, colour table (8 bits) and rows bottom first.
struct TBitmap {
    std::vector<uint8_t> Block;  // header and colour table
    std::vector<uint8_t> Rows;
    const TBitmapInfoHeader* Header() const {
        return reinterpret_cast<const TBitmapInfoHeader*>(Block.data());
    }
};

TBitmap MakeBitmap(int width, int height, int bits) {
    TBitmap b;
    b.Block.resize(sizeof(TBitmapInfoHeader) + (bits == 8 ? 256 * 4 : 0));
    TBitmapInfoHeader header;
    header.Width = width, header.Height = height, header.BitCount = static_cast<uint16_t>(bits);
    std::memcpy(b.Block.data(), &header, sizeof header);
    b.Rows.assign(static_cast<size_t>(RowStride(width, bits)) * height, 0);
    return b;
}

TEST(PanelFeed, ImgFrameBecomesCodesTopRowFirst) {
    TBitmap b = MakeBitmap(64, 40, 8);
    auto* table = reinterpret_cast<TRGBQuad*>(b.Block.data() + 40);
    for (int c = 0; c < 64; ++c)
        table[PanelColourBase + c] = {uint8_t(c), uint8_t(c + 1), uint8_t(c + 2), 0};
    for (int row = 0; row < 40; ++row)  // stored row 0 is the bottom row
        for (int x = 0; x < 64; ++x)
            b.Rows[row * 64 + x] = static_cast<uint8_t>(PanelColourBase + (39 - row + x) % 64);
    TTickPicture picture;
    ASSERT_TRUE(TBitmapPicture::Fill(b.Header(), b.Rows.data(), false, picture));
    EXPECT_TRUE(picture.IsImg());
    EXPECT_EQ(picture.ColourAt(3, 2), (std::array<uint8_t, 3>{7, 6, 5}));  // code 5
    TPanelOutput output(nullptr);
    TPanelFeed feed(output);
    TPanelFrame frame;
    ASSERT_TRUE(feed.ToFrame(picture, frame));
    EXPECT_TRUE(frame.Coded);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(frame.Codes[y * 64 + x], (y + x) % 64);
    EXPECT_EQ(frame.Displayed[5], (std::array<uint8_t, 3>{7, 6, 5}));  // red, green, blue
    // Not an IMG picture: nothing taken.
    TBitmap wrong = MakeBitmap(32, 40, 8);
    EXPECT_FALSE(TBitmapPicture::Fill(wrong.Header(), wrong.Rows.data(), false, picture));
}

TEST(PanelFeed, AviPicturesAreFittedWholeWithBlackBars) {
    struct TCase {
        int Width, Height, Bits;
        int FirstLitRow, LastLitRow;  // rows of the panel the picture covers
    };
    const TCase cases[] = {
        {128, 80, 24, 0, 39},  {64, 40, 32, 0, 39}, {320, 100, 24, 10, 29},
        {160, 100, 16, 0, 39}, {128, 80, 8, 0, 39},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width * 1000 + c.Bits);
        TBitmap b = MakeBitmap(c.Width, c.Height, c.Bits);
        // The whole picture one colour: red 200, green 100, blue 50 (5-5-5: 25, 12, 6 of 31).
        const int stride = RowStride(c.Width, c.Bits);
        std::array<int, 3> expected{200, 100, 50};
        for (int row = 0; row < c.Height; ++row) {
            for (int x = 0; x < c.Width; ++x) {
                uint8_t* p = &b.Rows[row * stride + x * c.Bits / 8];
                if (c.Bits == 24 || c.Bits == 32) p[0] = 50, p[1] = 100, p[2] = 200;
                if (c.Bits == 16) {
                    const uint16_t v = 25 << 10 | 12 << 5 | 6;
                    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
                }
                if (c.Bits == 8) p[0] = 7;
            }
        }
        if (c.Bits == 8) reinterpret_cast<TRGBQuad*>(b.Block.data() + 40)[7] = {50, 100, 200, 0};
        // 5 bits a colour: within one step of the 5-bit scale (expanded by shifting or scaling).
        int tolerance = 3;
        if (c.Bits == 16) expected = {25 * 255 / 31, 12 * 255 / 31, 6 * 255 / 31}, tolerance = 8;
        TTickPicture picture;
        ASSERT_TRUE(TBitmapPicture::Fill(b.Header(), b.Rows.data(), true, picture));
        EXPECT_EQ(picture.ColourAt(c.Width - 1, 0)[0], c.Bits == 16 ? 206 : 200);
        TAviFitter fitter;
        TPanelFrame frame;
        ASSERT_TRUE(fitter.Fit(picture, frame));
        EXPECT_FALSE(frame.Coded);
        for (int y = 0; y < 40; ++y) {
            const bool lit = y >= c.FirstLitRow && y <= c.LastLitRow;
            for (int x = 0; x < 64; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    const int value = frame.Rgb[(y * 64 + x) * 3 + ch];
                    ASSERT_NEAR(value, lit ? expected[ch] : 0, tolerance)
                        << "pixel " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace torvane
