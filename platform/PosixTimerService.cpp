/*
 * Maps ids to running TPeriodicTimer objects: each SetEvent call starts a timer thread of its own,
 * and KillEvent takes the timer out of the map before stopping it.
 */
#include "platform/PosixTimerService.h"

namespace torvane {

uint32_t TPosixTimerService::SetEvent(unsigned periodMs, std::function<void()> tick) {
    return SetEventCountingSkips(periodMs, std::move(tick), {});
}

uint32_t TPosixTimerService::SetEventCountingSkips(unsigned periodMs, std::function<void()> tick,
                                                   std::function<void(uint32_t)> skipped) {
    auto timer = std::make_unique<TPeriodicTimer>();
    std::function<void(int64_t)> probe;
    // Adds the timer's period to each lateness report, so one shared probe can tell the timers
    // apart.
    if (Probe_) probe = [this, periodMs](int64_t lateNs) { Probe_(periodMs, lateNs); };
    if (!timer->Start(periodMs, std::move(tick), std::move(probe), std::move(skipped))) return 0;
    std::lock_guard lock(Lock_);
    const uint32_t id = NextId_++;
    // After 0xFFFFFFFF the counter wraps to 0; skipping it keeps 0 free as the failure result.
    if (NextId_ == 0) NextId_ = 1;
    Timers_.emplace(id, std::move(timer));
    return id;
}

void TPosixTimerService::KillEvent(uint32_t id) {
    std::unique_ptr<TPeriodicTimer> timer;
    {
        std::lock_guard lock(Lock_);
        auto found = Timers_.find(id);
        if (found == Timers_.end()) return;
        timer = std::move(found->second);
        Timers_.erase(found);
    }
    timer->Kill();  // outside the lock: the tick may be running
}

}  // namespace torvane
