/*
 * Turns the meter's event calls into signed sound-minus-picture offsets and sums them up.
 * Delivered_ and Shown_ each track where the current pass began, one for frames delivered and one
 * for frames on show. Each queued block stores its byte offset and the pass start at the time it
 * was queued. Sample converts the played byte count into a movie time through those blocks and
 * subtracts the time of the frame on show. Summary splits the offsets into lead and lag
 * percentiles.
 */
#include "tools/torvane-tool/AvOffsetMeter.h"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

// Percentiles of magnitudes sorted in ascending order, signed back.
TAvSide SideOf(std::vector<double> magnitudes, double sign) {
    TAvSide side;
    side.Count = static_cast<long>(magnitudes.size());
    if (magnitudes.empty()) return side;
    std::sort(magnitudes.begin(), magnitudes.end());
    const auto at = [&](double fraction) {
        // The index is the nearest rank, ceil(fraction x n) - 1. For n = 10, P50 is element 4 and
        // P95 is element 9. For n = 1 both are element 0.
        const auto index = static_cast<std::size_t>(std::ceil(fraction * magnitudes.size())) - 1;
        return sign * magnitudes[std::min(index, magnitudes.size() - 1)];
    };
    side.P50 = at(0.50);
    side.P95 = at(0.95);
    side.Max = sign * magnitudes.back();
    return side;
}

}  // namespace

void TAvOffsetMeter::TPass::See(int32_t frameNumber, double framePeriodMs) {
    // A lower frame number starts a new pass, so the pass start moves forward by the latest frame
    // number seen times the period. For example, 100 frames at 40 ms add 4000 ms.
    if (frameNumber < Frame) Start += Frame * framePeriodMs;  // the movie plays again
    Frame = frameNumber;
}

void TAvOffsetMeter::SoundStarted(const TWaveFormatEx& format, int32_t sequence,
                                  double framePeriodMs) {
    Format_ = format;
    Sequence_ = sequence;
    FramePeriodMs_ = framePeriodMs;
    Queued_ = 0;
    // Offsets_ is kept, so the summary spans every movie measured since the meter was made.
    Blocks_.clear();
    Delivered_ = {};
    Shown_ = {};
}

void TAvOffsetMeter::FrameDelivered(int32_t sequence, int32_t frameNumber) {
    if (sequence == Sequence_) Delivered_.See(frameNumber, FramePeriodMs_);
}

void TAvOffsetMeter::BlockQueued(int32_t firstSample, uint32_t bytes) {
    // Blocks are dropped before the first SoundStarted and when they are empty. A zero-byte block
    // would add nothing to Queued_.
    if (Sequence_ < 0 || bytes == 0) return;
    // Offset is Queued_ before this block, so blocks are in ascending, contiguous byte order since
    // the output opened.
    Blocks_.push_back({Queued_, Delivered_.Start, firstSample, bytes});
    Queued_ += bytes;
}

double TAvOffsetMeter::SampleTime(double sample) const {
    return Format_.SamplesPerSec > 0 ? sample * 1000.0 / Format_.SamplesPerSec : 0.0;
}

double TAvOffsetMeter::SoundTime(uint64_t playedBytes) {
    // Blocks wholly played before the newest are no longer needed.
    while (Blocks_.size() > 1 && Blocks_[1].Offset <= playedBytes) Blocks_.pop_front();
    if (Blocks_.empty() || Format_.BlockAlign == 0) return -1.0;
    const TQueued& block = Blocks_.front();
    // into is clamped at both ends. For example, with Offset 8000, Bytes 4000, FirstSample 2000,
    // BlockAlign 2 and playing at 22050 Hz, playedBytes 9000 gives into 1000, sample 2500 and
    // about 113.4 ms after PassStart. Counts past the block's end stop at its end.
    const uint64_t into =
        std::min<uint64_t>(playedBytes - std::min(playedBytes, block.Offset), block.Bytes);
    return block.PassStart +
           SampleTime(block.FirstSample + static_cast<double>(into) / Format_.BlockAlign);
}

void TAvOffsetMeter::Sample(int32_t sequence, int32_t frameNumber, uint64_t playedBytes) {
    if (Sequence_ < 0 || sequence != Sequence_ || frameNumber < 1 || FramePeriodMs_ <= 0) return;
    // More than was queued: a count taken before the output opened for this movie.
    if (playedBytes > Queued_) return;
    // Shown_ must see the frame before the picture time below is read, so a new pass moves
    // Shown_.Start first.
    Shown_.See(frameNumber, FramePeriodMs_);
    const double sound = SoundTime(playedBytes);
    if (sound < 0) return;
    Offsets_.push_back(sound - (Shown_.Start + (frameNumber - 1) * FramePeriodMs_));
}

double TAvOffsetMeter::BytesToMs(uint64_t bytes) const {
    return Format_.BlockAlign > 0 ? SampleTime(double(bytes) / Format_.BlockAlign) : 0.0;
}

TAvSummary TAvOffsetMeter::Summary() const {
    std::vector<double> lead;
    std::vector<double> lag;
    // An offset of exactly zero counts as lead.
    for (double offset : Offsets_) (offset >= 0 ? lead : lag).push_back(std::fabs(offset));
    TAvSummary summary;
    summary.Samples = static_cast<long>(Offsets_.size());
    summary.Lead = SideOf(std::move(lead), 1.0);
    summary.Lag = SideOf(std::move(lag), -1.0);
    return summary;
}

}  // namespace torvane
