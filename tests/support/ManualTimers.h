#pragma once
// A timer service whose timers tick only when the test says so. SetEvent records the period and
// keeps the callback; Tick runs the callbacks of the live timers on the calling thread. Refuse
// makes the next SetEvent fail (no free timer).

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/TimerService.h"

namespace torvane::test {

class TManualTimers : public TTimerService {
  public:
    uint32_t SetEvent(unsigned periodMs, std::function<void()> tick) override {
        std::lock_guard lock(Lock_);
        Periods_.push_back(periodMs);
        if (RefuseNext_) {
            RefuseNext_ = false;
            return 0;
        }
        const uint32_t id = NextId_++;
        Live_[id] = std::move(tick);
        return id;
    }
    void KillEvent(uint32_t id) override {
        std::lock_guard lock(Lock_);
        Live_.erase(id);
    }
    void Tick() {
        std::vector<std::function<void()>> ticks;
        {
            std::lock_guard lock(Lock_);
            for (auto& [id, tick] : Live_) ticks.push_back(tick);
        }
        for (auto& tick : ticks) tick();
    }
    void Refuse() {
        std::lock_guard lock(Lock_);
        RefuseNext_ = true;
    }
    std::vector<unsigned> Periods() const {
        std::lock_guard lock(Lock_);
        return Periods_;
    }
    std::size_t LiveCount() const {
        std::lock_guard lock(Lock_);
        return Live_.size();
    }

  private:
    mutable std::mutex Lock_;
    uint32_t NextId_ = 1;
    std::map<uint32_t, std::function<void()>> Live_;
    std::vector<unsigned> Periods_;
    bool RefuseNext_ = false;
};

}  // namespace torvane::test
