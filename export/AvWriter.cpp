/*
 * Encodes the export's ticks into a video file with FFmpeg on a worker thread. The constructor
 * opens the container, the video encoder, the optional sound encoder and the file, writes the
 * header and starts Encode. On the caller's thread, WriteTick converts each BGR0 picture into one
 * of a small pool of YUV frames and queues it with its sound. Encode sends queued ticks to the
 * encoders and returns each frame to the pool, so the caller waits whenever the pool is empty. A
 * worker failure is stored and rethrown to the caller; Finish drains the queue, flushes both
 * encoders and writes the trailer.
 */
#include "export/AvWriter.h"

extern "C" {
#include <libavutil/opt.h>
}

#include "export/ExportError.h"
#include "platform/avi/AvErrorText.h"

namespace torvane {
namespace {

// The sound given and the sound encoded both run at this rate, so the resampler converts only the
// sample format, never the rate.
constexpr int TrackRate = 48000;
// Applied by OpenVideo and repeated in VideoOptions, so both describe the same encoding.
constexpr const char* X264Params = "bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=1";

// Enough for the conversion of the largest scales to keep up with the encoder on two cores.
constexpr int ConversionThreads = 2;

// The free function of a borrowed buffer: its owner frees it.
void KeepBorrowed(void*, uint8_t*) {}

// Any negative FFmpeg return is an error, and its text is appended to what was being done.
void Check(int code, const std::string& what) {
    if (code < 0) throw TExportError(what + ": " + AvErrorText(code));
}

const char* FormatName(TAvWriter::TContainer container) {
    switch (container) {
        case TAvWriter::TContainer::Mp4:
            return "mp4";
        case TAvWriter::TContainer::Matroska:
            return "matroska";
        case TAvWriter::TContainer::WebM:
            return "webm";
    }
    // Reached only for a value outside the enum.
    return "mp4";
}

}  // namespace

std::string TAvWriter::VideoEncoder(TContainer container) {
    if (container == TContainer::WebM) return "libvpx-vp9";
    // WebM always gets VP9; other containers use libx264 when this FFmpeg build has it, and the
    // mpeg4 encoder otherwise.
    return avcodec_find_encoder_by_name("libx264") ? "libx264" : "mpeg4";
}

// The settings OpenVideo applies, as command-line options; the mpeg4 fallback's quantizer 3
// matches its global_quality.
std::vector<std::string> TAvWriter::VideoOptions(const std::string& encoder) {
    if (encoder == "libx264")
        return {"-preset", "veryfast", "-crf", "18", "-threads", "2", "-x264-params", X264Params};
    if (encoder == "libvpx-vp9")
        return {"-deadline", "realtime", "-cpu-used", "8", "-crf",           "30",
                "-b:v",      "0",        "-threads",  "2", "-lag-in-frames", "0"};
    return {"-q:v", "3"};
}

TAvWriter::TAvWriter(const std::string& path, TContainer container, int width, int height,
                     int tickMs, bool withSound) {
    AVFormatContext* context = nullptr;
    Check(avformat_alloc_output_context2(&context, nullptr, FormatName(container), path.c_str()),
          "cannot make a " + std::string(FormatName(container)) + " file");
    // From here the context is owned by Output_, so a later throw still frees it.
    Output_.reset(context);
    OpenVideo(container, width, height, tickMs);
    if (withSound) OpenAudio(container);
    // The sound encoders' priming samples sit before time 0. MP4 hides them with an edit list;
    // Matroska and WebM store them at negative times, so that the pictures and the sound both
    // start at 0 instead of being shifted together by the priming.
    if (container != TContainer::Mp4) Output_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // The file is opened only after every stream exists, and the header is written after all
    // encoders are open so that their parameters are in it.
    Check(avio_open(&Output_->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot write " + path);
    Check(avformat_write_header(Output_.get(), nullptr), "cannot write the file's header");
    HeaderWritten_ = true;
    Packet_.reset(av_packet_alloc());
    if (!Packet_) throw TExportError("out of memory");
    // The worker starts last, once every member it touches (encoders, packet, pool) is ready.
    Encoder_ = std::thread([this] { Encode(); });
}

TAvWriter::~TAvWriter() {
    // Stops the worker without flushing; only Finish completes the file.
    StopEncoding();
}

void TAvWriter::OpenVideo(TContainer container, int width, int height, int tickMs) {
    const std::string name = VideoEncoder(container);
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw TExportError("FFmpeg has no " + name + " encoder");
    Video_.reset(avcodec_alloc_context3(codec));
    AVCodecContext& video = *Video_;
    video.width = width;
    video.height = height;
    video.pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is the time base: 20 ms gives 1/50 and a framerate of 50, and 18 ms reduces to
    // 9/500 with a framerate of 500/9.
    av_reduce(&video.time_base.num, &video.time_base.den, tickMs, 1000, 1000);
    video.framerate = av_inv_q(video.time_base);
    // At most 250 ticks between key frames.
    video.gop_size = 250;
    // Every picture an encoder holds back (looked ahead, reordered, or in another frame thread)
    // is a full picture of its own: at the largest scales a few of them are gigabytes. Each
    // picture is therefore encoded as it comes (no B-frames, no look-ahead, threads within the
    // picture), and the export's memory stays at a few pictures whatever the scale.
    video.thread_count = 2;
    // Containers that want codec headers in the stream description get them there rather than in
    // the stream itself.
    if (Output_->oformat->flags & AVFMT_GLOBALHEADER) video.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (name == "libx264") {
        av_opt_set(video.priv_data, "preset", "veryfast", 0);
        av_opt_set(video.priv_data, "crf", "18", 0);
        av_opt_set(video.priv_data, "x264-params", X264Params, 0);
    } else if (name == "libvpx-vp9") {
        av_opt_set(video.priv_data, "deadline", "realtime", 0);
        av_opt_set_int(video.priv_data, "cpu-used", 8, 0);
        av_opt_set_int(video.priv_data, "crf", 30, 0);
        // libvpx holds lag-in-frames pictures (25 by default) before it writes any: at large
        // scales that is gigabytes. Written as they come, memory stays at a few pictures.
        av_opt_set_int(video.priv_data, "lag-in-frames", 0, 0);
        // With crf set, a zero bit rate makes libvpx encode at constant quality instead of aiming
        // at a rate.
        video.bit_rate = 0;
    } else {
        // mpeg4 gets a fixed quantizer of 3.
        video.flags |= AV_CODEC_FLAG_QSCALE;
        video.global_quality = FF_QP2LAMBDA * 3;
    }
    Check(avcodec_open2(Video_.get(), codec, nullptr), "cannot open the " + name + " encoder");
    VideoStream_ = avformat_new_stream(Output_.get(), nullptr);
    if (!VideoStream_) throw TExportError("cannot add a video stream");
    // Set before the header; the muxer may change it when the header is written, and Send's
    // rescale follows whatever it ends up as.
    VideoStream_->time_base = video.time_base;
    VideoStream_->avg_frame_rate = video.framerate;
    Check(avcodec_parameters_from_context(VideoStream_->codecpar, Video_.get()),
          "cannot describe the video stream");

    // Pipeline + 1 frames (note the <=), the only ones WriteTick draws from; they cycle between
    // WriteTick and Encode.
    for (size_t i = 0; i <= Pipeline; ++i) {
        TFramePtr picture(av_frame_alloc());
        if (!picture) throw TExportError("out of memory");
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        Check(av_frame_get_buffer(picture.get(), 0), "out of memory");
        FreePictures_.push_back(std::move(picture));
    }
    // The conversion to YUV runs in horizontal slices on both cores.
    Scaler_.reset(sws_alloc_context());
    if (!Scaler_) throw TExportError("out of memory");
    SwsContext* scaler = Scaler_.get();
    av_opt_set_int(scaler, "srcw", width, 0);
    av_opt_set_int(scaler, "srch", height, 0);
    // BGR0 in and YUV420P out at the same size: nothing is scaled, only converted, so SWS_POINT is
    // enough.
    av_opt_set_pixel_fmt(scaler, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(scaler, "dstw", width, 0);
    av_opt_set_int(scaler, "dsth", height, 0);
    av_opt_set_pixel_fmt(scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(scaler, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(scaler, "threads", ConversionThreads, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0)
        throw TExportError("cannot convert pictures to YUV");
    // One reusable frame that WriteTick points at the caller's pixels for each tick.
    Source_.reset(av_frame_alloc());
    if (!Source_) throw TExportError("out of memory");
}

void TAvWriter::OpenAudio(TContainer container) {
    const char* name = container == TContainer::WebM ? "libopus" : "aac";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    // Without libopus, any Opus encoder FFmpeg has is used; the experimental compliance set below
    // lets such an encoder open.
    if (!codec && container == TContainer::WebM) codec = avcodec_find_encoder(AV_CODEC_ID_OPUS);
    if (!codec) throw TExportError(std::string("FFmpeg has no ") + name + " encoder");
    Audio_.reset(avcodec_alloc_context3(codec));
    AVCodecContext& audio = *Audio_;
    audio.sample_rate = TrackRate;
    av_channel_layout_default(&audio.ch_layout, 2);
    // Starts from the encoder's first listed format and switches to float, planar or packed,
    // whenever the list offers it; the last such entry wins.
    audio.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) audio.sample_fmt = *f;
    audio.bit_rate = container == TContainer::WebM ? 128000 : 160000;
    audio.time_base = {1, TrackRate};
    audio.strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (Output_->oformat->flags & AVFMT_GLOBALHEADER) audio.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(Audio_.get(), codec, nullptr),
          std::string("cannot open the ") + codec->name + " encoder");
    AudioStream_ = avformat_new_stream(Output_.get(), nullptr);
    if (!AudioStream_) throw TExportError("cannot add a sound stream");
    AudioStream_->time_base = audio.time_base;
    Check(avcodec_parameters_from_context(AudioStream_->codecpar, Audio_.get()),
          "cannot describe the sound stream");

    SwrContext* resampler = nullptr;
    // Both sides have the same layout and rate, so the only change is from interleaved float to
    // the encoder's sample format.
    Check(swr_alloc_set_opts2(&resampler, &audio.ch_layout, audio.sample_fmt, TrackRate,
                              &audio.ch_layout, AV_SAMPLE_FMT_FLT, TrackRate, 0, nullptr),
          "cannot convert the sound");
    Resampler_.reset(resampler);
    Check(swr_init(Resampler_.get()), "cannot convert the sound");
    // Room for one second at first; av_audio_fifo_write grows it as needed.
    Fifo_.reset(av_audio_fifo_alloc(audio.sample_fmt, 2, TrackRate));
    Sound_.reset(av_frame_alloc());
    if (!Fifo_ || !Sound_) throw TExportError("out of memory");
}

void TAvWriter::WriteTick(const TPictureView& picture, const float* sound, int samples) {
    // Ticks after Finish are refused.
    if (Finished_) throw TExportError("the video is finished");
    TTickWork work;
    // Waits until Encode returns a frame when the whole pool is in the queue.
    work.Picture = TakeFreePicture();
    AVFrame* yuv = work.Picture.get();
    // Gives the frame its own buffer again if an encoder still holds a reference to the old one.
    Check(av_frame_make_writable(yuv), "out of memory");
    // The caller's picture as a frame without a copy: its buffer is borrowed for the conversion.
    AVFrame& source = *Source_;
    av_frame_unref(&source);
    source.format = AV_PIX_FMT_BGR0;
    source.width = picture.Width;
    source.height = picture.Height;
    source.data[0] = const_cast<uint8_t*>(picture.Bits);
    source.linesize[0] = picture.Stride;
    // The wrapper is read-only and its free function does nothing, so unreferencing it never frees
    // the caller's pixels.
    source.buf[0] =
        av_buffer_create(source.data[0], static_cast<size_t>(picture.Stride) * picture.Height,
                         KeepBorrowed, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!source.buf[0]) throw TExportError("out of memory");
    const int converted = sws_scale_frame(Scaler_.get(), yuv, &source);
    // Dropped right after the conversion, so nothing refers to the caller's pixels once WriteTick
    // returns.
    av_frame_unref(&source);
    Check(converted, "cannot convert the picture");
    // Counts in ticks, the video time base: each call's pts is one above the last.
    yuv->pts = NextPicture_++;
    // Sound is interleaved stereo with two floats per sample, and it is copied because the
    // caller's buffer is not kept; without a sound encoder it is dropped.
    if (Audio_ && samples > 0) work.Sound.assign(sound, sound + static_cast<size_t>(samples) * 2);
    Hand(std::move(work));
}

TFramePtr TAvWriter::TakeFreePicture() {
    std::unique_lock lock(Lock_);
    // Wakes for a free frame, a worker failure or a stop; a failure is rethrown here, on the
    // caller's thread.
    Changed_.wait(lock, [this] { return !FreePictures_.empty() || Failure_ || Stopping_; });
    if (Failure_) std::rethrow_exception(Failure_);
    if (FreePictures_.empty()) throw TExportError("the video is finished");
    TFramePtr picture = std::move(FreePictures_.front());
    FreePictures_.pop_front();
    return picture;
}

void TAvWriter::Hand(TTickWork work) {
    {
        const std::lock_guard lock(Lock_);
        Queued_.push_back(std::move(work));
    }
    // Notifies after unlocking, so the woken thread need not wait for the lock.
    Changed_.notify_all();
}

void TAvWriter::Encode() {
    for (;;) {
        TTickWork work;
        {
            std::unique_lock lock(Lock_);
            Changed_.wait(lock, [this] { return !Queued_.empty() || Stopping_; });
            // Stopping leaves at once, even with ticks still queued; only Finish's end marker lets
            // the queue drain first.
            if (Stopping_) return;
            work = std::move(Queued_.front());
            Queued_.pop_front();
        }
        // The queue is first in, first out, so the end marker comes after every tick handed before
        // it.
        if (work.End) return;
        try {
            // On a throw the worker stores the failure, wakes any waiting WriteTick or Finish, and
            // ends.
            EncodeTick(work);
        } catch (...) {
            const std::lock_guard lock(Lock_);
            Failure_ = std::current_exception();
            Changed_.notify_all();
            return;
        }
        {
            const std::lock_guard lock(Lock_);
            // The frame goes back to the pool only after it was sent to the encoder.
            FreePictures_.push_back(std::move(work.Picture));
        }
        Changed_.notify_all();
    }
}

void TAvWriter::EncodeTick(TTickWork& work) {
    Send(Video_.get(), VideoStream_, work.Picture.get());
    ++SentPictures_;
    if (work.Sound.empty()) return;
    // Samples per channel: the vector holds two interleaved floats for each.
    const int samples = static_cast<int>(work.Sound.size() / 2);
    std::vector<uint8_t> converted(static_cast<size_t>(samples) * 2 * sizeof(float));
    // A planar format splits the buffer into two halves, one per channel; a packed format uses the
    // whole buffer as out[0].
    uint8_t* planes[2] = {converted.data(), converted.data() + converted.size() / 2};
    uint8_t* out[2] = {converted.data(), nullptr};
    if (av_sample_fmt_is_planar(Audio_->sample_fmt)) out[1] = planes[1];
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(work.Sound.data())};
    const int made = swr_convert(Resampler_.get(), out, samples, in, samples);
    Check(made, "cannot convert the sound");
    Check(av_audio_fifo_write(Fifo_.get(), reinterpret_cast<void**>(out), made), "out of memory");
    // Only whole encoder frames are encoded here; the rest waits in the FIFO for the next tick or
    // for Finish.
    EncodeAudio(false);
}

void TAvWriter::StopEncoding() {
    // There is nothing to stop before the thread was started or after Finish joined it.
    if (!Encoder_.joinable()) return;
    {
        const std::lock_guard lock(Lock_);
        Stopping_ = true;
    }
    Changed_.notify_all();
    Encoder_.join();
}

void TAvWriter::ThrowFailure() {
    const std::lock_guard lock(Lock_);
    if (Failure_) std::rethrow_exception(Failure_);
}

// Encodes whole encoder frames from the FIFO; at the end also the rest, padded with silence
// when the encoder takes only whole frames.
void TAvWriter::EncodeAudio(bool flush) {
    // An encoder that reports no frame size accepts any count, and 1024 then sets the chunk size.
    const int frameSize = Audio_->frame_size > 0 ? Audio_->frame_size : 1024;
    const bool smallLast = Audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    while (av_audio_fifo_size(Fifo_.get()) >= frameSize ||
           (flush && av_audio_fifo_size(Fifo_.get()) > 0)) {
        const int available = std::min(av_audio_fifo_size(Fifo_.get()), frameSize);
        AVFrame& frame = *Sound_;
        av_frame_unref(&frame);
        // Without small-last-frame support the final chunk is padded: with 300 samples left and a
        // 1024-sample frame, the frame holds 300 samples of sound and 724 of the silence written
        // just below.
        frame.nb_samples = smallLast ? available : frameSize;
        frame.format = Audio_->sample_fmt;
        frame.sample_rate = TrackRate;
        Check(av_channel_layout_copy(&frame.ch_layout, &Audio_->ch_layout), "out of memory");
        Check(av_frame_get_buffer(&frame, 0), "out of memory");
        av_samples_set_silence(frame.extended_data, 0, frame.nb_samples, 2, Audio_->sample_fmt);
        Check(av_audio_fifo_read(Fifo_.get(), reinterpret_cast<void**>(frame.extended_data),
                                 available),
              "cannot read the sound");
        // Sound pts count samples in the 1/48000 time base and advance by the padded size.
        frame.pts = NextSample_;
        NextSample_ += frame.nb_samples;
        Send(Audio_.get(), AudioStream_, &frame);
    }
}

void TAvWriter::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    Check(avcodec_send_frame(codec, frame), "cannot encode");
    for (;;) {
        const int received = avcodec_receive_packet(codec, Packet_.get());
        // EAGAIN means the encoder wants more input; EOF comes after a flush, once every packet is
        // out.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        Check(received, "cannot encode");
        // Each picture lasts one tick exactly, the last one too.
        if (codec == Video_.get()) {
            // The duration is given in the video time base, one tick, and the rescale below
            // converts it together with the timestamps.
            Packet_->duration = 1;
            ++VideoPackets_;
        }
        av_packet_rescale_ts(Packet_.get(), codec->time_base, stream->time_base);
        Packet_->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank for the next receive.
        Check(av_interleaved_write_frame(Output_.get(), Packet_.get()), "cannot write the file");
    }
}

void TAvWriter::Finish() {
    if (Finished_) return;
    // Set first, so a second call does nothing even when this one throws.
    Finished_ = true;
    // The ticks queued are encoded first; then the encoders are flushed on this thread.
    TTickWork end;
    end.End = true;
    // The marker queues behind every tick, so Encode encodes them all before it returns.
    Hand(std::move(end));
    if (Encoder_.joinable()) Encoder_.join();
    // A worker failure surfaces here, before anything is flushed.
    ThrowFailure();
    // A null frame flushes the video encoder's remaining packets.
    Send(Video_.get(), VideoStream_, nullptr);
    if (Audio_) {
        // The FIFO's rest is encoded first, then the encoder is flushed.
        EncodeAudio(true);
        Send(Audio_.get(), AudioStream_, nullptr);
    }
    Check(av_write_trailer(Output_.get()), "cannot finish the file");
    // Closes the file opened in the constructor.
    Check(avio_closep(&Output_->pb), "cannot finish the file");
}

std::string TAvWriter::VideoCodec() const {
    return avcodec_get_name(Video_->codec_id);
}

std::string TAvWriter::AudioCodec() const {
    // "none" when the writer was made without sound.
    return Audio_ ? avcodec_get_name(Audio_->codec_id) : "none";
}

}  // namespace torvane
