#include "platform/PeriodicTimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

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

// Real-time priority keeps ticks on time when the machine is busy. Without the right to it the
// timer still works, only with more jitter, so a refusal is not reported.
bool AskForRealtime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace

TPeriodicTimer::~TPeriodicTimer() {
    Kill();
}

bool TPeriodicTimer::Start(unsigned periodMs, TCallback callback, TLatenessProbe probe) {
    if (Running() || periodMs == 0 || !callback) return false;
    Callback_ = std::move(callback);
    Probe_ = std::move(probe);
    Stop_ = false;
    Ticks_ = 0;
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
    int64_t deadline = MonotonicNs() + periodNs;
    while (!Stop_.load(std::memory_order_acquire)) {
        const timespec wake = FromNs(deadline);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
            // EINTR: sleep on to the same deadline
        }
        if (Stop_.load(std::memory_order_acquire)) break;
        if (Probe_) Probe_(MonotonicNs() - deadline);
        Ticks_.fetch_add(1, std::memory_order_relaxed);
        Callback_();
        deadline += periodNs;
    }
}

}  // namespace torvane
