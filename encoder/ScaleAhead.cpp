/*
 * Runs, on the scaling thread, the loop that turns decoded frames into covers. Each frame is held
 * until the next frame's tick closes its span, then scaled and handed on. The loop ends at the
 * input's end or at the first frame at or past the cut's end. The last held frame then gets its
 * own length, or the still length when it was the only picture. Next reads the handed items in
 * order on the caller's thread.
 */
#include "encoder/ScaleAhead.h"

#include <algorithm>

#include "encoder/DecodeAhead.h"
#include "encoder/EncodeError.h"
#include "encoder/VideoSource.h"

namespace torvane {

namespace {

// Thrown on the scaling thread when the caller wants no more covers.
struct TStopped {};

}  // namespace

TScaleAhead::TScaleAhead(TVideoSource& source, TFit fit, std::array<uint8_t, 3> background,
                         int64_t cutStart, int64_t cutEnd, int64_t stillTicks, std::string input)
    : Source_(source),
      Scaler_(fit, background),
      CutStart_(cutStart),
      CutEnd_(cutEnd),
      StillTicks_(stillTicks),
      Input_(std::move(input)),
      Ahead_(Depth, [this](TAhead<TScaled>& ahead) { Run(ahead); }) {}

void TScaleAhead::Run(TAhead<TScaled>& ahead) {
    try {
        TFramePtr held(av_frame_alloc());
        if (!held) throw TEncodeError(TEncodeError::Failed, "out of memory");
        int64_t heldTick = 0, heldLength = 0;
        int pictures = 0;
        const AVFrame* frame = nullptr;
        int64_t tick = 0, length = 0;
        TDecodeAhead decoded(Source_);
        while (decoded.Next(frame, tick, length)) {
            // The first frame is only held; each later one closes the held frame's span [heldTick,
            // tick).
            if (pictures++ > 0) {
                tick = std::max(tick, heldTick);  // times never go back
                Cover(ahead, *held, heldTick, tick);
            }
            av_frame_unref(held.get());
            if (av_frame_ref(held.get(), frame) < 0)
                throw TEncodeError(TEncodeError::Failed, "out of memory");
            heldTick = tick;
            heldLength = length;
            // Example: CutEnd_ 100, frames at 90 and 110: the frame at 110 cuts the first cover to
            // [90, 100), and its own cover ends up empty.
            if (tick >= CutEnd_) break;
        }
        // A lone picture covers [0, StillTicks_) whatever its own tick.
        if (pictures == 1)  // a still picture
            Cover(ahead, *held, 0, StillTicks_);
        else if (pictures > 1)
            Cover(ahead, *held, heldTick, heldTick + (heldLength > 0 ? heldLength : LastLength_));
    } catch (const TStopped&) {
    }
}

void TScaleAhead::Cover(TAhead<TScaled>& ahead, const AVFrame& frame, int64_t from, int64_t to) {
    // Kept for a last frame that reports no length: it reuses the span of the cover before.
    if (to > from) LastLength_ = to - from;
    TScaled scaled;
    scaled.Cover.Start = std::max(from, CutStart_);
    scaled.Cover.End = std::min(to, CutEnd_);
    // A cover outside the cut skips scaling and carries an empty picture.
    if (scaled.Cover.Shown() && !Scaler_.Scale(frame, scaled.Picture))
        throw TEncodeError(TEncodeError::BadInput, Input_ + ": its pictures cannot be converted");
    // Hand fails once the caller stops; TStopped unwinds Run out of the decode loop.
    if (!ahead.Hand(std::move(scaled))) throw TStopped();
}

bool TScaleAhead::Next(TCover& cover, const TLinearPicture*& picture) {
    const TScaled* scaled = Ahead_.Next();
    if (!scaled) return false;
    cover = scaled->Cover;
    picture = cover.Shown() ? &scaled->Picture : nullptr;
    return true;
}

}  // namespace torvane
