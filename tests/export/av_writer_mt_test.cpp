// The video writer encodes and writes on a thread of its own while the caller converts the next
// picture: every picture still reaches the file in order, and a failure on that thread (the disk
// full) comes back to the caller as the export's error, after which the writer ends cleanly.
// Files read back with FFmpeg.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "export/AvWriter.h"
#include "export/ExportError.h"
#include "tests/export/MediaReader.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

constexpr int Width = 320, Height = 200;

// Noise, so that every picture makes a large packet.
std::vector<uint8_t> Noise(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(static_cast<size_t>(Width) * Height * 4);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// A flat grey of the given level.
std::vector<uint8_t> Grey(uint8_t level) {
    return std::vector<uint8_t>(static_cast<size_t>(Width) * Height * 4, level);
}

TPictureView View(const std::vector<uint8_t>& bytes) {
    return {bytes.data(), Width, Height, Width * 4};
}

TEST(AvWriterThread, EveryPictureReachesTheFileInOrder) {
    test::TScratchFolder folder;
    const std::string path = folder.Prefix() + "order.mkv";
    constexpr int Ticks = 40;
    {
        TAvWriter writer(path, TAvWriter::TContainer::Matroska, Width, Height, 20, true);
        const std::vector<float> sound(960 * 2, 0.0f);
        for (int tick = 0; tick < Ticks; ++tick) {
            const std::vector<uint8_t> picture = Grey(static_cast<uint8_t>(tick * 6));
            writer.WriteTick(View(picture), sound.data(), 960);
        }
        writer.Finish();
    }
    const test::TMediaFile file = test::ReadMedia(path, true);
    EXPECT_NE(file.AudioCodec, "none");
    EXPECT_NEAR(static_cast<double>(file.Sound.size()), Ticks * 960.0, 1024.0);
    ASSERT_EQ(file.Frames.size(), static_cast<size_t>(Ticks));
    for (int tick = 0; tick < Ticks; ++tick) {
        SCOPED_TRACE(tick);
        const uint8_t* p = file.Pixel(tick, Width / 2, Height / 2);
        EXPECT_NEAR(p[1], tick * 6, 3) << "the pictures in the order written";
    }
}

TEST(AvWriterThread, AWriteFailureOnTheEncodingThreadReachesTheCaller) {
    const std::vector<uint8_t> a = Noise(1), b = Noise(2);
    try {
        TAvWriter writer("/dev/full", TAvWriter::TContainer::Matroska, Width, Height, 20, false);
        for (int tick = 0; tick < 500; ++tick) writer.WriteTick(View(tick % 2 ? a : b), nullptr, 0);
        writer.Finish();
        FAIL() << "the full disk went unnoticed";
    } catch (const TExportError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace torvane
