// TDecoderAVI on AVI files encoded by the test itself: colour curves, pictures of each depth,
// frame numbering and pacing, sound blocks and formats, open errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "decoders/DecoderAVI.h"
#include "tests/support/AviWriter.h"
#include "tests/support/DiagnosticCapture.h"
#include "tests/support/RecordingMessageBox.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using test::TAviAudioSpec;
using test::TAviSpec;
using test::TAviVideoSpec;

// Engine rates in frames a second, as the decoder takes them: 50, and 1000 / 18 (about 55.56) for
// the 18 ms tick.
constexpr float Rate50 = 50.0f;
constexpr float Rate55 = 1000.0f / 18.0f;

// One committed frame as the engine would see it.
struct TCommitted {
    // 1-based within a pass, as the numbering tests expect.
    int32_t FrameNumber = 0;
    int32_t HoldCount = 0;
    // The tests expect 20 for an ordinary frame and 28 for the last frame of a pass.
    int Flags = 0;
    // CommitFrame's return: true only when the committed frame ends a pass.
    bool Ended = false;
    std::vector<uint8_t> Picture;  // the whole packed bitmap; empty without a picture
    std::vector<uint8_t> Sound;
    // Set only when GetSound gave a format, which the sound tests expect on the first frame after
    // Open alone.
    std::optional<TWaveFormatEx> Format;
};

// Every file written through Write is removed in TearDown. Boxes_ records any message boxes, so
// tests can assert that the decoder showed none.
class DecoderAviTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const auto& path : Files_) std::filesystem::remove(path);
    }

    // The path is recorded for removal; a name written again overwrites the earlier file.
    std::string Write(const TAviSpec& spec, const std::string& name = "movie.avi") {
        const std::string path = test::TempPath(name);
        test::WriteAvi(path, spec);
        Files_.push_back(path);
        return path;
    }

    // Prepares and commits `count` frames, delivering each slot (sound taken, slot released).
    // Like the engine, asks again when no frame could be prepared. fetchAhead(i): whether the
    // next frame is fetched (ReadAhead) while frame i waits prepared, as when the ring is full.
    std::vector<TCommitted> Play(TDecoderAVI& decoder, int count,
                                 const std::function<bool(int)>& fetchAhead = nullptr) {
        std::vector<TCommitted> frames;
        for (int i = 0; i < count; ++i) {
            // The first call counts as attempt 1, so PrepareFrame runs at most MaxFetchAttempts
            // times in all.
            int attempts = 1;
            while (!decoder.PrepareFrame(0) && attempts < TDecoderAVI::MaxFetchAttempts) ++attempts;
            // Checked after the retries, so this fails only if every attempt left no frame
            // prepared.
            EXPECT_TRUE(decoder.FramePrepared) << "frame " << i;
            // ReadAhead runs between PrepareFrame and CommitFrame, while the prepared frame still
            // waits, as the engine does when the ring is full.
            if (fetchAhead && fetchAhead(i)) decoder.ReadAhead();
            TFrameSlot slot;
            // Slots cycle through RingSlots indices, as in the engine's ring.
            slot.SlotIndex = i % RingSlots;
            TCommitted frame;
            // CommitFrame fills the slot's number, hold count and flags, which are read back just
            // below.
            frame.Ended = decoder.CommitFrame(slot);
            frame.FrameNumber = slot.FrameNumber;
            frame.HoldCount = slot.HoldCount;
            frame.Flags = slot.Flags;
            const TBitmapInfoHeader* header = nullptr;
            const uint8_t* rows = nullptr;
            decoder.GetFrameBits(header, rows, slot);
            // The picture comes as one packed block starting at the header, never as separate
            // rows, so its size is worked out from the header alone.
            EXPECT_EQ(rows, nullptr);
            if (header) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(header);
                // Header, colour table and rows are copied as one contiguous block of PictureSize
                // bytes.
                frame.Picture.assign(bytes, bytes + PictureSize(*header));
            }
            const TWaveFormatEx* format = nullptr;
            TWaveBlock* block = nullptr;
            decoder.GetSound(format, block, slot);
            if (format) frame.Format = *format;
            if (block) {
                frame.Sound.assign(block->Header.Data,
                                   block->Header.Data + block->Header.BufferLength);
            }
            // The block is handed over before the slot is released; the ownership test below shows
            // the format stays until ReleaseFrame.
            decoder.SoundTaken(slot);
            decoder.ReleaseFrame(slot);
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    // 40 header bytes, then 256 four-byte colour entries at 8 bits, then the padded rows. For
    // example, 7 x 5 at 24 bits gives 40 + RowStride(7, 24) x 5 bytes.
    static std::size_t PictureSize(const TBitmapInfoHeader& header) {
        return 40 + (header.BitCount == 8 ? 1024 : 0) +
               std::size_t(RowStride(header.Width, header.BitCount)) * header.Height;
    }

    // Records any box shown during the test; several tests require it to stay empty.
    test::TRecordingMessageBox Boxes_;
    std::vector<std::string> Files_;
};

// The packed bitmap bytes after the header that a raw frame must give: colour table (8 bits),
// then the rows bottom first, padded with zeros.
std::vector<uint8_t> ExpectedBits(const AVFrame& frame, int depth) {
    // The bytes after the header, built straight from FFmpeg's frame for comparison with the
    // decoder's output.
    std::vector<uint8_t> bits;
    if (depth == 8) {
        for (int i = 0; i < 256; ++i) {
            uint32_t argb;
            // FFmpeg keeps the palette in data[1] as 32-bit ARGB words; the low three bytes go out
            // as blue, green and red, and the fourth byte is written as 0.
            std::memcpy(&argb, frame.data[1] + 4 * i, 4);
            bits.insert(bits.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), 0});
        }
    }
    // Bytes of pixel data in a row: 7 pixels at 16 bits give 14 bytes, and the rest up to the
    // stride is zero padding.
    const int used = frame.width * depth / 8;
    const int stride = RowStride(frame.width, depth);
    // Rows are taken bottom first, as the decoder packs them.
    for (int y = frame.height - 1; y >= 0; --y) {
        const uint8_t* row = frame.data[0] + y * frame.linesize[0];
        bits.insert(bits.end(), row, row + used);
        bits.insert(bits.end(), stride - used, 0);
    }
    return bits;
}

// Drops only the 40-byte header, so an 8-bit picture keeps its colour table at the front.
std::vector<uint8_t> BitsOf(const std::vector<uint8_t>& picture) {
    return {picture.begin() + 40, picture.end()};
}

TBitmapInfoHeader HeaderOf(const std::vector<uint8_t>& picture) {
    TBitmapInfoHeader header;
    // The header is copied out rather than cast, so the vector's bytes need no alignment.
    std::memcpy(&header, picture.data(), sizeof header);
    return header;
}

// The mean of the used bytes of a 24-bit picture's rows.
double MeanOfRows(const std::vector<uint8_t>& picture) {
    // Reads rows straight after the 40-byte header with no colour table, so only 24-bit pictures
    // give a meaningful mean; the padding bytes are skipped.
    const TBitmapInfoHeader header = HeaderOf(picture);
    const int stride = RowStride(header.Width, header.BitCount);
    double sum = 0;
    for (int y = 0; y < header.Height; ++y) {
        for (int x = 0; x < header.Width * 3; ++x) sum += picture[40 + y * stride + x];
    }
    return sum / (header.Width * 3.0 * header.Height);
}

// ---- colour curves ----

// Converts `word` repeated five times (so that both the four-word and the one-word steps run)
// and returns each result, which must all agree.
std::vector<uint8_t> CurveOf(std::vector<uint8_t> word, int bitsPerPixel) {
    // Five copies make 20 bytes, enough for both the four-word step and the one-word step of
    // ConvertPixels.
    std::vector<uint8_t> words;
    for (int i = 0; i < 5; ++i) words.insert(words.end(), word.begin(), word.end());
    // The conversion runs in place, with the same buffer as source and destination.
    TDecoderAVI::ConvertPixels(words.data(), words.data(), words.size(), bitsPerPixel);
    for (int i = 1; i < 5; ++i) {
        // Each later copy of the word must convert exactly like the first.
        EXPECT_TRUE(std::equal(words.begin(), words.begin() + 4, words.begin() + 4 * i)) << i;
    }
    return {words.begin(), words.begin() + 4};
}

TEST(DecoderAviCurve, Pixels24And32BitFollowTheSixteenLevels) {
    // Each byte's result depends only on its top four bits h; for example, 135 has h = 8 and
    // becomes 152.
    const uint8_t levels[16] = {0,   72,  80,  96,  104, 120, 128, 144,
                                152, 168, 176, 192, 200, 216, 224, 240};
    for (int h = 0; h < 16; ++h) {
        for (const int low : {0, 7, 15}) {
            const uint8_t value = uint8_t(16 * h + low);
            // 24 bits: four channel bytes per word; pair each with fixed neighbours.
            EXPECT_EQ(CurveOf({value, 255, value, 16}, 24),
                      (std::vector<uint8_t>{levels[h], 240, levels[h], 72}))
                << int(value);
            // At 32 bits, the three colour bytes follow the same levels and the fourth byte is
            // cleared.
            EXPECT_EQ(CurveOf({value, value, value, 0xFF}, 32),
                      (std::vector<uint8_t>{levels[h], levels[h], levels[h], 0}))
                << "the fourth byte of a 32-bit pixel becomes 0; " << int(value);
        }
    }
}

TEST(DecoderAviCurve, ListedChannelValues) {
    // 0 and 15 both have h = 0 and become 0, 255 becomes 240, and 16 becomes 72.
    EXPECT_EQ(CurveOf({0, 15, 255, 16}, 24), (std::vector<uint8_t>{0, 0, 240, 72}));
    // 128 has h = 8 and becomes 152.
    EXPECT_EQ(CurveOf({128, 0, 0, 0}, 24), (std::vector<uint8_t>{152, 0, 0, 0}));
    EXPECT_EQ(CurveOf({15, 15, 0, 0}, 24), (std::vector<uint8_t>{0, 0, 0, 0}))
        << "a word of only dark channels stays 0";
    // Dark and bright words side by side: each word decides for itself.
    std::vector<uint8_t> mixed = {15, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 7, 7, 7, 7};
    // Five words of 24-bit data converted in one call: words 0 and 4 contain only dark bytes and
    // stay all 0, while word 1 lifts its 16 to 72 and word 3 its 255 to 240.
    TDecoderAVI::ConvertPixels(mixed.data(), mixed.data(), mixed.size(), 24);
    EXPECT_EQ(mixed, (std::vector<uint8_t>{0, 0, 0, 0, 72,  0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 240, 0, 0, 0, 0, 0}));
}

TEST(DecoderAviCurve, Pixels16BitFollowTheFiveBitLevels) {
    // Five-bit channels map by their top four bits, h = c / 2; for example, c = 17 has h = 8 and
    // becomes 19.
    const int levels[16] = {0, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 28, 30};
    for (int h = 0; h < 16; ++h) {
        for (const int low : {0, 1}) {
            const int c = 2 * h + low;
            // Two pixels in one word: top bit set, red = c, green = c, blue = c; then red only.
            const uint16_t first = uint16_t(0x8000 | c << 10 | c << 5 | c);
            // The second pixel carries red c and blue 31, and blue 31 must become 30, the top
            // level.
            const uint16_t second = uint16_t(c << 10 | 31);
            const std::vector<uint8_t> word = CurveOf(
                {uint8_t(first), uint8_t(first >> 8), uint8_t(second), uint8_t(second >> 8)}, 16);
            const int a = word[0] | word[1] << 8;
            const int b = word[2] | word[3] << 8;
            // The high bit of a 16-bit pixel is cleared, like the fourth byte of a 32-bit pixel.
            EXPECT_EQ(a & 0x8000, 0) << "the top bit becomes 0";
            EXPECT_EQ((a >> 10) & 31, levels[h]) << c;
            EXPECT_EQ((a >> 5) & 31, levels[h]);
            EXPECT_EQ(a & 31, levels[h]);
            EXPECT_EQ((b >> 10) & 31, levels[h]);
            EXPECT_EQ(b & 31, 30);
        }
    }
}

TEST(DecoderAviCurve, PaletteEntries) {
    uint8_t entries[12] = {255, 128, 0,    0,  // blue, green, red, reserved
                           16,  31,  0xF0, 0xF7, 0, 0, 0, 0};
    // Only the three entries given are converted.
    TDecoderAVI::ConvertPalette(entries, 3);
    // With level 12h + 63, 255 (h = 15) becomes 243, 128 (h = 8) becomes 159, and 0 stays 0.
    EXPECT_EQ(std::vector<uint8_t>(entries, entries + 4), (std::vector<uint8_t>{243, 159, 0, 0}));
    // 16 and 31 both have h = 1 and become 75, and 0xF0 becomes 243; the reserved 0xF7 becomes 12
    // x 15 = 180.
    EXPECT_EQ(std::vector<uint8_t>(entries + 4, entries + 8),
              (std::vector<uint8_t>{75, 75, 243, 180}))
        << "levels 12h + 63; the reserved byte becomes 12 x its top four bits";
    // An all-zero entry stays all zero.
    EXPECT_EQ(std::vector<uint8_t>(entries + 8, entries + 12), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// ---- pictures of each depth ----

struct TDepthCase {
    const char* Name;
    AVPixelFormat Format;
    // The bit count the decoder's header must report for this format.
    int Depth;
};

// Names the parameter in gtest's output.
void PrintTo(const TDepthCase& c, std::ostream* out) {
    *out << c.Name;
}

class DecoderAviDepthTest : public DecoderAviTest,
                            public ::testing::WithParamInterface<TDepthCase> {};

// Each raw format is played twice, with gamma off and on. Expected bytes are FFmpeg's frame packed
// bottom first and passed through the same conversion the decoder applies.
TEST_P(DecoderAviDepthTest, RawPicturesArrivePackedBottomFirstAndCurvedWithGamma) {
    TAviSpec spec;
    spec.Video.PixelFormat = GetParam().Format;
    spec.Video.Width = 7;  // odd width: rows need padding
    spec.Video.Height = 5;
    spec.Video.Frames = 2;
    const std::string path = Write(spec);
    for (const bool gamma : {false, true}) {
        // A fresh decoder for each gamma setting, with GammaCorrection set before Open.
        TDecoderAVI decoder(Rate50);
        decoder.GammaCorrection = gamma;
        ASSERT_TRUE(decoder.Open(path, 0));
        const auto frames = Play(decoder, 2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_FALSE(frames[i].Picture.empty());
            const TBitmapInfoHeader header = HeaderOf(frames[i].Picture);
            EXPECT_EQ(header.Width, 7);
            EXPECT_EQ(header.Height, 5);
            EXPECT_EQ(header.BitCount, GetParam().Depth);
            std::vector<uint8_t> expected =
                ExpectedBits(*test::MakeTestFrame(spec.Video, i), GetParam().Depth);
            if (gamma && GetParam().Depth == 8) {
                // At 8 bits, gamma changes only the 256 colour entries at the front; the index
                // rows after them are left alone.
                TDecoderAVI::ConvertPalette(expected.data(), 256);
            } else if (gamma) {
                // At the other depths every byte after the header goes through ConvertPixels,
                // padding included.
                TDecoderAVI::ConvertPixels(expected.data(), expected.data(), expected.size(),
                                           GetParam().Depth);
            }
            EXPECT_EQ(BitsOf(frames[i].Picture), expected) << "frame " << i << " gamma " << gamma;
        }
    }
}

// One raw format for each depth: 8, 16, 24 and 32 bits.
INSTANTIATE_TEST_SUITE_P(Raw, DecoderAviDepthTest,
                         ::testing::Values(TDepthCase{"pal8", AV_PIX_FMT_PAL8, 8},
                                           TDepthCase{"rgb555", AV_PIX_FMT_RGB555LE, 16},
                                           TDepthCase{"bgr24", AV_PIX_FMT_BGR24, 24},
                                           TDepthCase{"bgra", AV_PIX_FMT_BGRA, 32}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Lossy codecs give no exact bytes, so only the depth, the width and the pictures differing from
// one another are checked.
TEST_F(DecoderAviTest, CompressedVideoDecodesToItsDepth) {
    struct TCase {
        const char* Codec;
        AVPixelFormat Format;
        int Depth;
    };
    for (const TCase c :
         {TCase{"mjpeg", AV_PIX_FMT_YUVJ420P, 24}, TCase{"msvideo1", AV_PIX_FMT_RGB555LE, 16}}) {
        TAviSpec spec;
        spec.Video.Codec = c.Codec;
        spec.Video.PixelFormat = c.Format;
        spec.Video.Width = 16;
        spec.Video.Height = 8;
        const std::string path = Write(spec, std::string(c.Codec) + ".avi");
        TDecoderAVI decoder(Rate50);
        decoder.GammaCorrection = false;
        ASSERT_TRUE(decoder.Open(path, 0)) << c.Codec;
        const auto frames = Play(decoder, 3);
        for (const auto& frame : frames) {
            ASSERT_FALSE(frame.Picture.empty()) << c.Codec;
            EXPECT_EQ(HeaderOf(frame.Picture).BitCount, c.Depth) << c.Codec;
            EXPECT_EQ(HeaderOf(frame.Picture).Width, 16);
        }
        EXPECT_NE(frames[0].Picture, frames[1].Picture) << "each frame its own picture";
    }
}

// Encoders that reorder frames (B-frames) hand the decoder its pictures late and keep the last
// ones until drained: every frame still gets its own picture, in both passes.
TEST_F(DecoderAviTest, ReorderedFramesEachGetTheirOwnPicture) {
    struct TCase {
        const char* Codec;
        int MaxBFrames;
    };
    // mpeg4 is written with at most two B-frames; libx264 gets -1 in MaxBFrames.
    for (const TCase c : {TCase{"mpeg4", 2}, TCase{"libx264", -1}}) {
        SCOPED_TRACE(c.Codec);
        TAviSpec spec;
        spec.Video.Codec = c.Codec;
        spec.Video.PixelFormat = AV_PIX_FMT_YUV420P;
        spec.Video.Width = 32;
        spec.Video.Height = 16;
        spec.Video.Frames = 30;
        spec.Video.GreyRamp = true;
        spec.Video.MaxBFrames = c.MaxBFrames;
        const std::string path = Write(spec, std::string(c.Codec) + "-b.avi");
        TDecoderAVI decoder(Rate50);
        decoder.GammaCorrection = false;
        ASSERT_TRUE(decoder.Open(path, 0));
        // Sixty frames are two full passes of the 30-frame movie.
        const auto frames = Play(decoder, 2 * 30);
        for (int i = 0; i < 2 * 30; ++i) {
            const int index = i % 30;
            // Numbering restarts at 1 in the second pass, and only index 29 ends a pass.
            EXPECT_EQ(frames[i].FrameNumber, index + 1);
            EXPECT_EQ(frames[i].Ended, index == 29) << "frame " << i;
            ASSERT_FALSE(frames[i].Picture.empty()) << "frame " << i;
            // Limited-range grey Y becomes (Y - 16) x 255 / 219 in each channel.
            const double expected = (test::GreyLevel(index) - 16) * 255.0 / 219.0;
            // The tolerance of 6 allows for lossy coding. For example, Y = 126 should give about
            // (126 - 16) x 255 / 219, roughly 128.
            EXPECT_NEAR(MeanOfRows(frames[i].Picture), expected, 6.0) << "frame " << i;
        }
    }
}

// ---- numbering and pacing ----

TEST_F(DecoderAviTest, ThreeFrameMovieNumbersFlagsAndSecondPass) {
    TAviSpec spec;
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    // The default movie has three frames: seven commits are two passes and the first frame of a
    // third.
    const auto frames = Play(decoder, 7);
    const int numbers[7] = {1, 2, 3, 1, 2, 3, 1};
    // 28 marks the last frame of each pass, and Ended must agree with it exactly.
    const int flags[7] = {20, 20, 28, 20, 20, 28, 20};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(frames[i].FrameNumber, numbers[i]) << i;
        EXPECT_EQ(frames[i].Flags, flags[i]) << i;
        EXPECT_EQ(frames[i].Ended, flags[i] == 28) << i;
    }
    // The second pass starts again from the same decoded picture as the first.
    EXPECT_EQ(frames[3].Picture, frames[0].Picture) << "the second pass starts at the first frame";
    EXPECT_EQ(frames[5].Picture, frames[2].Picture);
    EXPECT_NE(frames[1].Picture, frames[0].Picture);
}

TEST_F(DecoderAviTest, FrameFetchedAheadDoesNotEndThePassEarly) {
    TAviSpec spec;
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    TFrameSlot slot;
    // Frame 1 is prepared and committed; it does not end the pass.
    ASSERT_TRUE(decoder.PrepareFrame(0));
    EXPECT_FALSE(decoder.CommitFrame(slot));
    ASSERT_TRUE(decoder.PrepareFrame(0));  // frame 2 prepared
    // The last frame is fetched while frame 2 still waits prepared.
    EXPECT_TRUE(decoder.ReadAhead());      // frame 3 fetched while frame 2 waits
    // A second fetch ahead is refused while one fetched frame is pending.
    EXPECT_FALSE(decoder.ReadAhead()) << "one frame is fetched at a time";
    // Frame 2 must still commit as an ordinary frame, even though the file's last frame has
    // already been read.
    EXPECT_FALSE(decoder.CommitFrame(slot));
    EXPECT_EQ(slot.Flags, 20);
    // Frame 3 is prepared from the frame fetched ahead, and only its commit ends the pass.
    ASSERT_TRUE(decoder.PrepareFrame(0));
    EXPECT_TRUE(decoder.CommitFrame(slot));
    EXPECT_EQ(slot.FrameNumber, 3);
    EXPECT_EQ(slot.Flags, 28);
}

TEST_F(DecoderAviTest, HoldCountsFollowTheMovieRate) {
    struct TCase {
        int Rate;
        int Scale;
        float EngineRate;
        std::vector<int32_t> Holds;
        float Step;
    };
    // 25 frames a second at 50 is 2 ticks a frame. At 55.56 the step is 2.22; the expected holds
    // match the whole ticks of the running total: 2.22, 4.44, 6.67, 8.89, 11.11 and 13.33 give 2,
    // 4, 6, 8, 11 and 13. At 100 frames a second the step stays 1.0, not 0.5. At one frame every
    // 10^9 seconds the step of 5e10 caps each hold at INT32_MAX.
    const TCase cases[] = {
        {25, 1, Rate50, {2, 2, 2, 2, 2, 2}, 2.0f},
        {25, 1, Rate55, {2, 2, 2, 2, 3, 2}, Rate55 / 25.0f},
        {100, 1, Rate50, {1, 1, 1, 1, 1, 1}, 1.0f},
        {100, 1, Rate55, {1, 1, 1, 1, 1, 1}, 1.0f},
        {1, 1000000000, Rate50, std::vector<int32_t>(6, INT32_MAX), 5e10f},  // capped
    };
    for (const TCase& c : cases) {
        TAviSpec spec;
        spec.Video.Rate = c.Rate;
        spec.Video.Scale = c.Scale;
        spec.Video.Frames = 6;
        const std::string path = Write(spec, "rate" + std::to_string(c.Rate) + ".avi");
        TDecoderAVI decoder(c.EngineRate);
        ASSERT_TRUE(decoder.Open(path, 0));
        // MovieRate is the file's rate divided by its scale, worked out in double and compared as
        // float.
        EXPECT_FLOAT_EQ(decoder.MovieRate, float(double(c.Rate) / c.Scale));
        EXPECT_FLOAT_EQ(decoder.FrameStep, c.Step);
        std::vector<int32_t> holds;
        for (const auto& frame : Play(decoder, 6)) holds.push_back(frame.HoldCount);
        EXPECT_EQ(holds, c.Holds) << c.Rate << "/" << c.Scale << " fps at " << c.EngineRate;
    }
}

// ---- sound ----

TEST_F(DecoderAviTest, AudioFormatTravelsWithTheFirstFrameAfterOpenOnly) {
    TAviSpec spec;
    spec.Video.Frames = 4;
    // 4000 samples of 16-bit stereo at 11025 Hz.
    spec.Audio = TAviAudioSpec{"pcm_s16le", 11025, 2, 4000};
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    // The same decoder opened twice: each Open must send the format again with its first frame.
    for (int open = 0; open < 2; ++open) {
        ASSERT_TRUE(decoder.Open(path, 0));
        // With four frames, indices 4 and 8 are pass restarts; they must carry no format.
        const auto frames = Play(decoder, 9);  // two passes and one more frame
        ASSERT_TRUE(frames[0].Format.has_value());
        EXPECT_EQ(frames[0].Format->FormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(frames[0].Format->Channels, 2);
        EXPECT_EQ(frames[0].Format->SamplesPerSec, 11025u);
        EXPECT_EQ(frames[0].Format->BitsPerSample, 16);
        // Four bytes a sample: two channels of two bytes.
        EXPECT_EQ(frames[0].Format->BlockAlign, 4);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_FALSE(frames[i].Format.has_value()) << "frame " << i << " of open " << open;
        }
    }
}

struct TSoundCase {
    const char* Codec;
    int Rate;
    int Channels;
};

void PrintTo(const TSoundCase& c, std::ostream* out) {
    *out << c.Codec << " " << c.Rate << " Hz " << c.Channels << " ch";
}

class DecoderAviSoundTest : public DecoderAviTest,
                            public ::testing::WithParamInterface<TSoundCase> {};

// Counts the samples of the file's audio stream by decoding it with FFmpeg alone.
int64_t DecodedSamples(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
    TFormatContextPtr input(raw);
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    const AVCodec* codec = avcodec_find_decoder(raw->streams[index]->codecpar->codec_id);
    TCodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), raw->streams[index]->codecpar);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return -1;
    TPacketPtr packet(av_packet_alloc());
    TFramePtr frame(av_frame_alloc());
    int64_t samples = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) samples += frame->nb_samples;
    };
    // Only packets of the chosen audio stream are decoded; each packet is unreferenced so the next
    // read can reuse it.
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // An empty packet flushes the decoder, and the final drain collects the samples it still
    // holds.
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return samples;
}

TEST_P(DecoderAviSoundTest, OnePassDeliversTheWholeStream) {
    const TSoundCase& c = GetParam();
    TAviSpec spec;
    spec.Video.Frames = 25;  // one second at 25 frames per second
    // Sound of 0.8 of a second against one second of picture, so the sound ends before the last
    // frame.
    spec.Audio = TAviAudioSpec{c.Codec, c.Rate, c.Channels, c.Rate * 8 / 10};
    const std::string path = Write(spec, std::string(c.Codec) + ".avi");
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    const auto frames = Play(decoder, 25);
    ASSERT_TRUE(frames.back().Ended);
    std::vector<uint8_t> sound;
    for (const auto& frame : frames)
        sound.insert(sound.end(), frame.Sound.begin(), frame.Sound.end());
    const TWaveFormatEx format = *frames[0].Format;
    const std::string codec = c.Codec;
    // Stored PCM must come out byte for byte. Compressed sound is checked only by length: samples
    // decoded by FFmpeg times BlockAlign.
    if (codec == "pcm_u8" || codec == "pcm_s16le") {
        EXPECT_EQ(format.BitsPerSample, codec == "pcm_u8" ? 8 : 16);
        EXPECT_EQ(sound, test::TestPcm(*spec.Audio)) << "the stored PCM, in order";
    } else {
        EXPECT_EQ(format.BitsPerSample, 16) << "compressed sound arrives as 16-bit PCM";
        EXPECT_EQ(int64_t(sound.size()), DecodedSamples(path) * format.BlockAlign);
    }
    EXPECT_EQ(format.Channels, c.Channels);
    EXPECT_EQ(format.SamplesPerSec, uint32_t(c.Rate));
    // The next pass starts the sound again from its beginning.
    const auto next = Play(decoder, 1);
    ASSERT_FALSE(next[0].Sound.empty());
    EXPECT_TRUE(std::equal(next[0].Sound.begin(), next[0].Sound.end(), sound.begin()));
}

// Two stored and two compressed codecs, at several rates and channel counts; test names read like
// pcm_u8_8000_1.
INSTANTIATE_TEST_SUITE_P(
    Codecs, DecoderAviSoundTest,
    ::testing::Values(TSoundCase{"pcm_u8", 8000, 1}, TSoundCase{"pcm_u8", 11025, 2},
                      TSoundCase{"pcm_s16le", 8000, 1}, TSoundCase{"pcm_s16le", 22050, 2},
                      TSoundCase{"adpcm_ima_wav", 11025, 2}, TSoundCase{"mp2", 22050, 1}),
    [](const auto& info) {
        return std::string(info.param.Codec) + "_" + std::to_string(info.param.Rate) + "_" +
               std::to_string(info.param.Channels);
    });

// However the reader interleaves fetching ahead with committing, the sound handed over with the
// frames up to frame k reaches the start of frame k + 1 (so a device fed as the frames are shown
// never runs dry) and runs ahead of it by less than a frame and a block, and a pass hands over the
// whole stream once, in order. The files are written as ordinary tools write them: 1024-sample
// packets, whose size the file suggests as the buffer (at 44.1 and 48 kHz stereo about half a
// frame's sound).
TEST_F(DecoderAviTest, SoundKeepsUpWithTheFramesWhateverTheFetchOrder) {
    struct TOrder {
        const char* Name;
        std::function<bool(int)> FetchAhead;
    } orders[] = {
        {"never ahead", nullptr},
        {"always ahead", [](int) { return true; }},
        {"every other frame", [](int i) { return i % 2 == 1; }},
        {"every third frame", [](int i) { return i % 3 == 0; }},
    };
    struct TSound {
        const char* Codec;
        int SampleRate;  // 25600 Hz: a 1024-sample packet is exactly one frame at 25 fps
        int Channels;
    } sounds[] = {{"pcm_s16le", 25600, 1}, {"pcm_s16le", 22050, 1}, {"pcm_s16le", 8000, 1},
                  {"pcm_s16le", 48000, 2}, {"pcm_s16le", 44100, 2}, {"pcm_u8", 44100, 1}};
    for (const TSound& sound : sounds) {
        for (const TOrder& order : orders) {
            SCOPED_TRACE(std::string(order.Name) + " at " + std::to_string(sound.SampleRate) + " " +
                         sound.Codec + " x" + std::to_string(sound.Channels));
            TAviSpec spec;
            spec.Video.Frames = 50;
            spec.Audio =
                TAviAudioSpec{sound.Codec, sound.SampleRate, sound.Channels, sound.SampleRate * 2};
            const std::string path = Write(spec, "keep-up.avi");
            TDecoderAVI decoder(Rate50);
            ASSERT_TRUE(decoder.Open(path, 0));
            const auto frames = Play(decoder, 50, order.FetchAhead);
            ASSERT_TRUE(frames.back().Ended);
            // Bytes per sample frame: channels times 1 for pcm_u8, or times 2 for 16-bit.
            const int align = sound.Channels * (std::string(sound.Codec) == "pcm_u8" ? 1 : 2);
            std::vector<uint8_t> played;
            for (int k = 0; k < 50; ++k) {
                played.insert(played.end(), frames[k].Sound.begin(), frames[k].Sound.end());
                // At 44100 Hz stereo 16-bit: 1764 samples x 4 = 7056 bytes a frame. All rates here
                // divide by 25 exactly.
                const int64_t frameBytes = int64_t(sound.SampleRate) / 25 * align;
                // By frame k, the sound handed over must reach the start of frame k + 1.
                const int64_t needed = (k + 1) * frameBytes;
                EXPECT_GE(int64_t(played.size()), needed) << "frame " << k;
                // A frame fetched ahead reads its sound when it is prepared, up to the start of
                // the frame after it.
                EXPECT_LT(int64_t(played.size()), needed + frameBytes + decoder.WaveChunkSize())
                    << "frame " << k;
            }
            // Over the whole pass, the blocks join up into the written PCM with nothing lost or
            // repeated.
            EXPECT_EQ(played, test::TestPcm(*spec.Audio));
        }
    }
}

TEST_F(DecoderAviTest, SoundIsOwnedByTheCallerAfterSoundTaken) {
    TAviSpec spec;
    spec.Audio = TAviAudioSpec{"pcm_u8", 8000, 1, 3000};
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    ASSERT_TRUE(decoder.PrepareFrame(0));
    TFrameSlot slot;
    // An arbitrary slot index; the decoder keys its entries by it.
    slot.SlotIndex = 12;
    decoder.CommitFrame(slot);
    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    decoder.GetSound(format, block, slot);
    ASSERT_NE(block, nullptr);
    // The block comes marked done, with the decoder's address in User and Data pointing into its
    // own Bytes.
    EXPECT_EQ(block->Header.Flags, WHDR_DONE);
    EXPECT_EQ(block->Header.User, reinterpret_cast<uintptr_t>(&decoder));
    EXPECT_EQ(block->Header.Data, block->Bytes.data());
    // SoundTaken hands the caller the same block the slot held.
    TWaveBlockPtr taken = decoder.SoundTaken(slot);
    EXPECT_EQ(taken.get(), block);
    decoder.GetSound(format, block, slot);
    EXPECT_EQ(block, nullptr) << "the decoder forgot the block";
    // After SoundTaken the slot has no block, but its format stays until ReleaseFrame.
    EXPECT_NE(format, nullptr) << "the format stays until the release";
    decoder.ReleaseFrame(slot);
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    decoder.GetFrameBits(header, rows, slot);
    // After the release the slot has neither picture nor format.
    EXPECT_EQ(header, nullptr);
    decoder.GetSound(format, block, slot);
    EXPECT_EQ(format, nullptr);
    // The taken block is still whole (a sanitizer build catches a double free or use).
    EXPECT_EQ(taken->Header.Data[0], test::TestPcm(*spec.Audio)[0]);
}

TEST_F(DecoderAviTest, MovieWithoutSoundGivesNoneForEverySlot) {
    const std::string path = Write(TAviSpec{});
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    for (const auto& frame : Play(decoder, 4)) {
        EXPECT_TRUE(frame.Sound.empty());
        EXPECT_FALSE(frame.Format.has_value());
    }
}

TEST_F(DecoderAviTest, SoundShorterThanThePictureSendsNoEmptyBlocks) {
    TAviSpec spec;
    spec.Video.Frames = 50;  // two seconds
    // 2500 one-byte samples, so 2500 bytes of sound against two seconds of picture.
    spec.Audio = TAviAudioSpec{"pcm_u8", 8000, 1, 2500};
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    std::size_t total = 0;
    for (const auto& frame : Play(decoder, 50)) {
        if (!frame.Sound.empty()) total += frame.Sound.size();
        // Frames after the sound has run out carry nothing rather than empty blocks, and no block
        // is larger than WaveChunkSize.
        EXPECT_TRUE(frame.Sound.empty() ||
                    frame.Sound.size() <= std::size_t(decoder.WaveChunkSize()));
    }
    EXPECT_EQ(total, 2500u);
}

// Bytes this process has read from files so far (the kernel's count, /proc/self/io "rchar").
int64_t BytesReadSoFar() {
    // Returns -1 if the file cannot be read or has no rchar line. rchar counts every byte the
    // process reads, not only bytes read from disk.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// A long sound track (25 minutes, stored and compressed) opens from the file's headers and
// index: the open reads a small part of the file, not the whole track.
TEST_F(DecoderAviTest, LongSoundTrackIsNotReadThroughAtOpen) {
    for (const char* codec : {"pcm_u8", "adpcm_ima_wav"}) {
        SCOPED_TRACE(codec);
        TAviSpec spec;
        spec.Video.Frames = 5;
        // 25 minutes at 8000 Hz mono is 12,000,000 samples, so even the compressed track keeps the
        // file above 5 MB.
        spec.Audio = TAviAudioSpec{codec, 8000, 1, 8000 * 60 * 25};
        const std::string path = Write(spec, std::string("long-") + codec + ".avi");
        const auto fileBytes = int64_t(std::filesystem::file_size(path));
        ASSERT_GT(fileBytes, 5'000'000);
        TDecoderAVI decoder(Rate50);
        const int64_t before = BytesReadSoFar();
        ASSERT_GE(before, 0);
        ASSERT_TRUE(decoder.Open(path, 0));
        // Open may read less than a quarter of the file.
        EXPECT_LT(BytesReadSoFar() - before, fileBytes / 4) << "the headers and the index only";
        // The sound plays from its start all the same.
        const auto frames = Play(decoder, 2);
        ASSERT_FALSE(frames[0].Sound.empty());
        if (std::string(codec) == "pcm_u8") {
            // The first block is compared with TestPcm generated for exactly the block's length.
            const std::vector<uint8_t> pcm =
                test::TestPcm(TAviAudioSpec{codec, 8000, 1, int(frames[0].Sound.size())});
            EXPECT_EQ(frames[0].Sound, pcm);
        }
    }
}

// ---- failures ----

TEST_F(DecoderAviTest, FrameThatCannotBeDecodedIsPassedOverWithoutPicture) {
    TAviSpec spec;
    spec.Video.Frames = 4;
    // Frame index 1, the second frame, is written so that it cannot be decoded.
    spec.Video.BrokenFrames = {1};
    const std::string path = Write(spec);
    TDecoderAVI decoder(Rate50);
    decoder.GammaCorrection = false;
    ASSERT_TRUE(decoder.Open(path, 0));
    const auto frames = Play(decoder, 8);
    for (int pass = 0; pass < 2; ++pass) {
        const TCommitted* f = &frames[4 * pass];
        EXPECT_FALSE(f[0].Picture.empty());
        EXPECT_TRUE(f[1].Picture.empty()) << "the broken frame has no picture";
        EXPECT_FALSE(f[2].Picture.empty());
        EXPECT_EQ(f[1].FrameNumber, 2);
        // The broken frame keeps its number and its hold of 2 ticks, so pacing is unchanged.
        EXPECT_EQ(f[1].HoldCount, 2);
        EXPECT_EQ(f[3].Flags, 28) << "the pass still ends";
        // The frame after the broken one still decodes exactly: raw 24-bit with gamma off.
        EXPECT_EQ(BitsOf(f[2].Picture), ExpectedBits(*test::MakeTestFrame(spec.Video, 2), 24));
    }
    TFrameSlot slot;
    slot.SlotIndex = 1;
    // The area is filled first so that the reset to empty can be seen.
    TRect32 area{1, 1, 1, 1};
    decoder.GetChangedArea(area, slot);
    EXPECT_EQ(area, TRect32{}) << "a slot without picture has an empty area";
}

TEST_F(DecoderAviTest, OpenErrorsAreReportedWithTheirCode) {
    const std::string notAvi = test::TempPath("not.avi");
    {
        std::ofstream file(notAvi, std::ios::binary);
        file << "This is not a movie at all, just some text that fills a file.";
    }
    Files_.push_back(notAvi);
    TAviSpec soundOnly;
    soundOnly.WithVideo = false;
    soundOnly.Audio = TAviAudioSpec{};
    const std::string noVideo = Write(soundOnly, "sound-only.avi");
    struct TCase {
        std::string Path;
        int Code;
    };
    // A missing file, a text file and a file with sound only each give their own FFmpeg code.
    const TCase cases[] = {{test::TempPath("missing.avi"), AVERROR(ENOENT)},
                           {notAvi, AVERROR_INVALIDDATA},
                           {noVideo, AVERROR_STREAM_NOT_FOUND}};
    // One decoder is reused; each failed Open must leave it closed, so it cannot prepare or fetch.
    TDecoderAVI decoder(Rate50);
    for (const TCase& c : cases) {
        const TDecodeResult opened = decoder.Open(c.Path, 0);
        ASSERT_FALSE(opened) << c.Path;
        EXPECT_EQ(opened.Error().Code, c.Code) << c.Path;
        EXPECT_EQ(opened.Error().File, c.Path);
        EXPECT_FALSE(opened.Error().Reason.empty());
        EXPECT_FALSE(decoder.PrepareFrame(0)) << "closed after the error";
        EXPECT_FALSE(decoder.ReadAhead());
    }
    // AVERROR negates ENOENT, which is 2 on Linux, giving the caption "#-2".
    EXPECT_EQ(ErrorCaption(AVERROR(ENOENT)), "#-2");
    EXPECT_TRUE(Boxes_.Boxes().empty()) << "the decoder shows no box";
}

// Pictures up to the largest size drawn play; larger ones are refused at open with one box,
// rather than playing frames without pictures.
TEST_F(DecoderAviTest, PicturesBeyondTheLargestSizeAreRefusedAtOpen) {
    struct TCase {
        int Width;
        int Height;
        bool Opens;
    } cases[] = {{8192, 4, true}, {8193, 4, false}, {10000, 8, false}, {4, 10000, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        TAviSpec spec;
        spec.Video.Width = c.Width;
        spec.Video.Height = c.Height;
        const std::string path = Write(spec, "large.avi");
        TDecoderAVI decoder(Rate50);
        const TDecodeResult opened = decoder.Open(path, 0);
        ASSERT_EQ(opened.Ok(), c.Opens);
        if (c.Opens) {
            const auto frames = Play(decoder, 3);
            EXPECT_EQ(HeaderOf(frames[2].Picture).Width, c.Width);
        } else {
            // A refused open leaves the decoder closed, like the other open errors.
            EXPECT_EQ(opened.Error().Code, TDecoderAVI::TooLargeError);
            EXPECT_EQ(ErrorCaption(opened.Error().Code), "#-27");
            EXPECT_EQ(opened.Error().Reason, "Its pictures are larger than the player can draw.");
            EXPECT_FALSE(decoder.PrepareFrame(0));
        }
    }
}

// Names are paths, never addresses: a name that looks like a protocol or a time opens the file
// of that name, and "file:ok.avi" plays itself, not ok.avi.
TEST_F(DecoderAviTest, NamesAreOpenedAsPathsOnly) {
    test::TScratchFolder folder;
    const auto write = [&](const std::string& name, int frames) {
        TAviSpec spec;
        spec.Video.Frames = frames;
        test::WriteAvi(folder.Prefix() + name, spec);
    };
    write("2024-05-01T12:30:00.avi", 3);
    write("ok.avi", 5);
    write("file:ok.avi", 2);
    write("pipe:0.avi", 4);
    // Switches the current directory into the scratch folder, so relative names resolve there.
    test::TCurrentDirectory inFolder(folder.Path());
    struct TCase {
        std::string Name;
        int Frames;
    } cases[] = {{"2024-05-01T12:30:00.avi", 3},
                 {"file:ok.avi", 2},
                 {"pipe:0.avi", 4},
                 {folder.Prefix() + "file:ok.avi", 2},
                 {"./file:ok.avi", 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDecoderAVI decoder(Rate50);
        ASSERT_TRUE(decoder.Open(c.Name, 0));
        const auto frames = Play(decoder, c.Frames);
        EXPECT_TRUE(frames.back().Ended) << "the movie of that name, with its own frame count";
        // Exactly one ending within c.Frames frames shows the file has that frame count, not fewer
        // or more.
        EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](auto& f) { return f.Ended; }), 1);
    }
    EXPECT_TRUE(Boxes_.Boxes().empty());
}

// A named pipe (or any file that is not a regular file) named as a movie is refused at once with
// an error box, without waiting for a writer; so is a folder.
TEST_F(DecoderAviTest, FilesThatAreNotRegularAreRefusedWithoutBlocking) {
    test::TScratchFolder folder;
    const std::string pipe = folder.Prefix() + "x.avi";
    // A FIFO has no writer, so opening it for reading would block.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    folder.MakeFolder("folder.avi");
    struct TCase {
        std::string Path;
        std::string Caption;
    } cases[] = {{pipe, ErrorCaption(AVERROR(EINVAL))},
                 {folder.Prefix() + "folder.avi", ErrorCaption(AVERROR(EINVAL))}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TDecoderAVI decoder(Rate50);
        // Open runs on another thread, so a blocking open shows up as a 20-second timeout instead
        // of hanging the test.
        auto opened = std::async(std::launch::async, [&] { return decoder.Open(c.Path, 0); });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Release the open that waits for a writer, then fail.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the open blocked";
            continue;
        }
        const TDecodeResult result = opened.get();
        ASSERT_FALSE(result);
        // Both a FIFO and a folder give the EINVAL caption.
        EXPECT_EQ(ErrorCaption(result.Error().Code), c.Caption);
    }
    EXPECT_TRUE(Boxes_.Boxes().empty());
}

TEST_F(DecoderAviTest, CloseWritesNothingWhenAllGoesWell) {
    const std::string path = Write(TAviSpec{});
    test::TDiagnosticCapture diagnostics;
    TDecoderAVI decoder(Rate50);
    // Close on a decoder never opened, and Close twice after playing, must print no diagnostics.
    decoder.Close();
    ASSERT_TRUE(decoder.Open(path, 0));
    Play(decoder, 2);
    decoder.Close();
    decoder.Close();
    EXPECT_EQ(diagnostics.Text(), "");
    EXPECT_FALSE(decoder.PrepareFrame(0));
    // Close resets FrameCounter to 0.
    EXPECT_EQ(decoder.FrameCounter, 0);
    EXPECT_TRUE(Boxes_.Boxes().empty());
}

TEST_F(DecoderAviTest, SlotEntriesOutliveClose) {
    const std::string path = Write(TAviSpec{});
    TDecoderAVI decoder(Rate50);
    ASSERT_TRUE(decoder.Open(path, 0));
    ASSERT_TRUE(decoder.PrepareFrame(0));
    TFrameSlot slot;
    slot.SlotIndex = 34;
    // The slot's picture is committed and then the decoder is closed before it is read.
    decoder.CommitFrame(slot);
    decoder.Close();
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    decoder.GetFrameBits(header, rows, slot);
    ASSERT_NE(header, nullptr);
    TRect32 area;
    decoder.GetChangedArea(area, slot);
    // The changed area covers the whole picture of the default movie, 8 x 6.
    EXPECT_EQ(area, (TRect32{0, 0, 8, 6}));
}

}  // namespace
}  // namespace torvane
