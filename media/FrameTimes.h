#pragma once
// The walk through a stream's decoded pictures that gives each its time in ticks of a given rate:
// its timestamp counted from the stream's first (the exact time rounded to the nearest tick,
// halves away from zero); a picture without one follows the picture before at the nominal length
// (the first at 0). The encoder's and the checks' readers time their pictures so
// (media/TimedVideo.h, checks/SourcePictures.h).
//
// Plain value type; one thread at a time.

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace torvane {

class TFrameTimes {
  public:
    // timeBase: the stream's; tickRate: ticks per second; nominalTicks: a frame's nominal
    // length; neverBack: a picture's time is at least one tick after the one before.
    TFrameTimes(AVRational timeBase, AVRational tickRate, int64_t nominalTicks, bool neverBack);

    // The origin of times, where the stream says it (else the first picture's timestamp).
    void SetFirst(int64_t pts) { FirstPts_ = pts; }
    int64_t First() const { return FirstPts_; }

    // The start of the next picture in ticks.
    int64_t Start(const AVFrame& frame);
    // A time in stream units as ticks.
    int64_t Ticks(int64_t units) const;
    // The picture's own length in stream units as the file gives it; 0 or less when unknown.
    static int64_t OwnLength(const AVFrame& frame);

  private:
    AVRational TimeBase_;
    AVRational TickRate_;
    int64_t NominalTicks_;
    bool NeverBack_;
    int64_t FirstPts_;
    int64_t LastTick_ = -1;
};

}  // namespace torvane
