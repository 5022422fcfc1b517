#pragma once
#include <cstdint>
#include <functional>
#include <utility>

namespace torvane {

// The engine's source of periodic timers: SetEvent starts a periodic timer and returns its id,
// or 0 when no timer could be started; KillEvent stops it and waits for its thread.
// Threads: the owner's thread; the tick callback runs on a timer thread.
class TTimerService {
  public:
    virtual ~TTimerService() = default;
    virtual uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) = 0;
    virtual void KillEvent(uint32_t id) = 0;
    // As SetEvent; in addition `skipped` is told, on the timer thread, how many ticks were passed
    // over when a tick came more than two periods late (TPeriodicTimer). A service that never
    // passes ticks over never calls it.
    virtual uint32_t SetEventCountingSkips(unsigned periodMs, std::function<void()> tick,
                                           std::function<void(uint32_t skipped)> skipped) {
        (void)skipped;
        return SetEvent(periodMs, std::move(tick));
    }
};

}  // namespace torvane
