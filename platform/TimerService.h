#pragma once
#include <cstdint>
#include <functional>

namespace torvane {

// The engine's source of periodic timers: SetEvent starts a periodic timer and returns its id,
// or 0 when no timer could be started; KillEvent stops it and waits for its thread.
// Threads: the owner's thread; the tick callback runs on a timer thread.
class TTimerService {
  public:
    virtual ~TTimerService() = default;
    virtual uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) = 0;
    virtual void KillEvent(uint32_t id) = 0;
};

}  // namespace torvane
