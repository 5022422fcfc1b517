#pragma once
// Counts the changes of one flash kind on the panel, picture by picture, and finds the
// one-second windows that hold too many flashes.
//
// Per pixel, a change is a swing of the pixel's measure between a low and a high point:
// - general: relative luminance L; a change of at least 0.1 where the darker state is below 0.8;
// - red: the red measure Q = (R - G - B) x 320 in linear light (negative taken as 0); a change of
//   more than 20 whose redder state is a saturated red, R / (R + G + B) >= 0.8.
// A swing is measured from the lowest (highest) point since the pixel's last counted change, so a
// transition built over several pictures (a fade over three ticks) counts like a cut, at the
// picture where its sum reaches the threshold, and a pause or a small move back on the way
// changes nothing. Counted changes alternate in direction: after a rise, only a fall of the
// threshold from the highest point since counts, and the other way round; a flash is a pair of
// opposing changes, so two changes make one flash. Before a pixel's first counted change both
// directions are watched from the movie's first picture; the first picture itself is no change.
//
// Time: pictures come with their times in nanoseconds from the start of the movie. The window
// that ends at time t holds the changes at times in (t - 1 s, t]: at 50 ticks a second the
// changes of 50 ticks, at 55.5 of 56, at 25 frames a second of 25 frames.
//
// Area: a window's count is the largest n such that more than the area share of the panel's
// pixels (25 % by default, "no more than 25 %" passes; the whole panel is taken as lying within
// the viewer's central ten degrees) each changed n times or more within the window. So flashes
// of separate parts of the panel that fall in the same second add up in area, a region that
// lights up once and stays lit counts one change, and a flash over no more than the area share
// does not count.
//
// A window fails when its count exceeds 2 x MaxFlashesPerSecond changes (exactly three flashes
// pass). Failing windows that overlap in time make one stretch, from the first to the last
// change they hold. Windows of 2 x ExtendedFlashesPerSecond changes or more, one after another
// for longer than ExtendedSeconds (first to last change), make an extended stretch (a warning).
//
// Windows are evaluated at the times pictures go on show. Owned by one check on one thread.

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "checks/CheckResult.h"
#include "checks/PanelLight.h"

namespace torvane {

class TTransitionCounter {
  public:
    static constexpr int64_t SecondNs = 1'000'000'000;

    // areaPixels: the most pixels a change may cover and still not count (clamped to
    // 0 .. Pixels - 1).
    TTransitionCounter(TFlashKind kind, int32_t areaPixels);

    // The picture that goes on show at `timeNs` (times never go back).
    void Show(int64_t timeNs, const TPanelLight& picture);
    // From `timeNs` on, windows fail only where the window of the same place in the first second
    // of the movie did not: the pictures after the end of a pass are the movie's start again, and
    // what fails there was already found at the start; what remains is what the return from the
    // last picture to the first adds.
    void StartRepeat(int64_t timeNs);
    // Closes open stretches at the end of the check.
    void Finish();

    // After Show: the window count that ends at this picture, whether that window fails, and
    // how many pixels changed at this picture.
    int32_t Current() const { return Current_; }
    bool Failing() const { return Failing_; }
    bool InExtended() const { return ExtOpen_.has_value(); }
    int32_t ChangedPixels() const { return Changed_; }

    int32_t MaxCount() const { return MaxCount_; }
    const std::vector<TFailStretch>& Stretches() const { return Stretches_; }
    const std::vector<TFailStretch>& Extended() const { return Extended_; }

  private:
    enum : int8_t { NoChange = 0, Rose = 1, Fell = -1 };
    struct TPixelState {
        int8_t Last = NoChange;  // direction of the last counted change
        float Low = 0;           // lowest point since the last counted change
        float High = 0;          // highest point since then
        bool HighSaturated = false;
    };
    struct TEvent {
        int64_t Time;
        int32_t Pixel;
    };

    bool Rises(const TPixelState& s, float value, bool saturated) const;
    bool Falls(const TPixelState& s, float value) const;
    bool Track(TPixelState& s, float value, bool saturated);
    void Expire(int64_t timeNs);
    void Count(int32_t pixel, int delta);
    int32_t WindowCount() const;
    void Evaluate(int64_t timeNs, bool changes);
    void TrackExtended(int64_t timeNs, bool changes);
    void CloseExtended();
    static double Seconds(int64_t ns) { return static_cast<double>(ns) / SecondNs; }

    TFlashKind Kind_;
    int32_t AreaPixels_;
    bool Started_ = false;
    std::vector<TPixelState> Pixels_;
    std::vector<int32_t> PixelCounts_;  // changes of each pixel within the window
    std::vector<int32_t> Histogram_;    // pixels by their count within the window
    std::deque<TEvent> Events_;         // the changes within the window, oldest first
    int32_t Current_ = 0;               // the window count after the last evaluation
    bool Failing_ = false;
    int32_t Changed_ = 0;
    int32_t MaxCount_ = 0;
    // The window counts evaluated in the first second of the movie (time, count), for the repeat.
    std::vector<std::pair<int64_t, int32_t>> FirstSecond_;
    std::optional<int64_t> RepeatStart_;
    std::optional<TFailStretch> Open_;
    std::optional<int64_t> LastFailing_;  // end of the last failing window
    std::vector<TFailStretch> Stretches_;
    std::optional<TFailStretch> ExtOpen_;
    std::vector<TFailStretch> Extended_;
};

}  // namespace torvane
