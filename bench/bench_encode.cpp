// bench_encode: the speed and size of making IMG movies.
//   bench_encode [VIDEO] [--runs N]
// 1. Encoding VIDEO (default: a 30-second 1280 x 720 video at 30 fps made with the ffmpeg program's
//    defaults, libx264 with B-frames) against FFmpeg decoding the same file and scaling every
//    frame to 64 x 40 alone (the same decoder threads, libswscale's area scaling to RGB): frames
//    per second of each and their ratio (goal: encode at least 0.8 of the bare rate). Medians of N
//    runs (default 3), the two alternating.
// 2. The movie's file size against the same frames each written as a full repaint.
// 3. The encode of the demo movies' frames (the demo generator's sources): time and bytes.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "encoder/ImgEncoder.h"
#include "encoder/MovieMaker.h"
#include "platform/avi/AvHandles.h"
#include "platform/avi/FfmpegCpu.h"
#include "platform/avi/FfmpegLog.h"
#include "tools/generators/DemoMovies.h"

using namespace torvane;

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) {
    return std::chrono::duration<double>(TClock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// FFmpeg alone: decodes every frame and scales it to 64 x 40. Returns the frames decoded.
int DecodeAndScale(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
    TFormatContextPtr format(raw);
    avformat_find_stream_info(raw, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0) return -1;
    TCodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), raw->streams[stream]->codecpar);
    context->thread_count = 0;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return -1;
    TPacketPtr packet(av_packet_alloc());
    TFramePtr frame(av_frame_alloc());
    SwsContext* scaler = nullptr;
    uint8_t rgb[64 * 40 * 3];
    uint8_t* planes[4] = {rgb, nullptr, nullptr, nullptr};
    int strides[4] = {64 * 3, 0, 0, 0};
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), 64, 40,
                                          AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++frames;
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == stream) avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    sws_freeContext(scaler);
    return frames;
}

std::string MakeSource(const std::filesystem::path& folder) {
    const std::string path = (folder / "source-1280x720-30s.mp4").string();
    if (std::filesystem::exists(path)) return path;
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 "
        "-t 30 '" +
        path + "'";
    std::fprintf(stderr, "making %s\n", path.c_str());
    if (std::system(command.c_str()) != 0) return {};
    return path;
}

// The bytes of a file of these frames written as full repaints, packed into full blocks.
std::size_t FullRepaintBytes(const std::vector<std::pair<TPanelPicture, uint8_t>>& frames) {
    std::size_t total = 1, block = 0;
    for (const auto& [picture, hold] : frames) {
        const std::size_t bytes = TImgEncoder::EncodeFrame(nullptr, picture, hold).size();
        if (block == 0 || block + bytes > img::MaxBlockBytes) total += 2, block = 0;
        block += bytes;
        total += bytes;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    RouteFfmpegMessages(nullptr);
    MarkSlowGathersForFfmpeg();
    std::string input;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            input = arg;
    }
    const auto folder = std::filesystem::temp_directory_path() / "torvane-bench-encode";
    std::filesystem::create_directories(folder);
    if (input.empty()) input = MakeSource(folder);
    if (input.empty()) {
        std::fprintf(stderr, "bench_encode: no input (is the ffmpeg program installed?)\n");
        return 1;
    }

    std::vector<double> bare, ours;
    int frames = 0;
    TEncodeResult result;
    std::vector<std::pair<TPanelPicture, uint8_t>> written;
    for (int run = 0; run < runs; ++run) {
        auto start = TClock::now();
        frames = DecodeAndScale(input);
        bare.push_back(Seconds(start));
        TEncodeOptions options;
        options.Input = input;
        options.Output = (folder / "out.img").string();
        options.Force = true;
        TEncodeHooks hooks;
        written.clear();
        hooks.Frame = [&](const TPanelPicture& p, uint8_t hold) { written.emplace_back(p, hold); };
        start = TClock::now();
        result = TMovieMaker::Make(options, hooks);
        ours.push_back(Seconds(start));
    }
    const double bareRate = frames / Median(bare), ourRate = frames / Median(ours);
    std::printf("input %s: %d frames\n", input.c_str(), frames);
    std::printf("decode+scale alone  median %.3f s  %.1f frames/s\n", Median(bare), bareRate);
    std::printf("encode              median %.3f s  %.1f frames/s  ratio %.2f (goal >= 0.80)\n",
                Median(ours), ourRate, ourRate / bareRate);
    std::printf("encode result       frames %d ticks %lld blocks %d bytes %zu psnr %.2f\n",
                result.Frames, static_cast<long long>(result.Ticks), result.Blocks, result.Bytes,
                result.Psnr);
    const std::size_t full = FullRepaintBytes(written);
    std::printf("size                %zu bytes; as full repaints %zu bytes; ratio %.3f\n",
                result.Bytes, full, double(result.Bytes) / full);

    struct TDemo {
        const char* Name;
        std::vector<gen::TMovieFrame> (*Make)();
    } demos[] = {{"torvane.img", gen::MakeTitleMovie},
                 {"plasma.img", gen::MakePlasmaMovie},
                 {"ball.img", gen::MakeBallMovie}};
    for (const TDemo& demo : demos) {
        const std::vector<gen::TMovieFrame> source = demo.Make();
        std::vector<double> times;
        std::size_t bytes = 0;
        std::vector<std::pair<TPanelPicture, uint8_t>> frames;
        for (const auto& f : source) frames.emplace_back(f.Picture, f.Hold);
        for (int run = 0; run < std::max(runs, 5); ++run) {
            const auto start = TClock::now();
            TImgEncoder encoder;
            for (const auto& f : source) encoder.AddFrame(f.Picture, f.Hold);
            bytes = encoder.Finish().size();
            times.push_back(Seconds(start));
        }
        std::printf(
            "demo %-12s %zu frames  encode median %.2f ms (%.1f us a frame)  %zu bytes; "
            "full repaints %zu (ratio %.3f)\n",
            demo.Name, source.size(), Median(times) * 1e3, Median(times) * 1e6 / source.size(),
            bytes, FullRepaintBytes(frames), double(bytes) / FullRepaintBytes(frames));
    }
    return 0;
}
