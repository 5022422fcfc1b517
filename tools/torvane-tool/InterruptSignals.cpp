/*
 * Records the first of SIGINT, SIGTERM or SIGHUP in two lock-free statics, which the handler set
 * by Install writes and any thread polls.
 */
#include "tools/torvane-tool/InterruptSignals.h"

#include <signal.h>

namespace torvane::tool {

std::atomic<int> TInterruptSignals::Caught_{0};
std::atomic<bool> TInterruptSignals::Flag_{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void TInterruptSignals::OnSignal(int signal) {
    int none = 0;
    // Succeeds only while Caught_ is 0, so a later signal never overwrites the first; SIGINT then
    // SIGTERM keeps 2, giving exit status 130.
    Caught_.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    Flag_.store(true, std::memory_order_relaxed);
}

void TInterruptSignals::Install() {
    struct sigaction action {};
    action.sa_handler = [](int signal) { OnSignal(signal); };
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls, so the work runs on until it polls the flag.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace torvane::tool
