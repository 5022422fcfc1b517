#pragma once
// Any local video, animated or still picture or numbered picture series (media/VideoInput.h,
// OpenAny) read picture by picture with the picture's time in ticks of a given rate: its start
// from the stream's beginning (the exact time rounded to the nearest tick, halves away from
// zero) and its own length. The encoder reads its input so (in 50 or 55.5 ticks a second), the
// checks a video's source pictures (in nanoseconds).
//
// Errors are TMediaError. Single-threaded (TFrameAhead may run it on a thread of its own); owns
// its input.

#include <string>

#include "media/FrameSource.h"
#include "media/FrameTimes.h"
#include "media/VideoInput.h"

namespace torvane {

class TTimedVideo : public TFrameSource {
  public:
    // Opens the input; throws TMediaError. seriesRate: pictures per second of a series. start:
    // seconds from the beginning to seek to (the frame before may still come). tickRate: ticks
    // per second, in which Next gives times.
    void Open(const std::string& name, double seriesRate, double start, AVRational tickRate);

    // The next picture, its start tick and its own length in ticks (the nominal one when the
    // file does not say; 0 when unknown); false at the end. The frame stays valid until the next
    // call. A damaged rest of the file ends the stream.
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length) override;

    // The stream's duration in seconds, 0 when unknown.
    double Duration() const { return Duration_; }

  private:
    TVideoInput Input_;
    bool Opened_ = false;
    TFrameTimes Times_{AVRational{1, 1}, AVRational{50, 1}, 0, false};
    int64_t FrameTicks_ = 0;  // the nominal length of a frame
    double Duration_ = 0;
};

}  // namespace torvane
