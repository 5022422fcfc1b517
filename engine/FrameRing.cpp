/*
 * Runs the frame ring's scheduler. Each tick step counts down the hold of the frame on show. When
 * the hold runs out, the step takes the slot at the play queue's head, announces it with
 * WM_FRAMEREADY and only then advances the queue; otherwise it posts WM_FRAMETICK. Taking is split
 * in two so that a refused post leaves the queue as it was, and the next step retries the same
 * slot. ResetRing sets every field and slot back to its start value.
 */
#include "engine/FrameRing.h"

#include "platform/Clock.h"
#include "platform/WindowMessages.h"

namespace torvane {
namespace {

// Lowers an atomic counter by one when it is above 0; true when it did.
bool DecrementIfPositive(std::atomic<int32_t>& counter) {
    // On a failed exchange compare_exchange_weak reloads value, so the loop checks it against 0
    // again, and a concurrent lowering can never take the counter below 0.
    int32_t value = counter.load();
    while (value > 0) {
        if (counter.compare_exchange_weak(value, value - 1)) return true;
    }
    return false;
}

void Post(TFrameRing& ring, uint32_t message, uintptr_t wParam, intptr_t lParam, bool* posted) {
    const bool ok = ring.Window && ring.Window->Post(message, wParam, lParam);
    if (posted) *posted = ok;
}

// Steps 3 and 4: the hold count of the frame on show and the tick sums run down.
void CountDownTicks(TFrameRing& ring) {
    DecrementIfPositive(ring.Countdown);
    // ShownTicks gains the hold of each frame taken, and each tick spends one, with QueuedTicks
    // falling alongside. Example: a frame held 3 ticks adds 3, and the next three ticks lower both
    // sums by one each.
    if (DecrementIfPositive(ring.ShownTicks)) {
        // QueuedTicks is raised by the reader at the same time: clamp at 0 in one atomic step.
        DecrementIfPositive(ring.QueuedTicks);
    } else if (ring.ShownTicks.load() < 0) {
        ring.ShownTicks = 0;
    }
}

void AnnounceTaken(TFrameRing& ring) {
    const int32_t slot = ring.TakenSlot.load();
    // OnTake runs on the timer thread before the post, while the slot still belongs to the tick.
    if (ring.OnTake) ring.OnTake(slot);
    bool posted = false;
    Post(ring, WM_FRAMEREADY, 1, slot, &posted);
    if (posted) {
        AdvanceQueue(ring);
        return;
    }
    ring.Countdown = 0;  // the next step takes the same slot again
    ring.FailCount.fetch_add(1);
    // FailCount and the RefusedFrameNumber mark stay visible to ReadStatistics until the next
    // successful take.
    ring.LastFrameNumber = RefusedFrameNumber;
}

}  // namespace

void ResetRing(TFrameRing& ring) {
    ring.QueueHead = 0;
    ring.Busy.clear();
    ring.QueueTail = 0;
    ring.WindowCount = 0;
    ring.QueuedTicks = 0;
    ring.ShownTicks = 0;
    ring.Countdown = 0;
    ring.Pause = 0;
    ring.MissCount = 0;
    ring.FailCount = 0;
    ring.SkippedTicks = 0;
    for (int i = 0; i < RingSlots; ++i) {
        // Every queue entry becomes -1, the empty mark that TakeDue refuses.
        ring.Queue[i] = -1;
        TFrameSlot& slot = ring.Slots[i];
        slot.FrameNumber = 0;
        slot.PixelBuffer = nullptr;
        slot.SequenceIndex = 0;
        slot.HoldCount = 0;
        slot.SlotIndex = i;
        slot.Flags = 0;
    }
    ring.TakenSlot = -1;
    ring.QueueCount = 0;
}

bool TakeDue(TFrameRing& ring) {
    // A quick check without the lock; the head entry itself is read under it.
    if (ring.QueueCount.load() <= 0) return false;
    std::lock_guard lock(ring.Lock);
    const int32_t taken = ring.Queue[ring.QueueHead.load()];
    // TakenSlot is set even to -1, so a failed take leaves no slot marked as taken.
    ring.TakenSlot = taken;
    if (taken == -1) return false;
    TFrameSlot& slot = ring.Slots[taken];
    // Countdown starts the hold; LastHold keeps the same count for AdvanceQueue to add to
    // ShownTicks.
    ring.Countdown = slot.HoldCount;
    ring.LastHold = slot.HoldCount;
    // Only the first frame of a pass gets its due time stamped.
    if (slot.FrameNumber == 1) slot.DueTime = TimeGetTime();
    return true;
}

void AdvanceQueue(TFrameRing& ring) {
    std::lock_guard lock(ring.Lock);
    ring.ShownTicks.fetch_add(ring.LastHold.load());
    const int32_t head = ring.QueueHead.load();
    ring.QueueCount.fetch_sub(1);
    ring.Queue[head] = -1;
    // Wraps after the last slot: with 35 slots, head 34 goes back to 0.
    ring.QueueHead = head + 1 > RingSlots - 1 ? 0 : head + 1;
    // The slot is now announced to the window but not yet delivered.
    ring.WindowCount.fetch_add(1);
    ring.LastFrameNumber = ring.Slots[ring.TakenSlot.load()].FrameNumber;
}

void TickStep(TFrameRing* ring, bool manual) {
    if (!ring) return;
    if (!manual) {
        ring->TickCount.fetch_add(1);  // 16-bit: wraps at 65536
        if (ring->Pause.load() < 0) return;
    }
    // A step that finds another one running is dropped rather than waiting, so that tick is lost
    // but the timer thread never blocks.
    if (ring->Busy.test_and_set(std::memory_order_acquire)) return;

    CountDownTicks(*ring);
    // Example: a frame with HoldCount 2 taken at one tick has Countdown 1 at the next tick (held,
    // WParam 1) and 0 at the tick after, which takes the next frame in the same step.
    if (ring->Countdown.load() > 0) {
        Post(*ring, WM_FRAMETICK, 1, ring->TakenSlot.load(), nullptr);
    } else if (!TakeDue(*ring)) {
        Post(*ring, WM_FRAMETICK, 0, ring->LastFrameNumber.load(), nullptr);
        // Counts a due tick that found nothing to take.
        ring->MissCount.fetch_add(1);
    } else {
        AnnounceTaken(*ring);
    }
    ring->Busy.clear(std::memory_order_release);
}

}  // namespace torvane
