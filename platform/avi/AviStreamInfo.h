#pragma once
// What the AVI source tells about one stream: the fields of an AVI stream header that playback
// uses. Plain values.

#include <cstdint>

namespace torvane {

enum class TAviStreamType { Video, Audio };

struct TAviStreamInfo {
    TAviStreamType Type = TAviStreamType::Video;
    uint32_t Scale = 0;  // Rate / Scale = samples (frames) per second
    uint32_t Rate = 0;
    int32_t Start = 0;                 // number of the first sample
    int32_t Length = 0;                // number of samples
    uint32_t SuggestedBufferSize = 0;  // bytes; 0 when the file gives none
    uint32_t SampleSize = 0;           // bytes of one sample; 0 for video
};

}  // namespace torvane
