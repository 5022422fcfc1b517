/*
 * Encodes a list of RGB pictures into one file through FFmpeg. The muxer and encoder are set up
 * from the spec. The encoder is opened before its parameters are copied to the stream, and the
 * header is written before any frame. Each picture is converted from RGB24 to the encoder's pixel
 * format, sent as one frame, and its packets are written out. A null frame then drains the encoder
 * before the trailer is written. Any negative FFmpeg result becomes a std::runtime_error.
 */
#include "tests/support/PictureFileWriter.h"

#include <cstring>
#include <stdexcept>

#include "platform/avi/AvErrorText.h"
#include "platform/avi/AvHandles.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace torvane::test {
namespace {

// A negative FFmpeg result throws, naming the step and FFmpeg's error text; zero and positive
// results pass.
void Check(int result, const char* what) {
    if (result >= 0) return;
    throw std::runtime_error(std::string(what) + ": " + AvErrorText(result));
}

void Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants more input, and EOF means it has been fully flushed;
        // either way no packet is left to write now.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        Check(got, "encode");
        if (packet->duration <= 0) packet->duration = 1;  // one frame, in the codec's time base
        // The muxer may change the stream's time base while writing the header, so packets are
        // rescaled here at write time. Example: pts 3 in 1/25 becomes 1536 in 1/12800.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(format, packet), "write packet");
    }
}

}  // namespace

TRgbPicture::TRgbPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b)
    : Width(width), Height(height), Rgb(static_cast<std::size_t>(width) * height * 3) {
    Fill(0, 0, width, height, r, g, b);
}

void TRgbPicture::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Pixels are stored row-major, so (x, y) starts at byte (y * Width + x) * 3. For a width of 4,
    // pixel (1, 2) starts at byte 27.
    uint8_t* p = &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
}

// The rectangle is half-open, covering x0..x1-1 and y0..y1-1, and it is empty when x1 <= x0 or y1
// <= y0.
void TRgbPicture::Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Set(x, y, r, g, b);
}

void WritePictureFile(const std::string& path, const TPictureFileSpec& spec,
                      const std::vector<TRgbPicture>& pictures) {
    if (pictures.empty()) throw std::runtime_error("no pictures");
    // The size comes from the first picture only; the row copy below reads width * 3 bytes per row
    // from every picture.
    const int width = pictures[0].Width, height = pictures[0].Height;
    AVFormatContext* made = nullptr;
    Check(avformat_alloc_output_context2(
              &made, nullptr, spec.Format.empty() ? nullptr : spec.Format.c_str(), path.c_str()),
          "output format");
    TOutputContextPtr output(made);
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.Codec.c_str());
    if (!codec) throw std::runtime_error("no encoder " + spec.Codec);
    TCodecContextPtr context(avcodec_alloc_context3(codec));
    AVPixelFormat format = spec.PixelFormat;
    if (format == AV_PIX_FMT_NONE)
        format = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    // A time base of one over the frame rate makes pts count frames; at 25 fps the time base is
    // 1/25.
    context->time_base = av_inv_q(spec.FrameRate);
    context->framerate = spec.FrameRate;
    // This flag must be set before avcodec_open2 so the encoder's extradata goes into the
    // container header.
    if (output.get()->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(context.get(), codec, nullptr), "open encoder");
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) throw std::runtime_error("new stream");
    stream->time_base = context->time_base;
    Check(avcodec_parameters_from_context(stream->codecpar, context.get()), "parameters");
    // Muxers flagged AVFMT_NOFILE open their output themselves.
    if (!(output.get()->oformat->flags & AVFMT_NOFILE))
        Check(avio_open(&output.get()->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    if (std::string(output.get()->oformat->name) == "image2")
        av_opt_set_int(output.get()->priv_data, "update", 1, 0);  // one picture, this name
    Check(avformat_write_header(output.get(), nullptr), "header");

    // Source and target sizes are equal, so the scaler only converts the pixel format, using point
    // sampling.
    TSwsContextPtr scaler(sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
                                         SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) throw std::runtime_error("no conversion to the encoder's pixel format");
    TFramePtr frame(av_frame_alloc());
    TPacketPtr packet(av_packet_alloc());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // A fresh buffer for each picture keeps this write from touching a frame the encoder may
        // still hold a reference to.
        av_frame_unref(frame.get());
        frame->width = width;
        frame->height = height;
        frame->format = format;
        Check(av_frame_get_buffer(frame.get(), 0), "frame");
        // libswscale's vector code reads past the end of a row: convert from a padded frame.
        TFramePtr source(av_frame_alloc());
        source->width = width;
        source->height = height;
        source->format = AV_PIX_FMT_RGB24;
        Check(av_frame_get_buffer(source.get(), 0), "source frame");
        // The source frame's rows are padded to its linesize while Rgb is packed, so rows are
        // copied one at a time.
        for (int y = 0; y < height; ++y)
            std::memcpy(source->data[0] + y * source->linesize[0],
                        pictures[i].Rgb.data() + std::size_t(y) * width * 3,
                        std::size_t(width) * 3);
        sws_scale(scaler.get(), source->data, source->linesize, 0, height, frame->data,
                  frame->linesize);
        // Picture i has pts i, which is i / frame rate seconds.
        frame->pts = static_cast<int64_t>(i);
        Check(avcodec_send_frame(context.get(), frame.get()), "send frame");
        Drain(context.get(), output.get(), stream, packet.get());
    }
    // A null frame switches the encoder to draining, and the Drain that follows collects its
    // delayed packets until EOF.
    Check(avcodec_send_frame(context.get(), nullptr), "flush");
    Drain(context.get(), output.get(), stream, packet.get());
    Check(av_write_trailer(output.get()), "trailer");
}

}  // namespace torvane::test
