/*
 * Each Show expires changes older than one second, then tracks every pixel's swing. A counted
 * change becomes a timed event, and per-pixel counts and a histogram of pixels by count are kept
 * in step with it, so the window count comes from the histogram alone. Evaluate turns that count
 * into failing and extended stretches, and Finish closes what is still open.
 */
#include "checks/TransitionCounter.h"

#include <algorithm>

namespace torvane {
namespace {

constexpr float GeneralChange = 0.1f;  // relative luminance
constexpr float DarkerBelow = 0.8f;
constexpr float RedChange = 20.0f;  // of (R - G - B) x 320, exceeded

}  // namespace

// Every pixel starts with zero changes, so bucket 0 holds the whole panel. The clamp keeps "more
// than AreaPixels_" within reach of the panel's pixels.
TTransitionCounter::TTransitionCounter(TFlashKind kind, int32_t areaPixels)
    : Kind_(kind),
      AreaPixels_(std::clamp(areaPixels, 0, TPanelLight::Pixels - 1)),
      Pixels_(TPanelLight::Pixels),
      PixelCounts_(TPanelLight::Pixels, 0),
      Histogram_(64, 0) {
    Histogram_[0] = TPanelLight::Pixels;
}

bool TTransitionCounter::Rises(const TPixelState& s, float value, bool saturated) const {
    // For a rise, the darker state is the low point it starts from. For red, the redder state is
    // the new value, so the new picture's pixel must be saturated.
    if (Kind_ == TFlashKind::General) return value - s.Low >= GeneralChange && s.Low < DarkerBelow;
    return value - s.Low > RedChange && saturated;
}

bool TTransitionCounter::Falls(const TPixelState& s, float value) const {
    if (Kind_ == TFlashKind::General) return s.High - value >= GeneralChange && value < DarkerBelow;
    return s.High - value > RedChange && s.HighSaturated;
}

// A rise is tried first, and after a counted change Low and High restart at the new value.
// HighSaturated follows only a strictly higher High, so a tie keeps the earlier flag.
bool TTransitionCounter::Track(TPixelState& s, float value, bool saturated) {
    if (s.Last != Rose && Rises(s, value, saturated)) {
        s = {Rose, value, value, saturated};
        return true;
    }
    if (s.Last != Fell && Falls(s, value)) {
        s = {Fell, value, value, saturated};
        return true;
    }
    s.Low = std::min(s.Low, value);
    if (value > s.High) {
        s.High = value;
        s.HighSaturated = saturated;
    }
    return false;
}

void TTransitionCounter::Show(int64_t timeNs, const TPanelLight& picture) {
    const auto& values = Kind_ == TFlashKind::General ? picture.Luminance : picture.Red;
    Changed_ = 0;
    if (!Started_) {
        Started_ = true;
        for (int p = 0; p < TPanelLight::Pixels; ++p)
            Pixels_[p] = {NoChange, values[p], values[p], picture.SaturatedRed[p] != 0};
        Evaluate(timeNs, false);
        return;
    }
    Expire(timeNs);
    for (int32_t p = 0; p < TPanelLight::Pixels; ++p) {
        if (Track(Pixels_[p], values[p], picture.SaturatedRed[p] != 0)) {
            Events_.push_back({timeNs, p});
            Count(p, +1);
            ++Changed_;
        }
    }
    Evaluate(timeNs, Changed_ > 0);
}

// Drops the changes that have left the window ending at `timeNs`.
void TTransitionCounter::Expire(int64_t timeNs) {
    // A change at 0 s leaves the window at a picture shown at exactly 1 s, but stays in it at 0.98
    // s.
    while (!Events_.empty() && Events_.front().Time + SecondNs <= timeNs) {
        Count(Events_.front().Pixel, -1);
        Events_.pop_front();
    }
}

void TTransitionCounter::Count(int32_t pixel, int delta) {
    int32_t& count = PixelCounts_[pixel];
    --Histogram_[count];
    count += delta;
    if (count >= static_cast<int32_t>(Histogram_.size())) Histogram_.resize(count + 1, 0);
    ++Histogram_[count];
}

int32_t TTransitionCounter::WindowCount() const {
    int32_t covered = 0;
    // Sums, from the highest count down, the pixels with at least n changes. With AreaPixels_ 640,
    // 100 pixels at 8 and 700 at 7: n = 8 covers 100, and n = 7 covers 800, so the count is 7.
    for (auto n = static_cast<int32_t>(Histogram_.size()) - 1; n > 0; --n) {
        covered += Histogram_[n];
        if (covered > AreaPixels_) return n;
    }
    return 0;
}

void TTransitionCounter::StartRepeat(int64_t timeNs) {
    RepeatStart_ = timeNs;
    CloseExtended();
}

void TTransitionCounter::Evaluate(int64_t timeNs, bool changes) {
    Current_ = WindowCount();
    MaxCount_ = std::max(MaxCount_, Current_);
    bool failing = Current_ > 2 * MaxFlashesPerSecond;
    if (RepeatStart_) {
        // The window at the same place of the first second already failed there.
        const int64_t place = timeNs - *RepeatStart_;
        // Finds the last first-second count recorded at or before `place`. FirstSecond_ is in time
        // order because times never go back.
        const auto after = std::upper_bound(
            FirstSecond_.begin(), FirstSecond_.end(), place,
            [](int64_t t, const std::pair<int64_t, int32_t>& e) { return t < e.first; });
        if (place < SecondNs && after != FirstSecond_.begin() &&
            std::prev(after)->second > 2 * MaxFlashesPerSecond)
            failing = false;
    } else if (timeNs < SecondNs) {
        FirstSecond_.emplace_back(timeNs, Current_);
    }
    Failing_ = failing;

    if (failing) {
        const bool overlaps = LastFailing_ && timeNs - *LastFailing_ < SecondNs;
        // A failing window within one second of the last failing one continues the stretch just
        // closed instead of starting another.
        if (!Open_ && overlaps && !Stretches_.empty()) {
            Open_ = Stretches_.back();  // the windows overlap: one stretch
            Stretches_.pop_back();
        }
        if (!Open_) {
            // A new stretch begins at the oldest change still in the window. Its end then moves
            // only at pictures with changes, so it ends at the last change.
            Open_ = TFailStretch{Kind_, Seconds(Events_.front().Time), Seconds(timeNs), Current_};
        } else {
            if (changes) Open_->ToSeconds = Seconds(timeNs);
            Open_->Transitions = std::max(Open_->Transitions, Current_);
        }
        LastFailing_ = timeNs;
    } else if (Open_) {
        Stretches_.push_back(*Open_);
        Open_.reset();
    }
    // After StartRepeat no extended windows are tracked; StartRepeat has already closed any open
    // one.
    if (!RepeatStart_) TrackExtended(timeNs, changes);
}

void TTransitionCounter::TrackExtended(int64_t timeNs, bool changes) {
    if (Current_ < 2 * ExtendedFlashesPerSecond) {
        CloseExtended();
        return;
    }
    if (!ExtOpen_) {
        ExtOpen_ = TFailStretch{Kind_, Seconds(Events_.front().Time), Seconds(timeNs), Current_};
    } else {
        if (changes) ExtOpen_->ToSeconds = Seconds(timeNs);
        ExtOpen_->Transitions = std::max(ExtOpen_->Transitions, Current_);
    }
}

void TTransitionCounter::CloseExtended() {
    // Only a spell lasting longer than ExtendedSeconds, from first to last change, is kept.
    if (ExtOpen_ && ExtOpen_->ToSeconds - ExtOpen_->FromSeconds > ExtendedSeconds)
        Extended_.push_back(*ExtOpen_);
    ExtOpen_.reset();
}

void TTransitionCounter::Finish() {
    if (Open_) Stretches_.push_back(*Open_);
    Open_.reset();
    CloseExtended();
}

}  // namespace torvane
