/*
 * Opens any input through TVideoInput and derives a frame's nominal length in ticks from the
 * guessed frame rate. Each picture is then timed through TFrameTimes. Next returns false until
 * Open has succeeded.
 */
#include "media/TimedVideo.h"

namespace torvane {

void TTimedVideo::Open(const std::string& name, double seriesRate, double start,
                       AVRational tickRate) {
    Input_.OpenAny(name, seriesRate);
    Opened_ = true;
    const AVStream& stream = Input_.Stream();
    const AVRational rate =
        av_guess_frame_rate(Input_.Format(), const_cast<AVStream*>(&stream), nullptr);
    // One frame period in ticks, rounded to the nearest tick: 25 frames a second at 50 ticks a
    // second gives 1·1·50/(25·1) = 2. An unknown rate leaves 0.
    if (rate.num > 0 && rate.den > 0)
        FrameTicks_ = av_rescale_rnd(1, int64_t{rate.den} * tickRate.num,
                                     int64_t{rate.num} * tickRate.den, AV_ROUND_NEAR_INF);
    Times_ = TFrameTimes(stream.time_base, tickRate, FrameTicks_, false);
    if (stream.start_time != AV_NOPTS_VALUE) Times_.SetFirst(stream.start_time);
    Duration_ = Input_.Duration();

    // Seeking needs the stream's start as the origin of times; without it, or where the format
    // cannot seek, the frames before the start are read and dropped.
    if (start > 0 && Times_.First() != AV_NOPTS_VALUE)
        Input_.Seek(Times_.First() + av_rescale_q_rnd(static_cast<int64_t>(start * AV_TIME_BASE),
                                                      AV_TIME_BASE_Q, stream.time_base,
                                                      AV_ROUND_DOWN));
}

bool TTimedVideo::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    if (!Opened_ || !Input_.Next()) return false;
    const AVFrame& got = *Input_.Frame();
    tick = Times_.Start(got);
    const int64_t own = TFrameTimes::OwnLength(got);
    const int64_t pts = got.best_effort_timestamp;
    // The length is the rounded tick of the picture's end (pts − first + own) minus its start, so
    // a picture ends on the tick where a next picture at that timestamp starts. Without an own
    // length or a timestamp, the nominal length stands.
    length = own > 0 && pts != AV_NOPTS_VALUE ? Times_.Ticks(pts - Times_.First() + own) - tick
                                              : FrameTicks_;
    frame = &got;
    return true;
}

}  // namespace torvane
