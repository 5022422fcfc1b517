#include "checks/TransitionCounter.h"

#include <algorithm>

namespace torvane {
namespace {

constexpr float GeneralChange = 0.1f;  // relative luminance
constexpr float DarkerBelow = 0.8f;
constexpr float RedChange = 20.0f;  // of (R - G - B) x 320, exceeded

}  // namespace

TTransitionCounter::TTransitionCounter(TFlashKind kind, int32_t windowTicks, int32_t areaPixels)
    : Kind_(kind),
      WindowTicks_(std::max(windowTicks, 1)),
      AreaPixels_(std::clamp(areaPixels, 1, TPanelPicture::Pixels)),
      Pixels_(TPanelPicture::Pixels),
      PixelCounts_(TPanelPicture::Pixels, 0),
      Histogram_(WindowTicks_ + 2, 0),
      FirstSecond_(WindowTicks_, -1) {
    Histogram_[0] = TPanelPicture::Pixels;
}

bool TTransitionCounter::Rises(const TPixelState& s, float value, bool saturated) const {
    if (Kind_ == TFlashKind::General) return value - s.Low >= GeneralChange && s.Low < DarkerBelow;
    return value - s.Low > RedChange && saturated;
}

bool TTransitionCounter::Falls(const TPixelState& s, float value) const {
    if (Kind_ == TFlashKind::General) return s.High - value >= GeneralChange && value < DarkerBelow;
    return s.High - value > RedChange && s.HighSaturated;
}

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

void TTransitionCounter::Show(int64_t tick, const TPanelPicture& picture) {
    const auto& values = Kind_ == TFlashKind::General ? picture.Luminance : picture.Red;
    if (!Started_) {
        Started_ = true;
        for (int p = 0; p < TPanelPicture::Pixels; ++p)
            Pixels_[p] = {NoChange, values[p], values[p], picture.SaturatedRed[p] != 0};
        Evaluate(tick, false);
        return;
    }
    Expire(tick);
    bool changes = false;
    for (int32_t p = 0; p < TPanelPicture::Pixels; ++p) {
        if (Track(Pixels_[p], values[p], picture.SaturatedRed[p] != 0)) {
            Events_.push_back({tick, p});
            Count(p, +1);
            changes = true;
        }
    }
    Evaluate(tick, changes);
}

// Drops the changes that leave the window by `tick`. A window that ends before `tick` without
// the dropped changes is evaluated on its own; the one ending at `tick` is evaluated by Show.
void TTransitionCounter::Expire(int64_t tick) {
    while (!Events_.empty() && Events_.front().Tick + WindowTicks_ <= tick) {
        const int64_t leaving = Events_.front().Tick;
        while (!Events_.empty() && Events_.front().Tick == leaving) {
            Count(Events_.front().Pixel, -1);
            Events_.pop_front();
        }
        if (leaving + WindowTicks_ < tick) Evaluate(leaving + WindowTicks_, false);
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
    for (auto n = static_cast<int32_t>(Histogram_.size()) - 1; n > 0; --n) {
        covered += Histogram_[n];
        if (covered >= AreaPixels_) return n;
    }
    return 0;
}

void TTransitionCounter::StartRepeat(int64_t tick) {
    RepeatStart_ = tick;
    int32_t last = 0;
    for (int32_t& count : FirstSecond_) last = count = count >= 0 ? count : last;
}

void TTransitionCounter::Evaluate(int64_t tick, bool changes) {
    Current_ = WindowCount();
    MaxCount_ = std::max(MaxCount_, Current_);
    bool failing = Current_ > 2 * MaxFlashesPerSecond;
    if (RepeatStart_) {
        const int64_t place = tick - *RepeatStart_;
        if (place >= 0 && place < WindowTicks_ && FirstSecond_[place] > 2 * MaxFlashesPerSecond)
            failing = false;
    } else if (tick < WindowTicks_) {
        FirstSecond_[tick] = Current_;
    }

    if (failing && !Open_) {
        Open_ =
            TFailStretch{Kind_, Events_.front().Tick * TickSeconds_, tick * TickSeconds_, Current_};
    } else if (failing) {
        if (changes) Open_->ToSeconds = tick * TickSeconds_;
        Open_->Transitions = std::max(Open_->Transitions, Current_);
    } else if (Open_) {
        Stretches_.push_back(*Open_);
        Open_.reset();
    }
}

void TTransitionCounter::Finish() {
    if (Open_) Stretches_.push_back(*Open_);
    Open_.reset();
}

}  // namespace torvane
