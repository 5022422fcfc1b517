#include "checks/SourcePictures.h"

#include <algorithm>
#include <cmath>

#include "checks/PanelMeasure.h"
#include "encoder/VideoSource.h"
#include "platform/avi/AviInput.h"

namespace torvane {

TSourcePictures::TSourcePictures() = default;
TSourcePictures::~TSourcePictures() {
    // The decoder before the input that feeds it.
    Codec_.reset();
    Input_.reset();
}

void TSourcePictures::OpenVideo(const std::string& path, double start, double duration) {
    Video_ = std::make_unique<TVideoSource>();
    Video_->Open(path, 25, start, AVRational{1'000'000'000, 1});
    VideoStartNs_ = static_cast<int64_t>(std::llround(start * 1e9));
    VideoEndNs_ = duration > 0 ? VideoStartNs_ + static_cast<int64_t>(std::llround(duration * 1e9))
                               : INT64_MAX;
    if (Video_->Duration() > 0) {
        const double seconds = (duration > 0 ? duration : Video_->Duration() - start);
        FrameCount_ = static_cast<int64_t>(seconds * 25);  // for the progress only
    }
}

int TSourcePictures::Open(const std::string& path) {
    int result = TAviInput::Open(path, Input_);
    if (result < 0) return result;
    AVFormatContext* format = Input_->Context();
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) return result;
    const AVCodec* codec = nullptr;
    Stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (Stream_ < 0) return Stream_;
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard =
            static_cast<int>(i) == Stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* stream = format->streams[Stream_];
    TimeBase_ = stream->time_base;
    FrameCount_ = std::max<int64_t>(stream->nb_frames, 0);
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) FrameNs_ = av_rescale(1'000'000'000, rate.den, rate.num);
    Codec_.reset(avcodec_alloc_context3(codec));
    if (!Codec_) return AVERROR(ENOMEM);
    result = avcodec_parameters_to_context(Codec_.get(), stream->codecpar);
    if (result < 0) return result;
    Codec_->thread_count = 0;
    result = avcodec_open2(Codec_.get(), codec, nullptr);
    if (result < 0) return result;
    Packet_.reset(av_packet_alloc());
    Frame_.reset(av_frame_alloc());
    if (!Packet_ || !Frame_) return AVERROR(ENOMEM);
    return 0;
}

bool TSourcePictures::Receive() {
    for (;;) {
        const int got = avcodec_receive_frame(Codec_.get(), Frame_.get());
        if (got == 0) return true;
        if (got == AVERROR_EOF || Draining_) return false;
        av_packet_unref(Packet_.get());
        if (av_read_frame(Input_->Context(), Packet_.get()) < 0) {
            Draining_ = true;
            avcodec_send_packet(Codec_.get(), nullptr);
            continue;
        }
        // A packet of another stream, or one the decoder refuses, is passed over.
        if (Packet_->stream_index == Stream_) avcodec_send_packet(Codec_.get(), Packet_.get());
    }
}

bool TSourcePictures::Next(TPanelLight& picture, int64_t& timeNs) {
    if (Video_) {
        const AVFrame* frame = nullptr;
        int64_t tick = 0, length = 0;
        do {
            if (!Video_->Next(frame, tick, length)) return false;
        } while (length > 0 && tick + length <= VideoStartNs_);  // before the start
        if (tick >= VideoEndNs_) return false;
        timeNs = std::max<int64_t>(tick - VideoStartNs_, 0);
        if (LastTime_ >= 0 && timeNs <= LastTime_) timeNs = LastTime_ + 1;
        LastTime_ = timeNs;
        LastDurationNs_ = std::max<int64_t>(length, 0);
        if (length > 0) FrameNs_ = length;
        Convert(*frame, picture);
        ++Given_;
        return true;
    }
    if (!Codec_) return false;
    av_frame_unref(Frame_.get());
    if (!Receive()) return false;
    const int64_t pts = Frame_->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && FirstPts_ == AV_NOPTS_VALUE) FirstPts_ = pts;
    if (pts == AV_NOPTS_VALUE)
        timeNs = LastTime_ < 0 ? 0 : LastTime_ + FrameNs_;
    else
        timeNs = av_rescale_q(pts - FirstPts_, TimeBase_, AVRational{1, 1'000'000'000});
    // Times never go back, whatever the file says.
    if (LastTime_ >= 0 && timeNs <= LastTime_) timeNs = LastTime_ + 1;
    LastTime_ = timeNs;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    const int64_t own = Frame_->duration;
#else
    const int64_t own = Frame_->pkt_duration;
#endif
    LastDurationNs_ = own > 0 ? av_rescale_q(own, TimeBase_, AVRational{1, 1'000'000'000}) : 0;
    Convert(*Frame_, picture);
    ++Given_;
    return true;
}

void TSourcePictures::Convert(const AVFrame& frame, TPanelLight& picture) {
    // A picture that cannot be converted leaves the panel as it was.
    if (Cells_.Measure(frame, CellValues_))
        TPanelMeasure::MeasureLinear(CellValues_.data(), picture);
}

}  // namespace torvane
