// The checks on generated movies with known verdicts, driven through the real decoders as the
// roof shows them (gamma correction on, as the player starts).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "tests/support/AviWriter.h"
#include "tests/support/PanelMovieBuilder.h"

namespace torvane {
namespace {

using test::PanelColour;
using test::TPanelMovieBuilder;
using test::TTempFile;

constexpr uint8_t Black = PanelColour(0, 0, 0);
constexpr uint8_t White = PanelColour(3, 3, 3);
constexpr uint8_t Red = PanelColour(3, 0, 0);
constexpr uint8_t Grey1 = PanelColour(1, 1, 1);  // about the luminance of Red, not red
constexpr uint8_t Blue1 = PanelColour(0, 0, 1);  // a luminance change below 0.1 from Black
constexpr uint8_t Pale = PanelColour(2, 3, 3);   // 0.1 below White, both above 0.8
// Three steps of a fade, each below 0.1 and together above it.
constexpr uint8_t Fade1 = PanelColour(0, 0, 3);
constexpr uint8_t Fade2 = PanelColour(1, 0, 3);
constexpr uint8_t Fade3 = PanelColour(2, 0, 3);

// Two states swapped every `hold` ticks for about `seconds`.
TPanelMovieBuilder Alternate(uint8_t a, uint8_t b, uint8_t hold, int seconds = 3) {
    TPanelMovieBuilder movie;
    for (int tick = 0; tick < seconds * 50; tick += 2 * hold) movie.Fill(a, hold).Fill(b, hold);
    return movie;
}

// `rows` rows of the panel flash black/white at 8 Hz (16 changes in 50 ticks).
TPanelMovieBuilder PartFlash(int rows) {
    TPanelMovieBuilder movie;
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (int i = 0; i < 8; ++i) movie.Split(rows, i % 2 ? Black : White, Black, i == 7 ? 4 : 3);
    }
    return movie;
}

TPanelMovieBuilder SlowFade() {
    TPanelMovieBuilder movie;
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int level : {0, 1, 2, 3, 2, 1}) movie.Fill(PanelColour(level, level, level), 25);
    }
    return movie;
}

// Up over three ticks, held, down over three ticks, held: 10 ticks, 5 Hz at 50 ticks a second.
TPanelMovieBuilder FastFade() {
    TPanelMovieBuilder movie;
    movie.Fill(Black, 3);
    for (int cycle = 0; cycle < 15; ++cycle) {
        movie.Fill(Fade1, 1).Fill(Fade2, 1).Fill(Fade3, 3);
        movie.Fill(Fade2, 1).Fill(Fade1, 1).Fill(Black, 3);
    }
    return movie;
}

TPanelMovieBuilder Still(uint8_t colour) {
    return TPanelMovieBuilder().Fill(colour, 200).Fill(colour, 50);
}

struct TCase {
    const char* Name;
    std::function<TPanelMovieBuilder()> Movie;
    TTickRate Rate;
    int32_t General;  // most changes in a second; a flash is two
    int32_t Red;
    bool Passes;
};

constexpr TTickRate R50 = TTickRate::Rate50(), R55 = TTickRate::Rate55();

const TCase Cases[] = {
    {"full panel black/white at 5 Hz", [] { return Alternate(Black, White, 5); }, R50, 10, 0,
     false},
    {"full panel black/white at 2 Hz",
     [] {
         TPanelMovieBuilder movie;
         for (int i = 0; i < 6; ++i) movie.Fill(White, 12).Fill(Black, 13);
         return movie;
     },
     R50, 4, 0, true},
    {"20 % of the panel at 8 Hz", [] { return PartFlash(8); }, R50, 0, 0, true},
    {"30 % of the panel at 8 Hz", [] { return PartFlash(12); }, R50, 16, 0, false},
    {"saturated red/black at 5 Hz", [] { return Alternate(Black, Red, 5); }, R50, 10, 10, false},
    {"saturated red/grey of like luminance at 5 Hz", [] { return Alternate(Grey1, Red, 5); }, R50,
     0, 10, false},
    {"dim flash at 5 Hz", [] { return Alternate(Black, Blue1, 5); }, R50, 0, 0, true},
    {"two bright states at 5 Hz", [] { return Alternate(White, Pale, 5); }, R50, 0, 0, true},
    {"slow fade", SlowFade, R50, 1, 0, true},
    {"fade over three ticks back and forth at 5 Hz", FastFade, R50, 10, 0, false},
    {"at the limit, 50 ticks a second", [] { return Alternate(Black, White, 9); }, R50, 6, 0, true},
    {"at the limit, 55.5 ticks a second", [] { return Alternate(Black, White, 9); }, R55, 7, 0,
     false},
    {"short movie that flashes when it starts again",
     [] { return TPanelMovieBuilder().Fill(White, 7).Fill(Black, 7); }, R50, 8, 0, false},
};

class MovieCheckerTable : public ::testing::TestWithParam<TCase> {};

TEST_P(MovieCheckerTable, KnownVerdict) {
    const TCase& c = GetParam();
    const TTempFile file(c.Movie().Bytes());
    TCheckOptions options;
    options.Rate = c.Rate;
    const TMovieCheckOutcome outcome = TMovieChecker::Check(file.Path(), rkIMG, options);
    ASSERT_TRUE(outcome.Result) << "error " << outcome.ErrorCode;
    const TCheckResult& r = *outcome.Result;
    EXPECT_EQ(r.GeneralTransitions, c.General);
    EXPECT_EQ(r.RedTransitions, c.Red);
    EXPECT_EQ(r.Passes(), c.Passes);
    EXPECT_EQ(r.Stretches.empty(), c.Passes) << "a failing movie names where it fails";
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieCheckerTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(MovieChecker, BrightnessIsTheShareOfFullOutput) {
    for (const auto& [colour, percent] : {std::pair{Black, 0.0},
                                          {White, 100.0},
                                          {PanelColour(3, 0, 0), 100.0 / 3},
                                          {PanelColour(1, 2, 3), 200.0 / 3}}) {
        const TTempFile file(Still(colour).Bytes());
        const auto outcome = TMovieChecker::Check(file.Path(), rkIMG, TCheckOptions{});
        ASSERT_TRUE(outcome.Result);
        EXPECT_EQ(outcome.Result->Ticks, 250);
        EXPECT_NEAR(outcome.Result->BrightnessMean, percent, 1e-9) << int{colour};
        EXPECT_NEAR(outcome.Result->BrightnessMax, percent, 1e-9);
        EXPECT_NEAR(outcome.Result->BrightnessSecondMax, percent, 1e-9);
    }
}

TEST(MovieChecker, BrightnessMeanMaxAndBrightestSecond) {
    // Two seconds black, half a second white, a second black: mean 1/7, brightest second half
    // white.
    const TTempFile file(
        TPanelMovieBuilder().Fill(Black, 100).Fill(White, 25).Fill(Black, 50).Bytes());
    const auto outcome = TMovieChecker::Check(file.Path(), rkIMG, TCheckOptions{});
    ASSERT_TRUE(outcome.Result);
    EXPECT_NEAR(outcome.Result->BrightnessMean, 100.0 * 25 / 175, 1e-9);
    EXPECT_NEAR(outcome.Result->BrightnessMax, 100.0, 1e-9);
    EXPECT_NEAR(outcome.Result->BrightnessSecondMax, 50.0, 1e-9);
}

TEST(MovieChecker, FailingStretchRunsFromTheFirstToTheLastChange) {
    // One second still, two seconds of 5 Hz flashing, two seconds still.
    TPanelMovieBuilder movie;
    movie.Fill(Black, 50);
    for (int i = 0; i < 10; ++i) movie.Fill(White, 5).Fill(Black, 5);
    movie.Fill(Black, 100);
    const TTempFile file(movie.Bytes());
    const auto outcome = TMovieChecker::Check(file.Path(), rkIMG, TCheckOptions{});
    ASSERT_TRUE(outcome.Result);
    ASSERT_EQ(outcome.Result->Stretches.size(), 1u);
    const TFailStretch& stretch = outcome.Result->Stretches[0];
    EXPECT_EQ(stretch.Kind, TFlashKind::General);
    EXPECT_DOUBLE_EQ(stretch.FromSeconds, 1.0);
    EXPECT_DOUBLE_EQ(stretch.ToSeconds, 2.9);  // the last change, back to black
    EXPECT_EQ(stretch.Transitions, 10);
}

TEST(MovieChecker, AStretchFlashingUpToTheEndEndsAtTheMovieEnd) {
    // Three seconds of 5 Hz flashing from 0.1 s on: the windows reaching into the repeat of the
    // start still count, but the stretch is reported within the movie.
    TPanelMovieBuilder movie;
    movie.Fill(Black, 5);
    for (int i = 0; i < 15; ++i) movie.Fill(White, 5).Fill(Black, 5);
    movie.Fill(White, 5);
    const TTempFile file(movie.Bytes());
    const auto outcome = TMovieChecker::Check(file.Path(), rkIMG, TCheckOptions{});
    ASSERT_TRUE(outcome.Result);
    EXPECT_DOUBLE_EQ(outcome.Result->Seconds, 3.2);
    ASSERT_FALSE(outcome.Result->Stretches.empty());
    for (const TFailStretch& stretch : outcome.Result->Stretches) {
        EXPECT_LE(stretch.FromSeconds, stretch.ToSeconds);
        EXPECT_LE(stretch.ToSeconds, outcome.Result->Seconds);
    }
    EXPECT_DOUBLE_EQ(outcome.Result->Stretches.back().ToSeconds, 3.2);
}

TEST(MovieChecker, AviFlashFailsAndItsSteadyTwinPasses) {
    const std::string flashing = test::TempPath("flash.avi");
    const std::string steady = test::TempPath("steady.avi");
    test::TAviSpec spec;
    spec.Video.Width = 320;
    spec.Video.Height = 240;
    spec.Video.Rate = 10;
    spec.Video.Frames = 30;
    spec.Video.FlashEvery = 2;  // white, black, white, ...: 5 Hz
    test::WriteAvi(flashing, spec);
    spec.Video.FlashEvery = 1;  // white throughout
    test::WriteAvi(steady, spec);

    for (const TTickRate rate : {R50, R55}) {
        for (const bool asShown : {false, true}) {
            TCheckOptions options;
            options.Rate = rate;
            options.AsShown = asShown;
            const auto fails = TMovieChecker::Check(flashing, rkAVI, options);
            ASSERT_TRUE(fails.Result) << "error " << fails.ErrorCode;
            EXPECT_FALSE(fails.Result->Passes());
            if (asShown) {
                // At 55.5 the pacing holds frames 5 or 6 ticks: some changes come 90 ms apart.
                EXPECT_EQ(fails.Result->Measured, TMeasured::Shown);
                EXPECT_EQ(fails.Result->GeneralTransitions, rate == R50 ? 10 : 11);
                EXPECT_EQ(fails.Result->Ticks, rate == R50 ? 150 : 166);  // three seconds, paced
            } else {
                // The movie's own times: ten frames a second at either rate.
                EXPECT_EQ(fails.Result->Measured, TMeasured::Source);
                EXPECT_EQ(fails.Result->GeneralTransitions, 10);
                EXPECT_EQ(fails.Result->Ticks, rate == R50 ? 150 : 167);  // 3 s at the rate
                EXPECT_DOUBLE_EQ(fails.Result->Seconds, 3.0);
            }

            const auto passes = TMovieChecker::Check(steady, rkAVI, options);
            ASSERT_TRUE(passes.Result);
            EXPECT_TRUE(passes.Result->Passes());
            EXPECT_EQ(passes.Result->GeneralTransitions, 0);
            EXPECT_NEAR(passes.Result->BrightnessMean, 100.0, 1e-9);
        }
    }
    std::remove(flashing.c_str());
    std::remove(steady.c_str());
}

TEST(MovieChecker, UnreadableMoviesGiveTheDecoderErrorAndAStopIsAStop) {
    const TTempFile empty(test::TBytes{});
    const auto img = TMovieChecker::Check(empty.Path(), rkIMG, TCheckOptions{});
    EXPECT_FALSE(img.Result);
    EXPECT_EQ(img.ErrorCode, 4);  // the file is empty

    const TTempFile notAvi(test::TBytes{1, 2, 3}, ".avi");
    const auto avi = TMovieChecker::Check(notAvi.Path(), rkAVI, TCheckOptions{});
    EXPECT_FALSE(avi.Result);
    EXPECT_NE(avi.ErrorCode, 0);

    const TTempFile movie(Alternate(Black, White, 5).Bytes());
    int calls = 0;
    const auto stopped = TMovieChecker::Check(movie.Path(), rkIMG, TCheckOptions{},
                                              [&](double) { return ++calls < 1; });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_FALSE(stopped.Result);
}

}  // namespace
}  // namespace torvane
