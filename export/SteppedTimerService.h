#pragma once
// A timer service whose periodic timers tick only when the export says so (Step), on the export's
// own thread: the engine is paced by the export instead of by the clock, one tick per output frame.
//
// Threads: SetEvent and KillEvent on the engine's window thread (the export's), Step on the same.

#include <functional>
#include <map>
#include <mutex>

#include "platform/TimerService.h"

namespace torvane {

class TSteppedTimerService : public TTimerService {
  public:
    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override {
        std::lock_guard lock(Lock_);
        Timers_[NextId_] = std::move(tick);
        PeriodMs_ = periodMs;
        return NextId_++;
    }
    void KillEvent(uint32_t id) override {
        std::lock_guard lock(Lock_);
        Timers_.erase(id);
    }
    // One tick of every live timer.
    void Step() {
        std::map<uint32_t, std::function<void()>> timers;
        {
            std::lock_guard lock(Lock_);
            timers = Timers_;
        }
        for (auto& [id, tick] : timers) tick();
    }
    // The period of the timer set last (ms); 0 before any.
    unsigned PeriodMs() const {
        std::lock_guard lock(Lock_);
        return PeriodMs_;
    }

  private:
    mutable std::mutex Lock_;
    std::map<uint32_t, std::function<void()>> Timers_;
    uint32_t NextId_ = 1;
    unsigned PeriodMs_ = 0;
};

}  // namespace torvane
