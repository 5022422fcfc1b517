/*
 * Add keeps one picture back with its tick count, growing that count while equal pictures follow,
 * and Flush cuts the count into encoder frames of at most MaxHold ticks each. Fits_ turns false at
 * the first frame the encoder rejects, and from then on both return false.
 */
#include "encoder/MovieAssembler.h"

#include <algorithm>
#include <cmath>

namespace torvane {

// NextBlock_ starts at blockTicks, so tick 0 opens no block through the check in Flush.
TMovieAssembler::TMovieAssembler(double blockTicks, TFrameSink sink)
    : BlockTicks_(blockTicks), Sink_(std::move(sink)), NextBlock_(blockTicks) {}

bool TMovieAssembler::Add(const TPanelPicture& picture, int64_t ticks) {
    if (!Fits_) return false;
    if (ticks <= 0) return true;
    if (Pending_ && *Pending_ == picture) {
        PendingTicks_ += ticks;
        return true;
    }
    if (!Flush()) return false;
    Pending_ = picture;
    PendingTicks_ = ticks;
    return true;
}

bool TMovieAssembler::Flush() {
    if (!Fits_) return false;
    for (; Pending_ && PendingTicks_ > 0;) {
        const auto hold = static_cast<uint8_t>(std::min<int64_t>(PendingTicks_, img::MaxHold));
        bool newBlock = false;
        // With BlockTicks_ 30 and Position_ 35, this frame opens a block and NextBlock_ becomes
        // (floor(35 / 30) + 1) * 30 = 60.
        if (BlockTicks_ > 0 && static_cast<double>(Position_) >= NextBlock_) {
            newBlock = true;
            NextBlock_ =
                (std::floor(static_cast<double>(Position_) / BlockTicks_) + 1) * BlockTicks_;
        }
        // The second and later pieces repaint nothing: the picture is the one just added.
        if (!Encoder_.AddFrame(*Pending_, hold, newBlock)) {
            Fits_ = false;
            return false;
        }
        if (Sink_) Sink_(*Pending_, hold);
        Position_ += hold;
        PendingTicks_ -= hold;
    }
    Pending_.reset();
    return true;
}

}  // namespace torvane
