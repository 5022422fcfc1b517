/*
 * Keeps each address's failed-login times oldest first. Refused and Failed first trim times that
 * are WindowSeconds old or older, so a deque holds only the current window and its size is the
 * count compared with MaxFailures.
 */
#include "web/LoginLimiter.h"

namespace torvane {

void TLoginLimiter::Forget(std::deque<double>& times, double now) const {
    while (!times.empty() && now - times.front() >= WindowSeconds) times.pop_front();
}

bool TLoginLimiter::Refused(const std::string& address, double now) {
    const auto found = Failures_.find(address);
    if (found == Failures_.end()) return false;
    Forget(found->second, now);
    if (found->second.empty()) {
        Failures_.erase(found);
        return false;
    }
    return static_cast<int>(found->second.size()) >= MaxFailures;
}

void TLoginLimiter::Failed(const std::string& address, double now) {
    std::deque<double>& times = Failures_[address];
    Forget(times, now);
    times.push_back(now);
    // Only past 10000 addresses does it sweep them all, erasing those left empty; the current
    // address just gained a time, so it stays.
    if (Failures_.size() > 10000) {  // a flood of addresses: keep the map small
        for (auto it = Failures_.begin(); it != Failures_.end();) {
            Forget(it->second, now);
            it = it->second.empty() ? Failures_.erase(it) : std::next(it);
        }
    }
}

}  // namespace torvane
