#pragma once
#include <atomic>

#include "platform/Clock.h"

namespace torvane::test {

// Fixes TimeGetTime and the local time for its lifetime; both can be moved by the test.
class TFixedClock {
  public:
    explicit TFixedClock(uint32_t ms = 1000, TLocalTime local = {2026, 12, 16, 12, 0, 0, 0})
        : Ms_(ms), Local_(local) {
        SetTimeGetTimeSource([this] { return Ms_.load(); });
        SetLocalTimeSource([this] { return Local_; });
    }
    ~TFixedClock() {
        SetTimeGetTimeSource({});
        SetLocalTimeSource({});
    }
    void SetMs(uint32_t ms) { Ms_ = ms; }
    void SetLocal(const TLocalTime& local) { Local_ = local; }  // set while no other thread reads

  private:
    std::atomic<uint32_t> Ms_;
    TLocalTime Local_;
};

}  // namespace torvane::test
