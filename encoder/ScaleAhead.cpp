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
      Thread_([this] { Run(); }) {}

TScaleAhead::~TScaleAhead() {
    {
        const std::lock_guard lock(Lock_);
        Stopping_ = true;
    }
    Changed_.notify_all();
    Thread_.join();
}

void TScaleAhead::Run() {
    try {
        TFramePtr held(av_frame_alloc());
        if (!held) throw TEncodeError(TEncodeError::Failed, "out of memory");
        int64_t heldTick = 0, heldLength = 0;
        int pictures = 0;
        const AVFrame* frame = nullptr;
        int64_t tick = 0, length = 0;
        TDecodeAhead ahead(Source_);
        while (ahead.Next(frame, tick, length)) {
            if (pictures++ > 0) {
                tick = std::max(tick, heldTick);  // times never go back
                Cover(*held, heldTick, tick);
            }
            av_frame_unref(held.get());
            if (av_frame_ref(held.get(), frame) < 0)
                throw TEncodeError(TEncodeError::Failed, "out of memory");
            heldTick = tick;
            heldLength = length;
            if (tick >= CutEnd_) break;
        }
        if (pictures == 1)  // a still picture
            Cover(*held, 0, StillTicks_);
        else if (pictures > 1)
            Cover(*held, heldTick, heldTick + (heldLength > 0 ? heldLength : LastLength_));
    } catch (const TStopped&) {
    } catch (...) {
        const std::lock_guard lock(Lock_);
        Error_ = std::current_exception();
    }
    {
        const std::lock_guard lock(Lock_);
        Ended_ = true;
    }
    Changed_.notify_all();
}

void TScaleAhead::Cover(const AVFrame& frame, int64_t from, int64_t to) {
    if (to > from) LastLength_ = to - from;
    TScaled scaled;
    scaled.Cover.Start = std::max(from, CutStart_);
    scaled.Cover.End = std::min(to, CutEnd_);
    if (scaled.Cover.Shown() && !Scaler_.Scale(frame, scaled.Picture))
        throw TEncodeError(TEncodeError::BadInput, Input_ + ": its pictures cannot be converted");
    if (!Hand(std::move(scaled))) throw TStopped();
}

bool TScaleAhead::Hand(TScaled scaled) {
    std::unique_lock lock(Lock_);
    Changed_.wait(lock, [this] { return Ready_.size() < Depth || Stopping_; });
    if (Stopping_) return false;
    Ready_.push_back(std::move(scaled));
    lock.unlock();
    Changed_.notify_all();
    return true;
}

bool TScaleAhead::Next(TCover& cover, const TLinearPicture*& picture) {
    std::unique_lock lock(Lock_);
    Changed_.wait(lock, [this] { return !Ready_.empty() || Ended_; });
    if (Ready_.empty()) {
        if (Error_) std::rethrow_exception(Error_);
        return false;
    }
    Current_ = std::move(Ready_.front());
    Ready_.pop_front();
    lock.unlock();
    Changed_.notify_all();
    cover = Current_.Cover;
    picture = cover.Shown() ? &Current_.Picture : nullptr;
    return true;
}

}  // namespace torvane
