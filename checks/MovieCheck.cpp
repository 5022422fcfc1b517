#include "checks/MovieCheck.h"

#include <algorithm>
#include <cmath>

namespace torvane {

int32_t AreaPixels(double areaPercent) {
    const double pixels = std::ceil(areaPercent / 100.0 * TPanelPicture::Pixels - 1e-9);
    return static_cast<int32_t>(std::clamp(pixels, 1.0, double{TPanelPicture::Pixels}));
}

TMovieCheck::TMovieCheck(const TCheckOptions& options)
    : Options_(options),
      General_(TFlashKind::General, options.WindowTicks(), AreaPixels(options.AreaPercent)),
      Red_(TFlashKind::Red, options.WindowTicks(), AreaPixels(options.AreaPercent)),
      Brightness_(options.WindowTicks()) {
    General_.SetTickSeconds(options.TickMs / 1000.0);
    Red_.SetTickSeconds(options.TickMs / 1000.0);
}

void TMovieCheck::Show(const TPanelPicture& picture, int64_t holdTicks) {
    holdTicks = std::max<int64_t>(holdTicks, 1);
    General_.Show(Tick_, picture);
    Red_.Show(Tick_, picture);
    if (!PassEnded()) Brightness_.Show(picture.Brightness, holdTicks);
    Tick_ += holdTicks;
}

void TMovieCheck::EndPass() {
    if (PassEnded()) return;
    PassTicks_ = Tick_;
    General_.StartRepeat(Tick_);
    Red_.StartRepeat(Tick_);
}

bool TMovieCheck::RepeatDone() const {
    return PassEnded() && Tick_ >= PassTicks_ + Options_.WindowTicks() - 1;
}

TCheckResult TMovieCheck::Finish() {
    General_.Finish();
    Red_.Finish();
    TCheckResult result;
    result.Ticks = PassEnded() ? PassTicks_ : Tick_;
    result.GeneralTransitions = General_.MaxCount();
    result.RedTransitions = Red_.MaxCount();
    result.BrightnessMean = Brightness_.Mean();
    result.BrightnessMax = Brightness_.Max();
    result.BrightnessSecondMax = Brightness_.SecondMax();
    result.Stretches = General_.Stretches();
    result.Stretches.insert(result.Stretches.end(), Red_.Stretches().begin(),
                            Red_.Stretches().end());
    std::stable_sort(
        result.Stretches.begin(), result.Stretches.end(),
        [](const TFailStretch& a, const TFailStretch& b) { return a.FromSeconds < b.FromSeconds; });
    return result;
}

}  // namespace torvane
