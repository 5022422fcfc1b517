#pragma once
// What the web server counted, for tests and benchmarks. Written on the server's thread, read
// from any thread.

#include <atomic>
#include <cstdint>
#include <functional>

namespace torvane {

struct TWebCounters {
    std::atomic<uint64_t> PicturesSent{0};
    std::atomic<uint64_t> PicturesSkipped{0};  // not sent to a client with too much unsent
    std::atomic<uint64_t> LiveClients{0};
    // Called on the server's thread when a tick's picture has been handed to every live
    // client's socket (set before the server starts; benchmarks time tick to wire with it).
    std::function<void(uint64_t tick)> OnSent;
    // Called on the server's thread when it takes a tick's picture, before the fan-out starts
    // (benchmarks split tick to wire into the wake-up and the fan-out with it).
    std::function<void(uint64_t tick)> OnWoken;
};

}  // namespace torvane
