#pragma once
// A wave device that plays into a sound track instead of a loudspeaker. It behaves as a real
// device whose clock is the export's: Play(samples) plays the next stretch of output time, first
// the silence asked for, then the queued blocks in order (each reported when played to its end),
// and silence where the queue runs dry. What it plays is converted to the track's format (48 kHz
// stereo, interleaved float) and collected until the export takes it (TakeTrack). While the device
// is closed the track is silence.
//
// Threads: one thread, the export's, which also acts as the window thread for the reports.
// Ownership: queued blocks stay the caller's, as with every wave device.

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/WaveDevice.h"
#include "platform/avi/AvHandles.h"

namespace torvane {

class TRecordingWaveDevice : public TWaveDevice {
  public:
    static constexpr int TrackRate = 48000;
    static constexpr int TrackChannels = 2;

    bool Open(TMessagePoster* window, const TWaveFormatEx& format) override;
    bool Write(TWaveHdr* header) override;
    void Reset() override;
    void Close() override;
    bool IsOpen() const override { return Open_; }
    uint64_t PlayedBytes() const override { return Played_; }
    uint64_t Skip(uint64_t bytes) override;
    void InsertSilence(uint64_t bytes) override;

    // Plays `trackSamples` samples (per channel) of output time.
    void Play(int trackSamples);
    // Exactly `trackSamples` samples per channel of the track played so far, interleaved; what
    // the device has not produced yet (a resampler's delay) is silence.
    std::vector<float> TakeTrack(int trackSamples);

  private:
    void Report();
    void Consume(uint64_t bytes);
    void Convert(const uint8_t* input, int samples);

    bool Open_ = false;
    TMessagePoster* Window_ = nullptr;
    TWaveFormatEx Format_{};
    TSwrContextPtr Resampler_;
    std::deque<TWaveHdr*> Queue_;
    uint64_t FrontPlayed_ = 0;     // bytes of the front block played
    uint64_t Played_ = 0;          // bytes of queued blocks played since Open
    uint64_t SilenceDue_ = 0;      // bytes of silence to play before the queue
    uint64_t TrackSinceOpen_ = 0;  // track samples played since Open
    uint64_t InputSinceOpen_ = 0;  // input samples played since Open
    std::vector<float> Track_;     // converted and not yet taken
};

}  // namespace torvane
