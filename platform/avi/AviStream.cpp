/*
 * Holds one AVI stream's header fields and format bytes, and for an audio stream reads samples
 * through an owned TAviAudioReader. The video constructor stores the info and format as given,
 * while the audio constructor derives both from the reader's wave format, so that one stream
 * sample is one PCM block. Read, SampleToTime and TimeToSample all use sample numbers that begin
 * at Info_.Start, and Read shifts them to the reader's zero-based positions. After Release the
 * reader is gone and Read returns EINVAL, but Info and ReadFormat keep working.
 */
#include "platform/avi/AviStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace torvane {

TAviStream::TAviStream(std::string fileName, int index, const TAviStreamInfo& info,
                       std::vector<uint8_t> format)
    : FileName_(std::move(fileName)), Index_(index), Info_(info), Format_(std::move(format)) {}

TAviStream::TAviStream(std::string fileName, int index, std::unique_ptr<TAviAudioReader> reader,
                       uint32_t suggestedBufferSize)
    : FileName_(std::move(fileName)), Index_(index), Reader_(std::move(reader)) {
    const TWaveFormatEx& format = Reader_->Format();
    Info_.Type = TAviStreamType::Audio;
    // With Scale 1 and Rate set to samples per second, one stream sample is one block of
    // BlockAlign bytes; a 44100 Hz format gives 44100 samples a second.
    Info_.Scale = 1;
    Info_.Rate = format.SamplesPerSec;
    Info_.Start = 0;
    Info_.Length = static_cast<int32_t>(Reader_->Length());
    Info_.SuggestedBufferSize = suggestedBufferSize;
    Info_.SampleSize = format.BlockAlign;
    // The format bytes are the TWaveFormatEx object itself, so ReadFormat hands out exactly
    // sizeof(TWaveFormatEx) bytes.
    Format_.resize(sizeof format);
    std::memcpy(Format_.data(), &format, sizeof format);
}

int TAviStream::Info(TAviStreamInfo& info) const {
    info = Info_;
    return 0;
}

int TAviStream::ReadFormat(int32_t, void* buffer, int32_t& size) const {
    const auto full = static_cast<int32_t>(Format_.size());
    if (!buffer) {
        size = full;
        return 0;
    }
    // A negative size becomes 0 and one larger than the format is cut to the format's size, so
    // size ends up as the number of bytes copied.
    size = std::clamp(size, 0, full);
    std::memcpy(buffer, Format_.data(), static_cast<std::size_t>(size));
    return 0;
}

int TAviStream::Read(int32_t first, int32_t count, void* buffer, int32_t bufferSize,
                     int32_t* bytesRead, int32_t* samplesRead) {
    if (bytesRead) *bytesRead = 0;
    if (samplesRead) *samplesRead = 0;
    // A video stream has no reader and a zero sample size, so it is rejected here; this also keeps
    // the division below from dividing by zero.
    if (!Reader_ || Info_.SampleSize == 0) return AVERROR(EINVAL);
    const int64_t end = int64_t(Info_.Start) + Info_.Length;
    if (!buffer || first < Info_.Start || first > end || count < 0 || bufferSize < 0) {
        return AVERROR(EINVAL);
    }
    const int64_t fits = bufferSize / static_cast<int32_t>(Info_.SampleSize);
    // The least of what was asked, whole samples that fit the buffer, and samples left before the
    // end: SampleSize 4, bufferSize 10, count 5 and 3 samples left give min(5, 2, 3) = 2. first ==
    // end gives 0 samples and still succeeds.
    const auto samples = static_cast<int32_t>(std::min({int64_t(count), fits, end - first}));
    // The reader counts from zero, so the stream's Start is subtracted.
    const int result = Reader_->Read(first - Info_.Start, samples, static_cast<uint8_t*>(buffer));
    if (result < 0) return result;
    if (bytesRead) *bytesRead = samples * static_cast<int32_t>(Info_.SampleSize);
    if (samplesRead) *samplesRead = samples;
    return 0;
}

int32_t TAviStream::SampleToTime(int32_t sample) const {
    if (Info_.Rate == 0 || Info_.Scale == 0) return -1;
    const int64_t clamped =
        std::clamp<int64_t>(sample, Info_.Start, int64_t(Info_.Start) + Info_.Length);
    // ms = sample * Scale * 1000 / Rate, rounded down; with Scale 1 and Rate 44100, sample 22050
    // gives 500.
    const int64_t time =
        av_rescale_rnd(clamped, int64_t(Info_.Scale) * 1000, Info_.Rate, AV_ROUND_DOWN);
    return static_cast<int32_t>(std::clamp<int64_t>(time, 0, INT32_MAX));
}

int32_t TAviStream::TimeToSample(int32_t milliseconds) const {
    if (Info_.Rate == 0 || Info_.Scale == 0) return -1;
    // The inverse, ms * Rate / (Scale * 1000): 500 ms at Rate 44100 and Scale 1 gives sample
    // 22050. Negative times count as 0, and the result is then clamped into [Start, Start +
    // Length].
    const int64_t sample = av_rescale_rnd(std::max(milliseconds, 0), Info_.Rate,
                                          int64_t(Info_.Scale) * 1000, AV_ROUND_DOWN);
    return static_cast<int32_t>(
        std::clamp<int64_t>(sample, Info_.Start, int64_t(Info_.Start) + Info_.Length));
}

int TAviStream::Release() {
    // Only the reader is freed, so the info and format stay available.
    Reader_.reset();
    return 0;
}

}  // namespace torvane
