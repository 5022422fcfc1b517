/*
 * Runs one movie check. Each picture goes to two transition counters (general and red), a pattern
 * detector and a brightness meter, and a step is recorded for it, while a nanosecond clock
 * advances by its duration. After EndPass only the counters keep seeing pictures, so windows
 * across the return to the start are counted. Finish closes every part, gathers the stretches
 * clipped to one pass and marks the steps that fall in pattern or extended stretches.
 */
#include "checks/MovieCheck.h"

#include <algorithm>
#include <cmath>

namespace torvane {

int32_t AreaPixels(double areaPercent) {
    // The share of the panel as a whole pixel count. The small epsilon keeps a product like
    // 24.9999999 from flooring one pixel short, and the clamp keeps the count below the whole
    // panel.
    const double pixels = std::floor(areaPercent / 100.0 * TPanelLight::Pixels + 1e-9);
    return static_cast<int32_t>(std::clamp(pixels, 0.0, double{TPanelLight::Pixels - 1}));
}

TMovieCheck::TMovieCheck(const TCheckOptions& options)
    : Options_(options),
      General_(TFlashKind::General, AreaPixels(options.AreaPercent)),
      Red_(TFlashKind::Red, AreaPixels(options.AreaPercent)),
      Brightness_(TTransitionCounter::SecondNs) {}

void TMovieCheck::Show(const TPanelLight& picture, int64_t holdTicks) {
    holdTicks = std::max<int64_t>(holdTicks, 1);
    ShowFor(picture, Options_.Rate.TicksToNs(holdTicks));
    // Ticks are counted on the repeat too, but Finish reads the count saved at EndPass.
    Ticks_ += holdTicks;
    Paced_ = true;
}

void TMovieCheck::ShowFor(const TPanelLight& picture, int64_t durationNs) {
    durationNs = std::max<int64_t>(durationNs, 1);
    // The counters see every picture, pass and repeat alike.
    General_.Show(Now_, picture);
    Red_.Show(Now_, picture);
    if (!PassEnded()) {
        Pattern_.Show(Now_, picture);
        Brightness_.Show(picture.Brightness, durationNs);
        double sum = 0;
        for (float l : picture.Luminance) sum += l;
        TCheckStep step;
        step.Seconds = static_cast<double>(Now_) / TTransitionCounter::SecondNs;
        step.MeanLuminance = sum / TPanelLight::Pixels;
        step.FlashAreaPercent = 100.0 * General_.ChangedPixels() / TPanelLight::Pixels;
        step.Transitions = General_.Current();
        step.RedTransitions = Red_.Current();
        step.Brightness = picture.Brightness;
        step.Fails = General_.Failing() || Red_.Failing();
        Steps_.push_back(step);
    } else if (General_.Failing() || Red_.Failing()) {
        // A failing window across the return to the start: marked on the first steps.
        const double place = static_cast<double>(Now_ - PassNs_) / TTransitionCounter::SecondNs;
        for (TCheckStep& step : Steps_) {
            if (step.Seconds > place + 1e-9) break;
            if (step.Seconds >= place - 1e-9) step.Fails = true;
        }
    }
    Now_ += durationNs;
}

void TMovieCheck::EndPass() {
    // A second call would move the end of the pass, so it is ignored.
    if (PassEnded()) return;
    PassNs_ = Now_;
    PassTicks_ = Ticks_;
    Pattern_.Finish(Now_);
    General_.StartRepeat(Now_);
    Red_.StartRepeat(Now_);
}

bool TMovieCheck::RepeatDone() const {
    return PassEnded() && Now_ >= PassNs_ + TTransitionCounter::SecondNs;
}

int64_t TMovieCheck::TicksAt(double seconds, TTickRate rate) {
    // 60 s at 18 ms: 60000 / 18 = 3333.3, rounded to 3333.
    return std::llround(seconds * 1000.0 / rate.TickMs());
}

TCheckResult TMovieCheck::Finish() {
    // Without EndPass the whole feed is the pass, and there is no repeat.
    if (!PassEnded()) {
        PassNs_ = Now_;
        PassTicks_ = Ticks_;
    }
    Pattern_.Finish(PassNs_);
    General_.Finish();
    Red_.Finish();
    TCheckResult result;
    result.Seconds = static_cast<double>(PassNs_) / TTransitionCounter::SecondNs;
    // Counted ticks when Show drove the check; a pass fed only by ShowFor is converted from its
    // length.
    result.Ticks = Paced_ ? PassTicks_ : TicksAt(result.Seconds, Options_.Rate);
    result.GeneralTransitions = General_.MaxCount();
    result.RedTransitions = Red_.MaxCount();
    result.BrightnessMean = Brightness_.Mean();
    result.BrightnessMax = Brightness_.Max();
    result.BrightnessSecondMax = Brightness_.SecondMax();
    for (const auto* list : {&General_.Stretches(), &Red_.Stretches(), &Pattern_.Stretches()})
        result.Stretches.insert(result.Stretches.end(), list->begin(), list->end());
    // Extended flashing is a matter of general flashes.
    result.Extended = General_.Extended();
    auto byStart = [](const TFailStretch& a, const TFailStretch& b) {
        return a.FromSeconds < b.FromSeconds;
    };
    // Windows that reach into the repeat of the movie's start are counted, but a stretch is
    // reported within the movie: it ends at the movie's end at the latest.
    for (auto* list : {&result.Stretches, &result.Extended})
        for (TFailStretch& stretch : *list) {
            // A stretch that starts in the repeat becomes an empty stretch at the movie's end.
            stretch.ToSeconds = std::min(stretch.ToSeconds, result.Seconds);
            stretch.FromSeconds = std::min(stretch.FromSeconds, stretch.ToSeconds);
        }
    // The sort is stable, so at equal starts general comes before red and red before pattern, as
    // they were gathered.
    std::stable_sort(result.Stretches.begin(), result.Stretches.end(), byStart);
    std::stable_sort(result.Extended.begin(), result.Extended.end(), byStart);
    result.Steps = std::move(Steps_);
    for (TCheckStep& step : result.Steps) {
        // A pattern stretch marks steps up to, but not at, its end; an extended stretch below
        // includes its end.
        for (const TFailStretch& s : Pattern_.Stretches())
            if (step.Seconds >= s.FromSeconds - 1e-9 && step.Seconds < s.ToSeconds - 1e-9)
                step.Fails = true;
        for (const TFailStretch& s : result.Extended)
            if (step.Seconds >= s.FromSeconds - 1e-9 && step.Seconds <= s.ToSeconds + 1e-9)
                step.Warns = true;
    }
    return result;
}

}  // namespace torvane
