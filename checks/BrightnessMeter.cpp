/*
 * Keeps the pass as a run of time segments (start, length, brightness) that Show appends in order,
 * so their starts rise. Mean divides a duration-weighted sum by the total length. SecondMax tries
 * a fixed-length window at chosen starts, using WindowMean for each.
 */
#include "checks/BrightnessMeter.h"

#include <algorithm>

namespace torvane {

TBrightnessMeter::TBrightnessMeter(int64_t windowNs) : WindowNs_(std::max<int64_t>(windowNs, 1)) {}

void TBrightnessMeter::Show(double brightness, int64_t durationNs) {
    durationNs = std::max<int64_t>(durationNs, 1);
    Max_ = Segments_.empty() ? brightness : std::max(Max_, brightness);
    // Equal brightness lengthens the last segment instead of adding one, so a still picture shown
    // for many frames stays a single segment.
    if (!Segments_.empty() && Segments_.back().Value == brightness)
        Segments_.back().Length += durationNs;
    else
        Segments_.push_back({Length_, durationNs, brightness});
    Sum_ += brightness * static_cast<double>(durationNs);
    Length_ += durationNs;
}

double TBrightnessMeter::WindowMean(int64_t start) const {
    const int64_t end = start + WindowNs_;
    auto it = std::upper_bound(Segments_.begin(), Segments_.end(), start,
                               [](int64_t t, const TSegment& s) { return t < s.Start; });
    // upper_bound finds the first segment starting after `start`; stepping back one reaches the
    // segment that holds `start`.
    if (it != Segments_.begin()) --it;
    double sum = 0;
    for (; it != Segments_.end() && it->Start < end; ++it) {
        const int64_t from = std::max(it->Start, start);
        const int64_t to = std::min(it->Start + it->Length, end);
        if (to > from) sum += it->Value * static_cast<double>(to - from);
    }
    return sum / static_cast<double>(WindowNs_);
}

// The window's mean is piecewise linear in its start, so its largest value lies where the start
// or the end of the window meets the start of a segment.
double TBrightnessMeter::SecondMax() const {
    if (Length_ < WindowNs_) return Mean();
    double best = 0;
    for (const TSegment& s : Segments_) {
        // Candidate starts: the window's start on a segment start, or its end on a segment start
        // or end. For example, with a window of 1000 and segments [0,600) at 10 and [600,1600) at
        // 50, only starts 0 and 600 are in range, giving means of 26 and 50.
        for (const int64_t start : {s.Start, s.Start - WindowNs_, s.Start + s.Length - WindowNs_}) {
            if (start < 0 || start + WindowNs_ > Length_) continue;
            best = std::max(best, WindowMean(start));
        }
    }
    best = std::max(best, WindowMean(Length_ - WindowNs_));
    return best;
}

}  // namespace torvane
