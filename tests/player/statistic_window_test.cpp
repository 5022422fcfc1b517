// The statistic window: the five lines' values and colours for counters in a known state, the
// update modes with their check marks and the FrameTick rule, the partial redraw, closing.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPaintEvent>

#include "engine/EngineStatistics.h"
#include "player/StatisticWindow.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {

void PrintTo(const TStatisticWindow::TValue& v, std::ostream* out) {
    *out << v.Value << (v.Red ? " red" : " green");
}

namespace {

using TValue = TStatisticWindow::TValue;

// The engine's counters after a refused hand-over with one frame queued.
TEngineStatistics Troubled() {
    TEngineStatistics s;
    s.QueueCount = 1;
    s.QueuedTicks = 30;
    s.TickCount = 40000;
    s.WindowCount = 0;
    s.LastFrameNumber = -12300;  // the engine's mark of a refused hand-over
    s.QueueHead = 4;
    s.QueueTail = 5;
    s.HeadEntry = 7;
    s.TailEntry = -1;
    s.MissCount = 0;
    s.FailCount = 2;
    return s;
}

TEST(StatisticValues, CountersInAKnownState) {
    TEngineStatistics s = Troubled();
    const auto lines = TStatisticWindow::ReadValues(s);
    EXPECT_EQ(lines[0], (std::vector<TValue>{{1, true}, {30, false}, {40000 & 0x7FFF, false}}));
    EXPECT_EQ(lines[1], (std::vector<TValue>{{0, false}, {-12300, true}}));
    EXPECT_EQ(lines[2], (std::vector<TValue>{{5, false}, {4, false}}));
    EXPECT_EQ(lines[3], (std::vector<TValue>{{-1, true}, {7, false}}));
    EXPECT_EQ(lines[4], (std::vector<TValue>{{0, false}, {2, true}}));

    s.QueueCount = 2;
    s.QueuedTicks = 21;
    s.WindowCount = 3;
    s.LastFrameNumber = 0;
    s.TailEntry = 9;
    s.HeadEntry = -1;
    s.MissCount = 1;
    s.FailCount = 0;
    const auto next = TStatisticWindow::ReadValues(s);
    EXPECT_EQ(next[0][0], (TValue{2, false}));
    EXPECT_EQ(next[0][1], (TValue{21, true}));
    EXPECT_EQ(next[1], (std::vector<TValue>{{3, true}, {0, false}}));
    EXPECT_EQ(next[3], (std::vector<TValue>{{9, false}, {-1, true}}));
    EXPECT_EQ(next[4], (std::vector<TValue>{{1, true}, {0, false}}));
}

TEST(StatisticLabels, EighteenCharactersAtMost) {
    const char* expected[] = {"Queue count, sum",   "Win queue count,##", "Current queue I/OT",
                              "Actual buffer I/OT", "Frame miss.,failed", "Ticks skipped"};
    for (int line = 0; line < TStatisticWindow::LineCount; ++line)
        EXPECT_STREQ(TStatisticWindow::Label(line), expected[line]);
}

// Records the areas of the paints of a widget.
class TPaintRecorder : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Areas.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    std::vector<QRect> Areas;
};

class StatisticWindowTest : public ::testing::Test {
  protected:
    StatisticWindowTest() { Window.View()->installEventFilter(&Paints); }
    TEngineStatistics Counters = Troubled();
    TStatisticWindow Window;
    TPaintRecorder Paints;
};

TEST_F(StatisticWindowTest, OneInstanceWhileItLives) {
    EXPECT_EQ(TStatisticWindow::Instance(), &Window);
    EXPECT_EQ(Window.windowTitle(), "StatisticWindow");
    Window.show();
    QCloseEvent close;
    QCoreApplication::sendEvent(&Window, &close);
    EXPECT_FALSE(Window.isVisible());  // only hidden
    EXPECT_EQ(TStatisticWindow::Instance(), &Window);
}

TEST_F(StatisticWindowTest, ValuesDrawnInTheirColours) {
    Window.Statistics = [this] { return Counters; };
    Window.show();
    QCoreApplication::processEvents();
    const QImage image = Window.View()->grab().toImage();
    const int h = Window.View()->fontMetrics().height();
    const int x0 = Window.ValueColumnX();
    ASSERT_GT(x0, 0);
    ASSERT_LE(5 * (h + 1), image.height());
    // Per line, whether red and green text appear in the value column.
    auto colours = [&](int line, bool& red, bool& green) {
        red = green = false;
        for (int y = line * (h + 1); y < line * (h + 1) + h; ++y)
            for (int x = x0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red |= c == QColor(128, 0, 0);
                green |= c == QColor(0, 128, 0);
            }
    };
    bool red = false, green = false;
    colours(0, red, green);  // 1 red, 30 and the tick count green
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    colours(2, red, green);  // 5 and 4: green only
    EXPECT_FALSE(red);
    EXPECT_TRUE(green);
    colours(4, red, green);  // 0 green, 2 red
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    // Labels in navy left of the line, none of the values' colours there.
    bool navy = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < x0 - Window.AverageCharWidth(); ++x)
            navy |= image.pixelColor(x, y) == QColor(0, 0, 128);
    EXPECT_TRUE(navy);
}

TEST_F(StatisticWindowTest, WithoutCountersOnlyLabels) {
    Window.show();
    const QImage image = Window.View()->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_NE(c, QColor(128, 0, 0));
            ASSERT_NE(c, QColor(0, 128, 0));
        }
}

TEST_F(StatisticWindowTest, UpdateNowRedrawsOnlyTheValueColumnOnceTheFontIsKnown) {
    Window.Statistics = [this] { return Counters; };
    Window.show();
    QCoreApplication::processEvents();
    Paints.Areas.clear();
    Window.UpdateNow();  // the first paint may not have happened: all of it or only values
    Window.UpdateNow();
    ASSERT_FALSE(Paints.Areas.empty());
    const QRect last = Paints.Areas.back();
    EXPECT_EQ(last.left(), Window.ValueColumnX());
    EXPECT_EQ(last.right(), Window.View()->width() - 1);
    EXPECT_EQ(Window.Ticks(), 0);
}

TEST_F(StatisticWindowTest, UpdateModesAndTheFrameTickRule) {
    TCommandMenu& menu = Window.Menu();
    EXPECT_EQ(Window.UpdateMode(), 50);
    EXPECT_EQ(Window.UpdateLimit(), 75);

    // One-second mode: new frames on every tick redraw after 75 ticks; a tick without a frame
    // after more than 50.
    for (int i = 0; i < 74; ++i) Window.FrameTick(true);
    EXPECT_EQ(Window.Ticks(), 74);
    Window.FrameTick(true);
    EXPECT_EQ(Window.Ticks(), 0);
    for (int i = 0; i < 50; ++i) Window.FrameTick(false);
    EXPECT_EQ(Window.Ticks(), 50);
    Window.FrameTick(false);
    EXPECT_EQ(Window.Ticks(), 0);

    Window.Command(cmStatEveryFrame);
    EXPECT_TRUE(menu.IsChecked(121));
    EXPECT_FALSE(menu.IsChecked(122));
    Window.FrameTick(true);
    EXPECT_EQ(Window.Ticks(), 0);

    Window.Command(cmStatEveryFiveSeconds);
    EXPECT_EQ(Window.UpdateLimit(), 375);
    Window.Command(cmStatManual);
    EXPECT_EQ(Window.UpdateMode(), 0);
    EXPECT_EQ(Window.UpdateLimit(), 375);  // kept from the five-second mode
    EXPECT_TRUE(menu.IsChecked(124));
    EXPECT_FALSE(menu.IsChecked(123));
    for (int i = 0; i < 1000; ++i) Window.FrameTick(i % 2 == 0);
    EXPECT_EQ(Window.Ticks(), 1000);  // manual: counts, never redraws
    Window.Command(cmStatUpdateNow);
    EXPECT_EQ(Window.Ticks(), 0);

    Window.Command(cmStatEverySecond);
    EXPECT_EQ(Window.UpdateLimit(), 75);
    EXPECT_TRUE(menu.IsChecked(122));
    EXPECT_FALSE(menu.IsChecked(124));
    Window.Command(130);  // in range, no handler
    EXPECT_EQ(Window.UpdateMode(), 50);
}

}  // namespace
}  // namespace torvane
