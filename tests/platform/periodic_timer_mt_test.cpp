#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/PeriodicTimer.h"
#include "platform/PosixTimerService.h"

namespace torvane {
namespace {

TEST(PeriodicTimerTest, TicksOnItsOwnThreadUntilKilled) {
    TPeriodicTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<bool> otherThread{true};
    const auto owner = std::this_thread::get_id();
    ASSERT_TRUE(timer.Start(1, [&] {
        if (std::this_thread::get_id() == owner) otherThread = false;
        ++ticks;
    }));
    EXPECT_FALSE(timer.Start(1, [] {}));  // already running
    while (ticks < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.Kill();
    const int atKill = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ticks, atKill);
    EXPECT_TRUE(otherThread);
    EXPECT_FALSE(timer.Running());
    timer.Kill();  // a second kill is harmless
}

TEST(PeriodicTimerTest, RefusesAZeroPeriodOrNoCallback) {
    TPeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0, [] {}));
    EXPECT_FALSE(timer.Start(5, {}));
    EXPECT_FALSE(timer.Running());
}

// A clock for the timer thread: sleeping jumps to the deadline at once, except that one sleep
// stalls for a while first (the process stopped). It records the time of each tick and each skip
// report. Everything runs on the timer thread; the test reads it after Kill.
struct TStallingClock {
    int64_t NowNs = 0;
    int Sleeps = 0;
    int StallAtSleep = 0;
    int64_t StallNs = 0;
    std::vector<int64_t> TickTimes;
    std::vector<std::pair<int64_t, uint32_t>> Skips;

    TPeriodicTimer::TClock Clock() {
        return {[this] { return NowNs; },
                [this](int64_t deadline) {
                    if (++Sleeps == StallAtSleep) NowNs += StallNs;
                    NowNs = std::max(NowNs, deadline);
                    if (Sleeps > 40) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }};
    }
};

TEST(PeriodicTimerTest, ATickLateByMoreThanTwoPeriodsResumesWithoutABurst) {
    constexpr int64_t Ms = 1'000'000;
    struct TCase {
        const char* Name;
        int64_t StallNs;
        std::vector<int64_t> FirstTicksMs;  // the first eight ticks
        uint32_t Skipped;
    } cases[] = {
        {"no stall", 0, {20, 40, 60, 80, 100, 120, 140, 160}, 0},
        // 30 ms late at the fourth tick: within two periods, delivered and caught up.
        {"late by one and a half periods", 50 * Ms, {20, 40, 60, 110, 110, 120, 140, 160}, 0},
        // Stopped for 5 s before the tick due at 80 ms: it comes at 5060 ms, on the deadline then
        // current, and the 249 deadlines from 80 to 5040 ms are not replayed.
        {"stopped for five seconds", 5000 * Ms, {20, 40, 60, 5060, 5080, 5100, 5120, 5140}, 249},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStallingClock clock;
        clock.StallAtSleep = 4;
        clock.StallNs = c.StallNs;
        TPeriodicTimer timer(clock.Clock());
        std::atomic<int> ticks{0};
        ASSERT_TRUE(timer.Start(
            20, [&] { clock.TickTimes.push_back(clock.NowNs / Ms), ++ticks; }, {},
            [&](uint32_t skipped) { clock.Skips.emplace_back(clock.NowNs / Ms, skipped); }));
        while (ticks < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timer.Kill();
        ASSERT_GE(clock.TickTimes.size(), 8u);
        EXPECT_EQ(std::vector<int64_t>(clock.TickTimes.begin(), clock.TickTimes.begin() + 8),
                  c.FirstTicksMs);
        EXPECT_EQ(timer.SkippedTicks(), c.Skipped);
        if (c.Skipped > 0) {
            ASSERT_EQ(clock.Skips.size(), 1u);
            EXPECT_EQ(clock.Skips[0].second, c.Skipped);
        } else {
            EXPECT_TRUE(clock.Skips.empty());
        }
    }
}

// Only the timer thread runs real-time: a thread started from it (as Qt starts its pool from the
// first thread that draws) gets normal scheduling.
TEST(PeriodicTimerTest, ThreadsStartedFromTheTimerThreadDoNotInheritRealTime) {
    TPeriodicTimer timer;
    std::atomic<int> timerPolicy{-1};
    std::atomic<int> childPolicy{-1};
    std::atomic<bool> done{false};
    ASSERT_TRUE(timer.Start(5, [&] {
        if (done) return;
        timerPolicy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        std::thread child([&] { childPolicy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; });
        child.join();
        done = true;
    }));
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.Kill();
    if (!timer.RealtimeGranted()) GTEST_SKIP() << "no right to real-time scheduling here";
    EXPECT_EQ(timerPolicy, SCHED_FIFO);
    EXPECT_EQ(childPolicy, SCHED_OTHER);
}

TEST(PosixTimerServiceTest, IdsAreNonZeroAndKillStopsOnlyThatTimer) {
    TPosixTimerService service;
    std::atomic<int> a{0}, b{0};
    const uint32_t idA = service.SetEvent(1, [&] { ++a; });
    const uint32_t idB = service.SetEvent(1, [&] { ++b; });
    ASSERT_NE(idA, 0u);
    ASSERT_NE(idB, 0u);
    EXPECT_NE(idA, idB);
    service.KillEvent(idA);
    const int aAtKill = a;
    while (b < aAtKill + 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(a, aAtKill);
    service.KillEvent(idB);
    service.KillEvent(12345);  // unknown ids are ignored
}

TEST(PosixTimerServiceTest, TheProbeHearsEachTimersTicksWithItsPeriod) {
    std::mutex lock;
    std::map<unsigned, int> heard;  // guarded by lock
    TPosixTimerService service([&](unsigned periodMs, int64_t) {
        std::lock_guard guard(lock);
        ++heard[periodMs];
    });
    std::atomic<int> ticks3{0}, ticks5{0};
    const uint32_t id3 = service.SetEvent(3, [&] { ++ticks3; });
    const uint32_t id5 = service.SetEvent(5, [&] { ++ticks5; });
    while (ticks3 < 5 || ticks5 < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    service.KillEvent(id3);
    service.KillEvent(id5);
    std::lock_guard guard(lock);
    EXPECT_GE(heard[3], 5);
    EXPECT_GE(heard[5], 5);
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace torvane
