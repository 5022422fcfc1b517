// The show's status line about its panels: due at the first look, again when a panel's state or
// last error changes, and otherwise once a minute; and the health's text as people read it.

#include <gtest/gtest.h>

#include "output/HealthReport.h"

namespace torvane {
namespace {

TPanelHealth Panel(const char* url, const char* state, const char* error = "") {
    TPanelHealth health;
    health.Url = url;
    health.State = state;
    health.LastError = error;
    return health;
}

TEST(PanelHealthReport, DueOnChangesAndOnceAMinute) {
    using namespace std::chrono_literals;
    TPanelHealthReport report;
    const auto start = TPanelHealthReport::TClock::time_point{} + 1h;
    std::vector<TPanelHealth> panels = {Panel("sacn://a/1", "resolving"),
                                        Panel("ddp://b", "sending")};
    const auto first = report.Due(panels, start);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first,
              "sacn://a/1: resolving for 0 s, 0.0 frames/s, 0 packets, 0 errors; "
              "ddp://b: sending for 0 s, 0.0 frames/s, 0 packets, 0 errors");
    // Counters moving say nothing new.
    panels[1].Packets = 500;
    panels[1].FramesPerSecond = 25;
    EXPECT_FALSE(report.Due(panels, start + 1s));
    // A state change is said at once.
    panels[0].State = "sending";
    EXPECT_TRUE(report.Due(panels, start + 2s));
    // A new error is said; the same error again (a retry's count going up) is not.
    panels[1].Errors = 1;
    panels[1].LastError = "Connection refused";
    const auto error = report.Due(panels, start + 3s);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("ddp://b: sending for 0 s, 25.0 frames/s, 500 packets, 1 error, "
                          "last error: Connection refused"),
              std::string::npos)
        << *error;
    panels[1].Errors = 7;
    EXPECT_FALSE(report.Due(panels, start + 30s));
    // Quiet for a minute: said again.
    EXPECT_FALSE(report.Due(panels, start + 62s));
    EXPECT_TRUE(report.Due(panels, start + 63s));
    EXPECT_FALSE(report.Due(panels, start + 64s));
    // No panels: nothing to say.
    TPanelHealthReport none;
    EXPECT_FALSE(none.Due({}, start));
}

TEST(PanelHealthReport, DurationsReadAsPeopleReadThem) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 s"},    {59.9, "59 s"},      {60, "1 min"},         {3599, "59 min"},
        {3600, "1 h"}, {3660, "1 h 1 min"}, {90061, "25 h 1 min"}, {-2, "0 s"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace torvane
