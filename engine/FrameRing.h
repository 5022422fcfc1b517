#pragma once
// The frame ring: 35 frame slots and a 35-entry play queue shared by the reader thread (which
// commits frames and queues them), the timer thread (which takes the due frame on each tick and
// announces it to the window) and the window thread (which delivers and releases shown slots).
//
// Threads and ownership:
// - Queue, QueueHead, QueueTail and QueueCount are written only under Lock (TakeDue, AdvanceQueue
//   and the engine's commit). QueueCount is also read without it.
// - The counters are atomics: several are written by two threads (QueuedTicks: tick and commit;
//   WindowCount: tick and delivery; MissCount: tick and movie change) and all are read without the
//   lock by the statistic window. Each update is one atomic read-modify-write.
// - A slot belongs to the reader until its commit, to the tick while it is taken, and to the window
//   thread from WM_FRAMEREADY until delivery clears Flags. Flags and SequenceIndex are atomics
//   because another thread clears them.
// - Busy keeps a timer step and a manual step from overlapping.
// - Window and OnTake are set once, before the timer starts.
// Lock order: the engine's lock before Lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/FrameSlot.h"
#include "platform/MessagePoster.h"

namespace torvane {

struct TFrameRing {
    TMessagePoster* Window = nullptr;  // receives WM_FRAMEREADY / WM_FRAMETICK
    std::atomic<int32_t> QueuedTicks{0};
    std::atomic<int32_t> Pause{0};  // below 0: paused
    std::atomic<int32_t> ShownTicks{0};
    std::atomic<int32_t> Countdown{0};
    std::atomic<int32_t> LastHold{0};
    std::atomic<int32_t> LastFrameNumber{0};  // -12300 after a refused hand-over
    std::atomic<int32_t> WindowCount{0};
    std::atomic<int32_t> TakenSlot{-1};
    std::atomic<int32_t> QueueTail{0};
    std::atomic<int32_t> MissCount{0};
    std::atomic<int32_t> FailCount{0};
    std::atomic<int32_t> QueueCount{0};
    std::array<int32_t, RingSlots> Queue{};  // guarded by Lock; -1 = empty entry
    std::array<TFrameSlot, RingSlots> Slots{};
    std::atomic<int32_t> QueueHead{0};
    std::atomic_flag Busy;               // set while a tick step runs
    std::atomic<uint16_t> TickCount{0};  // timer ticks, wrapping
    // Timer ticks passed over after a stall (the timer resumes on the current deadline instead
    // of replaying them); written by the timer thread.
    std::atomic<uint32_t> SkippedTicks{0};
    std::mutex Lock;
    std::function<void(int32_t)> OnTake;  // called on the timer thread with the taken slot
};

constexpr int32_t RefusedFrameNumber = -12300;

// Brings the ring to its initial state. Clears the slots' pixel buffers, so it runs once, before
// the engine assigns them.
void ResetRing(TFrameRing& ring);

// The first half of taking a frame: picks the slot at the queue's head. False when the queue is
// empty or its head entry is -1.
bool TakeDue(TFrameRing& ring);

// The second half, after WM_FRAMEREADY was posted: removes the head from the queue.
void AdvanceQueue(TFrameRing& ring);

// One scheduler step: manual is false for the periodic timer, true for the window's step commands
// (which ignore Pause and are not counted). A null ring is ignored.
void TickStep(TFrameRing* ring, bool manual);

// The periodic timer's procedure.
inline void TimerProcedure(TFrameRing* ring) {
    TickStep(ring, false);
}

}  // namespace torvane
