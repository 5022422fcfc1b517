#pragma once
#include <cstdint>

namespace torvane {

// One message for the window thread.
struct TWindowMessage {
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

// Queues a message for the window thread without waiting for it.
// Any thread may call Post. A false result means the message was not queued (the queue is full);
// the caller decides what a refusal means.
class TMessagePoster {
  public:
    virtual ~TMessagePoster() = default;
    virtual bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // For notifications that must never be refused or lost (finished wave blocks). A poster whose
    // queue can refuse overrides this to bypass its limit.
    virtual void PostAlways(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        Post(message, wParam, lParam);
    }
};

}  // namespace torvane
