#pragma once
// What a check of one movie at one rate found.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

enum class TFlashKind { General, Red };

// More flashes than this in any one-second window fail a movie.
constexpr int32_t MaxFlashesPerSecond = 3;

// A stretch of the movie in which some one-second window holds too many flashes: from the first
// to the last counted change of the failing windows, in seconds from the start of the movie.
// A stretch that reaches past the end of the movie goes on into its next pass (a movie that plays
// alone starts again).
struct TFailStretch {
    TFlashKind Kind = TFlashKind::General;
    double FromSeconds = 0;
    double ToSeconds = 0;
    int32_t Transitions = 0;  // the most changes in one of its windows; flashes = half of that
    bool operator==(const TFailStretch&) const = default;
};

struct TCheckResult {
    int64_t Ticks = 0;               // ticks of one pass through the movie
    int32_t GeneralTransitions = 0;  // most general changes in any one-second window
    int32_t RedTransitions = 0;      // most red changes in any one-second window
    double BrightnessMean = 0;       // percent of the panel's full output, over the pass
    double BrightnessMax = 0;        // brightest tick
    double BrightnessSecondMax = 0;  // brightest one-second window (the whole pass if shorter)
    std::vector<TFailStretch> Stretches;

    // A flash is a pair of opposing changes.
    double GeneralFlashes() const { return GeneralTransitions / 2.0; }
    double RedFlashes() const { return RedTransitions / 2.0; }
    bool Passes() const {
        return GeneralTransitions <= 2 * MaxFlashesPerSecond &&
               RedTransitions <= 2 * MaxFlashesPerSecond;
    }
};

}  // namespace torvane
