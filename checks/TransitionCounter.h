#pragma once
// Counts the changes of one flash kind on the panel, tick by tick, and finds the one-second
// windows that hold too many flashes.
//
// Per pixel, a change is a swing of the pixel's measure between a low and a high point:
// - general: relative luminance L; a change of at least 0.1 where the darker state is below 0.8;
// - red: the red measure Q = (R - G - B) x 320 in linear light (negative taken as 0); a change of
//   more than 20 whose redder state is a saturated red, R / (R + G + B) >= 0.8.
// A swing is measured from the lowest (highest) point since the pixel's last counted change, so a
// transition built over several ticks (a fade over three ticks) counts like a cut, at the tick
// where its sum reaches the threshold, and a pause or a small move back on the way changes
// nothing. Counted changes alternate in direction: after a rise, only a fall of the threshold
// from the highest point since counts, and the other way round; a flash is a pair of opposing
// changes, so two changes make one flash. Before a pixel's first counted change both directions
// are watched from the movie's first picture; the first picture itself is no change.
//
// Area: a window ending at tick t holds the changes of the ticks t - WindowTicks + 1 .. t (one
// second). Its count is the largest n such that at least the area share of the panel's pixels
// (25 % by default; the whole panel is taken as lying within the viewer's central ten degrees)
// each changed n times or more within the window. So flashes of separate parts of the panel
// that fall in the same second add up in area, a region that lights up once and stays lit counts
// one change, and a flash over less than the area share does not count.
//
// A window fails when its count exceeds 2 x MaxFlashesPerSecond changes. Failing windows that
// follow each other make one stretch, from the first to the last change they hold.
//
// Owned by one check on one thread.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "checks/CheckResult.h"
#include "checks/PanelPicture.h"

namespace torvane {

class TTransitionCounter {
  public:
    // windowTicks: ticks in one second; areaPixels: pixels a change must cover (at least 1).
    TTransitionCounter(TFlashKind kind, int32_t windowTicks, int32_t areaPixels);

    // The picture that goes on show at `tick` (ticks never go back).
    void Show(int64_t tick, const TPanelPicture& picture);
    // From `tick` on, windows fail only where the window of the same place in the first second of
    // the movie did not: the pictures after the end of a pass are the movie's start again, and
    // what fails there was already found at the start; what remains is what the return from the
    // last picture to the first adds.
    void StartRepeat(int64_t tick);
    // Closes an open stretch at the end of the check.
    void Finish();

    int32_t MaxCount() const { return MaxCount_; }
    const std::vector<TFailStretch>& Stretches() const { return Stretches_; }
    // Converts a tick to seconds for the stretches.
    void SetTickSeconds(double seconds) { TickSeconds_ = seconds; }

  private:
    enum : int8_t { NoChange = 0, Rose = 1, Fell = -1 };
    struct TPixelState {
        int8_t Last = NoChange;  // direction of the last counted change
        float Low = 0;           // lowest point since the last counted change
        float High = 0;          // highest point since then
        bool HighSaturated = false;
    };
    struct TEvent {
        int64_t Tick;
        int32_t Pixel;
    };

    bool Rises(const TPixelState& s, float value, bool saturated) const;
    bool Falls(const TPixelState& s, float value) const;
    bool Track(TPixelState& s, float value, bool saturated);
    void Expire(int64_t upTo);
    void Count(int32_t pixel, int delta);
    int32_t WindowCount() const;
    void Evaluate(int64_t tick, bool changes);

    TFlashKind Kind_;
    int32_t WindowTicks_;
    int32_t AreaPixels_;
    double TickSeconds_ = 0.02;
    bool Started_ = false;
    std::vector<TPixelState> Pixels_;
    std::vector<int32_t> PixelCounts_;  // changes of each pixel within the window
    std::vector<int32_t> Histogram_;    // pixels by their count within the window
    std::deque<TEvent> Events_;         // the changes within the window, oldest first
    int32_t Current_ = 0;               // the window count after the last evaluation
    int32_t MaxCount_ = 0;
    // The window count at each tick of the first second, for the repeat.
    std::vector<int32_t> FirstSecond_;
    std::optional<int64_t> RepeatStart_;
    std::optional<TFailStretch> Open_;
    std::vector<TFailStretch> Stretches_;
};

}  // namespace torvane
