#pragma once
// The panel's brightness over a pass: each tick's share of full output (TPanelPicture::Brightness),
// its mean over the pass, the brightest tick and the brightest one-second window (the whole pass
// when the pass is shorter than a second). Owned by one check on one thread.

#include <cstdint>
#include <vector>

namespace torvane {

class TBrightnessMeter {
  public:
    explicit TBrightnessMeter(int32_t windowTicks);

    // A picture of the given brightness (percent) on show for `ticks` ticks (at least 1).
    void Show(double brightness, int64_t ticks);

    int64_t Ticks() const { return Ticks_; }
    double Mean() const { return Ticks_ ? Sum_ / static_cast<double>(Ticks_) : 0.0; }
    double Max() const { return Max_; }
    double SecondMax() const;

  private:
    int32_t WindowTicks_;
    int64_t Ticks_ = 0;
    double Sum_ = 0;
    double Max_ = 0;
    std::vector<double> Window_;  // the last WindowTicks_ ticks' values, a ring
    double WindowSum_ = 0;
    double WindowMax_ = 0;
};

}  // namespace torvane
