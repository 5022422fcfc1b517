#pragma once
// The panel's brightness over a pass: each picture's share of full output
// (TPanelLight::Brightness), its mean over the pass weighted by how long each picture is on
// show, the brightest picture and the brightest one-second window (the whole pass when the pass
// is shorter than a second). Owned by one check on one thread.

#include <cstdint>
#include <vector>

namespace torvane {

class TBrightnessMeter {
  public:
    // windowNs: the length of the window (one second).
    explicit TBrightnessMeter(int64_t windowNs);

    // A picture of the given brightness (percent) on show for `durationNs` (at least 1).
    void Show(double brightness, int64_t durationNs);

    double Mean() const { return Length_ ? Sum_ / static_cast<double>(Length_) : 0.0; }
    double Max() const { return Max_; }
    double SecondMax() const;

  private:
    struct TSegment {
        int64_t Start;
        int64_t Length;
        double Value;
    };
    // The mean over [start, start + window).
    double WindowMean(int64_t start) const;

    int64_t WindowNs_;
    int64_t Length_ = 0;
    double Sum_ = 0;
    double Max_ = 0;
    std::vector<TSegment> Segments_;
};

}  // namespace torvane
