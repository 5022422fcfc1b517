#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "decoders/DecoderIMG.h"
#include "tests/support/ImgBuilder.h"
#include "tests/support/RecordingMessageBox.h"

namespace torvane {
namespace {

using test::RunCodes;

// The three threads of playback on one decoder: the reader prepares and commits frames into one
// slot, the window thread toggles gamma, and the timer thread draws another, already committed
// slot. The drawing must always find a complete panel table and its own unchanged frame.
TEST(DecoderImgThreadsTest, GammaTogglesWhileFramesAreDecodedAndDrawn) {
    test::TRecordingMessageBox boxes;
    test::TImgBuilder builder;
    for (int colour = 0; colour < 64; ++colour) {
        builder.Frame(1, 0, RunCodes(static_cast<uint8_t>(colour), FramePixels));
    }
    test::TTempFile file(builder.Bytes());
    TDecoderIMG decoder(50.0f);
    ASSERT_TRUE(decoder.Open(file.Path(), 0));

    std::array<std::array<uint8_t, FramePixels>, 2> pixels{};
    std::array<TFrameSlot, 2> slots;
    for (int i = 0; i < 2; ++i) {
        slots[i].PixelBuffer = pixels[i].data();
        slots[i].SlotIndex = 3 + i;
    }
    ASSERT_TRUE(decoder.PrepareFrame(0));
    decoder.CommitFrame(slots[1]);  // the slot on show: colour code 0 everywhere

    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::thread reader([&] {
        while (!stop) {
            decoder.ReadAhead();
            if (decoder.PrepareFrame(0)) decoder.CommitFrame(slots[0]);
        }
    });
    std::thread drawer([&] {
        while (!stop) {
            const TBitmapInfoHeader* header = nullptr;
            const uint8_t* rows = nullptr;
            TRect32 area;
            decoder.GetFrameBits(header, rows, slots[1]);
            decoder.GetChangedArea(area, slots[1]);
            const auto* colours = reinterpret_cast<const TRGBQuad*>(header + 1);
            for (int code = 1; code < 64; ++code) {
                const TRGBQuad& c = colours[192 + code];
                if (c.Red == 0 && c.Green == 0 && c.Blue == 0) ++faults;
            }
            if (rows[0] != 192 || rows[FramePixels - 1] != 192) ++faults;
            if (area.Bottom != 40) ++faults;
        }
    });
    for (int i = 0; i < 400; ++i) {
        decoder.ToggleGamma();
        std::this_thread::yield();
    }
    stop = true;
    reader.join();
    drawer.join();
    EXPECT_EQ(faults, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
}  // namespace torvane
