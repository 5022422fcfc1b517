/*
 * Turns stream timestamps into ticks by rescaling with the time base multiplied by the tick rate.
 * The first timestamp and the last tick are the state that each Start call builds on.
 */
#include "media/FrameTimes.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace torvane {

TFrameTimes::TFrameTimes(AVRational timeBase, AVRational tickRate, int64_t nominalTicks,
                         bool neverBack)
    : TimeBase_(timeBase),
      TickRate_(tickRate),
      NominalTicks_(nominalTicks),
      NeverBack_(neverBack),
      FirstPts_(AV_NOPTS_VALUE) {}

int64_t TFrameTimes::Ticks(int64_t units) const {
    // units·tbNum·trNum / (tbDen·trDen), e.g. time base 1/90000 at 50 ticks a second: 4500 units
    // give 2.5, rounded away from zero to 3; PASS_MINMAX lets INT64_MIN and INT64_MAX through
    // unchanged.
    return av_rescale_rnd(units, int64_t{TimeBase_.num} * TickRate_.num,
                          int64_t{TimeBase_.den} * TickRate_.den,
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int64_t TFrameTimes::Start(const AVFrame& frame) {
    const int64_t pts = frame.best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && FirstPts_ == AV_NOPTS_VALUE) FirstPts_ = pts;
    int64_t tick = 0;
    if (pts == AV_NOPTS_VALUE)
        tick = LastTick_ < 0 ? 0 : LastTick_ + NominalTicks_;
    else
        tick = Ticks(pts - FirstPts_);
    // With neverBack a time equal to or before the last is pushed one past it: last 7, computed 7,
    // gives 8.
    if (NeverBack_ && LastTick_ >= 0 && tick <= LastTick_) tick = LastTick_ + 1;
    LastTick_ = tick;
    return tick;
}

int64_t TFrameTimes::OwnLength(const AVFrame& frame) {
#if LIBAVUTIL_VERSION_MAJOR >= 58
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}

}  // namespace torvane
