#pragma once
// What a check of one movie at one rate found.

#include <cstdint>
#include <string>
#include <vector>

namespace torvane {

enum class TFlashKind { General, Red, Pattern };

// What the check measured: an IMG movie at the panel's levels tick by tick, an AVI movie from its
// source pictures at its own frame times, or what the window draws (tick-paced, preview colours).
enum class TMeasured { Panel, Source, Shown };

// More flashes than this in any one-second window fail a movie.
constexpr int32_t MaxFlashesPerSecond = 3;
// Flashing at this many flashes a second or more, kept up longer than ExtendedSeconds, is
// reported as extended flashing (a warning only).
constexpr int32_t ExtendedFlashesPerSecond = 2;
constexpr double ExtendedSeconds = 5.0;

// A stretch of the movie in which some one-second window holds too many flashes (or, for
// Pattern, a regular pattern stays on show): from the first to the last counted change of the
// failing windows, in seconds from the start of the movie. Failing windows that overlap make one
// stretch. A stretch that reaches past the end of the movie goes on into its next pass (a movie
// that plays alone starts again).
struct TFailStretch {
    TFlashKind Kind = TFlashKind::General;
    double FromSeconds = 0;
    double ToSeconds = 0;
    int32_t Transitions = 0;  // the most changes in one of its windows; flashes = half of that
    bool operator==(const TFailStretch&) const = default;
};

// One measured step: a picture going on show.
struct TCheckStep {
    double Seconds = 0;           // when it goes on show, from the start of the movie
    double MeanLuminance = 0;     // mean relative luminance of the panel, 0..1
    double FlashAreaPercent = 0;  // share of the panel whose general measure changed here
    int32_t Transitions = 0;      // general changes in the one second that ends here
    int32_t RedTransitions = 0;   // red changes in the one second that ends here
    double Brightness = 0;        // percent of the panel's full output
    bool Fails = false;           // a failing window ends here, or a failing pattern is on show
    bool Warns = false;           // within extended flashing
};

struct TCheckResult {
    TMeasured Measured = TMeasured::Panel;
    int64_t Ticks = 0;                    // one pass through the movie in ticks at the rate
    double Seconds = 0;                   // length of one pass
    int32_t GeneralTransitions = 0;       // most general changes in any one-second window
    int32_t RedTransitions = 0;           // most red changes in any one-second window
    double BrightnessMean = 0;            // percent of the panel's full output, over the pass
    double BrightnessMax = 0;             // brightest step
    double BrightnessSecondMax = 0;       // brightest one-second window (the whole pass if shorter)
    std::vector<TFailStretch> Stretches;  // general, red and pattern, by their start
    std::vector<TFailStretch> Extended;   // extended flashing (warnings), by their start
    std::vector<TCheckStep> Steps;        // one per picture of the pass

    // A flash is a pair of opposing changes.
    double GeneralFlashes() const { return GeneralTransitions / 2.0; }
    double RedFlashes() const { return RedTransitions / 2.0; }
    bool HasPattern() const {
        for (const TFailStretch& s : Stretches)
            if (s.Kind == TFlashKind::Pattern) return true;
        return false;
    }
    bool Passes() const {
        return GeneralTransitions <= 2 * MaxFlashesPerSecond &&
               RedTransitions <= 2 * MaxFlashesPerSecond && !HasPattern();
    }
};

}  // namespace torvane
