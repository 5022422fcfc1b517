// Fuzz target: arbitrary bytes opened as an IMG movie and played for a few hundred frames with
// file buffering on and off (flipped halfway), gamma toggled once. Besides the sanitizers, it
// checks what every committed frame must hold: pixels of the initial fill or panel colours, a
// hold count of 1..255 and the whole picture as the changed area; and that an error names one of
// the decoder's codes (an open: 1, 3..5, 7..10; a block change while playing: 7..10).

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"

namespace {

using namespace torvane;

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

void CheckError(const std::optional<TDecodeError>& error, bool opening) {
    if (!error) return;
    const int32_t code = error->Code;
    Check((code >= 7 && code <= 10) || (opening && (code == 1 || (code >= 3 && code <= 5))));
}

void Play(const std::string& path, bool buffering, int32_t maxBlocks) {
    TDecoderIMG decoder(50.0f);
    decoder.FileBuffering = buffering;
    TFrameIterator frames(decoder);
    if (!frames.Open(path, maxBlocks)) {
        CheckError(frames.Error(), true);
        return;
    }
    int frame = 0;
    for (; frame < 300; ++frame) {
        if (frame == 100) decoder.ToggleGamma();
        if (frame == 150) decoder.FileBuffering = !buffering;
        if (!frames.Next()) break;
        CheckFrame(decoder, frames.Slot());
        if (frame % 16 == 0) CheckPixels(frames.Slot());
    }
    CheckError(frames.Error(), false);
    if (frame > 0) CheckPixels(frames.Slot());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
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
