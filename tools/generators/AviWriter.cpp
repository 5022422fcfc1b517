/*
 * Writes and checks AVI files through libavformat and libavcodec. The constructor builds a
 * Motion-JPEG 4:4:4 video stream and a mono 16-bit PCM stream, opens the file and writes the
 * header. WriteFrame converts each RGB picture to full-range YUV and encodes it with its samples.
 * Both streams go through TState::Encode, which drains every packet into the interleaving muxer.
 * Finish flushes both encoders and writes the trailer, at most once. ReadAviSummary reopens a
 * file, takes the first video and first audio stream, decodes every video packet and counts the
 * samples from packet sizes.
 */
#include "tools/generators/AviWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/avi/AvErrorText.h"
#include "platform/avi/AvHandles.h"

namespace torvane::gen {

namespace {

// Each negative libav result becomes a std::runtime_error naming the step and the library's error
// text.
void Check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + AvErrorText(result));
}

// Adding 0.5 before truncation rounds to nearest, so 127.6 becomes 128.
uint8_t Clamp8(float v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

}  // namespace

// Shared by every method. FrameIndex counts pictures in the video time base of 1/fps, and
// SampleIndex counts samples in 1/sampleRate. Packet is reused by every Encode call.
struct TAviWriter::TState {
    TOutputContextPtr Format;
    AVStream* Video = nullptr;
    AVStream* Audio = nullptr;
    TCodecContextPtr VideoCodec, AudioCodec;
    TPacketPtr Packet{av_packet_alloc()};
    int64_t FrameIndex = 0, SampleIndex = 0;
    bool Finished = false;

    // Sends frame (or the end, for null) and writes every packet that comes out.
    void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        Check(avcodec_send_frame(codec, frame), "send frame");
        for (;;) {
            const int r = avcodec_receive_packet(codec, Packet.get());
            // EAGAIN means the encoder wants more input. EOF arrives only after a null-frame
            // flush.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            Check(r, "receive packet");
            // The muxer may change a stream's time base when it writes the header, so packet times
            // are converted from the codec's base to the stream's.
            av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
            Packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(Format.get(), Packet.get()), "write packet");
        }
    }
};

TAviWriter::TAviWriter(const std::string& path, int width, int height, int framesPerSecond,
                       int sampleRate)
    : State_(std::make_unique<TState>()) {
    TState& s = *State_;
    AVFormatContext* made = nullptr;
    // The "avi" muxer is chosen by name, not by the path's extension. Once the context is stored
    // in Format, any later throw frees it.
    Check(avformat_alloc_output_context2(&made, nullptr, "avi", path.c_str()), "output");
    s.Format.reset(made);

    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!mjpeg || !pcm) throw std::runtime_error("MJPEG or PCM encoder missing");

    s.Video = avformat_new_stream(s.Format.get(), nullptr);
    s.VideoCodec.reset(avcodec_alloc_context3(mjpeg));
    AVCodecContext* v = s.VideoCodec.get();
    v->width = width;
    v->height = height;
    v->pix_fmt = AV_PIX_FMT_YUVJ444P;  // no colour subsampling: panel pixels stay sharp
    v->color_range = AVCOL_RANGE_JPEG;
    v->time_base = {1, framesPerSecond};
    v->framerate = {framesPerSecond, 1};
    v->flags |= AV_CODEC_FLAG_QSCALE;
    // With QSCALE, quality is a fixed quantiser of 2. FF_QP2LAMBDA converts that quantiser to the
    // lambda units the encoder uses.
    v->global_quality = FF_QP2LAMBDA * 2;
    Check(avcodec_open2(v, mjpeg, nullptr), "open MJPEG encoder");
    Check(avcodec_parameters_from_context(s.Video->codecpar, v), "video parameters");
    s.Video->time_base = v->time_base;
    s.Video->avg_frame_rate = v->framerate;

    s.Audio = avformat_new_stream(s.Format.get(), nullptr);
    s.AudioCodec.reset(avcodec_alloc_context3(pcm));
    AVCodecContext* a = s.AudioCodec.get();
    a->sample_fmt = AV_SAMPLE_FMT_S16;
    a->sample_rate = sampleRate;
    av_channel_layout_default(&a->ch_layout, 1);
    a->time_base = {1, sampleRate};
    Check(avcodec_open2(a, pcm, nullptr), "open PCM encoder");
    Check(avcodec_parameters_from_context(s.Audio->codecpar, a), "audio parameters");
    s.Audio->time_base = a->time_base;

    // The output context does not open the file itself, so the muxer needs a file opened here
    // before it writes the header.
    Check(avio_open(&s.Format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    // Both streams must be fully set up before the header, since the AVI header describes them.
    Check(avformat_write_header(s.Format.get(), nullptr), "write header");
}

TAviWriter::~TAviWriter() {
    try {
        Finish();
    } catch (const std::exception&) {
        // The file stays incomplete; the caller learns of it from Finish when it calls it.
    }
}

void TAviWriter::WriteFrame(const std::vector<uint8_t>& rgb, const std::vector<int16_t>& samples) {
    TState& s = *State_;
    AVCodecContext* v = s.VideoCodec.get();
    // av_frame_get_buffer may pad rows, so the planes are indexed with linesize and not width.
    TFramePtr picture(av_frame_alloc());
    picture->format = v->pix_fmt;
    picture->width = v->width;
    picture->height = v->height;
    Check(av_frame_get_buffer(picture.get(), 0), "picture buffer");
    // Full-range BT.601, as JPEG pictures use.
    for (int y = 0; y < v->height; ++y)
        for (int x = 0; x < v->width; ++x) {
            // rgb must hold at least width × height × 3 bytes; its size is not checked.
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * v->width + x) * 3];
            const float r = p[0], g = p[1], b = p[2];
            picture->data[0][y * picture->linesize[0] + x] =
                Clamp8(0.299f * r + 0.587f * g + 0.114f * b);
            picture->data[1][y * picture->linesize[1] + x] =
                Clamp8(128 - 0.168736f * r - 0.331264f * g + 0.5f * b);
            picture->data[2][y * picture->linesize[2] + x] =
                Clamp8(128 + 0.5f * r - 0.418688f * g - 0.081312f * b);
        }
    picture->pts = s.FrameIndex++;
    // With QSCALE the encoder takes its quantiser from each frame's quality, so it is set on every
    // picture.
    picture->quality = v->global_quality;
    s.Encode(v, s.Video, picture.get());

    AVCodecContext* a = s.AudioCodec.get();
    TFramePtr sound(av_frame_alloc());
    sound->format = a->sample_fmt;
    sound->sample_rate = a->sample_rate;
    // The PCM encoder takes any sample count per frame, so each picture carries exactly the
    // samples given with it.
    sound->nb_samples = static_cast<int>(samples.size());
    Check(av_channel_layout_copy(&sound->ch_layout, &a->ch_layout), "channel layout");
    Check(av_frame_get_buffer(sound.get(), 0), "sound buffer");
    std::memcpy(sound->data[0], samples.data(), samples.size() * sizeof(int16_t));
    // Sound timestamps count samples. At 50 fps and 44100 Hz with 882 samples a frame, they run 0,
    // 882, 1764 and so on.
    sound->pts = s.SampleIndex;
    s.SampleIndex += static_cast<int64_t>(samples.size());
    s.Encode(a, s.Audio, sound.get());
}

void TAviWriter::Finish() {
    TState& s = *State_;
    if (s.Finished) return;
    // The flag is set before flushing, so a throw here is not repeated when the destructor calls
    // Finish again.
    s.Finished = true;
    // A null frame tells each encoder to flush what it still holds.
    s.Encode(s.VideoCodec.get(), s.Video, nullptr);
    s.Encode(s.AudioCodec.get(), s.Audio, nullptr);
    Check(av_write_trailer(s.Format.get()), "write trailer");
    avio_closep(&s.Format->pb);
}

TAviSummary ReadAviSummary(const std::string& path) {
    AVFormatContext* format = nullptr;
    Check(avformat_open_input(&format, path.c_str(), nullptr, nullptr), "open input");
    // From here owner closes the input on every path, including throws.
    TFormatContextPtr owner(format);
    Check(avformat_find_stream_info(format, nullptr), "stream info");
    TAviSummary summary;
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = static_cast<int>(i);
            summary.VideoCodec = avcodec_get_name(par->codec_id);
            summary.Width = par->width;
            summary.Height = par->height;
            summary.FramesPerSecond = av_q2d(format->streams[i]->avg_frame_rate);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = static_cast<int>(i);
            summary.AudioCodec = avcodec_get_name(par->codec_id);
            summary.SampleRate = par->sample_rate;
            summary.Channels = par->ch_layout.nb_channels;
        }
    }
    if (videoIndex < 0 || audioIndex < 0) throw std::runtime_error("video or sound stream missing");
    const AVCodecParameters* vpar = format->streams[videoIndex]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(vpar->codec_id);
    if (!decoder) throw std::runtime_error("no decoder for the video");
    TCodecContextPtr codec(avcodec_alloc_context3(decoder));
    Check(avcodec_parameters_to_context(codec.get(), vpar), "decoder parameters");
    Check(avcodec_open2(codec.get(), decoder, nullptr), "open decoder");
    TPacketPtr packet(av_packet_alloc());
    TFramePtr frame(av_frame_alloc());
    // Two bytes per 16-bit sample per channel. The max keeps a zero channel count from dividing by
    // zero; a mono 1764-byte packet counts as 882 samples.
    const int bytesPerSample = 2 * std::max(1, summary.Channels);
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) {
            Check(avcodec_send_packet(codec.get(), packet.get()), "decode video");
            // Each MJPEG packet must yield its picture at once. If a packet gives no picture,
            // receive returns EAGAIN, Check turns it into a throw, and the file fails the check.
            Check(avcodec_receive_frame(codec.get(), frame.get()), "decoded picture");
            ++summary.VideoPackets;
        } else if (packet->stream_index == audioIndex) {
            summary.AudioSamples += packet->size / bytesPerSample;
        }
        av_packet_unref(packet.get());
    }
    return summary;
}

}  // namespace torvane::gen
