/*
 * Runs `torvane-tool check` as a child process and compares its standard output and exit status: 0
 * when every movie passes, 1 when one fails, 2 for usage errors or an unreadable movie. Each movie
 * gets one "check" line per rate, 50 and then 55.5 unless --rate picks one, and each line is
 * followed by a "fail" line for each rule it breaks. The fixture writes three temporary movies
 * that the tests share: one that fails, one that passes, and an empty file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/PanelMovieBuilder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using test::PanelColour;
using test::RunCommand;
using test::TPanelMovieBuilder;
using test::TTempFile;
using test::TToolRun;

// Panel colour codes used by every movie built below.
constexpr uint8_t Black = PanelColour(0, 0, 0);
constexpr uint8_t White = PanelColour(3, 3, 3);

// Standard error is thrown away, so Out holds only the report lines the tests compare.
TToolRun Check(const std::string& arguments) {
    return RunCommand(std::string(TORVANE_TOOL) + " check " + arguments + " 2>/dev/null");
}

// One second black, one second of 5 Hz black/white, two seconds black.
TPanelMovieBuilder Flashing() {
    // 50 black ticks, then five cycles of 5 white and 5 black (50 ticks), then 100 black, giving
    // the "ticks 200" and "flashes 5" reported; 25 white ticks out of 200 is the "brightness
    // 12.5".
    TPanelMovieBuilder movie;
    movie.Fill(Black, 50);
    for (int i = 0; i < 5; ++i) movie.Fill(White, 5).Fill(Black, 5);
    return movie.Fill(Black, 100);
}

class ToolCheckTest : public ::testing::Test {
  protected:
    TTempFile Fails{Flashing().Bytes()};
    // 25 white and 25 black ticks: 50 ticks, half of them white, hence "brightness 50.0".
    TTempFile Passes{TPanelMovieBuilder().Fill(White, 25).Fill(Black, 25).Bytes()};
    TTempFile Empty{test::TBytes{}};
};

// Lines come in argument order, and both rates for one movie before the next movie; the failing
// movie makes the status 1. The fail times are in seconds at each rate: the flashing starts at
// tick 50, which is 1.00 s at 50 and 0.90 s at 55.5, and tick 95 is 1.90 s and 1.71 s.
TEST_F(ToolCheckTest, LinesForEachMovieAndRate) {
    const TToolRun run = Check(Fails.Path() + " " + Passes.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(
        run.Out,
        "check " + Fails.Path() +
            " rate 50 ticks 200 flashes 5 red 0 brightness 12.5 100.0 verdict fail measured panel\n"
            "fail general 1.00 1.90 5\n"
            "check " +
            Fails.Path() +
            " rate 55.5 ticks 200 flashes 5 red 0 brightness 12.5 100.0 verdict fail measured "
            "panel\n"
            "fail general 0.90 1.71 5\n"
            "check " +
            Passes.Path() +
            " rate 50 ticks 50 flashes 1 red 0 brightness 50.0 100.0 verdict pass measured panel\n"
            "check " +
            Passes.Path() +
            " rate 55.5 ticks 50 flashes 1.5 red 0 brightness 50.0 100.0 verdict pass measured "
            "panel\n");
}

TEST_F(ToolCheckTest, OneRateAndTheArea) {
    // --rate 55 selects the rate the report names 55.5.
    const TToolRun run = Check("--rate 55 --area 100 " + Fails.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "check " + Fails.Path() +
                           " rate 55.5 ticks 200 flashes 5 red 0 brightness 12.5 100.0 verdict "
                           "fail measured panel\n"
                           "fail general 0.90 1.71 5\n");
    // Only the top 30 % of the panel flashes: it fails at the default area and passes when a
    // change must cover half the panel.
    TPanelMovieBuilder part;
    // Each pass adds 10 ticks, 5 split and 5 black, so the movie is 100 ticks long.
    for (int i = 0; i < 10; ++i) part.Split(12, White, Black, 5).Fill(Black, 5);
    const TTempFile partly(part.Bytes());
    EXPECT_EQ(Check("--rate 50 " + partly.Path()).Status, 1);
    EXPECT_EQ(Check("--rate 50 --area 50 " + partly.Path()).Status, 0);
}

TEST_F(ToolCheckTest, ListsAndUnreadableMovies) {
    const TTempFile list(test::TBytes{}, ".lst");
    // The list has CRLF line endings and names the same movie twice; each entry is checked, so the
    // same line appears twice.
    std::ofstream(list.Path()) << Passes.Path() << "\r\n" << Passes.Path() << "\r\n";
    const TToolRun twice = Check("--rate 50 " + list.Path());
    EXPECT_EQ(twice.Status, 0);
    const std::string line =
        "check " + Passes.Path() +
        " rate 50 ticks 50 flashes 1 red 0 brightness 50.0 100.0 verdict pass measured panel\n";
    EXPECT_EQ(twice.Out, line + line);

    // An unreadable movie gives status 2; the others are still checked.
    const TToolRun broken = Check(Empty.Path() + " " + Fails.Path());
    EXPECT_EQ(broken.Status, 2);
    EXPECT_NE(broken.Out.find("verdict fail"), std::string::npos);
    EXPECT_EQ(broken.Out.find(Empty.Path()), std::string::npos);
}

TEST(ToolCheck, TheDemoMoviesPassAtBothRates) {
    const TToolRun run = Check(std::string(TORVANE_SOURCE_DIR) + "/resources/demo/demo.lst");
    EXPECT_EQ(run.Status, 0) << run.Out;
    int passes = 0;
    // The search restarts one character past each match, so no match is counted twice.
    for (std::size_t at = 0; (at = run.Out.find("verdict pass measured ", at)) != std::string::npos;
         ++at)
        ++passes;
    EXPECT_EQ(passes, 8) << run.Out;  // four movies, two rates
}

// An AVI measured from its source pictures counts its length in ticks at each line's rate, not its
// frames: 60 frames at 30 a second are 2 s, 100 ticks at 50 and 111 at 55.5.
TEST(ToolCheck, AnAvisTicksAreItsLengthAtTheRate) {
    const std::string avi = test::TempPath("ticks.avi");
    test::TAviSpec spec;
    spec.Video.Rate = 30;
    spec.Video.Frames = 60;
    test::WriteAvi(avi, spec);
    // The path is quoted for the shell, and the file is removed before the expectations so that a
    // failure does not leave it behind.
    const TToolRun run = Check("'" + avi + "'");
    std::remove(avi.c_str());
    EXPECT_NE(run.Out.find(" rate 50 ticks 100 "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find(" rate 55.5 ticks 111 "), std::string::npos) << run.Out;
    // "measured source" marks an AVI measured from its pictures, where panel movies report
    // "measured panel".
    EXPECT_NE(run.Out.find("measured source"), std::string::npos) << run.Out;
}

TEST_F(ToolCheckTest, UsageErrors) {
    EXPECT_EQ(Check("").Status, 2);
    // Only 50 and 55 are accepted as rates; an area of 0 or 101 is refused, while 50 and 100 are
    // accepted above.
    EXPECT_EQ(Check("--rate 60 " + Passes.Path()).Status, 2);
    EXPECT_EQ(Check("--area 0 " + Passes.Path()).Status, 2);
    EXPECT_EQ(Check("--area 101 " + Passes.Path()).Status, 2);
    EXPECT_EQ(Check("/nonexistent/none.img").Status, 2);
}

}  // namespace
}  // namespace torvane
