#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/MessagePoster.h"

namespace torvane {

// The window thread's message queue. Post never blocks and refuses once Capacity messages wait
// undelivered, so a window that falls behind shows up as refused posts rather than as a stall of
// the posting thread. PostAlways is for notifications that must never be lost (finished wave
// blocks): it ignores the capacity.
//
// Threads: Post/PostAlways from any thread; TryTake/WaitTake from the window thread.
// The wake handler runs on the posting thread after each accepted message, outside the lock; a
// GUI uses it to schedule a drain on its own thread.
class TMessageQueue : public TMessagePoster {
  public:
    static constexpr std::size_t DefaultCapacity = 35;

    explicit TMessageQueue(std::size_t capacity = DefaultCapacity);

    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostAlways(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    std::optional<TWindowMessage> TryTake();
    std::optional<TWindowMessage> WaitTake(std::chrono::milliseconds timeout);

    std::size_t Pending() const;
    std::size_t Capacity() const { return Capacity_; }
    void SetWakeHandler(std::function<void()> wake);

  private:
    void Push(const TWindowMessage& message);

    const std::size_t Capacity_;
    mutable std::mutex Lock_;
    std::condition_variable Arrived_;
    std::deque<TWindowMessage> Messages_;  // guarded by Lock_
    std::function<void()> Wake_;           // set before posting starts
};

}  // namespace torvane
