#include "platform/PosixTimerService.h"

namespace torvane {

uint32_t TPosixTimerService::SetEvent(unsigned periodMs, std::function<void()> tick) {
    auto timer = std::make_unique<TPeriodicTimer>();
    if (!timer->Start(periodMs, std::move(tick))) return 0;
    std::lock_guard lock(Lock_);
    const uint32_t id = NextId_++;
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
