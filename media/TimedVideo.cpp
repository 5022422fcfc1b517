#include "media/TimedVideo.h"

namespace torvane {

void TTimedVideo::Open(const std::string& name, double seriesRate, double start,
                       AVRational tickRate) {
    TickRate_ = tickRate;
    Input_.OpenAny(name, seriesRate);
    Opened_ = true;
    const AVStream& stream = Input_.Stream();
    TimeBase_ = stream.time_base;
    if (stream.start_time != AV_NOPTS_VALUE) FirstPts_ = stream.start_time;
    const AVRational rate =
        av_guess_frame_rate(Input_.Format(), const_cast<AVStream*>(&stream), nullptr);
    if (rate.num > 0 && rate.den > 0)
        FrameTicks_ = av_rescale_rnd(1, int64_t{rate.den} * TickRate_.num,
                                     int64_t{rate.num} * TickRate_.den, AV_ROUND_NEAR_INF);
    Duration_ = Input_.Duration();

    // Seeking needs the stream's start as the origin of times; without it, or where the format
    // cannot seek, the frames before the start are read and dropped.
    if (start > 0 && FirstPts_ != AV_NOPTS_VALUE)
        Input_.Seek(FirstPts_ + av_rescale_q_rnd(static_cast<int64_t>(start * AV_TIME_BASE),
                                                 AV_TIME_BASE_Q, TimeBase_, AV_ROUND_DOWN));
}

int64_t TTimedVideo::Ticks(int64_t units) const {
    return av_rescale_rnd(units, int64_t{TimeBase_.num} * TickRate_.num,
                          int64_t{TimeBase_.den} * TickRate_.den,
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool TTimedVideo::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    if (!Opened_ || !Input_.Next()) return false;
    const AVFrame& got = *Input_.Frame();
    const int64_t pts = got.best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && FirstPts_ == AV_NOPTS_VALUE) FirstPts_ = pts;
    if (pts == AV_NOPTS_VALUE)
        tick = LastTick_ < 0 ? 0 : LastTick_ + FrameTicks_;
    else
        tick = Ticks(pts - FirstPts_);
    LastTick_ = tick;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    const int64_t own = got.duration;
#else
    const int64_t own = got.pkt_duration;
#endif
    length = own > 0 && pts != AV_NOPTS_VALUE ? Ticks(pts - FirstPts_ + own) - tick : FrameTicks_;
    frame = &got;
    return true;
}

}  // namespace torvane
