/*
 * Drives TickStep by hand against a reset TFrameRing whose window is a TRecordingPoster, so each
 * step's one message can be checked: WM_FRAMEREADY when a queued slot is handed over, WM_FRAMETICK
 * while a frame is held or on a miss, and nothing when paused, busy or refused. The fixture fills
 * slots with Queue and records each slot OnTake reports. The tests check the ring's counters, the
 * wrap of its queue indexes and tick count, the floors on its tick sums and what ReadStatistics
 * copies.
 */
#include <gtest/gtest.h>

#include "engine/EngineStatistics.h"
#include "engine/FrameRing.h"
#include "platform/WindowMessages.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RecordingPoster.h"

namespace torvane {
namespace {

using test::TRecordingPoster;

// Each test gets a freshly reset ring. OnTake appends to Taken, so a slot drawn twice, as after a
// refused post, appears twice.
class FrameRingTest : public ::testing::Test {
  protected:
    FrameRingTest() {
        ResetRing(Ring);
        Ring.Window = &Poster;
        Ring.OnTake = [this](int32_t slot) { Taken.push_back(slot); };
    }

    // Commits a frame into a slot and queues it, as the engine's commit does.
    void Queue(int32_t slotIndex, int32_t frameNumber, int32_t hold) {
        // There is no check for a full queue or a slot already in use, so each test picks free
        // slot indexes itself.
        std::lock_guard lock(Ring.Lock);
        TFrameSlot& slot = Ring.Slots[slotIndex];
        slot.FrameNumber = frameNumber;
        slot.HoldCount = hold;
        slot.Flags = sfInUse;
        Ring.QueuedTicks += hold;
        const int32_t tail = Ring.QueueTail;
        Ring.Queue[tail] = slotIndex;
        Ring.QueueCount += 1;
        // The tail wraps to 0 after entry RingSlots - 1, which QueueHeadAndTailWrap relies on.
        Ring.QueueTail = tail == RingSlots - 1 ? 0 : tail + 1;
    }

    TWindowMessage Step(bool manual = false) {
        // Messages left by earlier direct TickStep calls are dropped first, so the result belongs
        // to this step alone. A default message (Message 0) means nothing was posted.
        Poster.TakeMessages();
        TickStep(&Ring, manual);
        const auto messages = Poster.TakeMessages();
        EXPECT_LE(messages.size(), 1u);
        return messages.empty() ? TWindowMessage{} : messages.front();
    }

    TFrameRing Ring;
    TRecordingPoster Poster;
    std::vector<int32_t> Taken;
};

void ExpectMessage(const TWindowMessage& m, uint32_t message, uintptr_t w, intptr_t l) {
    EXPECT_EQ(m.Message, message);
    EXPECT_EQ(m.WParam, w);
    EXPECT_EQ(m.LParam, l);
}

TEST_F(FrameRingTest, ResetGivesEmptyQueueAndOwnIndexes) {
    EXPECT_EQ(Ring.TakenSlot, -1);
    EXPECT_EQ(Ring.QueueCount, 0);
    for (int i = 0; i < RingSlots; ++i) {
        EXPECT_EQ(Ring.Queue[i], -1);
        EXPECT_EQ(Ring.Slots[i].SlotIndex, i);
        EXPECT_EQ(Ring.Slots[i].Flags, 0);
    }
}

TEST_F(FrameRingTest, FreshRingFirstTickIsAMissWithZeroParameters) {
    // A miss posts WParam 0 with LastFrameNumber as LParam, which is 0 on a fresh ring and 2 after
    // the miss in HoldThreeThenOne.
    ExpectMessage(Step(), WM_FRAMETICK, 0, 0);
    EXPECT_EQ(Ring.MissCount, 1);
    EXPECT_EQ(Ring.TickCount, 1);
    EXPECT_TRUE(Taken.empty());
}

TEST_F(FrameRingTest, HoldThreeThenOne) {
    Queue(34, 1, 3);
    Queue(33, 2, 1);
    // Hold 3 traced: step 1 hands slot 34 over, steps 2 and 3 repeat it as WM_FRAMETICK with
    // WParam 1, and only step 4 takes slot 33.
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 34);
    ExpectMessage(Step(), WM_FRAMETICK, 1, 34);
    ExpectMessage(Step(), WM_FRAMETICK, 1, 34);
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 33);
    EXPECT_EQ(Taken, (std::vector<int32_t>{34, 33}));
    EXPECT_EQ(Ring.WindowCount, 2);
    EXPECT_EQ(Ring.QueueCount, 0);
    EXPECT_EQ(Ring.LastFrameNumber, 2);
    EXPECT_EQ(Ring.MissCount, 0);
    // A hold count of 1 gives way on the next step: the empty queue is now a miss.
    ExpectMessage(Step(), WM_FRAMETICK, 0, 2);
    EXPECT_EQ(Ring.MissCount, 1);
}

TEST_F(FrameRingTest, PauseCountsTicksOnlyWhileManualStepStillTakes) {
    Queue(34, 1, 2);
    // A negative Pause stops timer steps from taking or posting, while TickCount still grows by
    // one per step.
    Ring.Pause = -1;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Step().Message, 0u);
    EXPECT_EQ(Ring.TickCount, 3);
    EXPECT_EQ(Ring.QueueCount, 1);
    ExpectMessage(Step(true), WM_FRAMEREADY, 1, 34);
    EXPECT_EQ(Ring.TickCount, 3);  // manual steps are not counted
    EXPECT_EQ(Ring.QueueCount, 0);
}

TEST_F(FrameRingTest, BusyStepDoesNothing) {
    Queue(34, 1, 1);
    // Busy is held as a concurrent step would hold it. The blocked step is counted but leaves the
    // queue untouched.
    Ring.Busy.test_and_set();
    EXPECT_EQ(Step().Message, 0u);
    EXPECT_EQ(Ring.TickCount, 1);
    EXPECT_EQ(Ring.QueueCount, 1);
    Ring.Busy.clear();
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 34);
}

TEST_F(FrameRingTest, RefusedPostRetakesTheSameSlot) {
    Queue(34, 5, 4);
    Queue(33, 6, 1);
    Poster.RefuseNext(1);
    // A refused hand-over leaves both entries queued and WindowCount at 0, and marks
    // LastFrameNumber with RefusedFrameNumber. The next step takes slot 34 again.
    TickStep(&Ring, false);
    EXPECT_TRUE(Poster.TakeMessages().empty());
    EXPECT_EQ(Ring.FailCount, 1);
    EXPECT_EQ(Ring.LastFrameNumber, RefusedFrameNumber);
    EXPECT_EQ(Ring.QueueCount, 2);
    EXPECT_EQ(Ring.WindowCount, 0);
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 34);
    EXPECT_EQ(Taken, (std::vector<int32_t>{34, 34}));  // drawn again on the retry
    EXPECT_EQ(Ring.LastFrameNumber, 5);
    EXPECT_EQ(Ring.QueueCount, 1);
}

TEST_F(FrameRingTest, RefusedTickMessageIsIgnored) {
    // A refused WM_FRAMETICK still counts as a miss and never raises FailCount.
    Poster.RefuseNext(1);
    TickStep(&Ring, false);
    EXPECT_EQ(Ring.MissCount, 1);
    EXPECT_EQ(Ring.FailCount, 0);
}

TEST_F(FrameRingTest, QueueHeadAndTailWrap) {
    // Entry 34 is the queue's last, as the tail's wrap to 0 shows, so the second frame lands in
    // entry 0.
    Ring.QueueHead = 34;
    Ring.QueueTail = 34;
    Queue(7, 1, 1);
    EXPECT_EQ(Ring.QueueTail, 0);
    Queue(8, 2, 1);
    EXPECT_EQ(Ring.QueueTail, 1);
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 7);
    EXPECT_EQ(Ring.QueueHead, 0);
    EXPECT_EQ(Ring.Queue[34], -1);
    ExpectMessage(Step(), WM_FRAMEREADY, 1, 8);
    EXPECT_EQ(Ring.QueueHead, 1);
}

TEST_F(FrameRingTest, EmptyHeadEntryCountsAsEmptyQueue) {
    Ring.QueueCount = 1;  // an inconsistent queue: count without an entry
    // The head entry decides, not QueueCount: a -1 there is a miss, and no slot is taken.
    ExpectMessage(Step(), WM_FRAMETICK, 0, 0);
    EXPECT_EQ(Ring.MissCount, 1);
    EXPECT_EQ(Ring.TakenSlot, -1);
}

TEST_F(FrameRingTest, TickCountWraps) {
    Ring.TickCount = 65535;
    Step();
    EXPECT_EQ(Ring.TickCount, 0);
}

TEST_F(FrameRingTest, ShownAndQueuedTicksFloors) {
    // ShownTicks at 0 keeps QueuedTicks from falling.
    Ring.QueuedTicks = 5;
    Step();
    EXPECT_EQ(Ring.QueuedTicks, 5);
    // A negative ShownTicks is raised to 0; QueuedTicks never goes below 0.
    Ring.ShownTicks = -3;
    Step();
    EXPECT_EQ(Ring.ShownTicks, 0);
    Ring.ShownTicks = 2;
    Ring.QueuedTicks = 0;
    Step();
    EXPECT_EQ(Ring.ShownTicks, 1);
    EXPECT_EQ(Ring.QueuedTicks, 0);
}

TEST_F(FrameRingTest, HandOverRaisesShownTicksByTheHold) {
    // The hand-over sets ShownTicks to the hold (3) without lowering QueuedTicks. Each later step
    // lowers both by one.
    Queue(34, 1, 3);
    Step();
    EXPECT_EQ(Ring.ShownTicks, 3);
    EXPECT_EQ(Ring.QueuedTicks, 3);
    Step();
    EXPECT_EQ(Ring.ShownTicks, 2);
    EXPECT_EQ(Ring.QueuedTicks, 2);
}

TEST_F(FrameRingTest, OnlyFirstFramesGetADueTime) {
    // Both slots start with DueTime 7. Only slot 33, which holds frame number 1, is stamped with
    // the fixed clock's 4242.
    test::TFixedClock clock(4242);
    Ring.Slots[34].DueTime = 7;
    Ring.Slots[33].DueTime = 7;
    Queue(34, 2, 1);
    Queue(33, 1, 1);
    Step();
    Step();
    EXPECT_EQ(Ring.Slots[34].DueTime, 7u);
    EXPECT_EQ(Ring.Slots[33].DueTime, 4242u);
}

TEST_F(FrameRingTest, NullRingIsIgnored) {
    TickStep(nullptr, false);
    TickStep(nullptr, true);
    SUCCEED();
}

// The statistics are the ring's counters as they are, and the queue entries at its head and tail.
TEST_F(FrameRingTest, StatisticsReadTheRingsCounters) {
    Ring.QueueCount = 1;
    Ring.QueuedTicks = 30;
    Ring.TickCount = 40000;
    Ring.WindowCount = 2;
    Ring.LastFrameNumber = RefusedFrameNumber;
    Ring.QueueHead = 4;
    Ring.QueueTail = 5;
    Ring.Queue[4] = 7;
    Ring.Queue[5] = -1;
    Ring.MissCount = 3;
    Ring.FailCount = 2;
    Ring.SkippedTicks = 9;
    Ring.Countdown = 6;
    // HeadEntry and TailEntry are the Queue entries at QueueHead (7) and QueueTail (-1). The other
    // fields are copied unchanged.
    const TEngineStatistics s = ReadStatistics(Ring);
    EXPECT_EQ(s.QueueCount, 1);
    EXPECT_EQ(s.QueuedTicks, 30);
    EXPECT_EQ(s.TickCount, 40000);
    EXPECT_EQ(s.WindowCount, 2);
    EXPECT_EQ(s.LastFrameNumber, -12300);
    EXPECT_EQ(s.QueueHead, 4);
    EXPECT_EQ(s.QueueTail, 5);
    EXPECT_EQ(s.HeadEntry, 7);
    EXPECT_EQ(s.TailEntry, -1);
    EXPECT_EQ(s.MissCount, 3);
    EXPECT_EQ(s.FailCount, 2);
    EXPECT_EQ(s.SkippedTicks, 9u);
    EXPECT_EQ(s.Countdown, 6);
}

}  // namespace
}  // namespace torvane
