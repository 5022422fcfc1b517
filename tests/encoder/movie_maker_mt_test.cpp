// Making an IMG movie runs decoding, scaling and quantizing on three threads: the pictures still
// come out in the input's order with their holds, a cancel in the middle stops every thread and
// leaves nothing, and an encode that stops early (the movie too long) stops the stages waiting
// ahead of it. Run under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "encoder/EncodeError.h"
#include "encoder/MovieMaker.h"
#include "encoder/PanelQuantizer.h"
#include "tests/encoder/ImgReadBack.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using test::TRgbPicture;

constexpr int Frames = 120;  // at 25 frames a second: 4.8 s, two ticks each

// The panel colour of frame i: every one of the 64 codes in turn, so neighbours never merge.
uint8_t CodeOf(int frame) {
    return static_cast<uint8_t>((frame * 37 + 1) & 63);
}

// Frames of flat panel colours (exact under the quantizer), losslessly stored.
void WriteCodes(const std::string& path, int frames = Frames) {
    const TPanelQuantizer colours(true, TDither::None);
    std::vector<TRgbPicture> pictures;
    for (int i = 0; i < frames; ++i) {
        const auto rgb = colours.Displayed(CodeOf(i));
        pictures.emplace_back(128, 80, rgb[0], rgb[1], rgb[2]);
    }
    test::WritePictureFile(path, {"ffv1", AV_PIX_FMT_BGR0, {25, 1}, "matroska"}, pictures);
}

TEST(MovieMakerThreads, PicturesComeOutInOrderWithTheirHolds) {
    test::TScratchFolder folder;
    WriteCodes(folder.Prefix() + "in.mkv");
    TEncodeOptions options;
    options.Input = folder.Prefix() + "in.mkv";
    options.Output = folder.Prefix() + "out.img";
    options.Dither = TDither::None;
    std::vector<test::TShownFrame> written;
    TEncodeHooks hooks;
    hooks.Frame = [&](const TPanelPicture& p, uint8_t hold) { written.push_back({p, hold}); };
    const TEncodeResult result = TMovieMaker::Make(options, hooks);
    EXPECT_EQ(result.Ticks, 2 * Frames);
    ASSERT_EQ(written.size(), static_cast<size_t>(Frames));
    for (int i = 0; i < Frames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written[i].Hold, 2);
        EXPECT_EQ(written[i].Picture[0], CodeOf(i));
        EXPECT_EQ(written[i].Picture[kPanelPixels - 1], CodeOf(i));
    }
    EXPECT_EQ(test::ReadBack(options.Output), written);
}

TEST(MovieMakerThreads, ACancelFromAnotherThreadStopsEveryStageAndLeavesNothing) {
    test::TScratchFolder folder;
    WriteCodes(folder.Prefix() + "in.mkv");
    for (int after : {0, 1, 30, 100}) {  // progress calls before the cancel
        SCOPED_TRACE(after);
        TEncodeOptions options;
        options.Input = folder.Prefix() + "in.mkv";
        options.Output = folder.Prefix() + "cancelled.img";
        std::atomic<bool> cancel{false};
        std::atomic<int> reports{0};
        std::thread canceller([&] {
            while (reports.load() < after) std::this_thread::yield();
            cancel = true;
        });
        TEncodeHooks hooks;
        hooks.Cancel = &cancel;
        hooks.Progress = [&](double, double) {
            ++reports;
            // Held until the cancel lands, so that the encode cannot finish first.
            if (reports.load() >= after)
                while (!cancel.load()) std::this_thread::yield();
        };
        try {
            TMovieMaker::Make(options, hooks);
            ADD_FAILURE() << "not cancelled";
        } catch (const TEncodeError& e) {
            EXPECT_EQ(e.Kind, TEncodeError::Cancelled);
        }
        canceller.join();
        EXPECT_FALSE(std::filesystem::exists(options.Output));
    }
}

TEST(MovieMakerThreads, AMovieTooLongStopsTheStagesWhileTheyWaitAhead) {
    test::TScratchFolder folder;
    WriteCodes(folder.Prefix() + "in.mkv", 300);
    TEncodeOptions options;
    options.Input = folder.Prefix() + "in.mkv";
    options.Output = folder.Prefix() + "long.img";
    options.BlockSeconds = 0.04;  // a block for each frame: 255 of the 300 fit
    int shown = 0;
    TEncodeHooks hooks;
    hooks.Frame = [&](const TPanelPicture&, uint8_t) { ++shown; };
    try {
        TMovieMaker::Make(options, hooks);
        ADD_FAILURE() << "not refused";
    } catch (const TEncodeError& e) {
        EXPECT_EQ(e.Kind, TEncodeError::BadInput);
        EXPECT_NE(std::string(e.what()).find("the first 10.20 s would fit"), std::string::npos)
            << e.what();
    }
    EXPECT_LE(shown, 256);
    EXPECT_FALSE(std::filesystem::exists(options.Output));
}

}  // namespace
}  // namespace torvane
