#include "platform/PeriodicTimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <system_error>

namespace torvane {
namespace {

constexpr int64_t NsPerSecond = 1'000'000'000;

int64_t ToNs(const timespec& t) {
    return t.tv_sec * NsPerSecond + t.tv_nsec;
}

timespec FromNs(int64_t ns) {
    return {static_cast<time_t>(ns / NsPerSecond), static_cast<long>(ns % NsPerSecond)};
}

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ToNs(now);
}

void SleepUntilNs(int64_t deadline) {
    const timespec wake = FromNs(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
        // EINTR: sleep on to the same deadline
    }
}

// Real-time priority keeps ticks on time when the machine is busy. Without the right to it the
// timer still works, only with more jitter, so a refusal is not reported. SCHED_RESET_ON_FORK:
// every thread created from this one (by the callback, or by a library such as Qt starting its
// thread pool there) starts with normal scheduling instead of inheriting the real-time policy.
bool AskForRealtime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

}  // namespace

TPeriodicTimer::TClock TPeriodicTimer::MonotonicClock() {
    return {&MonotonicNs, &SleepUntilNs};
}

TPeriodicTimer::TPeriodicTimer(TClock clock) : Clock_(std::move(clock)) {}

TPeriodicTimer::~TPeriodicTimer() {
    Kill();
}

bool TPeriodicTimer::Start(unsigned periodMs, TCallback callback, TLatenessProbe probe,
                           TSkipReport skipped) {
    if (Running() || periodMs == 0 || !callback) return false;
    Callback_ = std::move(callback);
    Probe_ = std::move(probe);
    Skip_ = std::move(skipped);
    Stop_ = false;
    Ticks_ = 0;
    Skipped_ = 0;
    try {
        Thread_ = std::thread([this, periodMs] { Run(int64_t{periodMs} * 1'000'000); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TPeriodicTimer::Kill() {
    if (!Thread_.joinable()) return;
    Stop_ = true;
    Thread_.join();
}

void TPeriodicTimer::Run(int64_t periodNs) {
    Realtime_ = AskForRealtime();
    int64_t deadline = Clock_.Now() + periodNs;
    while (!Stop_.load(std::memory_order_acquire)) {
        Clock_.SleepUntil(deadline);
        if (Stop_.load(std::memory_order_acquire)) break;
        const int64_t late = Clock_.Now() - deadline;
        if (late > MaxLatePeriods * periodNs) {
            // Resume on the latest deadline passed; the ones before it are not made up for.
            const int64_t passed = late / periodNs;
            deadline += passed * periodNs;
            Skipped_.fetch_add(static_cast<uint64_t>(passed), std::memory_order_relaxed);
            if (Skip_) Skip_(static_cast<uint32_t>(std::min<int64_t>(passed, UINT32_MAX)));
        }
        if (Probe_) Probe_(Clock_.Now() - deadline);
        Ticks_.fetch_add(1, std::memory_order_relaxed);
        Callback_();
        deadline += periodNs;
    }
}

}  // namespace torvane
