// The scene's geometry: the default window size, the isotropic mapping and the BOOKS layout.

#include <gtest/gtest.h>

#include <vector>

#include "presentation/BooksLayout.h"
#include "presentation/DefaultSize.h"
#include "presentation/IsotropicMap.h"
#include "tests/support/DibBuilder.h"

namespace torvane {
namespace {

struct TDefaultSizeCase {
    int ScreenWidth, ScreenHeight;
    bool Background;
    int Width, Height;
};

TEST(DefaultSize, WorkedScreenSizes) {
    const TDefaultSizeCase cases[] = {
        {1024, 768, true, 960, 600},    {1024, 768, false, 256, 160},
        {800, 600, true, 640, 400},     {800, 600, false, 267, 167},
        {640, 480, true, 640, 400},     {640, 480, false, 213, 133},
        {1280, 1024, true, 1280, 800},  {1280, 1024, false, 320, 200},
        {1920, 1080, true, 1600, 1000}, {1920, 1080, false, 384, 240},
        {900, 700, false, 450, 281},  // 801..1023: f = 2 / 1.25, rounded to 2
        {320, 200, false, 320, 200},  // below 640: f unchanged
        {200, 100, true, 200, 100},   // picture larger than the screen: scale 1
        {100, 50, true, 128, 80},     // never below 128 x 80
    };
    for (const auto& c : cases) {
        const TDefaultSize size =
            ComputeDefaultSize({c.ScreenWidth, c.ScreenHeight, 8, 27, 19}, 320, 200, c.Background);
        SCOPED_TRACE(testing::Message()
                     << c.ScreenWidth << "x" << c.ScreenHeight << " background " << c.Background);
        EXPECT_EQ(size.ClientWidth, c.Width);
        EXPECT_EQ(size.ClientHeight, c.Height);
        EXPECT_EQ(size.DefaultWidth, c.Width + 8);
        EXPECT_EQ(size.DefaultHeight, c.Height + 27 + 19);
    }
}

struct TAvailableCase {
    int ScreenWidth, ScreenHeight, AvailableWidth, AvailableHeight;
    bool Background;
    int Width, Height;
};

TEST(DefaultSize, TheWholeWindowFitsTheAvailableArea) {
    // Frame 8 x 27, menu 19, status line 22: the window is 49 + 19 + 22 = 68 taller than the
    // scene. The picture keeps a whole-number scale; without it the proportions stay.
    const TAvailableCase cases[] = {
        {1600, 1000, 1600, 1000, true, 1280, 800},   // 1600 x 1000 would need 1068 rows
        {1600, 1000, 1600, 970, true, 1280, 800},    // a panel of 30 rows at the top
        {1920, 1080, 1920, 1080, true, 1600, 1000},  // 1068 rows fit: unchanged
        {1920, 1080, 1920, 1040, true, 1280, 800},
        {1024, 768, 1024, 768, true, 960, 600},   // fits: the worked values stay
        {640, 480, 640, 480, true, 320, 200},     // 640 + 8 columns do not fit in 640
        {648, 480, 648, 480, true, 640, 400},     // 400 + 68 rows fit in 480
        {648, 480, 648, 460, true, 320, 200},     // but not in 460
        {330, 250, 330, 250, true, 320, 200},     // nothing smaller than scale 1
        {1024, 768, 1024, 200, false, 211, 132},  // 132 + 68 = 200 rows
        {1280, 1024, 1280, 1024, false, 320, 200},
    };
    for (const auto& c : cases) {
        TScreenMetrics screen{c.ScreenWidth, c.ScreenHeight, 8, 27, 19};
        screen.AvailableWidth = c.AvailableWidth;
        screen.AvailableHeight = c.AvailableHeight;
        screen.ExtraHeight = 22;
        const TDefaultSize size = ComputeDefaultSize(screen, 320, 200, c.Background);
        SCOPED_TRACE(testing::Message() << c.ScreenWidth << "x" << c.ScreenHeight << " available "
                                        << c.AvailableWidth << "x" << c.AvailableHeight);
        EXPECT_EQ(size.ClientWidth, c.Width);
        EXPECT_EQ(size.ClientHeight, c.Height);
        EXPECT_EQ(size.DefaultHeight, c.Height + 27 + 19 + 22);
        if (c.Width > 320) {
            EXPECT_LE(size.DefaultWidth, c.AvailableWidth);
            EXPECT_LE(size.DefaultHeight, c.AvailableHeight);
        }
    }
}

TEST(DefaultSize, PictureOfNoSizeCountsAs128By80) {
    const TDefaultSize size = ComputeDefaultSize({1024, 768, 0, 0, 0}, 0, -5, true);
    EXPECT_EQ(size.ClientWidth, 128 * 8);  // e = min(1024 div 128, 768 div 80) = 8
    EXPECT_EQ(size.ClientHeight, 80 * 8);
}

TEST(DefaultSize, KeepsTheWindowOnTheScreen) {
    const TScreenMetrics screen{1024, 768, 8, 46, 19};
    const TDefaultSize size = ComputeDefaultSize(screen, 320, 200, true);  // 968 x 665 outer
    int left = -1, top = -1;
    EXPECT_FALSE(KeepOnScreen(screen, {50, 100, 60, 110}, size, left, top));
    ASSERT_TRUE(KeepOnScreen(screen, {100, 50, 110, 60}, size, left, top));
    EXPECT_EQ(left, 1024 - 968);
    EXPECT_EQ(top, 0);  // the height fits: the top goes to 0 as well
    ASSERT_TRUE(KeepOnScreen(screen, {10, 200, 20, 210}, size, left, top));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 768 - 665);
    const TDefaultSize huge = ComputeDefaultSize({100, 50, 8, 46, 19}, 320, 200, true);
    ASSERT_TRUE(KeepOnScreen({100, 50, 8, 46, 19}, {5, 5, 6, 6}, huge, left, top));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
}

TEST(IsotropicMap, OneScaleForBothAxes) {
    const TIsotropicMap at960(320, 200, 960, 600);
    EXPECT_EQ(at960.ToDevice({168, 30, 232, 70}), (TRect32{504, 90, 696, 210}));
    const TIsotropicMap at1000(320, 200, 1000, 600);  // limited by the height
    EXPECT_DOUBLE_EQ(at1000.Scale(), 3.0);
    EXPECT_EQ(at1000.ToDevice({0, 0, 320, 200}), (TRect32{0, 0, 960, 600}));
    const TIsotropicMap odd(64, 40, 100, 100);  // 1.5625
    EXPECT_EQ(odd.ToDevice({1, 1, 3, 3}), (TRect32{2, 2, 5, 5}));
    EXPECT_EQ(odd.ToLogical({2, 2, 5, 5}), (TRect32{1, 1, 4, 4}));  // widened to cover
    EXPECT_EQ(TIsotropicMap().ToDevice({1, 2, 3, 4}), (TRect32{1, 2, 3, 4}));
    EXPECT_EQ(TIsotropicMap(-64, 40, 640, 400).ToDevice({0, 0, 64, 40}).Right, -640);
}

TEST(BooksLayout, ReadsPanelAndPictureSize) {
    const auto books = test::BuildBooks(200, 100, 20, 10, 0, {});
    const TBooksLayout layout = ReadBooksLayout(books);
    EXPECT_EQ(layout.Panel, (TRect32{20, 10, 84, 50}));
    EXPECT_EQ(layout.Picture, (TRect32{0, 0, 200, 100}));
    EXPECT_NE(BooksPicture(books), nullptr);

    const TBooksLayout none = ReadBooksLayout({});
    EXPECT_EQ(none.Panel, (TRect32{168, 30, 232, 70}));
    EXPECT_EQ(none.Picture, (TRect32{0, 0, 320, 200}));
    EXPECT_EQ(BooksPicture({}), nullptr);
    const std::vector<uint8_t> cut(books.begin(), books.end() - 1);
    EXPECT_EQ(BooksPicture(cut), nullptr);  // rows missing: not drawn
}

}  // namespace
}  // namespace torvane
