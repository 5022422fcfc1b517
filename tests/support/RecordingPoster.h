/*
 * A fake message poster for tests. Post records under a lock unless refusals are pending, while
 * PostAlways records every time and ignores refusals. Messages copies the record, and TakeMessages
 * empties it.
 */
#pragma once
#include <mutex>
#include <utility>
#include <vector>

#include "platform/MessagePoster.h"

namespace torvane::test {

// A poster that records what it is given. RefuseNext(n) makes the next n posts fail; a refused
// post is not recorded.
class TRecordingPoster : public TMessagePoster {
  public:
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(Lock_);
        if (Refusals_ > 0) {
            // Each refusal uses up one pending count and adds one to the total refused.
            --Refusals_;
            ++Refused_;
            return false;
        }
        Messages_.push_back({message, wParam, lParam});
        return true;
    }
    void PostAlways(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(Lock_);
        Messages_.push_back({message, wParam, lParam});
    }
    void RefuseNext(int count) {
        std::lock_guard lock(Lock_);
        // The count is replaced, not added to: RefuseNext(2) followed by RefuseNext(1) refuses
        // just one post.
        Refusals_ = count;
    }
    std::vector<TWindowMessage> Messages() const {
        std::lock_guard lock(Lock_);
        return Messages_;
    }
    std::vector<TWindowMessage> TakeMessages() {
        std::lock_guard lock(Lock_);
        // Afterwards the record is empty, so the next call returns only messages posted after this
        // one.
        return std::exchange(Messages_, {});
    }
    int Refused() const {
        std::lock_guard lock(Lock_);
        return Refused_;
    }

  private:
    mutable std::mutex Lock_;
    std::vector<TWindowMessage> Messages_;
    // Refusals_ counts the refusals still pending, while Refused_ totals every post refused so
    // far.
    int Refusals_ = 0;
    int Refused_ = 0;
};

}  // namespace torvane::test
