// Decode-and-convert throughput of a 320 x 240 MJPEG AVI through the AVI source and TDecoderAVI
// (gamma correction on and off), next to FFmpeg's bare decode of the same file in the same run.
// Usage: bench_avi_decode [frames=300] [rounds=7]. Prints the median frames per second of each
// path and the ratio of ours to the bare decode.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "decoders/DecoderAVI.h"
#include "decoders/FrameIterator.h"
#include "tests/support/AviWriter.h"

namespace {

using namespace torvane;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// FFmpeg alone: read and decode every video frame, nothing else.
double BareDecode(const std::string& path, int& frames) {
    const auto start = Clock::now();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
    TFormatContextPtr input(raw);
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(raw->streams[index]->codecpar->codec_id);
    TCodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), raw->streams[index]->codecpar);
    context->thread_count = 1;
    avcodec_open2(context.get(), codec, nullptr);
    TPacketPtr packet(av_packet_alloc());
    TFramePtr frame(av_frame_alloc());
    frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) ++frames;
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return Seconds(start);
}

// Our whole path: open, then prepare and commit every frame of one pass, releasing each slot.
double DecoderPass(const std::string& path, bool gamma, int& frames) {
    const auto start = Clock::now();
    TDecoderAVI decoder(50.0f);
    decoder.GammaCorrection = gamma;
    TFrameIterator movie(decoder);
    if (!movie.Open(path)) std::exit(1);
    frames = 0;
    while (movie.Next()) {
        ++frames;
        if (movie.PassEnds()) break;
    }
    return Seconds(start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frameCount = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    av_log_set_level(AV_LOG_ERROR);
    test::TAviSpec spec;
    spec.Video.Codec = "mjpeg";
    spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
    spec.Video.Width = 320;
    spec.Video.Height = 240;
    spec.Video.Frames = frameCount;
    const std::string path = test::TempPath("bench-mjpeg.avi");
    test::WriteAvi(path, spec);
    std::printf("320x240 MJPEG AVI, %d frames, %lld bytes, %d rounds (medians)\n", frameCount,
                static_cast<long long>(std::filesystem::file_size(path)), rounds);

    std::vector<double> bare, gammaOn, gammaOff;
    int frames = 0;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(frameCount / BareDecode(path, frames));
        gammaOn.push_back(frameCount / DecoderPass(path, true, frames));
        gammaOff.push_back(frameCount / DecoderPass(path, false, frames));
    }
    const double base = Median(bare);
    std::printf("%-28s %9.1f frames/s\n", "FFmpeg bare decode", base);
    std::printf("%-28s %9.1f frames/s  ratio %.2f\n", "TDecoderAVI, gamma on", Median(gammaOn),
                Median(gammaOn) / base);
    std::printf("%-28s %9.1f frames/s  ratio %.2f\n", "TDecoderAVI, gamma off", Median(gammaOff),
                Median(gammaOff) / base);
    std::filesystem::remove(path);
    return 0;
}
