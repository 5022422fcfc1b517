#pragma once
// TAvOffsetMeter: how far the sound the wave output has played is from the picture on show, in
// milliseconds of the movie, sampled once a tick. A positive offset means the sound leads the
// picture, a negative one that it lags.
//
// The picture's movie time is that of the frame on show: frame numbers count from 1, so frame n
// begins at (n - 1) x the movie's frame period. The sound's movie time is found from the bytes
// the output has played: the queued blocks are kept in order with the stream sample each one
// begins with, so the played count points into one block and so at one sample. When everything
// queued has been played, the sound stands at the end of the last block: a gap in the queue shows
// as sound falling behind. When a movie plays again from its first frame, both times go on
// from the end of the pass before (its frame count x the frame period), so the offset stays
// meaningful while the sound of one pass and the picture of the next overlap.
//
// Use, by one thread:
//   SoundStarted when a delivered slot opens the wave output with a format (a new movie's sound),
//   FrameDelivered for each frame delivered, then BlockQueued for the block it handed to the
//   output (the pass a block belongs to follows from the frames delivered before it),
//   Sample once a tick, with the frame on show at that tick and the output's played bytes then
//   (the timer announces frames ahead of their delivery, so the two sides keep their own
//   passes).
// Only frames of the movie whose sound started are measured; frames of other movies (an IMG
// movie, an AVI movie without sound) and ticks before any sound are left out.
// Threads: one thread; no lock.

#include <cstdint>
#include <deque>
#include <vector>

#include "common/WaveTypes.h"

namespace torvane {

// Percentiles of one side of the offsets (milliseconds; lag values are negative).
struct TAvSide {
    long Count = 0;
    double P50 = 0.0;
    double P95 = 0.0;
    double Max = 0.0;  // the farthest from 0
};

struct TAvSummary {
    long Samples = 0;
    TAvSide Lead;  // offsets >= 0
    TAvSide Lag;   // offsets < 0
};

class TAvOffsetMeter {
  public:
    // The output was (re)opened for `format` with the movie at sequence position `sequence`,
    // whose frames last framePeriodMs each. Forgets the blocks of any movie before.
    void SoundStarted(const TWaveFormatEx& format, int32_t sequence, double framePeriodMs);
    // A frame was delivered: the blocks queued after it belong to its pass through the movie.
    void FrameDelivered(int32_t sequence, int32_t frameNumber);
    // A block of `bytes` bytes beginning at stream sample firstSample was queued on the output.
    void BlockQueued(int32_t firstSample, uint32_t bytes);
    // One tick: records the offset between the sound at playedBytes and the frame on show
    // (sequence position and frame number). Nothing is recorded for a frame of another movie,
    // nor for a count above the bytes queued (taken before the output opened for this movie).
    void Sample(int32_t sequence, int32_t frameNumber, uint64_t playedBytes);

    // The sound's movie time in milliseconds at playedBytes; negative before any block.
    double SoundTime(uint64_t playedBytes);
    TAvSummary Summary() const;
    // Milliseconds of sound in `bytes` of the latest format.
    double BytesToMs(uint64_t bytes) const;
    const std::vector<double>& Offsets() const { return Offsets_; }

  private:
    struct TQueued {
        uint64_t Offset;   // bytes queued before this block since the output opened
        double PassStart;  // movie time at which the block's pass began (ms)
        int32_t FirstSample;
        uint32_t Bytes;
    };

    // The movie time at which the current pass through the movie began, followed frame by frame.
    struct TPass {
        int32_t Frame = 0;   // the latest frame number seen
        double Start = 0.0;  // ms
        void See(int32_t frameNumber, double framePeriodMs);
    };

    double SampleTime(double sample) const;

    TWaveFormatEx Format_{};
    double FramePeriodMs_ = 0.0;
    int32_t Sequence_ = -1;  // the sounding movie's sequence position; -1: none
    TPass Delivered_;        // passes of the frames delivered (and of their blocks)
    TPass Shown_;            // passes of the frames on show
    uint64_t Queued_ = 0;    // bytes queued since the output opened
    std::deque<TQueued> Blocks_;
    std::vector<double> Offsets_;
};

}  // namespace torvane
