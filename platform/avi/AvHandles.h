#pragma once
// Owners of FFmpeg objects: each kind lives in a std::unique_ptr whose deleter is the library's own
// free function. Plain values, no thread contract of their own.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace torvane {

// An input opened with avformat_open_input.
struct TFormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output made with avformat_alloc_output_context2: its file (when the muxer has one and it
// was opened) is closed, then the context freed.
struct TOutputContextDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct TCodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TSwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct TSwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct TAudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct TAvMemoryDeleter {
    void operator()(void* memory) const { av_free(memory); }
};

using TFormatContextPtr = std::unique_ptr<AVFormatContext, TFormatContextDeleter>;
using TOutputContextPtr = std::unique_ptr<AVFormatContext, TOutputContextDeleter>;
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;
using TSwsContextPtr = std::unique_ptr<SwsContext, TSwsContextDeleter>;
using TSwrContextPtr = std::unique_ptr<SwrContext, TSwrContextDeleter>;
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoDeleter>;
using TAvMemoryPtr = std::unique_ptr<uint8_t[], TAvMemoryDeleter>;

}  // namespace torvane
