// The export's writers hold a few pictures whatever their size: the video encoders give each
// picture back as a packet by the time the next one comes (nothing looked ahead or reordered), and
// the GIF writer holds the shown picture and the rectangle that changed, not whole pictures per
// tick. The files are read back with FFmpeg.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/AvWriter.h"
#include "export/GifWriter.h"
#include "tests/export/MediaReader.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

constexpr int Width = 320, Height = 200, Ticks = 30;
constexpr int Square = 16, Step = 4;  // a square moving right by Step pixels a tick

// A background of many colours with a white square at x = Step * tick, as BGRX bytes.
std::vector<uint8_t> Picture(int tick) {
    std::vector<uint8_t> bytes(static_cast<size_t>(Width) * Height * 4);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = bytes.data() + (static_cast<size_t>(y) * Width + x) * 4;
            const bool square =
                x >= Step * tick && x < Step * tick + Square && y >= 50 && y < 50 + Square;
            p[0] = square ? 255 : static_cast<uint8_t>(x);
            p[1] = square ? 255 : static_cast<uint8_t>(y);
            p[2] = square ? 255 : static_cast<uint8_t>((x + y) / 2);
            p[3] = 255;
        }
    return bytes;
}

TPictureView View(const std::vector<uint8_t>& bytes) {
    return {bytes.data(), Width, Height, Width * 4};
}

TEST(WriterMemory, VideoEncodersGiveEachPictureBackBeforeTheNext) {
    const struct {
        TAvWriter::TContainer Container;
        const char* Name;
    } cases[] = {{TAvWriter::TContainer::Mp4, "held.mp4"},
                 {TAvWriter::TContainer::Matroska, "held.mkv"},
                 {TAvWriter::TContainer::WebM, "held.webm"}};
    test::TScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (folder.Path() / c.Name).string();
        {
            TAvWriter writer(path, c.Container, Width, Height, 20, false);
            for (int tick = 0; tick < Ticks; ++tick) {
                const std::vector<uint8_t> picture = Picture(tick);
                writer.WriteTick(View(picture), nullptr, 0);
                EXPECT_LE(writer.PicturesHeld(), 1) << "tick " << tick;
            }
            writer.Finish();
        }
        EXPECT_EQ(test::ReadMedia(path, false).FrameTimes.size(), static_cast<size_t>(Ticks));
    }
}

TEST(WriterMemory, GifHoldsTheShownPictureAndTheChangedRectangle) {
    test::TScratchFolder folder;
    const std::string path = (folder.Path() / "held.gif").string();
    {
        TGifWriter writer(path, Width, Height, 20);
        for (int tick = 0; tick < Ticks; ++tick) {
            const std::vector<uint8_t> picture = Picture(tick);
            writer.WriteTick(View(picture), nullptr, 0);
            // The square's old and new places.
            EXPECT_LE(writer.PixelsHeld(), size_t(Width) * Height + (Square + Step) * Square)
                << "tick " << tick;
        }
        writer.Finish();
    }
    const test::TMediaFile gif = test::ReadMedia(path, true);
    ASSERT_EQ(gif.Frames.size(), static_cast<size_t>(Ticks));
    for (int tick = 0; tick < Ticks; ++tick) {
        SCOPED_TRACE(tick);
        const uint8_t* inSquare = gif.Pixel(tick, Step * tick + Square - 1, 50 + Square - 1);
        EXPECT_EQ(inSquare[0] + inSquare[1] + inSquare[2], 3 * 255);
        const int behind = Step * tick - 1;  // the background again where the square was
        if (behind >= 0) {
            const uint8_t* p = gif.Pixel(tick, behind, 60);
            EXPECT_EQ(p[0], (behind + 60) / 2);
            EXPECT_EQ(p[1], 60);
            EXPECT_EQ(p[2], behind);
        }
    }
}

}  // namespace
}  // namespace torvane
