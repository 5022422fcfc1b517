// The report window of File > "Check movie...": the verdict and rows for a passing and a failing
// movie, a list checked as a whole, stopping a check, and the menu item on the player window.

#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>
#include <fstream>

#include "player/CheckPlotView.h"
#include "player/CheckReportWindow.h"
#include "tests/player/WindowTest.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/PanelMovieBuilder.h"
#include "tests/support/QtApplicationEnvironment.h"

namespace torvane {
namespace {

using test::PanelColour;
using test::TPanelMovieBuilder;
using test::TTempFile;
using test::WaitFor;

// PanelColour takes three levels; these tests use 0,0,0 as black and 3,3,3 as white.
constexpr uint8_t Black = PanelColour(0, 0, 0);
constexpr uint8_t White = PanelColour(3, 3, 3);

// Each pass adds ten frames, five white then five black. The extended case below gives 2.5 flashes
// a second from twenty-frame cycles, so these ten-frame cycles come five a second, and Flashing(2)
// is 100 frames.
TPanelMovieBuilder Flashing(int seconds) {
    TPanelMovieBuilder movie;
    for (int i = 0; i < 5 * seconds; ++i) movie.Fill(White, 5).Fill(Black, 5);
    return movie;
}

// Each test gets one report window, reused by every check in the test, and two movies on disk: one
// that turns from white to black once after 50 frames, and one that flashes for two seconds.
class CheckReportWindowTest : public ::testing::Test {
  protected:
    TTempFile Passes{TPanelMovieBuilder().Fill(White, 50).Fill(Black, 50).Bytes()};
    TTempFile Fails{Flashing(2).Bytes()};
    TCheckReportWindow Report;

    // Starts a check of the named files and runs the window thread's events until the report is no
    // longer busy; a timeout fails the assertion and ends only this helper.
    void Check(const std::vector<std::string>& names) {
        Report.CheckNames(names);
        ASSERT_TRUE(WaitFor([&] { return !Report.Busy(); }));
    }
};

TEST_F(CheckReportWindowTest, PassingAndFailingMovie) {
    Check({Passes.Path()});
    EXPECT_EQ(Report.Verdict(), "Passes");
    ASSERT_EQ(Report.Table().topLevelItemCount(), 2);  // 50 and 55.5
    EXPECT_EQ(Report.Table().topLevelItem(1)->text(1), "55.5");
    EXPECT_EQ(Report.Table().topLevelItem(0)->text(2), "passes");
    EXPECT_EQ(Report.Table().topLevelItem(0)->text(5), "50.0 %");
    EXPECT_EQ(Report.Table().topLevelItem(0)->childCount(), 0);

    // A second check on the same report replaces the first one's verdict and rows.
    Check({Fails.Path()});
    EXPECT_TRUE(Report.Verdict().startsWith("Fails")) << Report.Verdict().toStdString();
    EXPECT_TRUE(Report.Detail().contains("50 and 55.5")) << Report.Detail().toStdString();
    const QTreeWidgetItem* row = Report.Table().topLevelItem(0);
    EXPECT_EQ(row->text(2), "fails");
    EXPECT_EQ(row->text(3), "5");
    ASSERT_EQ(row->childCount(), 1);
    EXPECT_TRUE(row->child(0)->text(0).startsWith("Flashes from 0.10 s to "))
        << row->child(0)->text(0).toStdString();
}

TEST_F(CheckReportWindowTest, AListAsAWholeAndUnreadableMovies) {
    const TTempFile empty(test::TBytes{});
    const TTempFile list(test::TBytes{}, ".lst");
    // The list names the passing, failing and empty movies, one per line with CRLF endings, and
    // the list itself is checked as one name.
    std::ofstream(list.Path()) << Passes.Path() << "\r\n"
                               << Fails.Path() << "\r\n"
                               << empty.Path() << "\r\n";
    Check({list.Path()});
    // Two readable movies at two rates each give four rows, and the empty file adds one.
    EXPECT_EQ(Report.Verdict(), "1 of 3 movies fail, 1 cannot be read");
    EXPECT_EQ(Report.Rows().size(), 5u);  // the unreadable movie once
    EXPECT_TRUE(Report.Table().topLevelItem(4)->text(2).startsWith("cannot be read"));

    // An empty name list still ends a check, with its own verdict and a cleared table.
    Check({});
    EXPECT_EQ(Report.Verdict(), "Nothing to check");
    EXPECT_EQ(Report.Table().topLevelItemCount(), 0);
}

TEST_F(CheckReportWindowTest, AStoppedCheckSaysSo) {
    // 600 cycles, or 6,000 frames, so Stop lands while the check is still running and fewer rows
    // appear than the four that two full movies would give.
    const TTempFile longMovie(Flashing(120).Bytes());
    Report.CheckNames({longMovie.Path(), longMovie.Path()});
    Report.Stop();
    ASSERT_TRUE(WaitFor([&] { return !Report.Busy(); }));
    EXPECT_TRUE(Report.Verdict().contains("stopped")) << Report.Verdict().toStdString();
    EXPECT_LT(Report.Rows().size(), 4u);
}

TEST_F(CheckReportWindowTest, ANewCheckReplacesARunningOne) {
    const TTempFile longMovie(Flashing(120).Bytes());
    // This check is started without a Stop; the Check that follows must replace it, leaving only
    // the passing movie's two rows.
    Report.CheckNames({longMovie.Path()});
    Check({Passes.Path()});
    EXPECT_EQ(Report.Verdict(), "Passes");
    EXPECT_EQ(Report.Rows().size(), 2u);
    QCoreApplication::processEvents();  // the replaced check's end, if still queued
    EXPECT_EQ(Report.Verdict(), "Passes");
}

// A failing stretch says what to do in one sentence, the plot of the failing row is drawn, and
// extended flashing shows as a warning under a passing row.
TEST_F(CheckReportWindowTest, AdviceWarningAndPlot) {
    Check({Fails.Path()});
    const QTreeWidgetItem* row = Report.Table().topLevelItem(0);
    ASSERT_GT(row->childCount(), 0);
    const QString stretch = row->child(0)->text(0);
    EXPECT_TRUE(stretch.contains("no more than three times a second") &&
                stretch.contains("no more than a quarter of the panel") &&
                stretch.contains("lower the contrast"))
        << stretch.toStdString();
    EXPECT_TRUE(Report.Detail().contains("Make it flash no more than three times a second"))
        << Report.Detail().toStdString();
    EXPECT_EQ(row->text(8), "panel levels");
    EXPECT_TRUE(Report.Plot().HasPlot());
    // The plot shows the failing stretch shaded red: somewhere in the picture is the shade.
    QImage shot = Report.Plot().grab().toImage();
    bool shaded = false;
    // Samples every second pixel in each direction, looking for a light red: strong red, green
    // between 150 and 220, and blue under 220.
    for (int y = 0; y < shot.height() && !shaded; y += 2)
        for (int x = 0; x < shot.width() && !shaded; x += 2) {
            const QColor c = shot.pixelColor(x, y);
            shaded = c.red() > 200 && c.green() < 220 && c.green() > 150 && c.blue() < 220;
        }
    EXPECT_TRUE(shaded);

    // 2.5 flashes a second for six seconds: passes, with a warning.
    TPanelMovieBuilder extended;
    // Fifteen cycles of twenty frames, 300 frames in all.
    for (int i = 0; i < 15; ++i) extended.Fill(White, 10).Fill(Black, 10);
    const TTempFile longFlash(extended.Bytes());
    Check({longFlash.Path()});
    EXPECT_EQ(Report.Verdict(), "Passes");
    const QTreeWidgetItem* warned = Report.Table().topLevelItem(0);
    ASSERT_GT(warned->childCount(), 0);
    EXPECT_TRUE(warned->child(0)->text(0).startsWith("Warning: flashing kept up"))
        << warned->child(0)->text(0).toStdString();
}

// Uses the shared window fixture so that the menu item runs on a real player window.
class CheckMenuTest : public test::WindowTest {};

// With several movies open, the menu item checks each of them.
TEST_F(CheckMenuTest, TheMenuItemChecksTheWholeSequence) {
    // An all-white movie has no flashing and passes, while the second fails, hence one of two
    // failing.
    const TTempFile first(TPanelMovieBuilder().Fill(White, 50).Bytes());
    const TTempFile second(Flashing(2).Bytes());
    Window->DropFiles({first.Path(), second.Path()});
    Window->DispatchCommand(cmCheckMovie);
    auto* report = Window->findChild<TCheckReportWindow*>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !report->Busy(); }));
    ASSERT_EQ(report->Rows().size(), 4u);  // two movies at two rates
    // The rows come two per movie, in the order dropped, so rows 0 and 2 are each movie's first.
    EXPECT_EQ(report->Rows()[0].Movie.Name, first.Path());
    EXPECT_EQ(report->Rows()[2].Movie.Name, second.Path());
    EXPECT_EQ(report->Verdict(), "1 of 2 movies fail");
}

TEST_F(CheckMenuTest, TheMenuItemChecksTheMovieOnScreen) {
    const TTempFile movie(TPanelMovieBuilder().Fill(White, 50).Bytes());
    Window->DropFiles({movie.Path()});
    Window->DispatchCommand(cmCheckMovie);
    auto* report = Window->findChild<TCheckReportWindow*>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !report->Busy(); }));
    EXPECT_EQ(report->Verdict(), "Passes");
    ASSERT_FALSE(report->Rows().empty());
    EXPECT_EQ(report->Rows()[0].Movie.Name, movie.Path());

    // A second dispatch reuses the open report window instead of adding another child.
    Window->DispatchCommand(cmCheckMovie);  // the same window again
    EXPECT_EQ(Window->findChildren<TCheckReportWindow*>().size(), 1);
}

}  // namespace
}  // namespace torvane
