// test_movie_gen: writes the movies the scripts in tests/ play (soak, faults, sound against
// pictures), with the test-data builders of tests/support.
//
//   test_movie_gen avi OUT [--codec C] [--pixfmt F] [--size WxH] [--fps N] [--seconds S]
//                  [--audio CODEC:RATE:CHANNELS[:PACKET]] [--flash-every N] [--broken FROM-TO]
//   test_movie_gen img OUT [--blocks N] [--frames N] [--hold H]
//
// avi: the pattern of tests/support/AviWriter.h (default rawvideo bgr24 64x40, 25 fps, 10 s, no
// sound; PCM sound in packets of PACKET samples, default 1024). --flash-every N makes every N-th
// frame white and the others black, and the sound silent but for a 5 ms click at the start of each
// white frame. --broken stores frames FROM..TO (0-based, inclusive) as bytes no decoder accepts.
// img: N blocks of frames (default 40 blocks of 48 frames, about 62 KB each, hold 1); even frames
// repaint every pixel one run at a time (heavy), odd frames repaint a moving band (light). Exit
// status 0 when written, 1 on failure, 2 on bad arguments.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "tests/support/AviWriter.h"
#include "tests/support/ImgBuilder.h"

namespace {

using namespace torvane::test;

constexpr const char* Usage =
    "usage: test_movie_gen avi OUT [--codec C] [--pixfmt F] [--size WxH] [--fps N] "
    "[--seconds S] [--audio CODEC:RATE:CHANNELS[:PACKET]] [--flash-every N] [--broken FROM-TO]\n"
    "       test_movie_gen img OUT [--blocks N] [--frames N] [--hold H]\n";

// Options as name -> value; every option takes one value.
std::map<std::string, std::string> Options(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc || std::string(argv[i]).rfind("--", 0) != 0)
            throw std::invalid_argument(argv[i]);
        options[argv[i]] = argv[i + 1];
    }
    return options;
}

int Number(const std::map<std::string, std::string>& options, const std::string& name,
           int fallback) {
    const auto found = options.find(name);
    return found == options.end() ? fallback : std::stoi(found->second);
}

void WriteAviMovie(const std::string& path, const std::map<std::string, std::string>& options) {
    TAviSpec spec;
    TAviVideoSpec& video = spec.Video;
    if (options.count("--codec")) video.Codec = options.at("--codec");
    if (options.count("--pixfmt")) {
        video.PixelFormat = av_get_pix_fmt(options.at("--pixfmt").c_str());
        if (video.PixelFormat == AV_PIX_FMT_NONE) throw std::invalid_argument("--pixfmt");
    }
    if (options.count("--size") &&
        std::sscanf(options.at("--size").c_str(), "%dx%d", &video.Width, &video.Height) != 2)
        throw std::invalid_argument("--size");
    video.Rate = Number(options, "--fps", 25);
    video.Frames = Number(options, "--seconds", 10) * video.Rate;
    video.FlashEvery = Number(options, "--flash-every", 0);
    if (options.count("--broken")) {
        int from = 0;
        int to = 0;
        if (std::sscanf(options.at("--broken").c_str(), "%d-%d", &from, &to) != 2)
            throw std::invalid_argument("--broken");
        for (int frame = from; frame <= to; ++frame) video.BrokenFrames.insert(frame);
    }
    if (options.count("--audio")) {
        TAviAudioSpec audio;
        char codec[64] = {};
        if (std::sscanf(options.at("--audio").c_str(), "%63[^:]:%d:%d:%d", codec, &audio.SampleRate,
                        &audio.Channels, &audio.PacketSamples) < 3)
            throw std::invalid_argument("--audio");
        audio.Codec = codec;
        audio.Samples = static_cast<int>(int64_t(video.Frames) * audio.SampleRate / video.Rate);
        if (video.FlashEvery > 0) {
            audio.ClickEvery = video.FlashEvery * audio.SampleRate / video.Rate;
            audio.ClickSamples = audio.SampleRate / 200;
        }
        spec.Audio = audio;
    }
    WriteAvi(path, spec);
}

// Even frames: every pixel its own run (about 2.6 KB); odd frames: an 8-row band that moves.
TBytes ImgMovie(int blocks, int frames, uint8_t hold) {
    TImgBuilder builder;
    for (int block = 0; block < blocks; ++block) {
        builder.Block();
        for (int frame = 0; frame < frames; ++frame) {
            const int n = block * frames + frame;
            if (frame % 2 == 0) {
                TBytes codes;
                for (int pixel = 0; pixel < 64 * 40; ++pixel)
                    codes.push_back(static_cast<uint8_t>((pixel + n) % 64));
                builder.Frame(hold, 0, codes);
            } else {
                const uint16_t start = static_cast<uint16_t>((n % 32) * 64);
                builder.Frame(hold, start, RunCodes(static_cast<uint8_t>(n % 64), 8 * 64));
            }
        }
    }
    return builder.Bytes();
}

void WriteImgMovie(const std::string& path, const std::map<std::string, std::string>& options) {
    const TBytes bytes = ImgMovie(Number(options, "--blocks", 40), Number(options, "--frames", 48),
                                  static_cast<uint8_t>(Number(options, "--hold", 1)));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string path = argv[2];
    try {
        const auto options = Options(argc, argv);
        if (kind == "avi") {
            WriteAviMovie(path, options);
        } else if (kind == "img") {
            WriteImgMovie(path, options);
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "test_movie_gen: bad argument %s\n%s", error.what(), Usage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "test_movie_gen: %s\n", error.what());
        return 1;
    }
    return 0;
}
