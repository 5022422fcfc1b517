#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace torvane {

// A periodic callback on a thread of its own, paced by absolute deadlines on the monotonic clock
// (deadline n = start + n x period), so that lateness of one tick never shifts the next ones.
// A tick that is late is still delivered; none is skipped.
//
// The thread asks for SCHED_FIFO and keeps normal scheduling when that is refused.
//
// Threads: Start and Kill from one owning thread, never from inside the callback (Kill joins the
// timer thread). The callback runs on the timer thread.
class TPeriodicTimer {
  public:
    using TCallback = std::function<void()>;
    // Called on the timer thread before each callback with how late the tick woke, in ns.
    using TLatenessProbe = std::function<void(int64_t lateNs)>;

    TPeriodicTimer() = default;
    ~TPeriodicTimer();
    TPeriodicTimer(const TPeriodicTimer&) = delete;
    TPeriodicTimer& operator=(const TPeriodicTimer&) = delete;

    // Starts ticking every periodMs milliseconds. False when already running, when the period is
    // 0 or when no thread could be started.
    bool Start(unsigned periodMs, TCallback callback, TLatenessProbe probe = {});
    // Stops ticking and waits for the timer thread; a callback in progress finishes first.
    void Kill();

    bool Running() const { return Thread_.joinable(); }
    // Whether the timer thread got real-time scheduling; meaningful once the first tick ran.
    bool RealtimeGranted() const { return Realtime_.load(); }
    uint64_t Ticks() const { return Ticks_.load(); }

  private:
    void Run(int64_t periodNs);

    std::thread Thread_;
    std::atomic<bool> Stop_{false};
    std::atomic<bool> Realtime_{false};
    std::atomic<uint64_t> Ticks_{0};
    TCallback Callback_;    // written before the thread starts
    TLatenessProbe Probe_;  // written before the thread starts
};

}  // namespace torvane
