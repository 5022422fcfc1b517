#pragma once
// SIGINT, SIGTERM and SIGHUP turned into a request to stop: a long subcommand (export, encode)
// watches Requested(), stops at its next step, removes what it had begun to write and ends with
// ExitStatus() (128 + the signal's number, as a shell reports a process the signal ended).
//
// Threads: Install on the main thread before the work starts; the handler only stores the
// signal's number (async-signal-safe); Requested() and Signal() from any thread.

#include <atomic>

namespace torvane::tool {

class TInterruptSignals {
  public:
    // Catches the three signals for the rest of the process.
    static void Install();
    // The number of the first signal caught, 0 for none.
    static int Signal() { return Caught_.load(std::memory_order_relaxed); }
    static bool Requested() { return Signal() != 0; }
    // The flag to hand to work that polls a std::atomic<bool>.
    static const std::atomic<bool>& Flag() { return Flag_; }
    static int ExitStatus() { return 128 + Signal(); }

  private:
    static void OnSignal(int signal);
    static std::atomic<int> Caught_;
    static std::atomic<bool> Flag_;
};

}  // namespace torvane::tool
