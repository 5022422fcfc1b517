// libFuzzer target: arbitrary bytes opened and played as an AVI file through the AVI source and
// TDecoderAVI, as the engine would: prepare, commit, read the slot's picture and sound, release.
// Besides the sanitizers it checks that a failed open gives an FFmpeg error (a negative code).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "decoders/DecoderAVI.h"
#include "decoders/FrameIterator.h"

namespace {

using namespace torvane;

std::string MoviePath;

// Reads every byte the frame hands out, so that a short or stale block shows up under ASan.
uint32_t TouchFrame(const TFrameIterator& frames) {
    uint32_t sum = 0;
    const TFrameIterator::TPicture picture = frames.Picture();
    TRect32 area;
    frames.Decoder().GetChangedArea(area, frames.Slot());
    if (const TBitmapInfoHeader* header = picture.Header) {
        const std::size_t size =
            40 + (header->BitCount == 8 ? 1024 : 0) +
            std::size_t(RowStride(header->Width, header->BitCount)) * std::size_t(header->Height);
        const auto* bytes = reinterpret_cast<const uint8_t*>(header);
        for (std::size_t i = 0; i < size; i += 61) sum += bytes[i];
        sum += bytes[size - 1];
    }
    const TFrameIterator::TSound sound = frames.Sound();
    if (sound.Format) sum += sound.Format->Channels;
    if (sound.Block && sound.Block->Header.BufferLength > 0) {
        sum += sound.Block->Header.Data[sound.Block->Header.BufferLength - 1];
    }
    return sum;
}

void PlayFrames(TFrameIterator& frames, int count) {
    for (int i = 0; i < count && frames.Next(); ++i) {
        volatile uint32_t sink = TouchFrame(frames);
        (void)sink;
        if (i == count / 2) frames.Decoder().ToggleGamma();
    }
}

void CheckOpenError(const TFrameIterator& frames) {
    if (frames.Error() && frames.Error()->Code >= 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    MoviePath = "/tmp/fuzz_avi-" + std::to_string(getpid()) + ".avi";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(MoviePath.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    TDecoderAVI decoder(50.0f);
    TFrameIterator frames(decoder);
    if (frames.Open(MoviePath)) {
        PlayFrames(frames, 40);
        // Again, after the source went past frames.
        if (!frames.Open(MoviePath)) CheckOpenError(frames);
        PlayFrames(frames, 5);
    } else {
        CheckOpenError(frames);
    }
    frames.Release();
    decoder.Close();
    return 0;
}
