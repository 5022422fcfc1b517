/*
 * A deque under a mutex, taken from in arrival order. Each accepted message signals the condition
 * variable for a waiting WaitTake and then calls the optional wake handler. Post respects the
 * capacity, while PostAlways and Push do not.
 */
#include "platform/MessageQueue.h"

namespace torvane {

TMessageQueue::TMessageQueue(std::size_t capacity) : Capacity_(capacity) {}

bool TMessageQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard lock(Lock_);
        // With the default capacity of 35, a Post made while 35 messages wait is refused. Messages
        // pushed by PostAlways count toward the size too, so they can cause Post to refuse.
        if (Messages_.size() >= Capacity_) return false;
        Messages_.push_back({message, wParam, lParam});
    }
    // The notify and the wake handler run after the lock is released. A woken taker then does not
    // block on it at once, and a handler that calls Pending or TryTake does not deadlock on the
    // non-recursive mutex.
    Arrived_.notify_one();
    if (Wake_) Wake_();
    return true;
}

void TMessageQueue::PostAlways(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Push({message, wParam, lParam});
}

void TMessageQueue::Push(const TWindowMessage& message) {
    {
        std::lock_guard lock(Lock_);
        Messages_.push_back(message);
    }
    Arrived_.notify_one();
    if (Wake_) Wake_();
}

std::optional<TWindowMessage> TMessageQueue::TryTake() {
    std::lock_guard lock(Lock_);
    if (Messages_.empty()) return std::nullopt;
    TWindowMessage message = Messages_.front();
    Messages_.pop_front();
    return message;
}

std::optional<TWindowMessage> TMessageQueue::WaitTake(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Lock_);
    // The predicate covers spurious wake-ups and messages already waiting before the call. The
    // result is false only when the queue is still empty at the timeout.
    if (!Arrived_.wait_for(lock, timeout, [this] { return !Messages_.empty(); }))
        return std::nullopt;
    TWindowMessage message = Messages_.front();
    Messages_.pop_front();
    return message;
}

std::size_t TMessageQueue::Pending() const {
    std::lock_guard lock(Lock_);
    return Messages_.size();
}

void TMessageQueue::SetWakeHandler(std::function<void()> wake) {
    // Wake_ is read by Post without the lock, so it must be set before any thread posts.
    Wake_ = std::move(wake);
}

}  // namespace torvane
