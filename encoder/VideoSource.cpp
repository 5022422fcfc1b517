#include "encoder/VideoSource.h"

#include <fcntl.h>

#include <cerrno>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string_view>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
}

#include "encoder/EncodeError.h"
#include "platform/RegularFile.h"
#include "platform/avi/AvErrorText.h"

namespace torvane {

namespace {

// Demuxers that read further files or addresses named inside the input.
const std::set<std::string_view> kRefused = {"concat", "hls",      "applehttp",         "dash",
                                             "imf",    "avisynth", "vapoursynth",       "sdp",
                                             "rtsp",   "rtp",      "webm_dash_manifest"};

bool Refused(std::string_view names) {
    for (;;) {
        const std::size_t comma = names.find(',');
        if (kRefused.count(names.substr(0, comma))) return true;
        if (comma == std::string_view::npos) return false;
        names.remove_prefix(comma + 1);
    }
}

// Every demuxer's name but the refused ones, for FFmpeg's format whitelist.
std::string AllowedFormats() {
    std::string list;
    void* opaque = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&opaque)) {
        if (Refused(format->name)) continue;
        if (!list.empty()) list += ',';
        list += format->name;
    }
    return list;
}

struct TDictionary {
    AVDictionary* Entries = nullptr;
    ~TDictionary() { av_dict_free(&Entries); }
    void Set(const char* key, const std::string& value) {
        av_dict_set(&Entries, key, value.c_str(), 0);
    }
};

}  // namespace

int TVideoSource::OpenMember(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                             AVDictionary** options) {
    auto* source = static_cast<TVideoSource*>(context->opaque);
    const std::string_view name(url);
    if ((flags & AVIO_FLAG_WRITE) || !name.starts_with("file:")) return AVERROR(EPERM);
    const std::string path(name.substr(5));
    std::string error;
    const TFileDescriptor file = OpenRegularFile(path, O_RDONLY, error);
    if (!file) {
        if (source && source->MemberProblem_.empty())
            source->MemberProblem_ = "'" + path + "': " + error;
        return AVERROR(EINVAL);
    }
    // The file checked is the file read: FFmpeg opens it again through the open descriptor.
    const std::string opened = "file:/proc/self/fd/" + std::to_string(file.Get());
    return avio_open2(io, opened.c_str(), flags, &context->interrupt_callback, options);
}

void TVideoSource::Open(const std::string& name, double seriesRate, double start,
                        AVRational tickRate) {
    TickRate_ = tickRate;
    const std::string shown = "'" + name + "'";
    struct stat info {};
    const bool exists = ::stat(name.c_str(), &info) == 0;
    const bool series = !exists && av_filename_number_test(name.c_str());
    if (!exists && !series) throw TEncodeError(TEncodeError::BadInput, shown + ": no such file");
    if (exists && !S_ISREG(info.st_mode))
        throw TEncodeError(TEncodeError::BadInput, shown + ": not a regular file");

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw TEncodeError(TEncodeError::Failed, "out of memory");
    const std::string allowed = AllowedFormats();
    raw->format_whitelist = av_strdup(allowed.c_str());
    raw->opaque = this;
    raw->io_open = &TVideoSource::OpenMember;
    TDictionary options;
    options.Set("protocol_whitelist", "file");
    options.Set("enable_drefs", "0");
    // A series is a numbered pattern; any other name is taken as it is.
    options.Set("pattern_type", series ? "sequence" : "none");
    if (series) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.6f", seriesRate);
        options.Set("framerate", rate);
    }
    const std::string url = "file:" + std::filesystem::absolute(name).lexically_normal().string();
    const AVInputFormat* forced = series ? av_find_input_format("image2") : nullptr;
    int result = avformat_open_input(&raw, url.c_str(), forced, &options.Entries);
    if (result < 0) {  // raw is freed
        if (!MemberProblem_.empty()) throw TEncodeError(TEncodeError::BadInput, MemberProblem_);
        if (series)
            throw TEncodeError(TEncodeError::BadInput, shown + ": no pictures of this series");
        throw TEncodeError(TEncodeError::BadInput,
                           shown + ": not a video (" + AvErrorText(result) + ")");
    }
    Format_.reset(raw);
    const int found = avformat_find_stream_info(raw, nullptr);
    // A member refused while the input was looked into is the reason for what follows.
    if (!MemberProblem_.empty()) throw TEncodeError(TEncodeError::BadInput, MemberProblem_);
    if (found < 0) throw TEncodeError(TEncodeError::BadInput, shown + ": not a video");
    const AVCodec* codec = nullptr;
    Stream_ = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (Stream_ < 0 || !codec)
        throw TEncodeError(TEncodeError::BadInput, shown + (Stream_ == AVERROR_DECODER_NOT_FOUND
                                                                ? ": no decoder for its video"
                                                                : ": no video stream"));
    AVStream* stream = raw->streams[Stream_];
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard =
            static_cast<int>(i) == Stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    TimeBase_ = stream->time_base;
    if (stream->start_time != AV_NOPTS_VALUE) FirstPts_ = stream->start_time;
    const AVRational rate = av_guess_frame_rate(raw, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        FrameTicks_ = av_rescale_rnd(1, int64_t{rate.den} * TickRate_.num,
                                     int64_t{rate.num} * TickRate_.den, AV_ROUND_NEAR_INF);
    if (raw->duration > 0)
        Duration_ = raw->duration / double(AV_TIME_BASE);
    else if (stream->duration > 0)
        Duration_ = stream->duration * av_q2d(TimeBase_);

    Codec_.reset(avcodec_alloc_context3(codec));
    if (!Codec_ || avcodec_parameters_to_context(Codec_.get(), stream->codecpar) < 0)
        throw TEncodeError(TEncodeError::Failed, "out of memory");
    Codec_->thread_count = 0;  // as many as the machine has
    if (avcodec_open2(Codec_.get(), codec, nullptr) < 0)
        throw TEncodeError(TEncodeError::BadInput, shown + ": its video cannot be decoded");
    Packet_.reset(av_packet_alloc());
    Frame_.reset(av_frame_alloc());
    if (!Packet_ || !Frame_) throw TEncodeError(TEncodeError::Failed, "out of memory");

    // Seeking needs the stream's start as the origin of times; without it, or where the format
    // cannot seek, the frames before the start are read and dropped.
    if (start > 0 && FirstPts_ != AV_NOPTS_VALUE) {
        const int64_t target =
            FirstPts_ + av_rescale_q_rnd(static_cast<int64_t>(start * AV_TIME_BASE), AV_TIME_BASE_Q,
                                         TimeBase_, AV_ROUND_DOWN);
        if (avformat_seek_file(raw, Stream_, INT64_MIN, target, target, 0) >= 0)
            avcodec_flush_buffers(Codec_.get());
    }
}

bool TVideoSource::Receive() {
    for (;;) {
        const int got = avcodec_receive_frame(Codec_.get(), Frame_.get());
        if (got == 0) return true;
        // At the end, or after a frame the decoder could not make, more packets are wanted.
        if (got == AVERROR_EOF || Draining_) return false;
        av_packet_unref(Packet_.get());
        if (av_read_frame(Format_.get(), Packet_.get()) < 0) {
            if (!MemberProblem_.empty()) throw TEncodeError(TEncodeError::BadInput, MemberProblem_);
            // The end, or a damaged rest: decode what came before.
            Draining_ = true;
            avcodec_send_packet(Codec_.get(), nullptr);
            continue;
        }
        // A packet of another stream, or one the decoder refuses, is passed over.
        if (Packet_->stream_index == Stream_) avcodec_send_packet(Codec_.get(), Packet_.get());
    }
}

int64_t TVideoSource::Ticks(int64_t units) const {
    return av_rescale_rnd(units, int64_t{TimeBase_.num} * TickRate_.num,
                          int64_t{TimeBase_.den} * TickRate_.den,
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool TVideoSource::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    av_frame_unref(Frame_.get());
    if (!Format_ || !Receive()) return false;
    const int64_t pts = Frame_->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && FirstPts_ == AV_NOPTS_VALUE) FirstPts_ = pts;
    if (pts == AV_NOPTS_VALUE)
        tick = LastTick_ < 0 ? 0 : LastTick_ + FrameTicks_;
    else
        tick = Ticks(pts - FirstPts_);
    LastTick_ = tick;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    const int64_t own = Frame_->duration;
#else
    const int64_t own = Frame_->pkt_duration;
#endif
    length = own > 0 && pts != AV_NOPTS_VALUE ? Ticks(pts - FirstPts_ + own) - tick : FrameTicks_;
    frame = Frame_.get();
    return true;
}

}  // namespace torvane
