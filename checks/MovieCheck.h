#pragma once
// The check of one movie at one rate, fed with the pictures the roof shows and how many ticks
// each stays on show. The first picture is the state the movie starts from (no change). After
// the last picture of a pass, EndPass; the pictures that follow are the movie's start again, as
// the roof shows a movie that plays alone, until RepeatDone: they add the changes across the
// return to the start (brightness is taken over the pass only).
//
// Owned by one thread.

#include <cstdint>

#include "checks/BrightnessMeter.h"
#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"
#include "checks/PanelPicture.h"
#include "checks/TransitionCounter.h"

namespace torvane {

class TMovieCheck {
  public:
    explicit TMovieCheck(const TCheckOptions& options);

    // The picture goes on show at the current tick for `holdTicks` ticks (0 counts as 1).
    void Show(const TPanelPicture& picture, int64_t holdTicks);
    // The pass ends here; what follows is its repeat.
    void EndPass();
    bool PassEnded() const { return PassTicks_ >= 0; }
    // The repeat has covered every window that reaches back across the end of the pass.
    bool RepeatDone() const;
    // The findings, stretches in the order of their start.
    TCheckResult Finish();

  private:
    TCheckOptions Options_;
    int64_t Tick_ = 0;
    int64_t PassTicks_ = -1;
    TTransitionCounter General_;
    TTransitionCounter Red_;
    TBrightnessMeter Brightness_;
};

// The number of panel pixels that make the area share.
int32_t AreaPixels(double areaPercent);

}  // namespace torvane
