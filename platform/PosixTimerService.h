#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/PeriodicTimer.h"
#include "platform/TimerService.h"

namespace torvane {

// Periodic timers on TPeriodicTimer threads; ids count up from 1.
class TPosixTimerService : public TTimerService {
  public:
    // Told, on a timer's thread, how late each tick of a timer of that period woke (for
    // measuring the timers; may be empty).
    using TLatenessProbe = std::function<void(unsigned periodMs, int64_t lateNs)>;

    TPosixTimerService() = default;
    explicit TPosixTimerService(TLatenessProbe probe) : Probe_(std::move(probe)) {}

    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override;
    uint32_t SetEventCountingSkips(unsigned periodMs, std::function<void()> tick,
                                   std::function<void(uint32_t)> skipped) override;
    void KillEvent(uint32_t id) override;

  private:
    const TLatenessProbe Probe_;
    std::mutex Lock_;
    uint32_t NextId_ = 1;                                         // guarded by Lock_
    std::map<uint32_t, std::unique_ptr<TPeriodicTimer>> Timers_;  // guarded by Lock_
};

}  // namespace torvane
