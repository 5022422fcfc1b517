// The ring under its three real threads: the periodic timer steps it, a committing thread fills
// slots as the engine's reader does, and a consumer delivers and frees them as the window does.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/FrameRing.h"
#include "platform/MessageQueue.h"
#include "platform/PeriodicTimer.h"
#include "platform/WindowMessages.h"

namespace torvane {
namespace {

constexpr int Frames = 10000;

// The engine's commit: a free slot from the top down, then the queue's tail. False when full.
bool Commit(TFrameRing& ring, int32_t number, int32_t hold) {
    std::lock_guard lock(ring.Lock);
    const int32_t tail = ring.QueueTail;
    if (ring.QueueCount >= RingSlots || ring.Queue[tail] != -1) return false;
    for (int32_t i = RingSlots - 1; i >= 0; --i) {
        TFrameSlot& slot = ring.Slots[i];
        if (slot.Flags & sfInUse) continue;
        slot.FrameNumber = number;
        slot.HoldCount = hold;
        slot.Flags = sfInUse;
        ring.QueuedTicks += hold;
        ring.Queue[tail] = i;
        ring.QueueCount += 1;
        ring.QueueTail = tail == RingSlots - 1 ? 0 : tail + 1;
        return true;
    }
    return false;
}

TEST(FrameRingThreadsTest, NoFrameLostDuplicatedOrReordered) {
    TFrameRing ring;
    ResetRing(ring);
    TMessageQueue window;
    ring.Window = &window;
    std::atomic<int> takes{0};
    ring.OnTake = [&](int32_t) { takes.fetch_add(1); };

    std::atomic<bool> committed{false};
    std::thread reader([&] {
        for (int32_t number = 1; number <= Frames;) {
            const int32_t hold = 1 + (number % 7 == 0);  // mostly 1, now and then 2
            if (ring.WindowCount < 24 && Commit(ring, number, hold)) {
                ++number;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        committed = true;
    });

    TPeriodicTimer timer;
    ASSERT_TRUE(timer.Start(1, [&] { TickStep(&ring, false); }));

    int32_t expected = 1;
    int duplicates = 0, reordered = 0;
    while (expected <= Frames) {
        const auto message = window.WaitTake(std::chrono::seconds(5));
        ASSERT_TRUE(message) << "no message for 5 s at frame " << expected;
        if (message->Message != WM_FRAMEREADY) continue;
        TFrameSlot& slot = ring.Slots[message->LParam];
        ASSERT_TRUE(slot.Flags & sfInUse);
        if (slot.FrameNumber < expected) ++duplicates;
        if (slot.FrameNumber > expected) ++reordered;
        expected = slot.FrameNumber + 1;
        slot.Flags = 0;  // delivered: the slot is free again
        ring.WindowCount.fetch_sub(1);
        // A manual step now and then, racing the timer's step on Busy.
        if (expected % 500 == 0) TickStep(&ring, true);
    }
    timer.Kill();
    reader.join();
    while (window.TryTake()) {
    }

    EXPECT_TRUE(committed);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(reordered, 0);
    EXPECT_EQ(expected, Frames + 1);
    EXPECT_GE(takes.load(), Frames);  // a refused post draws the same slot again
    EXPECT_EQ(takes.load() - ring.FailCount.load(), Frames);
    EXPECT_EQ(ring.QueueCount, 0);
    EXPECT_EQ(ring.WindowCount, 0);
    EXPECT_EQ(ring.QueueTail.load(), ring.QueueHead.load());
    for (int i = 0; i < RingSlots; ++i) {
        EXPECT_EQ(ring.Queue[i], -1);
        EXPECT_EQ(ring.Slots[i].Flags, 0);
    }
}

}  // namespace
}  // namespace torvane
