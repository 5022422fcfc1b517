#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace torvane {

// A periodic callback on a thread of its own, paced by absolute deadlines on the monotonic clock
// (deadline n = start + n x period), so that lateness of one tick never shifts the next ones.
// A tick up to two periods late is still delivered, and the ticks after it catch up. A tick more
// late than that (the process was stopped, the machine stalled) is not made up for: the timer
// resumes on the latest deadline passed, delivers that one tick, and counts the ticks passed over
// (SkippedTicks, and the skip report), so that a stall never ends in a burst of ticks.
//
// The timer thread asks for SCHED_FIFO and keeps normal scheduling when that is refused. Threads
// started from the timer thread (by the callback or by libraries it calls) do not inherit the
// real-time policy: they start with normal scheduling.
//
// Threads: Start and Kill from one owning thread, never from inside the callback (Kill joins the
// timer thread). The callback, the probe and the skip report run on the timer thread.
class TPeriodicTimer {
  public:
    using TCallback = std::function<void()>;
    // Called on the timer thread before each callback with how late the tick woke, in ns.
    using TLatenessProbe = std::function<void(int64_t lateNs)>;
    // Called on the timer thread, before the tick that resumes, with the ticks passed over.
    using TSkipReport = std::function<void(uint32_t skipped)>;

    // The clock the timer reads and sleeps on (nanoseconds of the monotonic clock); tests give
    // one of their own. Both are called on the timer thread only.
    struct TClock {
        std::function<int64_t()> Now;
        std::function<void(int64_t deadlineNs)> SleepUntil;  // returns at or after the deadline
    };
    static TClock MonotonicClock();

    // Ticks more than this many periods late are passed over.
    static constexpr int64_t MaxLatePeriods = 2;

    explicit TPeriodicTimer(TClock clock = MonotonicClock());
    ~TPeriodicTimer();
    TPeriodicTimer(const TPeriodicTimer&) = delete;
    TPeriodicTimer& operator=(const TPeriodicTimer&) = delete;

    // Starts ticking every periodMs milliseconds. False when already running, when the period is
    // 0 or when no thread could be started.
    bool Start(unsigned periodMs, TCallback callback, TLatenessProbe probe = {},
               TSkipReport skipped = {});
    // Stops ticking and waits for the timer thread; a callback in progress finishes first.
    void Kill();

    bool Running() const { return Thread_.joinable(); }
    // Whether the timer thread got real-time scheduling; meaningful once the first tick ran.
    bool RealtimeGranted() const { return Realtime_.load(); }
    uint64_t Ticks() const { return Ticks_.load(); }
    // Ticks passed over since Start.
    uint64_t SkippedTicks() const { return Skipped_.load(); }

  private:
    void Run(int64_t periodNs);

    TClock Clock_;
    std::thread Thread_;
    std::atomic<bool> Stop_{false};
    std::atomic<bool> Realtime_{false};
    std::atomic<uint64_t> Ticks_{0};
    std::atomic<uint64_t> Skipped_{0};
    TCallback Callback_;    // written before the thread starts
    TLatenessProbe Probe_;  // written before the thread starts
    TSkipReport Skip_;      // written before the thread starts
};

}  // namespace torvane
