// Fuzz target: arbitrary bytes opened as an IMG movie and played for a few hundred frames with
// file buffering on and off (flipped halfway), gamma toggled once. Besides the sanitizers, it
// checks what every committed frame must hold: pixels of the initial fill or panel colours, a
// hold count of 1..255 and the whole picture as the changed area.

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "decoders/DecoderIMG.h"
#include "platform/MessageBoxService.h"

namespace {

using namespace torvane;

class TSilentBox : public TMessageBoxService {
  public:
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

__attribute__((no_sanitize("coverage"))) void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Left out of the coverage feedback: the checks are the harness's, not the decoder's, and
// instrumenting 2560 comparisons a frame would slow the fuzzer down many times. Pixels only ever
// get values that stay valid, so a bad one painted in between still shows at the next check.
__attribute__((no_sanitize("coverage"))) void CheckPixels(const TFrameSlot& slot) {
    for (int i = 0; i < FramePixels; ++i) {
        const uint8_t pixel = slot.PixelBuffer[i];
        Check(pixel == TDecoderIMG::InitialPixel || pixel >= 192);
    }
}

void CheckFrame(TDecoderIMG& decoder, const TFrameSlot& slot) {
    Check(slot.HoldCount >= 1 && slot.HoldCount <= 255);
    Check(slot.FrameNumber >= 0);
    Check(slot.Flags == sfInUse || slot.Flags == (sfInUse | sfMovieEnd));
    TRect32 area;
    decoder.GetChangedArea(area, slot);
    Check(area == (TRect32{0, 0, 64, 40}));
}

void Play(const std::string& path, bool buffering, int32_t maxBlocks) {
    TDecoderIMG decoder(50.0f);
    decoder.FileBuffering = buffering;
    if (!decoder.Open(path, maxBlocks)) return;
    std::array<uint8_t, FramePixels> pixels{};
    TFrameSlot slot;
    slot.PixelBuffer = pixels.data();
    slot.SlotIndex = 5;
    int frame = 0;
    for (; frame < 300; ++frame) {
        if (frame == 100) decoder.ToggleGamma();
        if (frame == 150) decoder.FileBuffering = !buffering;
        decoder.ReadAhead();
        if (!decoder.PrepareFrame(0)) break;
        decoder.CommitFrame(slot);
        CheckFrame(decoder, slot);
        if (frame % 16 == 0) CheckPixels(slot);
    }
    if (frame > 0) CheckPixels(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TSilentBox box;
    SetMessageBoxService(&box);
    const int fd = ::memfd_create("fuzz_img", MFD_CLOEXEC);
    if (fd < 0) return 0;
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The last byte also picks a block limit, so that short passes are played too.
    const int32_t maxBlocks = size > 0 ? data[size - 1] % 4 : 0;
    Play(path, true, maxBlocks);
    Play(path, false, maxBlocks);
    ::close(fd);
    return 0;
}
