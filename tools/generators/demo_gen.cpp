// demo_gen: writes the demo content into a folder (resources/demo): three IMG movies, one AVI with
// sound and the list file demo.lst naming them. Every IMG file is read back with a strict reader
// and must give back exactly the frames and hold counts it was made from; the AVI is read back and
// decoded. Any failure ends the program with status 1.
//   demo_gen <demo folder> [--preview <folder>]
// --preview also writes a contact sheet of frames of each movie (<name>.png), 8x enlarged.

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/ImgEncoder.h"
#include "tools/generators/AviWriter.h"
#include "tools/generators/DemoMovies.h"
#include "tools/generators/ImgChecker.h"
#include "tools/generators/MelodyMovie.h"
#include "tools/generators/PanelColours.h"
#include "tools/generators/PngFile.h"

using namespace torvane;
using namespace torvane::gen;

namespace {

struct TImgMovie {
    const char* Name;
    std::function<std::vector<TMovieFrame>()> Make;
    int Blocks;  // how many blocks to spread the frames over
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteSheet(const std::string& path, const std::vector<std::vector<uint8_t>>& rgb, int width,
                int height) {
    // At most twelve frames, spread evenly over the movie.
    std::vector<std::vector<uint8_t>> picked;
    const size_t count = std::min<size_t>(12, rgb.size());
    for (size_t i = 0; i < count; ++i) picked.push_back(rgb[i * rgb.size() / count]);
    int w = 0, h = 0;
    const std::vector<uint8_t> sheet = ContactSheet(picked, width, height, 3, 8, w, h);
    if (!WritePng(path, w, h, 3, sheet)) throw std::runtime_error("cannot write " + path);
}

void MakeImg(const TImgMovie& movie, const std::string& folder, const std::string& preview) {
    const std::vector<TMovieFrame> frames = movie.Make();
    TImgEncoder encoder;
    for (const TMovieFrame& f : frames) encoder.AddFrame(f.Picture, f.Hold);
    const std::vector<uint8_t> file = encoder.Finish(movie.Blocks);

    const TImgReport report = TImgChecker::Check(file);
    if (!report.Ok) throw std::runtime_error(std::string(movie.Name) + ": " + report.Error);
    if (report.Frames.size() != frames.size())
        throw std::runtime_error(std::string(movie.Name) + ": frame count differs when read back");
    for (size_t i = 0; i < frames.size(); ++i)
        if (!(report.Frames[i] == frames[i].Picture) || report.Holds[i] != frames[i].Hold)
            throw std::runtime_error(std::string(movie.Name) + ": frame " + std::to_string(i + 1) +
                                     " differs when read back");
    WriteBytes(folder + "/" + movie.Name, file);

    std::printf("%-12s %7zu bytes, %zu blocks (", movie.Name, file.size(),
                report.BlockSizes.size());
    for (size_t b = 0; b < report.BlockSizes.size(); ++b)
        std::printf("%s%zu", b ? " " : "", report.BlockSizes[b]);
    std::printf("), %zu frames, %d ticks = %.2f s\n", frames.size(), report.Ticks(),
                report.Ticks() / 50.0);
    if (!preview.empty()) {
        std::vector<std::vector<uint8_t>> rgb;
        for (const TPanelPicture& p : report.Frames) rgb.push_back(ToRgb(p));
        WriteSheet(preview + "/" + movie.Name + ".png", rgb, kPanelColumns, kPanelRows);
    }
}

void MakeAvi(const std::string& name, const std::string& folder, const std::string& preview) {
    const TMelodyMovie movie = MakeMelodyMovie();
    const std::string path = folder + "/" + name;
    {
        TAviWriter writer(path, TMelodyMovie::kWidth, TMelodyMovie::kHeight,
                          TMelodyMovie::kFramesPerSecond, TMelodyMovie::kSampleRate);
        for (size_t i = 0; i < movie.Pictures.size(); ++i)
            writer.WriteFrame(movie.Pictures[i], movie.Sound[i]);
        writer.Finish();
    }
    const TAviSummary s = ReadAviSummary(path);
    const int64_t samples =
        static_cast<int64_t>(movie.Pictures.size()) * TMelodyMovie::kSamplesPerFrame;
    if (s.VideoCodec != "mjpeg" || s.AudioCodec != "pcm_s16le" || s.Width != TMelodyMovie::kWidth ||
        s.Height != TMelodyMovie::kHeight ||
        s.VideoPackets != static_cast<int>(movie.Pictures.size()) || s.AudioSamples != samples ||
        s.SampleRate != TMelodyMovie::kSampleRate || s.Channels != 1)
        throw std::runtime_error(name + ": does not read back as written");
    std::ifstream size(path, std::ios::binary | std::ios::ate);
    std::printf("%-12s %7lld bytes, %s %dx%d at %.0f fps, %d frames; %s %d Hz mono, %.2f s\n",
                name.c_str(), static_cast<long long>(size.tellg()), s.VideoCodec.c_str(), s.Width,
                s.Height, s.FramesPerSecond, s.VideoPackets, s.AudioCodec.c_str(), s.SampleRate,
                static_cast<double>(s.AudioSamples) / s.SampleRate);
    if (!preview.empty())
        WriteSheet(preview + "/" + name + ".png", movie.Pictures, TMelodyMovie::kWidth,
                   TMelodyMovie::kHeight);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: demo_gen <demo folder> [--preview <folder>]\n");
        return 2;
    }
    const std::string folder = argv[1], preview = argc == 4 ? argv[3] : "";
    const TImgMovie movies[] = {{"torvane.img", MakeTitleMovie, 4},
                                {"plasma.img", MakePlasmaMovie, 4},
                                {"ball.img", MakeBallMovie, 5}};
    try {
        for (const TImgMovie& m : movies) MakeImg(m, folder, preview);
        MakeAvi("melody.avi", folder, preview);
        // List files end their lines at CR; the LF after it is skipped. The time on the first
        // line is always the nearest to the moment the list is opened, so playback starts there.
        const std::string list = "torvane.img 12:00\r\nplasma.img\r\nball.img\r\nmelody.avi\r\n";
        WriteBytes(folder + "/demo.lst", std::vector<uint8_t>(list.begin(), list.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
