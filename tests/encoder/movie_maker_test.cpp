// Making IMG movies from files as ordinary tools write them: the hold counts of common frame
// rates at both tick rates, pictures in panel colours kept exactly, still inputs, cuts, the block
// limits, the fit, and the refusals, which leave nothing behind.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "encoder/EncodeError.h"
#include "encoder/ImgEncoder.h"
#include "encoder/MovieMaker.h"
#include "encoder/PanelQuantizer.h"
#include "tests/encoder/ImgReadBack.h"
#include "tests/support/AviWriter.h"
#include "tests/support/PictureFileWriter.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using test::TRgbPicture;
using test::TShownFrame;

// Each test gets a fresh scratch folder. Make records every frame handed to the encoder in
// Written, so tests can compare it with what ReadBack decodes from the file.
class MovieMakerTest : public ::testing::Test {
  protected:
    // Encodes with the options given, collecting the frames written.
    TEncodeResult Make(TEncodeOptions& options) {
        // The default output is written back into the caller's options, so a second Make with the
        // same options targets the same file and needs Force.
        if (options.Output.empty()) options.Output = Folder.Prefix() + "out.img";
        // Cleared so that Written holds only this call's frames.
        Written.clear();
        TEncodeHooks hooks;
        hooks.Frame = [this](const TPanelPicture& p, uint8_t hold) {
            Written.push_back({p, hold});
        };
        return TMovieMaker::Make(options, hooks);
    }
    std::string Path(const std::string& name) const { return Folder.Prefix() + name; }
    // The names in the folder, to see that nothing was left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting makes before-and-after comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TScratchFolder Folder;
    std::vector<TShownFrame> Written;
};

// Frames alternating between two colours at a frame rate, so that no two neighbours merge.
void WriteAlternating(const std::string& path, AVRational rate, int frames) {
    std::vector<TRgbPicture> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.emplace_back(32, 20, i % 2 ? 255 : 0, i % 2 ? 255 : 0, i % 2 ? 255 : 0);
    test::WritePictureFile(path, {"rawvideo", AV_PIX_FMT_BGR24, rate, "avi"}, pictures);
}

TEST_F(MovieMakerTest, HoldCountsFollowTheRoundedTickPositionsAtBothRates) {
    struct TCase {
        int Fps;
        bool Rate55;
        std::vector<int> FirstHolds;
    } cases[] = {
        {25, false, {2, 2, 2, 2, 2, 2}}, {30, false, {2, 1, 2, 2, 1, 2}},
        {24, false, {2, 2, 2, 2, 2, 3}}, {60, false, {1, 1, 2, 1, 1}},  // 0: dropped, merged
        {25, true, {2, 2, 3, 2, 2, 2}},  {30, true, {2, 2, 2, 1, 2, 2}},
        {24, true, {2, 3, 2, 2, 3, 2}},  {60, true, {1, 1, 1, 1, 1, 2, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Fps << " fps at " << (c.Rate55 ? 55 : 50));
        const std::string input = Path("in.avi");
        const int frames = 3 * c.Fps;  // three seconds
        WriteAlternating(input, {c.Fps, 1}, frames);
        TEncodeOptions options;
        options.Input = input;
        options.Rate = c.Rate55 ? TTickRate::Rate55() : TTickRate::Rate50();
        // Every case writes the same out.img, so replacing it must be allowed.
        options.Force = true;
        const TEncodeResult result = Make(options);
        const double rate = c.Rate55 ? 1000.0 / 18 : 50;
        // Every frame's hold is the difference of its rounded tick positions.
        std::vector<int> expected;
        for (int i = 0; i < frames; ++i) {
            // Hold of frame i = round((i+1)·rate/fps) − round(i·rate/fps). At 30 fps and 50 ticks:
            // 2−0=2, 3−2=1, 5−3=2. At 60 fps, frame 3 gets round(3.33)−round(3.33)... i.e. 3−3=0
            // and is dropped.
            const int hold = static_cast<int>(std::llround((i + 1) * rate / c.Fps) -
                                              std::llround(i * rate / c.Fps));
            if (hold > 0) expected.push_back(hold);
        }
        std::vector<int> holds;
        int64_t total = 0;
        for (const TShownFrame& f : Written) holds.push_back(f.Hold), total += f.Hold;
        // The total is the rounded length: 3 × 50 = 150 ticks, or 3 × 55.56 ≈ 166.67, which rounds
        // to 167.
        EXPECT_EQ(total, std::llround(3 * rate));
        EXPECT_EQ(result.Ticks, total);
        EXPECT_EQ(result.Frames, static_cast<int>(Written.size()));
        std::vector<int> first;
        // Zeros in FirstHolds mark dropped frames and are skipped before comparing.
        for (int h : c.FirstHolds)
            if (h > 0) first.push_back(h);
        ASSERT_GE(holds.size(), first.size());
        EXPECT_EQ(std::vector<int>(holds.begin(), holds.begin() + first.size()), first);
        // At 60 fps a dropped odd frame leaves two same-coloured neighbours, which merge into one
        // hold: 1 + 1 = 2, so the written holds differ from the per-frame list.
        if (c.Fps <= 30) {  // at 60 fps the neighbours of a dropped frame merge
            EXPECT_EQ(holds, expected);
        }
        EXPECT_EQ(test::ReadBack(options.Output), Written);
    }
}

TEST_F(MovieMakerTest, APictureInPanelColoursComesThroughUnchanged) {
    for (bool gamma : {true, false}) {
        // Each pixel's colour is the quantizer's own displayed colour for a code, so quantizing
        // without dither should return that code exactly, with gamma on or off.
        const TPanelQuantizer colours(gamma, TDither::None);
        TRgbPicture picture(64, 40);
        TPanelPicture codes;
        for (int i = 0; i < kPanelPixels; ++i) {
            const uint8_t code = static_cast<uint8_t>((i * 7 + i / 64) & 63);
            codes.Set(i % 64, i / 64, code);
            const auto rgb = colours.Displayed(code);
            picture.Set(i % 64, i / 64, rgb[0], rgb[1], rgb[2]);
        }
        test::WritePictureFile(Path("panel.png"), {"png"}, {picture});
        TEncodeOptions options;
        options.Input = Path("panel.png");
        options.Gamma = gamma;
        options.Dither = TDither::None;
        options.StillSeconds = 2;
        options.Force = true;
        const TEncodeResult result = Make(options);
        ASSERT_EQ(Written.size(), 1u);
        EXPECT_EQ(Written[0].Picture, codes) << "gamma " << gamma;
        // Two seconds at 50 ticks a second is 100 ticks.
        EXPECT_EQ(Written[0].Hold, 100) << "a still shows for --still seconds";
        EXPECT_GT(result.Psnr, 60);
    }
}

TEST_F(MovieMakerTest, AStaticVideoBecomesAFewFramesOfLongHolds) {
    // 500 ticks cannot fit one hold, which stops at 255, so they split into 255 and 245; the
    // second frame repeats the picture.
    std::vector<TRgbPicture> pictures(250, TRgbPicture(160, 100, 40, 90, 200));  // 10 s
    test::WritePictureFile(Path("static.mp4"), {"libx264", AV_PIX_FMT_YUV420P}, pictures);
    TEncodeOptions options;
    options.Input = Path("static.mp4");
    const TEncodeResult result = Make(options);
    EXPECT_EQ(result.Ticks, 500);
    ASSERT_EQ(Written.size(), 2u);
    EXPECT_EQ(Written[0].Hold, 255);
    EXPECT_EQ(Written[1].Hold, 245);
    EXPECT_EQ(test::ReadBack(options.Output), Written);
    // The expected size is 1 byte for the block count, 2 for the block size, the full first frame,
    // and a 5-byte header for the frame that paints nothing.
    EXPECT_EQ(result.Bytes,
              1 + 2 + TImgEncoder::EncodeFrame(nullptr, Written[0].Picture, 255).size() + 5)
        << "the second frame paints nothing";
}

TEST_F(MovieMakerTest, StartAndDurationCutTheInput) {
    WriteAlternating(Path("in.avi"), {25, 1}, 100);  // 4 s
    TEncodeOptions options;
    options.Input = Path("in.avi");
    options.Start = 1.5;
    options.Duration = 2;
    // Ticks 75 to 175; the frames at 1.48 s and 3.48 s show for the one tick inside the cut.
    EXPECT_EQ(Make(options).Ticks, 100);
    ASSERT_EQ(Written.size(), 51u);
    EXPECT_EQ(Written.front().Hold, 1);
    EXPECT_EQ(Written.back().Hold, 1);
    EXPECT_EQ(Written[0].Picture[0], TPanelPicture::Code(3, 3, 3)) << "frame 37: white";
}

TEST_F(MovieMakerTest, BlockSecondsStartBlocksAndAMovieTooLongIsRefusedWithWhatWouldFit) {
    WriteAlternating(Path("in.avi"), {25, 1}, 75);  // 3 s
    TEncodeOptions options;
    options.Input = Path("in.avi");
    // One second is 50 ticks, or 25 frames of hold 2, so 75 frames make 3 blocks of 25.
    options.BlockSeconds = 1;
    const TEncodeResult result = Make(options);
    EXPECT_EQ(result.Blocks, 3);
    std::ifstream in(options.Output, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const test::TFileLayout layout = test::Layout(file);
    ASSERT_EQ(layout.Blocks(), 3u);
    for (const auto& block : layout.FrameBytes) EXPECT_EQ(block.size(), 25u);

    // A block for each frame: 300 frames need 300 blocks.
    WriteAlternating(Path("long.avi"), {25, 1}, 300);
    options.Input = Path("long.avi");
    options.Output = Path("long.img");
    // 0.04 s is 2 ticks, one frame a block, so 255 blocks hold 510 ticks, which is 10.20 s.
    options.BlockSeconds = 0.04;
    try {
        Make(options);
        FAIL() << "not refused";
    } catch (const TEncodeError& e) {
        EXPECT_EQ(e.Kind, TEncodeError::BadInput);
        EXPECT_NE(std::string(e.what()).find("the first 10.20 s would fit"), std::string::npos)
            << e.what();
    }
    // The refusal must leave no partial output behind.
    EXPECT_FALSE(std::filesystem::exists(options.Output));
}

TEST_F(MovieMakerTest, FitPutsBarsOfTheBackgroundOrFillsThePanel) {
    // A 160 × 90 picture scaled to the 64-pixel panel width is 36 rows tall, so contain leaves (40
    // − 36) / 2 = 2 background rows top and bottom.
    test::WritePictureFile(Path("wide.png"), {"png"}, {TRgbPicture(160, 90, 255, 255, 255)});
    TEncodeOptions options;
    options.Input = Path("wide.png");
    options.Background = {255, 0, 0};
    options.Dither = TDither::None;
    Make(options);
    const uint8_t white = TPanelPicture::Code(3, 3, 3), red = TPanelPicture::Code(3, 0, 0);
    for (int y = 0; y < kPanelRows; ++y) {
        const bool bar = y < 2 || y >= 38;
        EXPECT_EQ(Written.at(0).Picture.At(10, y), bar ? red : white) << "row " << y;
    }
    // Cover fills every row with the picture. Force is needed because the first Make already wrote
    // the output.
    options.Fit = TFit::Cover;
    options.Force = true;
    Make(options);
    EXPECT_EQ(Written.at(0).Picture, [&] {
        TPanelPicture all;
        all.Fill(white);
        return all;
    }());
}

TEST_F(MovieMakerTest, RefusedInputsLeaveNoFile) {
    Folder.Write("text.mp4", "this is not a video at all, only text");
    test::TAviSpec sound;
    sound.WithVideo = false;
    sound.Audio = test::TAviAudioSpec{};
    test::WriteAvi(Path("sound.avi"), sound);
    Folder.Write("playlist.m3u8", "#EXTM3U\n#EXTINF:1,\nsound.avi\n");
    Folder.Write("list.ffconcat", "ffconcat version 1.0\nfile sound.avi\n");
    Folder.MakeFolder("folder");
    // The folder's contents before any refusal; every case must leave them exactly as they are.
    const std::vector<std::string> before = Names();
    struct TCase {
        std::string Input;
        std::string Message;
    } cases[] = {
        {"missing.mp4", "no such file"},
        {"text.mp4", "not a video"},
        {"sound.avi", "no video stream"},
        {"playlist.m3u8", "not a video"},
        {"list.ffconcat", "not a video"},
        {"folder", "not a regular file"},
        {"frame%03d.png", "no pictures of this series"},
    };
    for (const TCase& c : cases) {
        TEncodeOptions options;
        // The last case is a numbered-series pattern that no file in the folder matches.
        options.Input = Path(c.Input);
        try {
            Make(options);
            ADD_FAILURE() << c.Input << " not refused";
        } catch (const TEncodeError& e) {
            EXPECT_EQ(e.Kind, TEncodeError::BadInput) << c.Input;
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Input << ": " << e.what();
        }
        EXPECT_EQ(Names(), before) << c.Input;
    }
}

TEST_F(MovieMakerTest, AnExistingOutputIsReplacedOnlyWhenAskedAndCancelLeavesNothing) {
    WriteAlternating(Path("in.avi"), {25, 1}, 50);
    Folder.Write("out.img", "keep me");
    TEncodeOptions options;
    options.Input = Path("in.avi");
    // Without Force an existing output is refused and its content is kept.
    EXPECT_THROW(Make(options), TEncodeError);
    EXPECT_EQ(Folder.Read("out.img"), "keep me");
    options.Force = true;
    Make(options);
    EXPECT_EQ(test::ReadBack(Path("out.img")), Written);

    std::atomic<bool> cancel{false};
    TEncodeHooks hooks;
    hooks.Cancel = &cancel;
    // The total is the 2 seconds of input (50 frames at 25); cancelling once more than 1 second is
    // done stops the encode midway.
    hooks.Progress = [&](double done, double total) {
        EXPECT_DOUBLE_EQ(total, 2);
        if (done > 1) cancel = true;
    };
    options.Output = Path("cancelled.img");
    try {
        TMovieMaker::Make(options, hooks);
        FAIL() << "not cancelled";
    } catch (const TEncodeError& e) {
        EXPECT_EQ(e.Kind, TEncodeError::Cancelled);
    }
    // The cancelled output is absent and out.img remains from the forced encode.
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.avi", "out.img"}));
}

TEST_F(MovieMakerTest, OptionsOutOfRangeAreRefused) {
    TEncodeOptions good;
    good.Input = "in.mp4";
    good.Output = "out.img";
    // An empty message means the options are accepted.
    EXPECT_EQ(TMovieMaker::CheckOptions(good), "");
    // Starts from the good options and applies one change, so each check tests a single
    // out-of-range field.
    auto bad = [&](auto change) {
        TEncodeOptions o = good;
        change(o);
        return !TMovieMaker::CheckOptions(o).empty();
    };
    // The refused values are a negative start, a NaN duration, zero still seconds, a zero series
    // rate, infinite block seconds and an empty output.
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.Start = -1; }));
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.Duration = NAN; }));
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.StillSeconds = 0; }));
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.SeriesRate = 0; }));
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.BlockSeconds = INFINITY; }));
    EXPECT_TRUE(bad([](TEncodeOptions& o) { o.Output.clear(); }));
}

}  // namespace
}  // namespace torvane
