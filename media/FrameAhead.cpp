#include "media/FrameAhead.h"

#include "media/MediaError.h"

namespace torvane {

TFrameAhead::TFrameAhead(TFrameSource& source) : Source_(source), Thread_([this] { Read(); }) {}

TFrameAhead::~TFrameAhead() {
    {
        const std::lock_guard lock(Lock_);
        Stopping_ = true;
    }
    Changed_.notify_all();
    Thread_.join();
}

void TFrameAhead::Read() {
    try {
        for (;;) {
            const AVFrame* frame = nullptr;
            TPicture picture;
            if (!Source_.Next(frame, picture.Tick, picture.Length)) break;
            // A reference to the decoder's buffers, which stay ours until it is dropped.
            picture.Frame.reset(av_frame_clone(frame));
            if (!picture.Frame)
                throw TMediaError(TMediaError::OutOfMemory, "", "out of memory", AVERROR(ENOMEM));
            std::unique_lock lock(Lock_);
            Changed_.wait(lock, [this] { return Ready_.size() < Depth || Stopping_; });
            if (Stopping_) return;
            Ready_.push_back(std::move(picture));
            lock.unlock();
            Changed_.notify_all();
        }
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

bool TFrameAhead::Next(const AVFrame*& frame, int64_t& tick, int64_t& length) {
    std::unique_lock lock(Lock_);
    Changed_.wait(lock, [this] { return !Ready_.empty() || Ended_; });
    if (Ready_.empty()) {
        Current_ = {};
        if (Error_) std::rethrow_exception(Error_);
        return false;
    }
    Current_ = std::move(Ready_.front());
    Ready_.pop_front();
    lock.unlock();
    Changed_.notify_all();
    frame = Current_.Frame.get();
    tick = Current_.Tick;
    length = Current_.Length;
    return true;
}

}  // namespace torvane
