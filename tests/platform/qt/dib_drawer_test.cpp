// The bitmap drawer: every supported pixel format, rows bottom first or top first, source
// rectangles and nearest-neighbour scaling.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QPainter>

#include "common/Panel.h"
#include "decoders/BitmapPicture.h"
#include "platform/qt/DibDrawer.h"
#include "tests/support/DibBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

// Reinterprets the first bytes of the built bitmap as its info header, so the vector must hold at
// least a whole header; the reference is valid only while that vector lives.
const TBitmapInfoHeader& HeaderOf(const std::vector<uint8_t>& dib) {
    return *reinterpret_cast<const TBitmapInfoHeader*>(dib.data());
}

// A 3 x 2 picture whose pixels are all different: in each format the colour of (x, y) is
// red 40 x (x + 1), green 80 x (y + 1), blue 8 (values that survive 5 bits).
QColor Expected(int x, int y) {
    // For example (2, 1) gives red 120, green 160, blue 8; every channel is a multiple of 8, so
    // dropping the low 3 bits for 16-bit pixels loses nothing.
    return QColor(40 * (x + 1), 80 * (y + 1), 8);
}

// 16 bits: 5-5-5 with red in bits 10 to 14, e.g. (0, 0) gives 5 << 10 | 10 << 5 | 1 = 5441. 8
// bits: a colour table index 10 to 15, set up at the matching entries. Otherwise 0xRRGGBB for 24
// and 32 bits.
uint32_t Packed(int x, int y, int bits) {
    const QColor c = Expected(x, y);
    if (bits == 16) return ((c.red() >> 3) << 10) | ((c.green() >> 3) << 5) | (c.blue() >> 3);
    if (bits == 8) return uint32_t(y * 3 + x + 10);
    return (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
}

TEST(DibDrawer, ConvertsEveryFormatTopRowFirst) {
    // All other entries stay black; only indices 10 to 15 get the picture's colours.
    std::vector<test::TColour> palette(256, test::TColour{0, 0, 0});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QColor c = Expected(x, y);
            palette[y * 3 + x + 10] = {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
        }
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const auto dib = test::BuildDib(
            3, 2, bits, [bits](int x, int y) { return Packed(x, y, bits); }, palette);
        QImage image;
        // A null row pointer makes the drawer take the rows that follow the header in the same
        // buffer; the source rectangle is left, top, right, bottom, here the whole picture.
        ASSERT_TRUE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
        ASSERT_EQ(image.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QColor got = image.pixelColor(x, y);
                const QColor want = Expected(x, y);
                // Widening 5 bits back to 8 may land up to 7 away from the original value (40 can
                // come back as 41); the other formats must match exactly.
                const int tolerance = bits == 16 ? 7 : 0;
                EXPECT_NEAR(got.red(), want.red(), tolerance) << x << "," << y;
                EXPECT_NEAR(got.green(), want.green(), tolerance) << x << "," << y;
                EXPECT_NEAR(got.blue(), want.blue(), tolerance) << x << "," << y;
            }
    }
}

TEST(DibDrawer, SourceRectangleSeparateRowsAndTopDownBitmaps) {
    const auto dib = test::BuildDib(3, 2, 24, [](int x, int y) { return Packed(x, y, 24); });
    QImage image;
    // Right 3 minus left 1 gives width 2, bottom 2 minus top 1 gives height 1: the last two pixels
    // of the picture's second row.
    ASSERT_TRUE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {1, 1, 3, 2}, image));
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0), Expected(1, 1));
    EXPECT_EQ(image.pixelColor(1, 0), Expected(2, 1));

    // Rows given apart from the header, stored top row first (negative height).
    TBitmapInfoHeader header = HeaderOf(dib);
    header.Height = -2;
    // Skips the 40 header bytes; a 24-bit row is 3 x 3 = 9 bytes padded to 12, so swapping the two
    // 12-byte rows turns bottom-first order into top-first.
    std::vector<uint8_t> rows(dib.begin() + 40, dib.end());
    std::swap_ranges(rows.begin(), rows.begin() + 12, rows.begin() + 12);
    ASSERT_TRUE(TDibDrawer::ToImage(header, rows.data(), {0, 0, 3, 2}, image));
    EXPECT_EQ(image.pixelColor(0, 0), Expected(0, 0));
    EXPECT_EQ(image.pixelColor(2, 1), Expected(2, 1));
}

TEST(DibDrawer, RefusesWhatItCannotDraw) {
    auto dib = test::BuildDib(3, 2, 24, [](int, int) { return 0u; });
    QImage image;
    // Left equals right, so the rectangle has no width.
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {3, 0, 3, 2}, image));  // empty
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {5, 5, 9, 9}, image));  // outside
    // Compressed rows are refused even though the header is otherwise unchanged.
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->Compression = 1;               // RLE8
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->Compression = 0;
    // With compression cleared again, a 4-bit pixel format is refused as well.
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->BitCount = 4;
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
}

TEST(DibDrawer, ScalesWithSharpPixels) {
    const auto dib = test::BuildDib(3, 2, 32, [](int x, int y) { return Packed(x, y, 32); });
    QImage target(30, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Smoothing is switched on first, so any blending the drawer failed to turn off would show up
    // as mixed colours in the loop below.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);  // the drawer turns it off
    TDibDrawer drawer;
    // 21 / 3 and 14 / 2 both give a scale of exactly 7.
    ASSERT_TRUE(drawer.Draw(painter, QRect(3, 2, 21, 14), HeaderOf(dib), nullptr, {0, 0, 3, 2}));
    painter.end();
    // Each source pixel becomes a 7 x 7 square of exactly its colour.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(target.pixelColor(3 + x, 2 + y), Expected(x / 7, y / 7)) << x << "," << y;
    // The target area spans x 3 to 23 and y 2 to 15; these two pixels lie just outside it, to its
    // left and to its right, and must stay white.
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(24, 15), QColor(Qt::white));
}

// A tick's picture is drawn as the bitmap it was made from: an AVI frame of every format (its own
// size), and an IMG frame's codes through its colour table, scaled with sharp pixels.
TEST(DibDrawer, DrawsATickPictureAsItsBitmap) {
    struct TCase {
        int Bits;
        int Width;
        int Height;
        bool Img;
    };
    const TCase cases[] = {{8, 3, 2, false},  {16, 3, 2, false},
                           {24, 3, 2, false}, {32, 3, 2, false},
                           {24, 5, 7, false}, {8, PanelWidth, PanelHeight, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Bits << " bits " << c.Width << "x" << c.Height);
        std::vector<test::TColour> palette(256, test::TColour{0, 0, 0});
        // Entry i is (i, 255 - i, i * 7 truncated to 8 bits), so neighbouring codes give different
        // colours.
        for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        const auto pixel = [&c](int x, int y) -> uint32_t {
            // IMG codes stay within PanelColourBase to PanelColourBase + PanelColours - 1.
            if (c.Img) return PanelColourBase + (x * 7 + y * 3) % PanelColours;
            if (c.Bits == 8) return uint32_t(y * c.Width + x) % 256;
            // Each field stays within 5 bits for these sizes: at most 20, 18 and 10 for the 5 x 7
            // case, and the 3 x 2 cases give smaller values.
            if (c.Bits == 16) return uint32_t((x * 5) << 10 | (y * 3) << 5 | (x + y));
            return uint32_t((x * 50) << 16 | (y * 30) << 8 | (x + y) * 9);
        };
        const auto dib = test::BuildDib(c.Width, c.Height, c.Bits, pixel, palette);
        TTickPicture picture;
        // The flag is true for the AVI cases and false for the IMG case.
        ASSERT_TRUE(TBitmapPicture::Fill(&HeaderOf(dib), nullptr, !c.Img, picture));
        ASSERT_EQ(picture.Width, c.Width);
        ASSERT_EQ(picture.Height, c.Height);
        // Once the whole picture, once without its first row and first column.
        for (const TRect32 source :
             {TRect32{0, 0, c.Width, c.Height}, TRect32{1, 1, c.Width, c.Height}}) {
            const int w = source.Right - source.Left;
            const int h = source.Bottom - source.Top;
            // Three times as wide and twice as high as the source; the 6 W x 4 H targets leave
            // room around it.
            const QRect dest(2, 3, 3 * w, 2 * h);
            QImage fromBitmap(6 * c.Width, 4 * c.Height, QImage::Format_RGB32);
            fromBitmap.fill(Qt::white);
            // A copy of the white image, so both drawings start from identical pixels.
            QImage fromPicture = fromBitmap;
            TDibDrawer drawer;
            {
                QPainter painter(&fromBitmap);
                ASSERT_TRUE(drawer.Draw(painter, dest, HeaderOf(dib), nullptr, source));
            }
            {
                QPainter painter(&fromPicture);
                ASSERT_TRUE(drawer.Draw(painter, dest, picture, source));
            }
            // The two Draw overloads must give pixel-identical images, scaling included.
            EXPECT_EQ(fromPicture, fromBitmap);
            // And independently of the bitmap drawing: the pixel at the source's corner.
            const uint32_t corner = pixel(source.Left, source.Top);
            QColor want;
            if (c.Bits == 8) {
                want = QColor(palette[corner].Red, palette[corner].Green, palette[corner].Blue);
            } else if (c.Bits == 16) {
                // Widens 5 bits to 8 by repeating the top bits, e.g. 20 gives 160 | 5 = 165.
                const auto five = [](uint32_t v) { return int(v << 3 | v >> 2); };
                want = QColor(five(corner >> 10 & 31), five(corner >> 5 & 31), five(corner & 31));
            } else {
                want = QColor(int(corner >> 16 & 255), int(corner >> 8 & 255), int(corner & 255));
            }
            // Offset (2, 1) still lies inside the 3 x 2 block that the source's corner pixel
            // becomes.
            EXPECT_EQ(fromPicture.pixelColor(dest.left() + 2, dest.top() + 1), want);
        }
    }
}

// An 8-bit AVI frame with a short colour table (ClrUsed 4): its rows follow the four entries, and
// codes past the table show black in the tick's picture as in the bitmap's drawing.
TEST(DibDrawer, ShortColourTableGivesBlackPastItsEnd) {
    TBitmapInfoHeader header;
    header.Width = 4;
    header.Height = 1;
    header.BitCount = 8;
    header.ClrUsed = 4;
    // The header, four 4-byte table entries, then one row of four 1-byte pixels, already a
    // multiple of 4 bytes.
    std::vector<uint8_t> dib(sizeof header + 4 * 4 + 4, 0);
    std::memcpy(dib.data(), &header, sizeof header);
    const uint8_t table[4][4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {1, 2, 3, 0}, {7, 8, 9, 0}};
    std::memcpy(dib.data() + sizeof header, table, sizeof table);
    // Code 200 lies past the four-entry table.
    const uint8_t row[4] = {1, 3, 200, 0};
    std::memcpy(dib.data() + sizeof header + sizeof table, row, sizeof row);

    TTickPicture picture;
    ASSERT_TRUE(TBitmapPicture::Fill(&HeaderOf(dib), nullptr, true, picture));
    QImage fromPicture, fromBitmap;
    ASSERT_TRUE(TDibDrawer::ToImage(picture, {0, 0, 4, 1}, fromPicture));
    ASSERT_TRUE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 4, 1}, fromBitmap));
    EXPECT_EQ(fromPicture, fromBitmap);
    // Table entries are blue, green, red.
    EXPECT_EQ(fromPicture.pixelColor(0, 0), QColor(60, 50, 40));
    EXPECT_EQ(fromPicture.pixelColor(1, 0), QColor(9, 8, 7));
    EXPECT_EQ(fromPicture.pixelColor(2, 0), QColor(0, 0, 0));
    EXPECT_EQ(fromPicture.pixelColor(3, 0), QColor(30, 20, 10));
}

TEST(DibDrawer, RefusesATickPictureWithoutItsPixels) {
    TTickPicture picture;
    picture.Kind = TTickPicture::TKind::Avi;
    picture.Width = 4;
    picture.Height = 4;
    // Three bytes per pixel: 36 bytes cover three rows, a 4 x 4 picture needs 48.
    picture.Rgb.assign(4 * 3 * 3, 0);  // three rows of four
    QImage image;
    EXPECT_FALSE(TDibDrawer::ToImage(picture, {0, 0, 4, 4}, image));
    picture.Rgb.resize(4 * 4 * 3);
    EXPECT_TRUE(TDibDrawer::ToImage(picture, {0, 0, 4, 4}, image));
    // The left edge 4 already lies on the picture's right border.
    EXPECT_FALSE(TDibDrawer::ToImage(picture, {4, 0, 6, 4}, image));  // outside
}

}  // namespace
}  // namespace torvane
