// tick_jitter [TICKS]: runs the real periodic timer at 20 ms for TICKS ticks (default 3000) and
// prints how late each tick woke against its absolute deadline (p50, p99, max in microseconds),
// whether SCHED_FIFO was granted, and the mean period.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/PeriodicTimer.h"

// Starts a 20 ms TPeriodicTimer whose tick callback stamps the steady clock and whose lateness
// callback keeps the reported delay, both under one mutex and each capped at TICKS entries. The
// main thread sleeps on the condition variable until TICKS stamps exist, then kills the timer. It
// prints sorted lateness percentiles and derives the mean period from the first and last stamps.
int main(int argc, char** argv) {
    // The floor of 2 keeps ticks - 1, the divisor of the mean period, at least 1; a non-numeric
    // argument makes atoi return 0, which becomes 2.
    const int ticks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 3000;
    std::vector<int64_t> lateness;
    std::vector<std::chrono::steady_clock::time_point> stamps;
    lateness.reserve(ticks);
    stamps.reserve(ticks);
    std::mutex lock;
    std::condition_variable done;

    torvane::TPeriodicTimer timer;
    const bool started = timer.Start(
        20,
        [&] {
            std::lock_guard guard(lock);
            if (static_cast<int>(stamps.size()) < ticks) {
                stamps.push_back(std::chrono::steady_clock::now());
                // Notifies once, when the count reaches ticks; later ticks before Kill fail the
                // size check and are dropped.
                if (static_cast<int>(stamps.size()) == ticks) done.notify_one();
            }
        },
        [&](int64_t lateNs) {
            std::lock_guard guard(lock);
            if (static_cast<int>(lateness.size()) < ticks) lateness.push_back(lateNs);
        });
    if (!started) {
        std::fprintf(stderr, "tick_jitter: the timer did not start\n");
        return 2;
    }
    {
        std::unique_lock guard(lock);
        // The predicate covers a notification sent before the wait starts, and spurious wakeups.
        done.wait(guard, [&] { return static_cast<int>(stamps.size()) >= ticks; });
    }
    timer.Kill();

    std::vector<int64_t> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) {
        // The index is p times the count, rounded down and clamped to the last element; with 3000
        // samples, p 0.99 picks index 2970.
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))] / 1000.0;
    };
    const double spanMs =
        std::chrono::duration<double, std::milli>(stamps.back() - stamps.front()).count();
    // n stamps bound n - 1 periods; 3000 ticks spanning 59980 ms give a mean of 20.0 ms.
    const double meanPeriod = spanMs / (ticks - 1);
    std::printf("ticks %d\n", ticks);
    std::printf("lateness_us p50 %.1f p99 %.1f max %.1f\n", percentile(0.50), percentile(0.99),
                sorted.back() / 1000.0);
    std::printf("sched_fifo %s\n", timer.RealtimeGranted() ? "granted" : "refused");
    std::printf("mean_period_ms %.5f (error %.4f %%)\n", meanPeriod,
                (meanPeriod - 20.0) / 20.0 * 100.0);
    std::printf("ticks_delivered %llu\n", static_cast<unsigned long long>(timer.Ticks()));
    return 0;
}
