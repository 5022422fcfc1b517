#pragma once
// Sound as it travels from the AVI decoder to the wave output: the wave format of the movie's
// audio stream and wave blocks (a header and the block's sample data).

#include <cstdint>
#include <memory>
#include <vector>

namespace torvane {

#pragma pack(push, 1)
// The wave format record as stored in a movie's audio stream (18 bytes without extra bytes).
struct TWaveFormatEx {
    uint16_t FormatTag = 1;  // 1 = PCM
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18);

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t WHDR_DONE = 1;  // the block is not (or no longer) with the wave device

// The wave block header; its fields keep the meaning of the original wave block header, with
// addresses at their native width.
struct TWaveHdr {
    uint8_t* Data = nullptr;    // the block's sample data
    uint32_t BufferLength = 0;  // bytes of sample data
    uint32_t BytesRecorded = 0;
    uintptr_t User = 0;
    uint32_t Flags = 0;
    uint32_t Loops = 0;
    TWaveHdr* Next = nullptr;
    uintptr_t Reserved = 0;
};

// One wave block: the header and the data it points at, owned together.
struct TWaveBlock {
    TWaveHdr Header;
    std::vector<uint8_t> Bytes;
    int32_t FirstSample = 0;  // the audio stream's sample the data begins with

    explicit TWaveBlock(std::size_t capacity) : Bytes(capacity) {
        Header.Data = Bytes.data();
        Header.BufferLength = static_cast<uint32_t>(capacity);
    }
    TWaveBlock(const TWaveBlock&) = delete;
    TWaveBlock& operator=(const TWaveBlock&) = delete;
};

using TWaveBlockPtr = std::unique_ptr<TWaveBlock>;

}  // namespace torvane
