// Decode-and-commit throughput of the IMG decoder (frames per second, played through
// TFrameIterator: PrepareFrame + CommitFrame into a ring slot, then its release) for full frames of
// long, mixed and single-pixel runs and for sparse frames, next to a plain copy of one 2560-byte
// frame as the memory-speed reference.
//
//   bench_img_decode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoders/DecoderIMG.h"
#include "decoders/FrameIterator.h"

namespace {

using namespace torvane;
using TBytes = std::vector<uint8_t>;

void AddRun(TBytes& codes, uint8_t colour, int count) {
    colour &= 0x3F;
    while (count > 3) {
        const int piece = count > 255 ? 255 : count;
        codes.push_back(static_cast<uint8_t>(0xC0 | colour));
        codes.push_back(static_cast<uint8_t>(piece));
        count -= piece;
    }
    if (count > 0) codes.push_back(static_cast<uint8_t>(((count - 1) << 6) | colour));
}

TBytes Chunk(uint8_t endByte, uint16_t start, const TBytes& codes) {
    TBytes chunk = {endByte, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                    static_cast<uint8_t>(codes.size()), static_cast<uint8_t>(codes.size() >> 8)};
    chunk.insert(chunk.end(), codes.begin(), codes.end());
    return chunk;
}

// One frame painting all 2560 pixels with runs of the given lengths (used in turn).
TBytes FullFrame(const std::vector<int>& lengths) {
    TBytes codes;
    int painted = 0;
    for (std::size_t i = 0; painted < FramePixels; ++i) {
        const int length = std::min(lengths[i % lengths.size()], FramePixels - painted);
        AddRun(codes, static_cast<uint8_t>(i * 7), length);
        painted += length;
    }
    return Chunk(1, 0, codes);
}

// One frame of eight chunks of four pixels each, spread over the picture.
TBytes SparseFrame() {
    TBytes frame;
    for (int i = 0; i < 8; ++i) {
        TBytes codes;
        AddRun(codes, static_cast<uint8_t>(i), 4);
        const TBytes chunk = Chunk(i == 7 ? 1 : 0, static_cast<uint16_t>(i * 317), codes);
        frame.insert(frame.end(), chunk.begin(), chunk.end());
    }
    return frame;
}

// A movie of one block holding as many copies of the frame as fit.
class TBenchMovie {
  public:
    explicit TBenchMovie(const TBytes& frame) {
        TBytes block;
        while (block.size() + frame.size() <= TDecoderIMG::BlockLimit && block.size() < 60000) {
            block.insert(block.end(), frame.begin(), frame.end());
        }
        TBytes file = {1, static_cast<uint8_t>(block.size()),
                       static_cast<uint8_t>(block.size() >> 8)};
        file.insert(file.end(), block.begin(), block.end());
        char name[] = "/tmp/torvane-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0 || ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
            std::abort();
        }
        ::close(fd);
        Path_ = name;
    }
    ~TBenchMovie() { std::remove(Path_.c_str()); }
    const std::string& Path() const { return Path_; }

  private:
    std::string Path_;
};

void DecodeAndCommit(benchmark::State& state, const TBytes& frame) {
    TBenchMovie movie(frame);
    TDecoderIMG decoder(50.0f);
    decoder.FileBuffering = false;
    TFrameIterator frames(decoder);
    if (!frames.Open(movie.Path())) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    for (auto _ : state) {
        frames.Next();
        benchmark::DoNotOptimize(frames.Slot().PixelBuffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FullFrameLongRuns(benchmark::State& state) {
    DecodeAndCommit(state, FullFrame({64}));
}
void BM_FullFrameMixedRuns(benchmark::State& state) {
    DecodeAndCommit(state, FullFrame({1, 2, 3, 5, 8, 13, 2, 1, 21, 4, 3, 34, 1, 6}));
}
void BM_FullFrameSinglePixels(benchmark::State& state) {
    DecodeAndCommit(state, FullFrame({1}));
}
void BM_SparseFrame(benchmark::State& state) {
    DecodeAndCommit(state, SparseFrame());
}

void BM_PlainCopy2560(benchmark::State& state) {
    std::array<uint8_t, FramePixels> source;
    std::array<uint8_t, FramePixels> target;
    source.fill(12);
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.data());
        std::memcpy(target.data(), source.data(), FramePixels);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PlainCopy2560);
BENCHMARK(BM_FullFrameLongRuns);
BENCHMARK(BM_FullFrameMixedRuns);
BENCHMARK(BM_FullFrameSinglePixels);
BENCHMARK(BM_SparseFrame);

}  // namespace

BENCHMARK_MAIN();
