// The engine's tick rate: its names, its lengths and the durations of tick counts, against
// figures worked out here from the tick lengths 20 ms and 18 ms.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/Panel.h"

namespace torvane {
namespace {

TEST(TickRate, ParsesOnlyTheTwoRatesAsUsersWriteThem) {
    EXPECT_EQ(TTickRate::Parse("50"), TTickRate::Rate50());
    EXPECT_EQ(TTickRate::Parse("55"), TTickRate::Rate55());
    for (const char* bad : {"", "5", "55.5", "050", " 50", "50 ", "60", "18", "20"})
        EXPECT_EQ(TTickRate::Parse(bad), std::nullopt) << '"' << bad << '"';
    EXPECT_NE(TTickRate::Rate50(), TTickRate::Rate55());
}

struct TRateCase {
    TTickRate Rate;
    int TickMs;
    int Number;
    const char* Name;
    double Hz;
};

TEST(TickRate, LengthsAndNames) {
    const TRateCase cases[] = {
        {TTickRate::Rate50(), 20, 50, "50", 50.0},
        {TTickRate::Rate55(), 18, 55, "55.5", 55.5},
    };
    for (const TRateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Rate.TickMs(), c.TickMs);
        EXPECT_EQ(c.Rate.Is55(), c.TickMs == 18);
        EXPECT_EQ(c.Rate.Number(), c.Number);
        EXPECT_EQ(std::string(c.Rate.Name()), c.Name);
        EXPECT_EQ(c.Rate.Hz(), c.Hz);
        EXPECT_DOUBLE_EQ(c.Rate.PerSecond(), 1000.0 / c.TickMs);
        // The decoders have always been paced by the float quotient.
        EXPECT_EQ(c.Rate.DecoderRate(), 1000.0f / static_cast<float>(c.TickMs));
    }
    EXPECT_NEAR(TTickRate::Rate55().PerSecond(), 55.5556, 1e-4);
}

TEST(TickRate, DurationsOfTickCounts) {
    const int64_t counts[] = {0, 1, 50, 55, 56, 255, 90'000, 100'000'000'000};
    for (const TTickRate rate : {TTickRate::Rate50(), TTickRate::Rate55()}) {
        const int64_t ms = rate.Is55() ? 18 : 20;
        for (const int64_t ticks : counts) {
            SCOPED_TRACE(testing::Message() << ticks << " ticks of " << ms << " ms");
            EXPECT_EQ(rate.TicksToMs(ticks), ticks * ms);
            EXPECT_EQ(rate.TicksToUs(ticks), ticks * ms * 1000);
            EXPECT_EQ(rate.TicksToNs(ticks), ticks * ms * 1'000'000);
            EXPECT_DOUBLE_EQ(rate.TicksToSeconds(ticks), static_cast<double>(ticks * ms) / 1000);
        }
    }
    // A second of ticks: 50 ticks at 50; 55 ticks are 0.99 s at 55.5, 56 ticks 1.008 s.
    EXPECT_DOUBLE_EQ(TTickRate::Rate50().TicksToSeconds(50), 1.0);
    EXPECT_DOUBLE_EQ(TTickRate::Rate55().TicksToSeconds(55), 0.99);
    EXPECT_DOUBLE_EQ(TTickRate::Rate55().TicksToSeconds(56), 1.008);
}

}  // namespace
}  // namespace torvane
