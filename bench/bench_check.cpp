// Checking against playing: a 10-minute IMG movie and a 10-minute 320 x 240 AVI (MJPEG, 25 frames
// per second) checked at 50 and at 55.5 ticks per second through TMovieChecker, next to the time
// the movie takes to play at that rate. Usage: bench_check [rounds=3] [minutes=10]. Prints the
// median seconds of each check (wall clock, and the process's processor time, which a busy
// machine disturbs less) and the ratio of playing time to checking time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "tests/support/AviWriter.h"
#include "tests/support/PanelMovieBuilder.h"

namespace {

using namespace torvane;
using Clock = std::chrono::steady_clock;

// A bar that moves down the panel and changes colour, each frame held two ticks.
test::TBytes ImgMovie(int minutes) {
    test::TPanelMovieBuilder movie;
    const int frames = minutes * 60 * 50 / 2;
    for (int i = 0; i < frames; ++i) {
        const auto colour = static_cast<uint8_t>((i / 50) % 64);
        movie.Split(i % 41, colour, static_cast<uint8_t>(63 - colour), 2);
    }
    return movie.Bytes();
}

void AviMovie(const std::string& path, int minutes) {
    test::TAviSpec spec;
    spec.Video.Codec = "mjpeg";
    spec.Video.PixelFormat = AV_PIX_FMT_YUVJ420P;
    spec.Video.Width = 320;
    spec.Video.Height = 240;
    spec.Video.Rate = 25;
    spec.Video.Frames = minutes * 60 * 25;
    test::WriteAvi(path, spec);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* label, const std::string& path, uint8_t kind, int rounds) {
    for (const TTickRate rate : {TTickRate::Rate50(), TTickRate::Rate55()}) {
        TCheckOptions options;
        options.Rate = rate;
        std::vector<double> seconds;
        std::vector<double> cpu;
        int64_t ticks = 0;
        double playing = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            const std::clock_t cpuStart = std::clock();
            const TMovieCheckOutcome outcome = TMovieChecker::Check(path, kind, options);
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
            if (!outcome.Result) {
                std::fprintf(stderr, "%s cannot be read (error %d)\n", path.c_str(),
                             outcome.ErrorCode);
                std::exit(1);
            }
            ticks = outcome.Result->Ticks;
            playing = outcome.Result->Seconds;  // an AVI is measured at its own times
        }
        const double checking = Median(seconds);
        const double processor = Median(cpu);
        std::printf(
            "%-4s rate %-4s ticks %7lld  playing %6.1f s  checking %6.2f s, processor "
            "%6.2f s (medians of %d)  ratio %6.1f x, by processor time %6.1f x\n",
            label, options.RateName().c_str(), static_cast<long long>(ticks), playing, checking,
            processor, rounds, playing / checking, playing / processor);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const test::TTempFile img(ImgMovie(minutes));
    const std::string avi = test::TempPath("bench_check.avi");
    AviMovie(avi, minutes);
    Measure("IMG", img.Path(), rkIMG, rounds);
    Measure("AVI", avi, rkAVI, rounds);
    std::remove(avi.c_str());
    return 0;
}
