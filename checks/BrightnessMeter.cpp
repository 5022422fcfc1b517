#include "checks/BrightnessMeter.h"

#include <algorithm>

namespace torvane {

TBrightnessMeter::TBrightnessMeter(int32_t windowTicks)
    : WindowTicks_(std::max(windowTicks, 1)), Window_(WindowTicks_, 0.0) {}

void TBrightnessMeter::Show(double brightness, int64_t ticks) {
    ticks = std::max<int64_t>(ticks, 1);
    Sum_ += brightness * static_cast<double>(ticks);
    Max_ = Ticks_ ? std::max(Max_, brightness) : brightness;
    // Beyond one window's length, further ticks of the same value leave the window as it is.
    const int64_t steps = std::min<int64_t>(ticks, WindowTicks_);
    for (int64_t i = 0; i < steps; ++i) {
        double& slot = Window_[Ticks_ % WindowTicks_];
        WindowSum_ += brightness - slot;
        slot = brightness;
        ++Ticks_;
        if (Ticks_ >= WindowTicks_) WindowMax_ = std::max(WindowMax_, WindowSum_ / WindowTicks_);
    }
    Ticks_ += ticks - steps;
}

double TBrightnessMeter::SecondMax() const {
    return Ticks_ >= WindowTicks_ ? WindowMax_ : Mean();
}

}  // namespace torvane
