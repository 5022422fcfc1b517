// The AVI source on FFmpeg: stream information, frames in any order, sound read at any position,
// sample/time conversion.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/PictureTypes.h"
#include "media/AviVideoDecoder.h"
#include "platform/avi/AviFile.h"
#include "tests/support/AviWriter.h"

namespace torvane {
namespace {

// The fixture writes synthetic AVI files to temporary paths and deletes each one in TearDown.
// StreamOf opens a file and takes one stream of the given type from it.
class AviSourceTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const auto& path : Files_) std::filesystem::remove(path);
    }

    std::string Write(const test::TAviSpec& spec, const std::string& name) {
        const std::string path = test::TempPath(name);
        test::WriteAvi(path, spec);
        Files_.push_back(path);
        return path;
    }

    // A failed open or stream lookup is recorded as a non-fatal failure and yields an empty
    // pointer. Callers therefore assert on the result before using it.
    std::unique_ptr<TAviStream> StreamOf(const std::string& path, TAviStreamType type) {
        std::unique_ptr<TAviFile> file;
        EXPECT_EQ(TAviFile::Open(path, file), 0);
        std::unique_ptr<TAviStream> stream;
        if (file) {
            EXPECT_EQ(file->GetStream(type, stream), 0);
        }
        return stream;  // outlives the file
    }

    std::vector<std::string> Files_;
};

// Rows of the packed 24-bit bitmap, top row first, without padding.
std::vector<uint8_t> TopDownRows(const uint8_t* bitmap) {
    TBitmapInfoHeader header;
    // The header is copied out rather than cast in place, so the byte pointer needs no alignment.
    std::memcpy(&header, bitmap, sizeof header);
    const int stride = RowStride(header.Width, 24);
    std::vector<uint8_t> rows;
    for (int y = header.Height - 1; y >= 0; --y) {
        const uint8_t* row = bitmap + 40 + y * stride;
        rows.insert(rows.end(), row, row + header.Width * 3);
    }
    return rows;
}

// This honours FFmpeg's linesize and copies width * 3 bytes per row, so it assumes the reference
// frame is packed 24-bit.
std::vector<uint8_t> SourceRows(const AVFrame& frame) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[0] + y * frame.linesize[0];
        rows.insert(rows.end(), row, row + frame.width * 3);
    }
    return rows;
}

TEST_F(AviSourceTest, FramesComeInAnyOrder) {
    test::TAviSpec spec;
    spec.Video.Frames = 5;
    const std::string path = Write(spec, "order.avi");
    auto video = StreamOf(path, TAviStreamType::Video);
    ASSERT_TRUE(video);
    std::unique_ptr<TAviVideoDecoder> source;
    ASSERT_EQ(TAviVideoDecoder::Open(*video, source), 0);
    // The sequence jumps forward, goes back, and repeats frames, so both seeking backward and
    // fetching the same frame twice must give the right picture.
    for (const int n : {0, 1, 4, 2, 2, 0, 3, 1}) {
        const uint8_t* bitmap = source->GetFrame(n);
        ASSERT_NE(bitmap, nullptr) << n;
        EXPECT_EQ(TopDownRows(bitmap), SourceRows(*test::MakeTestFrame(spec.Video, n))) << n;
    }
    EXPECT_EQ(source->GetFrame(-1), nullptr) << "before the first picture";
    EXPECT_EQ(source->Close(), 0);
    EXPECT_EQ(source->GetFrame(0), nullptr) << "closed";
}

// The two files differ only in their audio codec. The same expectations then show that ADPCM is
// reported as decoded 16-bit PCM.
TEST_F(AviSourceTest, StreamInformation) {
    test::TAviSpec spec;
    spec.Video.Rate = 30000;
    spec.Video.Scale = 1001;
    spec.Video.Frames = 4;
    spec.Audio = test::TAviAudioSpec{"pcm_s16le", 11025, 2, 5000};
    const std::string pcm = Write(spec, "info-pcm.avi");
    spec.Audio = test::TAviAudioSpec{"adpcm_ima_wav", 11025, 2, 5000};
    const std::string adpcm = Write(spec, "info-adpcm.avi");

    TAviStreamInfo info;
    auto video = StreamOf(pcm, TAviStreamType::Video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Info(info), 0);
    EXPECT_EQ(info.Type, TAviStreamType::Video);
    EXPECT_EQ(info.Rate, 30000u);
    EXPECT_EQ(info.Scale, 1001u);
    EXPECT_EQ(info.Start, 0);
    EXPECT_EQ(info.Length, 4);
    TBitmapInfoHeader format;
    int32_t size = 0;
    // A null buffer asks only for the format's size, which is the 40-byte bitmap header.
    EXPECT_EQ(video->ReadFormat(0, nullptr, size), 0);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(video->ReadFormat(0, &format, size), 0);
    EXPECT_EQ(format.Width, 8);
    EXPECT_EQ(format.Height, 6);

    for (const std::string& path : {pcm, adpcm}) {
        auto audio = StreamOf(path, TAviStreamType::Audio);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->Info(info), 0);
        EXPECT_EQ(info.Rate, 11025u);
        EXPECT_EQ(info.Scale, 1u);
        // Two channels of 2 bytes give 4 bytes per sample. This holds for the ADPCM file too,
        // because the stream describes its decoded form.
        EXPECT_EQ(info.SampleSize, 4u) << "16-bit stereo";
        TWaveFormatEx wave;
        size = sizeof wave;
        EXPECT_EQ(audio->ReadFormat(0, &wave, size), 0);
        EXPECT_EQ(wave.FormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(wave.BitsPerSample, 16);
        EXPECT_EQ(wave.AvgBytesPerSec, 11025u * 4);
        if (path == pcm) {
            EXPECT_EQ(info.Length, 5000);
            EXPECT_GT(info.SuggestedBufferSize, 0u) << "the file's, for stored PCM";
        } else {
            EXPECT_GE(info.Length, 5000) << "whole ADPCM blocks";
            EXPECT_EQ(info.SuggestedBufferSize, 0u) << "the file's counts compressed bytes";
        }
    }
}

TEST_F(AviSourceTest, SoundReadsAtAnyPosition) {
    test::TAviSpec spec;
    spec.Audio = test::TAviAudioSpec{"pcm_u8", 8000, 2, 3000};
    const std::string path = Write(spec, "sound.avi");
    const std::vector<uint8_t> pcm = test::TestPcm(*spec.Audio);
    auto audio = StreamOf(path, TAviStreamType::Audio);
    ASSERT_TRUE(audio);
    std::vector<uint8_t> buffer(4000);
    int32_t bytes = -1;
    int32_t samples = -1;
    struct TCase {
        int32_t First, Count, BufferSize, Samples;
    };
    // The stream has 3000 samples of 2 bytes (8-bit stereo). Reading 600 from 2500 returns 500. A
    // 501-byte buffer holds 250 whole samples. Reading from 2999 gives 1, and reading from 3000
    // gives 0 without an error.
    const TCase cases[] = {{0, 100, 4000, 100}, {100, 900, 4000, 900},  {2500, 600, 4000, 500},
                           {50, 10, 4000, 10},  {1000, 1000, 501, 250}, {2999, 5, 4000, 1},
                           {3000, 10, 4000, 0}};
    for (const TCase& c : cases) {
        ASSERT_EQ(audio->Read(c.First, c.Count, buffer.data(), c.BufferSize, &bytes, &samples), 0)
            << c.First;
        EXPECT_EQ(samples, c.Samples) << c.First;
        EXPECT_EQ(bytes, 2 * c.Samples);
        // Sample n starts at byte 2 * n of the reference PCM.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + bytes, pcm.begin() + 2 * c.First))
            << c.First;
    }
    // A start beyond the last sample, unlike a start exactly at the end, is an error and returns
    // no samples.
    EXPECT_LT(audio->Read(3001, 1, buffer.data(), 4000, &bytes, &samples), 0);
    EXPECT_EQ(samples, 0);
    auto video = StreamOf(path, TAviStreamType::Video);
    EXPECT_LT(video->Read(0, 1, buffer.data(), 4000, &bytes, &samples), 0)
        << "video has no samples";
}

// At 25 frames per second a frame lasts 40 ms, so frame 3 is at 120 ms. 119 ms rounds down to
// frame 2. At 8000 Hz, 120 ms is 960 samples and 4000 samples are 500 ms.
TEST_F(AviSourceTest, SampleTimeConversion) {
    test::TAviSpec spec;
    spec.Video.Frames = 10;  // 400 ms at 25 frames per second
    spec.Audio = test::TAviAudioSpec{"pcm_u8", 8000, 1, 8000};
    const std::string path = Write(spec, "time.avi");
    auto video = StreamOf(path, TAviStreamType::Video);
    auto audio = StreamOf(path, TAviStreamType::Audio);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->SampleToTime(0), 0);
    EXPECT_EQ(video->SampleToTime(3), 120);
    EXPECT_EQ(video->SampleToTime(10), 400);
    EXPECT_EQ(video->SampleToTime(50), 400) << "clamped to the stream's end";
    EXPECT_EQ(video->TimeToSample(119), 2);
    EXPECT_EQ(audio->TimeToSample(120), 960);
    EXPECT_EQ(audio->TimeToSample(5000), 8000) << "clamped";
    EXPECT_EQ(audio->SampleToTime(4000), 500);
}

// A text file ending in .avi must be rejected as invalid data even though it names a real AVI. A
// missing file reports ENOENT.
TEST_F(AviSourceTest, FilesThatAreNoAviFiles) {
    test::TAviSpec spec;
    const std::string avi = Write(spec, "real.avi");
    const std::string text = test::TempPath("playlist.avi");
    Files_.push_back(text);
    {
        // A playlist naming the real file: the AVI reader does not follow it.
        std::ofstream file(text);
        file << "#EXTM3U\n#EXTINF:1,\n" << avi << "\n";
    }
    std::unique_ptr<TAviFile> file;
    EXPECT_EQ(TAviFile::Open(text, file), AVERROR_INVALIDDATA);
    EXPECT_FALSE(file);
    EXPECT_EQ(TAviFile::Open(test::TempPath("none.avi"), file), AVERROR(ENOENT));
    EXPECT_TRUE(ReadAviStreamHeaders(text).empty());
    const auto headers = ReadAviStreamHeaders(avi);
    ASSERT_EQ(headers.size(), 1u);
    // The default spec written above has 3 frames at 25 per second.
    EXPECT_EQ(headers[0].Rate, 25u);
    EXPECT_EQ(headers[0].Length, 3u);
}

}  // namespace
}  // namespace torvane
