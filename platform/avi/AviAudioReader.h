#pragma once
// An AVI audio stream seen as plain PCM: 8- and 16-bit PCM in one or two channels is passed
// through as it is stored; every other sound (ADPCM, MP2/MP3, other sample formats, more than two
// channels) is decoded to 16-bit PCM in at most two channels (more are mixed down to stereo).
//
// The stream's length in samples (one sample = one value per channel) comes from the file's
// headers and index, never from decoding the stream, so that opening is quick however long the
// sound. Where the stored sound turns out shorter, Read gives silence for the rest; where it is
// longer, the rest is not played. Reading goes forward through the stream; reading before where
// the last read ended seeks back to the beginning.
//
// Threads: one thread at a time (the decoder's movie-state operations).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/WaveTypes.h"
#include "platform/avi/AviDemuxer.h"

namespace torvane {

class TAviAudioReader {
  public:
    // Opens the stream; 0 or a negative AVERROR (no decoder for the codec,
    // a sample rate or channel count out of range).
    static int Open(const std::string& fileName, int streamIndex,
                    std::unique_ptr<TAviAudioReader>& reader);
    ~TAviAudioReader();
    TAviAudioReader(const TAviAudioReader&) = delete;
    TAviAudioReader& operator=(const TAviAudioReader&) = delete;

    // The PCM format of the sound Read delivers.
    const TWaveFormatEx& Format() const { return Format_; }
    // Whether the sound is delivered as the file stores it (no decoding).
    bool PassedThrough() const { return !Codec_; }
    // Number of samples in the stream.
    int64_t Length() const { return Length_; }
    // Writes exactly `count` samples from sample `first` into `target` (count x BlockAlign
    // bytes); sound the stream cannot deliver there (past its data, a broken packet) is silence.
    // 0, or a negative AVERROR with nothing written when the arguments lie outside the stream.
    int Read(int64_t first, int32_t count, uint8_t* target);

  private:
    TAviAudioReader() = default;
    int Configure();
    int OpenCodec();
    int64_t LengthFromHeaders() const;
    static int64_t IndexedUnits(const AVStream* stream);
    int Rewind();
    int DecodeMore();  // appends the next packet's sound to Pending_; AVERROR_EOF at the end
    int AppendDecoded();
    int Convert(const AVFrame& frame);
    int EnsureResampler(const AVFrame& frame);
    int64_t PendingSamples() const;
    void DropPending(int64_t samples);

    TAviDemuxer Demuxer_;
    TCodecContextPtr Codec_;  // null when the sound is passed through
    TSwrContextPtr Resampler_;
    AVChannelLayout ResamplerLayout_{};
    int ResamplerFormat_ = -1;
    int ResamplerRate_ = 0;
    TPacketPtr Packet_;
    TFramePtr Frame_;
    TWaveFormatEx Format_;
    int64_t Length_ = 0;
    std::vector<uint8_t> Pending_;  // sound read but not yet delivered, from sample PendingAt_
    std::size_t PendingOffset_ = 0;
    int64_t PendingAt_ = 0;
    bool Ended_ = false;
    bool Draining_ = false;
};

}  // namespace torvane
