#pragma once
// A snapshot of the frame ring's queue and timing counters, as the statistic window and the
// headless player show them. Plain data; any thread.

#include <cstdint>

namespace torvane {

struct TFrameRing;

struct TEngineStatistics {
    int32_t QueueCount = 0;       // frames in the play queue, 0..35
    int32_t QueuedTicks = 0;      // ticks of committed frames not yet played
    uint16_t TickCount = 0;       // timer ticks, wrapping at 65536
    int32_t WindowCount = 0;      // announced slots not yet delivered
    int32_t LastFrameNumber = 0;  // of the frame announced last; -12300 after a refused post
    int32_t QueueTail = 0;
    int32_t QueueHead = 0;
    int32_t TailEntry = -1;  // the play queue's entry at QueueTail (-1: empty)
    int32_t HeadEntry = -1;  // the play queue's entry at QueueHead (-1: empty)
    int32_t MissCount = 0;   // due ticks that found the queue empty (since the last movie change)
    int32_t FailCount = 0;   // announcements the window's queue refused
    uint32_t SkippedTicks = 0;  // timer ticks passed over after stalls
    int32_t Countdown = 0;      // ticks left of the hold of the frame on show
};

// Reads the counters one by one (they need not agree with each other) and the two queue entries
// under the ring's lock. Any thread.
TEngineStatistics ReadStatistics(TFrameRing& ring);

}  // namespace torvane
