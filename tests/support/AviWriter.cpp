/*
 * Writes AVI test files through libavformat. WriteAvi creates an "avi" output and opens a video
 * encoder (OpenVideo) and, if the spec asks for one, an audio encoder (OpenAudio). It then sends
 * each picture built by MakeTestFrame and drains the resulting packets with WritePackets. After
 * each video frame it encodes enough audio frames (EncodeAudioFrame) to reach that frame's end
 * time, so the two streams stay interleaved. Once the frames are done, any remaining audio is
 * encoded, both encoders are flushed, and the trailer is written. Packets listed in BrokenFrames
 * are swapped for three 0xFF bytes. Every library failure becomes std::runtime_error through Check
 * or Need.
 */
#include "tests/support/AviWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "platform/avi/AvErrorText.h"

namespace torvane::test {
namespace {

// libav calls report failure as a negative code, which is turned into an exception carrying the
// library's text for it.
void Check(int result, const char* what) {
    if (result >= 0) return;
    throw std::runtime_error(std::string(what) + ": " + AvErrorText(result));
}

template <typename T>
T* Need(T* pointer, const char* what) {
    // Used for allocator and lookup calls that signal failure by returning null.
    if (!pointer) throw std::runtime_error(std::string(what) + ": failed");
    return pointer;
}

// NextPts is advanced only by EncodeAudioFrame and counts samples per channel already sent. Video
// pts are the frame index, set in WriteAvi.
struct TEncoder {
    TCodecContextPtr Codec;
    AVStream* Stream = nullptr;
    int64_t NextPts = 0;
};

// Palette formats keep their 256 ARGB entries in data[1] rather than a picture plane.
bool HasPalette(const AVFrame& frame) {
    return av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->flags &
           AV_PIX_FMT_FLAG_PAL;
}

// Calls paint(plane, y, row, bytes) for every row of every picture plane (not a palette).
template <class TPaint>
void ForEachPictureRow(AVFrame& frame, TPaint paint) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Stops at the first absent plane, or after four.
    for (int plane = 0; plane < 4 && frame.data[plane]; ++plane) {
        if (HasPalette(frame) && plane == 1) break;
        // Chroma planes have the height shifted by log2_chroma_h, rounding up; for yuv420p a
        // height of 6 gives 3 rows and 5 also gives 3.
        const int rows =
            plane == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, descriptor->log2_chroma_h);
        // The row width in bytes rather than linesize, so any padding after each row is left
        // untouched.
        const int bytes = av_image_get_linesize(format, frame.width, plane);
        for (int y = 0; y < rows; ++y)
            paint(plane, y, frame.data[plane] + y * frame.linesize[plane], bytes);
    }
}

// RGB555 leaves the top bit of each pixel unused: keep it clear.
void ClearUnusedRgb555Bits(AVFrame& frame) {
    if (frame.format != AV_PIX_FMT_RGB555LE) return;
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.data[0] + y * frame.linesize[0];
        // The second byte of each little-endian pixel holds its top bit.
        for (int x = 0; x < frame.width; ++x) row[2 * x + 1] &= 0x7F;
    }
}

void FillPattern(AVFrame& frame, int index) {
    const bool palette = HasPalette(frame);
    ForEachPictureRow(frame, [index](int plane, int y, uint8_t* row, int bytes) {
        // The value depends on byte position, row, plane and frame index, so every frame differs;
        // for frame 0, plane 0, row 1, byte 2 it is 6 + 17 = 23.
        for (int x = 0; x < bytes; ++x) row[x] = uint8_t(x * 3 + y * 17 + plane * 50 + index * 11);
    });
    ClearUnusedRgb555Bits(frame);
    if (palette) {
        for (uint32_t i = 0; i < 256; ++i) {
            // Copied as a native uint32. Entry i has red i, green 255 - i, and blue (5i + index)
            // mod 256, fully opaque.
            const uint32_t argb = 0xFF000000u | i << 16 | (255 - i) << 8 | ((i * 5 + index) & 255);
            std::memcpy(frame.data[1] + 4 * i, &argb, 4);
        }
    }
}

// All white or all black: RGB bytes all 255 or 0; Y 255 or 0 with neutral chroma; a palette
// picture uses entry 0 (black) or 1 (white).
void FillFlat(AVFrame& frame, bool white) {
    const bool palette = HasPalette(frame);
    const bool rgb =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->flags & AV_PIX_FMT_FLAG_RGB;
    ForEachPictureRow(frame, [&](int plane, int, uint8_t* row, int bytes) {
        // A palette picture gets index 0 or 1, RGB bytes and luma get 255 or 0, and chroma gets
        // the neutral 128.
        const uint8_t value = palette               ? uint8_t(white)
                              : (rgb || plane == 0) ? uint8_t(white ? 255 : 0)
                                                    : uint8_t(128);
        std::memset(row, value, bytes);
    });
    ClearUnusedRgb555Bits(frame);
    if (palette) {
        // Clears all 256 entries (1024 bytes), then makes entry 1 opaque white and entry 0 opaque
        // black.
        std::memset(frame.data[1], 0, 1024);
        const uint32_t whiteEntry = 0xFFFFFFFFu;
        std::memcpy(frame.data[1] + 4, &whiteEntry, 4);
        const uint32_t blackEntry = 0xFF000000u;
        std::memcpy(frame.data[1], &blackEntry, 4);
    }
}

// Flat grey: every RGB byte or Y the level, chroma neutral (not for palette pictures).
void FillGrey(AVFrame& frame, int level) {
    const bool rgb =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->flags & AV_PIX_FMT_FLAG_RGB;
    ForEachPictureRow(frame, [&](int plane, int, uint8_t* row, int bytes) {
        std::memset(row, (rgb || plane == 0) ? level : 128, bytes);
    });
    ClearUnusedRgb555Bits(frame);
}

TEncoder OpenVideo(AVFormatContext* output, const TAviVideoSpec& video) {
    const AVCodec* codec = Need(avcodec_find_encoder_by_name(video.Codec.c_str()), "encoder");
    TEncoder encoder;
    encoder.Codec.reset(Need(avcodec_alloc_context3(codec), "codec"));
    AVCodecContext* context = encoder.Codec.get();
    context->width = video.Width;
    context->height = video.Height;
    context->pix_fmt = video.PixelFormat;
    // A time base of Scale / Rate makes each pts step exactly one frame; Rate 20 and Scale 1 give
    // 1/20 s.
    context->time_base = {video.Scale, video.Rate};
    context->framerate = {video.Rate, video.Scale};
    // A negative value leaves the encoder's own default in place.
    if (video.MaxBFrames >= 0) context->max_b_frames = video.MaxBFrames;
    if (video.Codec == "mpeg4") {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        // QSCALE with global_quality of FF_QP2LAMBDA * 2 asks for a fixed quantiser of 2 instead
        // of a bit rate.
        context->global_quality = FF_QP2LAMBDA * 2;
    }
    if (video.Codec == "mjpeg") {
        // Full range is also set on every frame in MakeTestFrame, so encoder and pictures agree.
        context->color_range = AVCOL_RANGE_JPEG;
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 3;
    }
    Check(avcodec_open2(context, codec, nullptr), "open video encoder");
    encoder.Stream = Need(avformat_new_stream(output, nullptr), "video stream");
    Check(avcodec_parameters_from_context(encoder.Stream->codecpar, context), "video parameters");
    // Packets are rescaled in WritePackets from the codec time base to the stream's, because the
    // muxer may change this value when the header is written.
    encoder.Stream->time_base = context->time_base;
    return encoder;
}

TEncoder OpenAudio(AVFormatContext* output, const TAviAudioSpec& audio) {
    const AVCodec* codec = Need(avcodec_find_encoder_by_name(audio.Codec.c_str()), "encoder");
    TEncoder encoder;
    encoder.Codec.reset(Need(avcodec_alloc_context3(codec), "codec"));
    AVCodecContext* context = encoder.Codec.get();
    context->sample_rate = audio.SampleRate;
    av_channel_layout_default(&context->ch_layout, audio.Channels);
    // Takes the first sample format the encoder lists. SetSample fills only U8, S16 and S16P and
    // throws for any other.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    context->time_base = {1, audio.SampleRate};
    // mp2 is given 64000 bits a second for each channel.
    if (audio.Codec == "mp2") context->bit_rate = 64000 * audio.Channels;
    Check(avcodec_open2(context, codec, nullptr), "open audio encoder");
    encoder.Stream = Need(avformat_new_stream(output, nullptr), "audio stream");
    Check(avcodec_parameters_from_context(encoder.Stream->codecpar, context), "audio parameters");
    encoder.Stream->time_base = context->time_base;
    return encoder;
}

void WritePackets(AVFormatContext* output, TEncoder& encoder, const std::set<int>& broken,
                  int& packetIndex) {
    TPacketPtr packet(Need(av_packet_alloc(), "packet"));
    for (;;) {
        const int result = avcodec_receive_packet(encoder.Codec.get(), packet.get());
        // EAGAIN means the encoder needs more input, and EOF follows a flush; both end this round
        // of draining.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        Check(result, "encode");
        // packetIndex counts every packet of this stream across all calls, so BrokenFrames matches
        // packet positions. These are the frame indices only while each frame yields one packet in
        // order.
        if (broken.count(packetIndex++)) {
            TPacketPtr garbage(Need(av_packet_alloc(), "packet"));
            Check(av_new_packet(garbage.get(), 3), "garbage packet");
            std::memset(garbage->data, 0xFF, 3);
            // Copying the properties keeps pts, dts and flags, so the muxer places the garbage
            // exactly where the real packet would have gone.
            av_packet_copy_props(garbage.get(), packet.get());
            packet = std::move(garbage);
        }
        av_packet_rescale_ts(packet.get(), encoder.Codec->time_base, encoder.Stream->time_base);
        packet->stream_index = encoder.Stream->index;
        Check(av_interleaved_write_frame(output, packet.get()), "write packet");
    }
}

void SetSample(AVFrame& frame, const TAviAudioSpec& audio, int at, int index, int channel) {
    const int channels = audio.Channels;
    const int16_t value = SpecSample(audio, index, channel);
    switch (frame.format) {
        case AV_SAMPLE_FMT_U8:
            // Keeps the high byte and moves it to unsigned 8-bit; 20000 >> 8 = 78, plus 128 gives
            // 206.
            frame.data[0][at * channels + channel] = uint8_t((value >> 8) + 128);
            break;
        case AV_SAMPLE_FMT_S16:
            std::memcpy(frame.data[0] + 2 * (at * channels + channel), &value, 2);
            break;
        case AV_SAMPLE_FMT_S16P:
            // Planar: each channel has its own plane, indexed by sample alone.
            std::memcpy(frame.data[channel] + 2 * at, &value, 2);
            break;
        default:
            throw std::runtime_error("unsupported test sample format");
    }
}

// Encodes the next codec frame of sound; false when the samples the audio description asks for are
// all written.
bool EncodeAudioFrame(TEncoder& encoder, const TAviAudioSpec& audio) {
    if (encoder.NextPts >= audio.Samples) return false;
    AVCodecContext* context = encoder.Codec.get();
    // Encoders with a fixed frame_size always get full frames, so they run past Samples to a whole
    // frame. Others (frame_size 0, such as PCM) get PacketSamples, and the last frame is cut to
    // the samples left.
    const int frameSize = context->frame_size > 0 ? context->frame_size : audio.PacketSamples;
    const int count =
        context->frame_size > 0
            ? frameSize
            : static_cast<int>(std::min<int64_t>(frameSize, audio.Samples - encoder.NextPts));
    TFramePtr frame(Need(av_frame_alloc(), "frame"));
    frame->format = context->sample_fmt;
    frame->nb_samples = count;
    frame->sample_rate = context->sample_rate;
    Check(av_channel_layout_copy(&frame->ch_layout, &context->ch_layout), "layout");
    Check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
    for (int i = 0; i < count; ++i) {
        for (int channel = 0; channel < audio.Channels; ++channel) {
            // The sample index is NextPts + i, so the pattern continues unbroken across codec
            // frames.
            SetSample(*frame, audio, i, static_cast<int>(encoder.NextPts) + i, channel);
        }
    }
    // With a time base of 1 / SampleRate, the pts is simply the count of samples sent before this
    // frame.
    frame->pts = encoder.NextPts;
    encoder.NextPts += count;
    Check(avcodec_send_frame(context, frame.get()), "send audio");
    return true;
}

}  // namespace

int GreyLevel(int index) {
    // Index 0 gives 24 and index 12 gives 216; index 13 wraps to 24 again, so levels stay within
    // 24..216.
    return 24 + (index * 16) % 208;
}

int16_t TestSample(int index, int channel) {
    // A saw tooth, different in each channel; never the silence value 0 after 8-bit rounding.
    const int value = static_cast<int>((int64_t{index} * 1237 + channel * 9001) % 50000) - 25000;
    // Zero becomes 257, whose 8-bit form (257 >> 8) + 128 = 129 differs from silence at 128.
    return static_cast<int16_t>(value == 0 ? 257 : value);
}

int16_t SpecSample(const TAviAudioSpec& audio, int index, int channel) {
    if (audio.ClickEvery <= 0) return TestSample(index, channel);
    // Within each ClickEvery window, only the first ClickSamples carry the click and the rest is
    // silence.
    if (index % audio.ClickEvery >= audio.ClickSamples) return 0;
    // max keeps half at least 1 for a ClickCycle of 0 or 1. With ClickCycle 2, half is 1 and the
    // sign flips every sample.
    const int half = std::max(1, audio.ClickCycle / 2);
    return (index / half) % 2 ? -20000 : 20000;
}

std::vector<uint8_t> TestPcm(const TAviAudioSpec& audio) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < audio.Samples; ++i) {
        for (int channel = 0; channel < audio.Channels; ++channel) {
            const int16_t value = SpecSample(audio, i, channel);
            // Matches SetSample's U8 conversion. Every other codec is stored as little-endian
            // 16-bit, low byte first.
            if (audio.Codec == "pcm_u8") {
                bytes.push_back(uint8_t((value >> 8) + 128));
            } else {
                bytes.push_back(uint8_t(value));
                bytes.push_back(uint8_t(uint16_t(value) >> 8));
            }
        }
    }
    return bytes;
}

TFramePtr MakeTestFrame(const TAviVideoSpec& video, int index) {
    TFramePtr frame(Need(av_frame_alloc(), "frame"));
    frame->format = video.PixelFormat;
    frame->width = video.Width;
    frame->height = video.Height;
    Check(av_frame_get_buffer(frame.get(), 0), "video buffer");
    // GreyRamp takes precedence over FlashEvery, and either one replaces the pattern.
    if (video.GreyRamp) {
        FillGrey(*frame, GreyLevel(index));
    } else if (video.FlashEvery > 0) {
        FillFlat(*frame, index % video.FlashEvery == 0);
    } else {
        FillPattern(*frame, index);
    }
    if (video.Codec == "mjpeg") frame->color_range = AVCOL_RANGE_JPEG;
    return frame;
}

void WriteAvi(const std::string& path, const TAviSpec& spec) {
    AVFormatContext* made = nullptr;
    // The "avi" muxer is named explicitly, so the path's extension does not choose the format.
    Check(avformat_alloc_output_context2(&made, nullptr, "avi", path.c_str()), "output");
    TOutputContextPtr output(made);
    std::optional<TEncoder> video;
    if (spec.WithVideo) video = OpenVideo(output.get(), spec.Video);
    std::optional<TEncoder> audio;
    if (spec.Audio) audio = OpenAudio(output.get(), *spec.Audio);
    // The file is opened after all streams exist and before the header is written.
    Check(avio_open(&output.get()->pb, path.c_str(), AVIO_FLAG_WRITE), "create file");
    Check(avformat_write_header(output.get(), nullptr), "write header");
    int videoPackets = 0;
    int audioPackets = 0;
    const std::set<int> none;
    for (int i = 0; video && i < spec.Video.Frames; ++i) {
        TFramePtr frame = MakeTestFrame(spec.Video, i);
        frame->pts = i;
        Check(avcodec_send_frame(video->Codec.get(), frame.get()), "send video");
        WritePackets(output.get(), *video, spec.Video.BrokenFrames, videoPackets);
        // The sound up to the end of this frame.
        const int64_t until =
            av_rescale(i + 1, int64_t(spec.Video.Scale) * (audio ? spec.Audio->SampleRate : 1),
                       spec.Video.Rate);
        while (audio && audio->NextPts < until && EncodeAudioFrame(*audio, *spec.Audio)) {
            WritePackets(output.get(), *audio, none, audioPackets);
        }
    }
    // Covers sound-only files (WithVideo false) entirely, and otherwise any audio beyond the last
    // frame's end.
    while (audio && EncodeAudioFrame(*audio, *spec.Audio)) {
        WritePackets(output.get(), *audio, none, audioPackets);
    }
    if (video) {
        // A null frame puts the encoder into draining, so frames it still holds, such as delayed
        // B-frames, come out as packets.
        Check(avcodec_send_frame(video->Codec.get(), nullptr), "flush video");
        WritePackets(output.get(), *video, spec.Video.BrokenFrames, videoPackets);
    }
    if (audio) {
        Check(avcodec_send_frame(audio->Codec.get(), nullptr), "flush audio");
        WritePackets(output.get(), *audio, none, audioPackets);
    }
    Check(av_write_trailer(output.get()), "write trailer");
}

std::string TempPath(const std::string& name) {
    // The process id keeps parallel test runs apart, while the same name within one process always
    // maps to the same file.
    return (std::filesystem::temp_directory_path() /
            ("torvane-" + std::to_string(getpid()) + "-" + name))
        .string();
}

}  // namespace torvane::test
