#pragma once
// TMoviePasses: how long one pass of a movie lasts at a tick rate, and how far into it each of
// its frames begins, measured the way the engine plays it: an IMG movie through its decoder to
// the end of the pass (each frame held its hold count of ticks), an AVI movie from its stream's
// frame count and frame rate (each frame held the ticks the rate gives, as the decoder holds
// them). Measures are kept per name and rate, and measured again when the file's size or time of
// change differs.
//
// Threads: any; one lock guards the cache and is held while a movie is measured (reading an IMG
// movie's blocks), so a caller may wait for another's measure. Never call it on the tick's thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/Panel.h"

namespace torvane {

struct TMoviePass {
    int32_t Frames = 0;  // frames of one pass; 0: the movie cannot be played
    int64_t Ticks = 0;   // ticks of one pass
    // TicksBefore[n - 1]: the ticks of the pass before frame n (1..Frames) goes on show.
    std::vector<int64_t> TicksBefore;
};

class TMoviePasses {
  public:
    // The movie's pass at the rate; null when it cannot be opened or is no movie. kind: rkIMG or
    // rkAVI (common/MovieKind.h); anything else measures nothing.
    std::shared_ptr<const TMoviePass> Of(const std::string& name, uint8_t kind, TTickRate rate);

    // The longest AVI pass measured frame by frame (a longer stream is not held in memory).
    static constexpr int32_t MaxFrames = 4'000'000;

  private:
    struct TKept {
        int64_t Size = -1;
        int64_t Changed = 0;
        std::shared_ptr<const TMoviePass> Length;
    };
    std::mutex Lock_;
    std::map<std::pair<std::string, int32_t>, TKept> Kept_;  // by name and tick length
};

}  // namespace torvane
