// Checking an AVI movie from its source pictures: a 60-second 1280 x 720 AVI as ffmpeg writes it
// by default (MPEG-4 part 2, 25 frames a second, its test picture "testsrc2"), checked with
// TMovieChecker (decoding, conversion to 16-bit RGB with the stream's colour matrix, linear light,
// the panel's cells, the flash, red and pattern measures). Compared with the movie's playing time
// and with the ffmpeg program decoding the same file to RGB alone (-f rawvideo -pix_fmt rgb24 to
// /dev/null), by processor time (all threads; the machine's other work disturbs it less than the
// wall clock). Usage: bench_check_source [rounds=3] [seconds=60]. Prints medians.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checks/MovieChecker.h"
#include "common/MovieKind.h"
#include "tests/support/AviWriter.h"

namespace {

using namespace torvane;

double Cpu(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const std::string avi = test::TempPath("bench_check_source.avi");
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t " +
                             std::to_string(seconds) + " '" + avi + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not write the movie\n");
        return 1;
    }
    const std::string decode =
        "ffmpeg -v error -i '" + avi + "' -map 0:v -f rawvideo -pix_fmt rgb24 -y /dev/null";
    std::vector<double> check, checkWall, ffmpeg;
    double playing = 0;
    for (int round = 0; round < rounds; ++round) {
        const double before = Cpu(RUSAGE_SELF);
        const auto wall = std::chrono::steady_clock::now();
        const TMovieCheckOutcome outcome = TMovieChecker::Check(avi, rkAVI, TCheckOptions{});
        checkWall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
        check.push_back(Cpu(RUSAGE_SELF) - before);
        if (!outcome.Result) {
            std::fprintf(stderr, "the movie cannot be read (error %d)\n", outcome.ErrorCode);
            return 1;
        }
        playing = outcome.Result->Seconds;
        const double childBefore = Cpu(RUSAGE_CHILDREN);
        if (std::system(decode.c_str()) != 0) return 1;
        ffmpeg.push_back(Cpu(RUSAGE_CHILDREN) - childBefore);
    }
    const double c = Median(check), f = Median(ffmpeg);
    std::printf(
        "1280x720 AVI, %.1f s playing: check processor %.2f s (wall %.2f s) = %.3f of playing "
        "time; ffmpeg decode to RGB processor %.2f s; check / ffmpeg %.2f (medians of %d)\n",
        playing, c, Median(checkWall), c / playing, f, c / f, rounds);
    std::remove(avi.c_str());
    return 0;
}
