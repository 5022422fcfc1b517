// A movie's pass as the show reports it: an IMG movie's frames and their hold counts across
// blocks, an AVI stream's frames held as its rate gives them at either tick rate, and a movie
// measured again once its file changes.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "common/MovieKind.h"
#include "show/MoviePasses.h"
#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"

namespace torvane {
namespace {

using test::RunCodes;
using test::TImgBuilder;
using test::TTempFile;

// The first argument of Frame acts as the frame's hold in ticks, as the expected Ticks sum 3 + 1 +
// 5 + 1 shows; the hold of 0 in the second block still counts as one tick, so no frame is ever
// skipped.
TEST(MoviePasses, ImgFramesAndHoldsAcrossBlocks) {
    const TTempFile movie(TImgBuilder()
                              .Block()
                              .Frame(3, 0, RunCodes(5, 2560))
                              .Frame(1, 0, RunCodes(6, 10))
                              .Block()
                              .Frame(5, 0, RunCodes(7, 10))
                              .Frame(0, 0, RunCodes(8, 10))  // hold 0 shows for one tick
                              .Bytes());
    TMoviePasses passes;
    const auto length = passes.Of(movie.Path(), rkIMG, TTickRate::Rate50());
    ASSERT_TRUE(length);
    EXPECT_EQ(length->Frames, 4);
    EXPECT_EQ(length->Ticks, 3 + 1 + 5 + 1);
    // TicksBefore is the running sum of the holds before each frame: 0, 0 + 3, 3 + 1, then 4 + 5.
    // The second block continues the count where the first ended instead of starting again at
    // zero.
    EXPECT_EQ(length->TicksBefore, (std::vector<int64_t>{0, 3, 4, 9}));
}

TEST(MoviePasses, AviFramesHeldAsTheStreamRateGives) {
    struct TCase {
        int Rate, Scale, Frames;
        TTickRate Ticks;
        int64_t PassTicks;
        std::vector<int64_t> Before;  // the first four frames
    };
    // Rate / Scale frames a second are laid on 50 ticks a second. At 25 frames each frame holds 2
    // ticks, so 10 frames take 20. At 20 frames the starts 0, 2.5, 5 and 7.5 round down to 0, 2, 5
    // and 7, and 8 frames still fill 20 ticks. At 100 frames a second each frame still gets one
    // tick, so 6 frames take 6.
    const std::vector<TCase> cases = {
        {25, 1, 10, TTickRate::Rate50(), 20, {0, 2, 4, 6}},
        {20, 1, 8, TTickRate::Rate50(), 20, {0, 2, 5, 7}},  // 2.5 ticks a frame
        {50, 1, 6, TTickRate::Rate50(), 6, {0, 1, 2, 3}},
        {100, 1, 6, TTickRate::Rate50(), 6, {0, 1, 2, 3}},  // faster than the ticks: one each
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " frames a second");
        const std::string path = test::TempPath("lengths.avi");
        test::TAviSpec spec;
        spec.Video.Rate = c.Rate;
        spec.Video.Scale = c.Scale;
        spec.Video.Frames = c.Frames;
        test::WriteAvi(path, spec);
        TMoviePasses passes;
        const auto length = passes.Of(path, rkAVI, c.Ticks);
        // The file is removed before any ASSERT can return from the test, so a failing case does
        // not leave it behind at the path the next case reuses.
        std::remove(path.c_str());
        ASSERT_TRUE(length);
        EXPECT_EQ(length->Frames, c.Frames);
        EXPECT_EQ(length->Ticks, c.PassTicks);
        ASSERT_GE(length->TicksBefore.size(), 4u);
        EXPECT_EQ(
            std::vector<int64_t>(length->TicksBefore.begin(), length->TicksBefore.begin() + 4),
            c.Before);
    }
}

TEST(MoviePasses, MeasuredAgainWhenTheFileChangesAndNothingForNoMovie) {
    const std::string path = test::TempPath("replaced.img");
    // Each call truncates and rewrites the same path, so later writes replace the movie that the
    // passes object has already measured.
    const auto write = [&path](const test::TBytes& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write(TImgBuilder().Block().Frame(4, 0, RunCodes(1, 10)).Bytes());
    TMoviePasses passes;
    ASSERT_TRUE(passes.Of(path, rkIMG, TTickRate::Rate50()));
    // Asking again for the unchanged file must give the same 4 ticks.
    EXPECT_EQ(passes.Of(path, rkIMG, TTickRate::Rate50())->Ticks, 4);
    // The replacement adds a second frame with a hold of 2, so the same passes object must now
    // report 2 frames and 4 + 2 = 6 ticks rather than its first result.
    write(TImgBuilder().Block().Frame(4, 0, RunCodes(1, 10)).Frame(2, 0, RunCodes(2, 12)).Bytes());
    const auto again = passes.Of(path, rkIMG, TTickRate::Rate50());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Frames, 2);
    EXPECT_EQ(again->Ticks, 6);

    // Three bytes are not a readable IMG movie, so Of yields nothing. A removed file and the kind
    // rkNone must yield nothing as well.
    write({1, 2, 3});
    EXPECT_FALSE(passes.Of(path, rkIMG, TTickRate::Rate50()));
    std::remove(path.c_str());
    EXPECT_FALSE(passes.Of(path, rkIMG, TTickRate::Rate50()));
    EXPECT_FALSE(passes.Of(path, rkNone, TTickRate::Rate50()));
}

}  // namespace
}  // namespace torvane
