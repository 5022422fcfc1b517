/*
 * Decodes every packet of the file's best video stream and, if there is one, its best audio
 * stream, draining each decoder after every packet it is sent and flushing both at the end of the
 * file. Video frames give their times and, only when asked, RGB24 copies made by swscale. Audio
 * frames are resampled by swresample into channel 0 alone as 48 kHz floats. Sound stamped before
 * time 0 is cut off at the end. Failing to open the file, find stream info, find a video stream or
 * open a decoder throws std::runtime_error.
 */
#pragma once
// Reads a written video file back with FFmpeg, as any player would: the video frames' times and
// pictures (RGB24) and the sound as one channel of 48 kHz float samples.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/avi/AvHandles.h"

namespace torvane::test {

// Filled by ReadMedia. Frames stays empty unless pictures were asked for, and AudioCodec stays
// "none" when the file has no audio stream.
struct TMediaFile {
    std::string VideoCodec;
    std::string AudioCodec = "none";
    int Width = 0, Height = 0;
    std::vector<double> FrameTimes;            // seconds, in presentation order
    std::vector<std::vector<uint8_t>> Frames;  // RGB24 pictures, when asked for
    std::vector<float> Sound;                  // channel 0 at 48 kHz from time 0
    double SoundStart = 0;                     // seconds

    // The picture's pixel (RGB) of frame `index`.
    const uint8_t* Pixel(size_t index, int x, int y) const {
        // Rows are packed at Width * 3 bytes, so with Width 64, pixel (2, 1) starts at byte (64 +
        // 2) * 3 = 198. The at() call throws std::out_of_range for a bad frame index.
        return Frames.at(index).data() + (static_cast<size_t>(y) * Width + x) * 3;
    }
};

inline TMediaFile ReadMedia(const std::string& path, bool keepPictures) {
    TMediaFile media;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    TFormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw std::runtime_error("no stream info");
    // av_find_best_stream returns a negative value when there is no such stream. Audio may be
    // missing, but video may not.
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video < 0) throw std::runtime_error("no video stream");

    auto openDecoder = [&](int index) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        TCodecContextPtr context(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(context.get(), parameters);
        // With the stream's time base set as the packet time base, the decoder interprets packet
        // timestamps in the units they were stored in.
        context->pkt_timebase = format->streams[index]->time_base;
        if (avcodec_open2(context.get(), codec, nullptr) < 0)
            throw std::runtime_error("cannot decode");
        return context;
    };
    TCodecContextPtr videoDecoder = openDecoder(video);
    media.VideoCodec = avcodec_get_name(format->streams[video]->codecpar->codec_id);
    media.Width = format->streams[video]->codecpar->width;
    media.Height = format->streams[video]->codecpar->height;
    TCodecContextPtr audioDecoder;
    TSwrContextPtr resampler;
    if (audio >= 0) {
        audioDecoder = openDecoder(audio);
        media.AudioCodec = avcodec_get_name(format->streams[audio]->codecpar->codec_id);
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        SwrContext* swr = nullptr;
        // Converts from the decoder's own layout, sample format and rate to mono 32-bit float at
        // 48000 Hz.
        swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, 48000, &audioDecoder->ch_layout,
                            audioDecoder->sample_fmt, audioDecoder->sample_rate, 0, nullptr);
        resampler.reset(swr);
        // Channel 0 alone: a matrix taking the first input channel.
        std::vector<double> matrix(audioDecoder->ch_layout.nb_channels, 0.0);
        matrix[0] = 1.0;
        swr_set_matrix(resampler.get(), matrix.data(), audioDecoder->ch_layout.nb_channels);
        swr_init(resampler.get());
    }
    TSwsContextPtr scaler;
    TFramePtr frame(av_frame_alloc());
    TPacketPtr packet(av_packet_alloc());
    bool firstSound = true;

    auto drainVideo = [&] {
        while (avcodec_receive_frame(videoDecoder.get(), frame.get()) == 0) {
            const AVRational base = format->streams[video]->time_base;
            // best_effort_timestamp is in stream units: timestamp 3 in a 1/25 time base is 0.12 s.
            media.FrameTimes.push_back(frame->best_effort_timestamp * av_q2d(base));
            if (!keepPictures) continue;
            // sws_getCachedContext takes the released previous context and returns one fitting
            // this frame, so a size or format change gets a new context. SWS_POINT suffices
            // because only the pixel format changes, not the size.
            scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format),
                                              frame->width, frame->height, AV_PIX_FMT_RGB24,
                                              SWS_POINT, nullptr, nullptr, nullptr));
            std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
            uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {frame->width * 3};
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                      strides);
            media.Frames.push_back(std::move(rgb));
        }
    };
    auto drainAudio = [&] {
        while (avcodec_receive_frame(audioDecoder.get(), frame.get()) == 0) {
            if (firstSound) {
                media.SoundStart =
                    frame->best_effort_timestamp * av_q2d(format->streams[audio]->time_base);
                firstSound = false;
            }
            // The space is sized by swr_get_out_samples, which may overestimate. It is trimmed to
            // the samples actually made, and a negative result adds none.
            const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
            const size_t before = media.Sound.size();
            media.Sound.resize(before + room);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(media.Sound.data() + before)};
            const int made =
                swr_convert(resampler.get(), out, room,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            media.Sound.resize(before + std::max(made, 0));
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == video) {
            avcodec_send_packet(videoDecoder.get(), packet.get());
            drainVideo();
        } else if (packet->stream_index == audio) {
            avcodec_send_packet(audioDecoder.get(), packet.get());
            drainAudio();
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining mode, so frames it still holds are returned by
    // the final drain.
    avcodec_send_packet(videoDecoder.get(), nullptr);
    drainVideo();
    if (audioDecoder) {
        avcodec_send_packet(audioDecoder.get(), nullptr);
        drainAudio();
    }
    // Sound before time 0 (an encoder's priming that the container keeps) is not heard.
    const size_t early =
        media.SoundStart < 0 ? static_cast<size_t>(std::lround(-media.SoundStart * 48000)) : 0;
    media.Sound.erase(media.Sound.begin(),
                      media.Sound.begin() + std::min(early, media.Sound.size()));
    if (media.SoundStart < 0) media.SoundStart = 0;
    return media;
}

}  // namespace torvane::test
