// libFuzzer target: arbitrary bytes opened and played as an AVI file through the AVI source and
// TDecoderAVI, as the engine would: prepare, commit, read the slot's picture and sound, release.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "decoders/DecoderAVI.h"
#include "platform/MessageBoxService.h"

namespace {

using namespace torvane;

class TSilentBox : public TMessageBoxService {
  public:
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

TSilentBox SilentBox;
std::string MoviePath;

// Reads every byte the slot hands out, so that a short or stale block shows up under ASan.
uint32_t TouchSlot(TDecoderAVI& decoder, const TFrameSlot& slot) {
    uint32_t sum = 0;
    const TBitmapInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    decoder.GetFrameBits(header, rows, slot);
    TRect32 area;
    decoder.GetChangedArea(area, slot);
    if (header) {
        const std::size_t size =
            40 + (header->BitCount == 8 ? 1024 : 0) +
            std::size_t(RowStride(header->Width, header->BitCount)) * std::size_t(header->Height);
        const auto* bytes = reinterpret_cast<const uint8_t*>(header);
        for (std::size_t i = 0; i < size; i += 61) sum += bytes[i];
        sum += bytes[size - 1];
    }
    const TWaveFormatEx* format = nullptr;
    TWaveBlock* block = nullptr;
    decoder.GetSound(format, block, slot);
    if (format) sum += format->Channels;
    if (block && block->Header.BufferLength > 0) {
        sum += block->Header.Data[block->Header.BufferLength - 1];
    }
    return sum;
}

void PlayFrames(TDecoderAVI& decoder, int commits) {
    int attempts = 0;
    for (int i = 0; i < commits && attempts < 4 * commits; ++attempts) {
        decoder.ReadAhead();
        if (!decoder.PrepareFrame(0)) continue;
        TFrameSlot slot;
        slot.SlotIndex = i % RingSlots;
        decoder.CommitFrame(slot);
        volatile uint32_t sink = TouchSlot(decoder, slot);
        (void)sink;
        TWaveBlockPtr taken = decoder.SoundTaken(slot);
        decoder.ReleaseFrame(slot);
        if (i == commits / 2) decoder.ToggleGamma();
        ++i;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    SetMessageBoxService(&SilentBox);
    MoviePath = "/tmp/fuzz_avi-" + std::to_string(getpid()) + ".avi";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(MoviePath.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    TDecoderAVI decoder(50.0f);
    if (decoder.Open(MoviePath, 0)) {
        PlayFrames(decoder, 40);
        decoder.Open(MoviePath, 0);  // again, after the source went past frames
        PlayFrames(decoder, 5);
    }
    decoder.Close();
    return 0;
}
