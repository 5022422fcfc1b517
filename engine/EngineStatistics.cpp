/*
 * Copies the frame ring's atomic counters into a TEngineStatistics snapshot for display, and takes
 * the ring's lock only to read the two queue entries.
 */
#include "engine/EngineStatistics.h"

#include <algorithm>
#include <mutex>

#include "engine/FrameRing.h"

namespace torvane {

TEngineStatistics ReadStatistics(TFrameRing& ring) {
    TEngineStatistics s;
    s.QueueCount = ring.QueueCount.load();
    s.QueuedTicks = ring.QueuedTicks.load();
    s.TickCount = ring.TickCount.load();
    s.WindowCount = ring.WindowCount.load();
    s.LastFrameNumber = ring.LastFrameNumber.load();
    s.QueueTail = ring.QueueTail.load();
    s.QueueHead = ring.QueueHead.load();
    {
        // The queue entries are plain values written under the lock.
        std::lock_guard lock(ring.Lock);
        // Head and tail were loaded before the lock and may have moved since; clamping keeps each
        // index inside the 0..RingSlots-1 array.
        s.TailEntry = ring.Queue[std::clamp(s.QueueTail, 0, RingSlots - 1)];
        s.HeadEntry = ring.Queue[std::clamp(s.QueueHead, 0, RingSlots - 1)];
    }
    s.MissCount = ring.MissCount.load();
    s.FailCount = ring.FailCount.load();
    s.SkippedTicks = ring.SkippedTicks.load();
    s.Countdown = ring.Countdown.load();
    return s;
}

}  // namespace torvane
