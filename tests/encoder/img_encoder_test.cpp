// The IMG encoder and the assembler that lays pictures on the tick grid: what they write must read
// back through the player's decoder as exactly the pictures and holds given, within the format's
// limits (255 chunks a frame, 65535 bytes a block, 255 blocks), at the smallest cost.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "encoder/ImgEncoder.h"
#include "encoder/MovieAssembler.h"
#include "tests/encoder/ImgReadBack.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using test::TShownFrame;

TPanelPicture Noise(uint32_t seed) {
    std::mt19937 random(seed);
    TPanelPicture p;
    for (int i = 0; i < kPanelPixels; ++i)
        p.Set(i % kPanelColumns, i / kPanelColumns, random() & 63);
    return p;
}

TPanelPicture Flat(uint8_t code) {
    TPanelPicture p;
    p.Fill(code);
    return p;
}

std::vector<TShownFrame> WriteAndReadBack(const std::vector<uint8_t>& file) {
    test::TScratchFolder folder;
    folder.Write("m.img", std::string(file.begin(), file.end()));
    return test::ReadBack(folder.Prefix() + "m.img");
}

TEST(ImgEncoder, RunCostIsWhatTheRunCodesTake) {
    for (int n : {1, 2, 3, 4, 5, 254, 255, 256, 258, 259, 509, 510, 511, 2560}) {
        TPanelPicture p;  // all code 0: one run of n pixels
        std::vector<uint8_t> codes;
        TImgEncoder::EncodeRuns(p, 0, n, codes);
        EXPECT_EQ(TImgEncoder::RunCost(n), codes.size()) << n << " pixels";
    }
}

TEST(ImgEncoder, FramesReadBackExactlyWithTheirHolds) {
    const std::vector<TShownFrame> frames = {
        {Noise(1), 3}, {Noise(1), 255}, {Flat(5), 1}, {Noise(2), 7}, {Noise(3), 2}};
    TImgEncoder encoder;
    for (const auto& f : frames) ASSERT_TRUE(encoder.AddFrame(f.Picture, f.Hold));
    const std::vector<uint8_t> file = encoder.Finish();
    EXPECT_EQ(file.size(), encoder.FileBytes());
    EXPECT_EQ(WriteAndReadBack(file), frames);
    // The first frame repaints every pixel; an unchanged frame is one chunk that paints nothing.
    const std::vector<uint8_t> first = TImgEncoder::EncodeFrame(nullptr, Flat(9), 4);
    EXPECT_EQ(first.size(), 5 + TImgEncoder::RunCost(kPanelPixels));
    EXPECT_EQ(TImgEncoder::EncodeFrame(&frames[0].Picture, frames[0].Picture, 9),
              (std::vector<uint8_t>{9, 0, 0, 0, 0}));
}

// Ten changed pixels `step` apart over a background whose pixels all differ from their
// neighbours, so that painting through a gap costs a byte a pixel: a gap of g pixels is painted
// through while g <= 5 (a new chunk costs a 5-byte header), else it starts a new chunk.
TEST(ImgEncoder, AGapBecomesANewChunkOnlyWhenThatIsShorter) {
    struct TCase {
        int Step;
        int Chunks;
    } cases[] = {{2, 1}, {6, 1}, {7, 10}, {12, 10}};
    TPanelPicture before;
    for (int i = 0; i < kPanelPixels; ++i) before.Set(i % 64, i / 64, i % 2 ? 10 : 20);
    for (const TCase& c : cases) {
        TPanelPicture after = before;
        for (int k = 0; k < 10; ++k) after.Set(k * c.Step % 64, k * c.Step / 64, 63);
        TImgEncoder encoder;
        ASSERT_TRUE(encoder.AddFrame(before, 1));
        ASSERT_TRUE(encoder.AddFrame(after, 1));
        const std::vector<uint8_t> file = encoder.Finish();
        EXPECT_EQ(test::Layout(file).FrameChunks[0][1], c.Chunks) << "step " << c.Step;
        EXPECT_EQ(WriteAndReadBack(file), (std::vector<TShownFrame>{{before, 1}, {after, 1}}));
    }
}

TEST(ImgEncoder, AFrameWithMoreChangedRunsThan255ChunksAllowIsJoinedTo255) {
    // 320 changed pixels 8 apart, with gaps of 7 pixels of varied colour: 320 chunks would be
    // cheapest, the format allows 255.
    TPanelPicture before;
    for (int i = 0; i < kPanelPixels; ++i) before.Set(i % 64, i / 64, i % 2 ? 10 : 20);
    TPanelPicture after = before;
    for (int i = 0; i < kPanelPixels; i += 8) after.Set(i % 64, i / 64, 63);
    TImgEncoder encoder;
    ASSERT_TRUE(encoder.AddFrame(before, 2));
    ASSERT_TRUE(encoder.AddFrame(after, 3));
    const std::vector<uint8_t> file = encoder.Finish();
    EXPECT_EQ(test::Layout(file).FrameChunks[0][1], img::MaxChunks);
    EXPECT_EQ(WriteAndReadBack(file), (std::vector<TShownFrame>{{before, 2}, {after, 3}}));
}

TEST(ImgEncoder, BlocksHoldWholeFramesOfAtMost65535BytesAndNeverMoreThan255) {
    TImgEncoder encoder;
    std::vector<TShownFrame> frames;
    for (uint32_t i = 0; i < 60; ++i) {
        frames.push_back({Noise(i), 1});
        ASSERT_TRUE(encoder.AddFrame(frames.back().Picture, 1));
    }
    const std::vector<uint8_t> file = encoder.Finish();
    const test::TFileLayout layout = test::Layout(file);
    ASSERT_EQ(layout.Blocks(), 3u);  // a noise frame is about 2.6 kB: 25 to a block
    for (std::size_t b = 0; b < layout.Blocks(); ++b) {
        int size = 0;
        for (int bytes : layout.FrameBytes[b]) size += bytes;
        EXPECT_LE(size, 65535);
        if (b + 1 < layout.Blocks()) {
            EXPECT_GT(size + layout.FrameBytes[b + 1][0], 65535) << "closed only when full";
        }
    }
    EXPECT_EQ(WriteAndReadBack(file), frames);

    TImgEncoder full;
    for (int i = 0; i < img::MaxBlocks; ++i) ASSERT_TRUE(full.AddFrame(Noise(i % 2), 1, true));
    EXPECT_FALSE(full.AddFrame(Noise(3), 1, true)) << "a 256th block";
    EXPECT_TRUE(full.AddFrame(Noise(3), 1)) << "still room in the last block";
    EXPECT_EQ(full.Blocks(), img::MaxBlocks);
    EXPECT_EQ(full.Finish()[0], 255);
}

TEST(ImgEncoder, BalancedFinishSpreadsTheFramesOverTheAskedBlocks) {
    TImgEncoder encoder;
    std::vector<TShownFrame> frames;
    for (uint32_t i = 0; i < 40; ++i) {
        frames.push_back({Noise(i), 2});
        encoder.AddFrame(frames.back().Picture, 2, i % 3 == 0);  // new-block requests ignored
    }
    const std::vector<uint8_t> file = encoder.Finish(4);
    const test::TFileLayout layout = test::Layout(file);
    ASSERT_EQ(layout.Blocks(), 4u);
    for (const auto& block : layout.FrameBytes) EXPECT_EQ(block.size(), 10u);
    EXPECT_EQ(WriteAndReadBack(file), frames);
}

struct TAssembled {
    std::vector<TShownFrame> Frames;  // as handed to the encoder
    TMovieAssembler Assembler;
    explicit TAssembled(double blockTicks = 0)
        : Assembler(blockTicks, [this](const TPanelPicture& p, uint8_t hold) {
              Frames.push_back({p, hold});
          }) {}
};

TEST(MovieAssembler, EqualPicturesMergeAndLongHoldsGoOnInFramesThatPaintNothing) {
    TAssembled a;
    ASSERT_TRUE(a.Assembler.Add(Flat(1), 2));
    ASSERT_TRUE(a.Assembler.Add(Flat(1), 3));
    ASSERT_TRUE(a.Assembler.Add(Flat(2), 0));  // a picture that rounds to no tick is dropped
    ASSERT_TRUE(a.Assembler.Add(Flat(3), 600));
    ASSERT_TRUE(a.Assembler.Add(Flat(1), 1));
    ASSERT_TRUE(a.Assembler.Flush());
    const std::vector<TShownFrame> expected = {
        {Flat(1), 5}, {Flat(3), 255}, {Flat(3), 255}, {Flat(3), 90}, {Flat(1), 1}};
    EXPECT_EQ(a.Frames, expected);
    EXPECT_EQ(a.Assembler.FittingTicks(), 606);
    const std::vector<uint8_t> file = a.Assembler.Encoder().Finish();
    EXPECT_EQ(test::Layout(file).FrameBytes[0][2], 5) << "a hold going on paints nothing";
    EXPECT_EQ(WriteAndReadBack(file), expected);
}

TEST(MovieAssembler, ABlockStartsAtTheFirstFrameAfterEveryBlockLength) {
    TAssembled a(100);                              // ticks
    const int holds[] = {40, 40, 40, 200, 10, 10};  // frames start at 0 40 80 120 320 330
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(a.Assembler.Add(Flat(static_cast<uint8_t>(i)), holds[i]));
    ASSERT_TRUE(a.Assembler.Flush());
    const test::TFileLayout layout = test::Layout(a.Assembler.Encoder().Finish());
    ASSERT_EQ(layout.Blocks(), 3u);
    EXPECT_EQ(layout.FrameBytes[0].size(), 3u);  // at 0, 40, 80
    EXPECT_EQ(layout.FrameBytes[1].size(), 1u);  // at 120, the first after 100
    EXPECT_EQ(layout.FrameBytes[2].size(), 2u);  // at 320 (after 200 and 300) and 330
}

TEST(MovieAssembler, AMovieTooLongForTheFileStopsWhereItNoLongerFits) {
    TAssembled a(1);  // every frame a block of its own
    for (int i = 0; i <= img::MaxBlocks; ++i) ASSERT_TRUE(a.Assembler.Add(Flat(i % 2 ? 7 : 8), 2));
    EXPECT_FALSE(a.Assembler.Flush()) << "the 256th frame needs a 256th block";
    EXPECT_FALSE(a.Assembler.Fits());
    EXPECT_EQ(a.Assembler.FittingTicks(), 2 * img::MaxBlocks);
    EXPECT_FALSE(a.Assembler.Add(Flat(9), 2));
    EXPECT_EQ(a.Assembler.Encoder().Blocks(), img::MaxBlocks);
}

}  // namespace
}  // namespace torvane
