#pragma once
// One stream of an open AVI file (the first video or audio stream): its header information, its
// format, and for sound the samples themselves. Audio streams are shown as PCM (see
// TAviAudioReader): their rate is the sample rate, their scale 1, their sample size the PCM
// block size, their format a PCM wave format. Video frames come from a TAviVideoDecoder opened on
// the stream (media/AviVideoDecoder.h).
//
// A stream keeps no reference to its file: it stays usable after the file is released.
// Threads: one thread at a time (the decoder's movie-state operations).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avi/AviAudioReader.h"
#include "platform/avi/AviStreamInfo.h"

namespace torvane {

class TAviStream {
  public:
    // A video stream.
    TAviStream(std::string fileName, int index, const TAviStreamInfo& info,
               std::vector<uint8_t> format);
    // An audio stream read through `reader`.
    TAviStream(std::string fileName, int index, std::unique_ptr<TAviAudioReader> reader,
               uint32_t suggestedBufferSize);

    TAviStreamType Type() const { return Info_.Type; }
    const std::string& FileName() const { return FileName_; }
    int Index() const { return Index_; }

    // The stream information; always 0.
    int Info(TAviStreamInfo& info) const;
    int32_t Start() const { return Info_.Start; }
    int32_t Length() const { return Info_.Length; }

    // The stream's format (a bitmap info header for video, a wave format for audio). With no
    // buffer, `size` becomes the format's size; otherwise at most `size` bytes are copied and
    // `size` becomes the number copied. `position` is accepted for any sample: the format does not
    // change within the stream. Always 0.
    int ReadFormat(int32_t position, void* buffer, int32_t& size) const;

    // Reads `count` samples from sample `first` into `buffer` (of `bufferSize` bytes): as many as
    // fit into the buffer and lie within the stream. 0 or a negative AVERROR (a video stream,
    // arguments out of range). The counts may be null.
    int Read(int32_t first, int32_t count, void* buffer, int32_t bufferSize, int32_t* bytesRead,
             int32_t* samplesRead);

    // Milliseconds from the stream's beginning to the start of a sample, and the sample playing at
    // a time; both clamped to the stream and rounded down. -1 when the rate is unknown.
    int32_t SampleToTime(int32_t sample) const;
    int32_t TimeToSample(int32_t milliseconds) const;

    // Frees what the stream holds. Always 0.
    int Release();

  private:
    std::string FileName_;
    int Index_ = 0;
    TAviStreamInfo Info_;
    std::vector<uint8_t> Format_;
    std::unique_ptr<TAviAudioReader> Reader_;
};

}  // namespace torvane
