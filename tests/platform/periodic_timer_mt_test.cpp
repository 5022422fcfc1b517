#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

}  // namespace
}  // namespace torvane
