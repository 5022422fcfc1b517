#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "platform/PeriodicTimer.h"
#include "platform/TimerService.h"

namespace torvane {

// Periodic timers on TPeriodicTimer threads; ids count up from 1.
class TPosixTimerService : public TTimerService {
  public:
    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override;
    uint32_t SetEventCountingSkips(unsigned periodMs, std::function<void()> tick,
                                   std::function<void(uint32_t)> skipped) override;
    void KillEvent(uint32_t id) override;

  private:
    std::mutex Lock_;
    uint32_t NextId_ = 1;                                         // guarded by Lock_
    std::map<uint32_t, std::unique_ptr<TPeriodicTimer>> Timers_;  // guarded by Lock_
};

}  // namespace torvane
