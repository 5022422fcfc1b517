// The bitmap drawer: every supported pixel format, rows bottom first or top first, source
// rectangles and nearest-neighbour scaling.

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/qt/DibDrawer.h"
#include "tests/support/DibBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

const TBitmapInfoHeader& HeaderOf(const std::vector<uint8_t>& dib) {
    return *reinterpret_cast<const TBitmapInfoHeader*>(dib.data());
}

// A 3 x 2 picture whose pixels are all different: in each format the colour of (x, y) is
// red 40 x (x + 1), green 80 x (y + 1), blue 8 (values that survive 5 bits).
QColor Expected(int x, int y) {
    return QColor(40 * (x + 1), 80 * (y + 1), 8);
}

uint32_t Packed(int x, int y, int bits) {
    const QColor c = Expected(x, y);
    if (bits == 16) return ((c.red() >> 3) << 10) | ((c.green() >> 3) << 5) | (c.blue() >> 3);
    if (bits == 8) return uint32_t(y * 3 + x + 10);
    return (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
}

TEST(DibDrawer, ConvertsEveryFormatTopRowFirst) {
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
        ASSERT_TRUE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
        ASSERT_EQ(image.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QColor got = image.pixelColor(x, y);
                const QColor want = Expected(x, y);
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
    ASSERT_TRUE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {1, 1, 3, 2}, image));
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0), Expected(1, 1));
    EXPECT_EQ(image.pixelColor(1, 0), Expected(2, 1));

    // Rows given apart from the header, stored top row first (negative height).
    TBitmapInfoHeader header = HeaderOf(dib);
    header.Height = -2;
    std::vector<uint8_t> rows(dib.begin() + 40, dib.end());
    std::swap_ranges(rows.begin(), rows.begin() + 12, rows.begin() + 12);
    ASSERT_TRUE(TDibDrawer::ToImage(header, rows.data(), {0, 0, 3, 2}, image));
    EXPECT_EQ(image.pixelColor(0, 0), Expected(0, 0));
    EXPECT_EQ(image.pixelColor(2, 1), Expected(2, 1));
}

TEST(DibDrawer, RefusesWhatItCannotDraw) {
    auto dib = test::BuildDib(3, 2, 24, [](int, int) { return 0u; });
    QImage image;
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {3, 0, 3, 2}, image));  // empty
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {5, 5, 9, 9}, image));  // outside
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->Compression = 1;               // RLE8
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->Compression = 0;
    reinterpret_cast<TBitmapInfoHeader*>(dib.data())->BitCount = 4;
    EXPECT_FALSE(TDibDrawer::ToImage(HeaderOf(dib), nullptr, {0, 0, 3, 2}, image));
}

TEST(DibDrawer, ScalesWithSharpPixels) {
    const auto dib = test::BuildDib(3, 2, 32, [](int x, int y) { return Packed(x, y, 32); });
    QImage target(30, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);  // the drawer turns it off
    TDibDrawer drawer;
    ASSERT_TRUE(drawer.Draw(painter, QRect(3, 2, 21, 14), HeaderOf(dib), nullptr, {0, 0, 3, 2}));
    painter.end();
    // Each source pixel becomes a 7 x 7 square of exactly its colour.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(target.pixelColor(3 + x, 2 + y), Expected(x / 7, y / 7)) << x << "," << y;
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(24, 15), QColor(Qt::white));
}

}  // namespace
}  // namespace torvane
