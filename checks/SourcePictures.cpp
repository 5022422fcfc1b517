#include "checks/SourcePictures.h"

#include <algorithm>
#include <array>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "checks/PanelMeasure.h"
#include "encoder/VideoSource.h"
#include "platform/avi/AviInput.h"

namespace torvane {
namespace {

// 16-bit sRGB values to linear light.
const std::vector<float>& LinearTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (int v = 0; v < 65536; ++v) {
            const double c = v / 65535.0;
            t[v] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// The JPEG formats are the plain ones at full range; libswscale wants them named so.
AVPixelFormat PlainFormat(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

bool FullRangeFormat(AVPixelFormat format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

int SwsColourSpace(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

int FullRange(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG) return 1;
    if (frame.color_range == AVCOL_RANGE_MPEG) return 0;
    return FullRangeFormat(static_cast<AVPixelFormat>(frame.format)) ? 1 : 0;
}

// The picture rows or columns a panel row or column covers: [first, last), at least one.
void Span(int panelIndex, int panelSize, int pictureSize, int& first, int& last) {
    first = static_cast<int>(static_cast<int64_t>(panelIndex) * pictureSize / panelSize);
    last = static_cast<int>(static_cast<int64_t>(panelIndex + 1) * pictureSize / panelSize);
    last = std::max(last, first + 1);
}

}  // namespace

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
    const int width = frame.width, height = frame.height;
    const int space = SwsColourSpace(frame), range = FullRange(frame);
    if (!Sws_ || width != SwsWidth_ || height != SwsHeight_ || frame.format != SwsFormat_ ||
        space != SwsSpace_ || range != SwsRange_) {
        Sws_.reset(sws_getContext(
            width, height, PlainFormat(static_cast<AVPixelFormat>(frame.format)), width, height,
            AV_PIX_FMT_RGB48, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (Sws_) {
            sws_setColorspaceDetails(Sws_.get(), sws_getCoefficients(space), range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        SwsWidth_ = width;
        SwsHeight_ = height;
        SwsFormat_ = frame.format;
        SwsSpace_ = space;
        SwsRange_ = range;
        // Room past the last row for libswscale's wide writes.
        Rgb_.assign(static_cast<std::size_t>(width) * height * 3 + 64, 0);
    }
    if (!Sws_ || width <= 0 || height <= 0) return;  // the panel stays as it was
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(Rgb_.data()), nullptr, nullptr, nullptr};
    int strides[4] = {width * 6, 0, 0, 0};
    sws_scale(Sws_.get(), frame.data, frame.linesize, 0, height, planes, strides);

    const std::vector<float>& linear = LinearTable();
    constexpr int W = TPanelLight::Width, H = TPanelLight::Height;
    Cells_.assign(static_cast<std::size_t>(W) * H * 3, 0.0f);
    for (int py = 0; py < H; ++py) {
        int y0 = 0, y1 = 0;
        Span(py, H, height, y0, y1);
        for (int px = 0; px < W; ++px) {
            int x0 = 0, x1 = 0;
            Span(px, W, width, x0, x1);
            float sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const uint16_t* p = &Rgb_[(static_cast<std::size_t>(y) * width + x0) * 3];
                for (int x = x0; x < x1; ++x, p += 3) {
                    sum[0] += linear[p[0]];
                    sum[1] += linear[p[1]];
                    sum[2] += linear[p[2]];
                }
            }
            const float n = static_cast<float>((y1 - y0) * (x1 - x0));
            float* cell = &Cells_[(static_cast<std::size_t>(py) * W + px) * 3];
            for (int c = 0; c < 3; ++c) cell[c] = sum[c] / n;
        }
    }
    TPanelMeasure::MeasureLinear(Cells_.data(), picture);
}

}  // namespace torvane
