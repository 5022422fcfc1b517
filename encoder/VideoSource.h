#pragma once
// Reads the pictures of a local video file, animated picture, still picture or numbered picture
// series ("frame%03d.png") for the encoder, frame by frame with their times in ticks: the media
// input's timed video (media/TimedVideo.h: local regular files only, formats that would open
// further files refused), whose errors reach the encoder's callers as TEncodeError.
//
// Single-threaded (TDecodeAhead runs it on a thread of its own); owns its input.

#include <string>

#include "media/FrameSource.h"
#include "media/TimedVideo.h"

namespace torvane {

class TVideoSource : public TFrameSource {
  public:
    // Opens the input; throws TEncodeError (BadInput) with a line for the user when it is no
    // such file, not a video, or has no video stream. seriesRate: pictures per second of a
    // series. start: seconds from the beginning to seek to (the frame before may still come).
    // tickRate: ticks per second, in which Next gives times.
    void Open(const std::string& name, double seriesRate, double start, AVRational tickRate);

    // As TTimedVideo::Next; throws TEncodeError.
    bool Next(const AVFrame*& frame, int64_t& tick, int64_t& length) override;

    // The stream's duration in seconds, 0 when unknown.
    double Duration() const { return Video_.Duration(); }

  private:
    TTimedVideo Video_;
};

}  // namespace torvane
