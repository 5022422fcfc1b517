#pragma once
// The check of one movie, fed with the pictures the roof shows (or the movie's source pictures)
// and how long each stays on show. The first picture is the state the movie starts from (no
// change). After the last picture of a pass, EndPass; the pictures that follow are the movie's
// start again, as the roof shows a movie that plays alone, until RepeatDone: they add the changes
// across the return to the start (brightness, patterns and the steps are taken over the pass
// only).
//
// Owned by one thread.

#include <cstdint>

#include "checks/BrightnessMeter.h"
#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"
#include "checks/PanelLight.h"
#include "checks/PatternDetector.h"
#include "checks/TransitionCounter.h"

namespace torvane {

class TMovieCheck {
  public:
    explicit TMovieCheck(const TCheckOptions& options);

    // The picture goes on show at the current tick for `holdTicks` ticks (0 counts as 1).
    void Show(const TPanelLight& picture, int64_t holdTicks);
    // The picture goes on show at the current time for `durationNs` (at least 1 ns).
    void ShowFor(const TPanelLight& picture, int64_t durationNs);
    // The pass ends here; what follows is its repeat.
    void EndPass();
    bool PassEnded() const { return PassNs_ >= 0; }
    // The repeat has covered every window that reaches back across the end of the pass.
    bool RepeatDone() const;
    // The findings, stretches in the order of their start. The result's ticks are those counted
    // by Show; a pass shown by ShowFor gives its length at the rate (TicksAt).
    TCheckResult Finish();
    // A length in seconds as ticks at the rate, to the nearest whole tick (60 s: 3000 ticks at
    // 50, 3333 at 55.5).
    static int64_t TicksAt(double seconds, TTickRate rate);

  private:
    TCheckOptions Options_;
    int64_t Ticks_ = 0;
    bool Paced_ = false;  // Show counted ticks
    int64_t Now_ = 0;     // ns
    int64_t PassNs_ = -1;
    int64_t PassTicks_ = 0;
    TTransitionCounter General_;
    TTransitionCounter Red_;
    TPatternDetector Pattern_;
    TBrightnessMeter Brightness_;
    std::vector<TCheckStep> Steps_;
};

// The most panel pixels a change may cover and still not count, for an area share in percent.
int32_t AreaPixels(double areaPercent);

}  // namespace torvane
