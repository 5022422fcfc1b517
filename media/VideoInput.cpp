/*
 * Opens a video input in one of two ways. OpenAny uses FFmpeg's demuxers, restricted to a
 * whitelist and to OpenMember for every file they open. OpenAviFile uses the AVI reader, whose
 * context Format() prefers. Both then choose one stream and open a decoder on it. Decode receives
 * pictures and sends packets only when the decoder asks, drains at the demuxer's end, and tells
 * the watcher of each packet read and sent. ReadAhead reads one packet early and leaves it in
 * Packet_ for the next SendNext. Seek resets the decoder and these flags to restart at a key
 * point.
 */
#include "media/VideoInput.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
}

#include "media/MediaError.h"
#include "platform/RegularFile.h"
#include "platform/avi/AvErrorText.h"
#include "platform/avi/AviInput.h"

namespace torvane {
namespace {

// Demuxers that read further files or addresses named inside the input.
const std::set<std::string_view> kRefused = {"concat", "hls",      "applehttp",         "dash",
                                             "imf",    "avisynth", "vapoursynth",       "sdp",
                                             "rtsp",   "rtp",      "webm_dash_manifest"};

// A demuxer's name may be a comma-separated list of names; it is refused when any piece is in
// kRefused. With no comma left, substr(0, npos) takes the whole rest, which is checked before the
// loop ends.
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
    // Rebuilt from the demuxers linked in at each call, so every demuxer but the refused ones is
    // allowed.
    std::string list;
    void* opaque = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&opaque)) {
        if (Refused(format->name)) continue;
        if (!list.empty()) list += ',';
        list += format->name;
    }
    return list;
}

// Owns the options dictionary: avformat_open_input takes out the entries it uses and leaves the
// rest here, and the destructor frees them on every path, throws included.
struct TDictionary {
    AVDictionary* Entries = nullptr;
    ~TDictionary() { av_dict_free(&Entries); }
    void Set(const char* key, const std::string& value) {
        av_dict_set(&Entries, key, value.c_str(), 0);
    }
};

[[noreturn]] void OutOfMemory() {
    throw TMediaError(TMediaError::OutOfMemory, "", "out of memory", AVERROR(ENOMEM));
}

}  // namespace

TVideoInput::TVideoInput() = default;

TVideoInput::~TVideoInput() {
    // The decoder before the input that feeds it.
    Codec_.reset();
    Format_.reset();
    Avi_.reset();
}

AVFormatContext* TVideoInput::Format() const {
    // An input opened by the AVI reader uses that reader's context, any other the one OpenAny
    // allocated.
    return Avi_ ? Avi_->Context() : Format_.get();
}

const AVStream& TVideoInput::Stream() const {
    return *Format()->streams[Stream_];
}

double TVideoInput::Duration() const {
    const AVFormatContext* format = Format();
    // The container's duration in AV_TIME_BASE units comes first, then the stream's in its time
    // base: 900000 units at 1/90000 give 10 seconds; 0 when neither is known.
    if (format->duration > 0) return format->duration / double(AV_TIME_BASE);
    const AVStream& stream = Stream();
    return stream.duration > 0 ? stream.duration * av_q2d(stream.time_base) : 0;
}

void TVideoInput::OpenAviFile(const std::string& path) {
    const int result = TAviInput::Open(path, Avi_);
    if (result >= 0) return;
    if (result == AVERROR(ENOENT))
        throw TMediaError(TMediaError::NoSuchFile, path, "no such file", result);
    if (result == AVERROR(EINVAL))
        throw TMediaError(TMediaError::NotRegular, path, "not a regular file", result);
    if (result == AVERROR(ENOMEM)) OutOfMemory();
    throw TMediaError(TMediaError::NotVideo, path, "not an AVI file (" + AvErrorText(result) + ")",
                      result);
}

void TVideoInput::OpenAvi(const std::string& path, int decoderThreads) {
    OpenAviFile(path);
    // Stream info is probed before a stream is chosen; a failed probe reaches OpenStream, which
    // reports it as not a video.
    OpenStream(path, decoderThreads, avformat_find_stream_info(Avi_->Context(), nullptr));
}

int TVideoInput::OpenMember(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
                            AVDictionary** options) {
    // FFmpeg calls this for each file an input opens. Only reading of "file:" URLs passes; a path
    // OpenRegularFile rejects gets EINVAL, and the first such path and reason are kept for
    // ThrowMemberProblem.
    auto* input = static_cast<TVideoInput*>(context->opaque);
    const std::string_view name(url);
    if ((flags & AVIO_FLAG_WRITE) || !name.starts_with("file:")) return AVERROR(EPERM);
    const std::string path(name.substr(5));
    std::string error;
    const TFileDescriptor file = OpenRegularFile(path, O_RDONLY, error);
    if (!file) {
        if (input && input->MemberProblem_.empty()) {
            input->MemberFile_ = path;
            input->MemberProblem_ = error;
        }
        return AVERROR(EINVAL);
    }
    // The file checked is the file read: FFmpeg opens it again through the open descriptor.
    const std::string opened = "file:/proc/self/fd/" + std::to_string(file.Get());
    return avio_open2(io, opened.c_str(), flags, &context->interrupt_callback, options);
}

void TVideoInput::ThrowMemberProblem() const {
    // A rejected member is reported as Refused, naming the member, not the input the caller named.
    if (!MemberProblem_.empty())
        throw TMediaError(TMediaError::Refused, MemberFile_, MemberProblem_, AVERROR(EINVAL));
}

void TVideoInput::OpenAny(const std::string& name, double seriesRate, int decoderThreads) {
    struct stat info {};
    const bool exists = ::stat(name.c_str(), &info) == 0;
    // A name that exists is read as it is; only a missing name that holds a number pattern is
    // taken as a picture series.
    const bool series = !exists && av_filename_number_test(name.c_str());
    if (!exists && !series)
        throw TMediaError(TMediaError::NoSuchFile, name, "no such file", AVERROR(ENOENT));
    if (exists && !S_ISREG(info.st_mode))
        throw TMediaError(TMediaError::NotRegular, name, "not a regular file", AVERROR(EINVAL));

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) OutOfMemory();
    const std::string allowed = AllowedFormats();
    // The context frees the whitelist copy together with itself.
    raw->format_whitelist = av_strdup(allowed.c_str());
    // opaque lets OpenMember find this input to note a rejected member.
    raw->opaque = this;
    raw->io_open = &TVideoInput::OpenMember;
    TDictionary options;
    // Only the file protocol may be used, and enable_drefs at 0 keeps the MOV demuxer from
    // following data references to other files.
    options.Set("protocol_whitelist", "file");
    options.Set("enable_drefs", "0");
    // A series is a numbered pattern; any other name is taken as it is.
    options.Set("pattern_type", series ? "sequence" : "none");
    if (series) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.6f", seriesRate);
        options.Set("framerate", rate);
    }
    // The name as an absolute, normalized path behind "file:", the one prefix OpenMember lets
    // through.
    const std::string url = "file:" + std::filesystem::absolute(name).lexically_normal().string();
    // A series names no existing file to probe, so it is read by image2 directly.
    const AVInputFormat* forced = series ? av_find_input_format("image2") : nullptr;
    const int result = avformat_open_input(&raw, url.c_str(), forced, &options.Entries);
    if (result < 0) {  // raw is freed
        // A rejected member is the more exact reason for the failure, so it is thrown before the
        // general one.
        ThrowMemberProblem();
        if (series)
            throw TMediaError(TMediaError::NotVideo, name, "no pictures of this series", result);
        throw TMediaError(TMediaError::NotVideo, name, "not a video (" + AvErrorText(result) + ")",
                          result);
    }
    Format_.reset(raw);
    const int found = avformat_find_stream_info(raw, nullptr);
    // A member refused while the input was looked into is the reason for what follows.
    ThrowMemberProblem();
    OpenStream(name, decoderThreads, found);
}

void TVideoInput::OpenAviStream(const std::string& path, int stream) {
    OpenAviFile(path);
    AVFormatContext* format = Avi_->Context();
    // The caller's index is checked against the file's streams before Stream() reads it.
    if (stream < 0 || stream >= static_cast<int>(format->nb_streams))
        throw TMediaError(TMediaError::NoVideoStream, path, "no such stream",
                          AVERROR_STREAM_NOT_FOUND);
    Stream_ = stream;
    const AVCodecParameters& parameters = *Stream().codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    // An index may name a stream of another type that also has a decoder, so the type is checked
    // too.
    if (!codec || parameters.codec_type != AVMEDIA_TYPE_VIDEO)
        throw TMediaError(TMediaError::NoDecoder, path, "no decoder for its video",
                          AVERROR_DECODER_NOT_FOUND);
    // One decoder thread, with packet times in the stream's time base, as TAviVideoDecoder's
    // numbering of pictures from their timestamps needs.
    OpenDecoder(path, codec, 1, true);
}

void TVideoInput::OpenStream(const std::string& shown, int decoderThreads, int avErrorOfFind) {
    if (avErrorOfFind < 0)
        throw TMediaError(TMediaError::NotVideo, shown, "not a video", avErrorOfFind);
    AVFormatContext* format = Format();
    const AVCodec* codec = nullptr;
    // Sets codec to the chosen stream's decoder; AVERROR_DECODER_NOT_FOUND means a video stream
    // exists but cannot be decoded.
    Stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (Stream_ == AVERROR_DECODER_NOT_FOUND)
        throw TMediaError(TMediaError::NoDecoder, shown, "no decoder for its video", Stream_);
    if (Stream_ < 0 || !codec)
        throw TMediaError(TMediaError::NoVideoStream, shown, "no video stream",
                          Stream_ < 0 ? Stream_ : AVERROR_STREAM_NOT_FOUND);
    OpenDecoder(shown, codec, decoderThreads, false);
}

// stampTimes: the packets' times are in the stream's time base (FFmpeg's guesses of the
// pictures' times follow them exactly).
void TVideoInput::OpenDecoder(const std::string& shown, const AVCodec* codec, int threads,
                              bool stampTimes) {
    AVFormatContext* format = Format();
    // The demuxer drops packets of every other stream; ReadPacket still skips any that arrive.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard =
            static_cast<int>(i) == Stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    Codec_.reset(avcodec_alloc_context3(codec));
    if (!Codec_) OutOfMemory();
    if (avcodec_parameters_to_context(Codec_.get(), Stream().codecpar) < 0) OutOfMemory();
    Codec_->thread_count = threads;
    if (stampTimes) Codec_->pkt_timebase = Stream().time_base;
    const int opened = avcodec_open2(Codec_.get(), codec, nullptr);
    if (opened < 0)
        throw TMediaError(TMediaError::NoDecoder, shown, "its video cannot be decoded", opened);
    // One packet and one frame, reused for every read and every picture.
    Packet_.reset(av_packet_alloc());
    Frame_.reset(av_frame_alloc());
    if (!Packet_ || !Frame_) OutOfMemory();
}

bool TVideoInput::Seek(int64_t pts) {
    // max_ts = pts: the nearest key point at or before pts. On success the pictures buffered in
    // the decoder and a packet read ahead are dropped, and all end states are cleared.
    if (!Codec_ || avformat_seek_file(Format(), Stream_, INT64_MIN, pts, pts, 0) < 0) return false;
    avcodec_flush_buffers(Codec_.get());
    av_packet_unref(Packet_.get());
    Ahead_ = false;
    Draining_ = false;
    DemuxEnded_ = false;
    FailedSinceSend_ = 0;
    return true;
}

bool TVideoInput::Next() {
    for (;;) {
        // Results other than a picture or the end are failed pictures, skipped until one decodes
        // or the stream ends.
        const int result = Decode();
        if (result == 0) return true;
        if (result == AVERROR_EOF) return false;
    }
}

int TVideoInput::Decode() {
    if (!Codec_) return AVERROR_EOF;
    // The picture of the previous call is released before the frame is reused.
    av_frame_unref(Frame_.get());
    for (;;) {
        const int got = avcodec_receive_frame(Codec_.get(), Frame_.get());
        if (got == 0) {
            FailedSinceSend_ = 0;
            return 0;
        }
        // Once draining, anything but a picture is the end: no more packets can be sent.
        if (got == AVERROR_EOF || Draining_) return AVERROR_EOF;
        if (got != AVERROR(EAGAIN)) {
            // Each decoder thread may hold a picture that failed; failing more often than that
            // without a packet in between, the decoder is stuck.
            if (++FailedSinceSend_ > std::max(Codec_->thread_count, 1)) return AVERROR_EOF;
            return got;
        }
        // EAGAIN: the decoder wants input, so a packet or the drain signal is sent and receiving
        // is tried again.
        const int sent = SendNext();
        if (sent < 0) return sent;
    }
}

bool TVideoInput::ReadAhead() {
    // At most one packet is held ahead: Ahead_ marks Packet_ as read but not sent, and SendNext
    // sends it before reading on.
    if (Ahead_) return true;
    if (!Codec_ || DemuxEnded_ || Draining_) return false;
    Ahead_ = ReadPacket() == 0;
    return Ahead_;
}

int TVideoInput::ReadPacket() {
    for (;;) {
        // The previous packet is released before each read, including skipped packets of other
        // streams.
        av_packet_unref(Packet_.get());
        const int result = av_read_frame(Format(), Packet_.get());
        // Any read failure, the end or a damaged rest, ends demuxing for good; a rejected member
        // behind it is thrown in its place.
        if (result < 0) {
            DemuxEnded_ = true;
            ThrowMemberProblem();
            return result;
        }
        if (Packet_->stream_index != Stream_) continue;
        if (Watch_) Watch_->Read(*Packet_);
        return 0;
    }
}

int TVideoInput::SendNext() {
    // A packet is on its way, so the failures counted since the last send start again from zero.
    FailedSinceSend_ = 0;
    for (;;) {
        // The held packet if any, else a new one unless demuxing has ended.
        const bool held = Ahead_ || (!DemuxEnded_ && ReadPacket() == 0);
        Ahead_ = false;
        if (!held) {  // the end, or a damaged rest: decode what came before
            Draining_ = true;
            // A null packet starts draining: the decoder gives out the pictures it still holds,
            // then AVERROR_EOF.
            avcodec_send_packet(Codec_.get(), nullptr);
            return 0;
        }
        // An empty packet (an AVI file's repeated frame) has nothing to decode.
        if (Packet_->size == 0) continue;
        if (Watch_) Watch_->Sending(*Packet_);
        const int sent = avcodec_send_packet(Codec_.get(), Packet_.get());
        // avcodec_send_packet keeps its own reference to the data, so the packet is free for the
        // next read.
        av_packet_unref(Packet_.get());
        return sent;
    }
}

}  // namespace torvane
