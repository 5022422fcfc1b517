#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/TimerService.h"

namespace torvane::test {

// A timer service whose ticks the test gives by hand (Tick), on the test's thread. Remembers the
// period of every timer asked for; FailNext makes the next SetEvent fail as when no timer is free.
class TManualTimerService : public TTimerService {
  public:
    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override {
        std::lock_guard lock(Lock_);
        ++Starts_;
        Periods_.push_back(periodMs);
        if (FailNext_) {
            FailNext_ = false;
            return 0;
        }
        Timers_[NextId_] = {periodMs, std::move(tick)};
        return NextId_++;
    }
    void KillEvent(uint32_t id) override {
        std::lock_guard lock(Lock_);
        Timers_.erase(id);
    }
    // One tick of every live timer.
    void Tick() {
        std::vector<std::function<void()>> ticks;
        {
            std::lock_guard lock(Lock_);
            for (auto& [id, timer] : Timers_) ticks.push_back(timer.Tick);
        }
        for (auto& tick : ticks) tick();
    }
    int LiveTimers() const {
        std::lock_guard lock(Lock_);
        return static_cast<int>(Timers_.size());
    }
    unsigned Period() const {
        std::lock_guard lock(Lock_);
        return Timers_.empty() ? 0 : Timers_.begin()->second.Period;
    }
    // The periods of every SetEvent so far, refused ones included.
    std::vector<unsigned> Periods() const {
        std::lock_guard lock(Lock_);
        return Periods_;
    }
    int Starts() const {
        std::lock_guard lock(Lock_);
        return Starts_;
    }
    void FailNext() {
        std::lock_guard lock(Lock_);
        FailNext_ = true;
    }

  private:
    struct TTimer {
        unsigned Period = 0;
        std::function<void()> Tick;
    };
    mutable std::mutex Lock_;
    std::map<uint32_t, TTimer> Timers_;
    uint32_t NextId_ = 1;
    int Starts_ = 0;
    std::vector<unsigned> Periods_;
    bool FailNext_ = false;
};

}  // namespace torvane::test
