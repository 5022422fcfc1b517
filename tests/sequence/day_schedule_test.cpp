// The day's timeline set against the day's logbook file in a folder, as a running show asks for
// it: what the log recorded (played), what it should have by now (missing), what is still to
// come (due), and records that answer no planned start (extra). The pass lengths are given here.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "sequence/DaySchedule.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

using namespace std::string_literals;

constexpr int64_t At(int64_t h, int64_t m, int64_t s, int64_t ms = 0) {
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

TEST(DayScheduleTest, RunningShowSeesPlayedMissingDueAndExtraStarts) {
    test::TScratchFolder folder;
    folder.Write("a.img", "");
    folder.Write("b.img", "");
    folder.Write("day.lst", "a.img 10:00\nb.img\n");
    // Asked at 10:00:07.5 (b.img from 10:00:04 should have been recorded by 10:00:07).
    // a 1 s, b 2 s from 10:00:00: a 10:00:00, b 10:00:01, a 10:00:03, b 10:00:04, a 10:00:06.
    // The records name the entries as the sequence does: the list's folder, then the name.
    const std::string a = folder.Prefix() + "a.img", b = folder.Prefix() + "b.img";
    folder.Write("L260504.LOG", "#Source: 1>day.lst\r\n" + a + "\0 1.000 10:0:1 #1\r\n"s + b +
                                    "\0 2.000 10:0:3 #2\r\n"s + a + "\0 1.000 10:0:4 #1\r\n"s +
                                    "x.img\0 0.500 10:0:5 #7\r\n"s);
    const auto passMs = [](const TRollEntry& entry) {
        return entry.Name.ends_with("a.img") ? int64_t{1000} : int64_t{2000};
    };
    std::string error;
    const TDaySchedule schedule =
        ScheduleDate({folder.Prefix() + "day.lst"}, {2026, 5, 4, 0, 0, 0, 0},
                     folder.Path().string(), passMs, At(10, 0, 7, 500), error);
    ASSERT_EQ(error, "");
    ASSERT_GE(schedule.Starts.size(), 6u);
    const std::pair<int64_t, TStartOutcome> expected[] = {
        {At(10, 0, 0), TStartOutcome::Played}, {At(10, 0, 1), TStartOutcome::Played},
        {At(10, 0, 3), TStartOutcome::Played}, {At(10, 0, 4), TStartOutcome::Missing},
        {At(10, 0, 6), TStartOutcome::Due},    {At(10, 0, 7), TStartOutcome::Due}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(schedule.Starts[i].DueMs, expected[i].first) << i;
        EXPECT_STREQ(OutcomeName(schedule.Starts[i].Outcome), OutcomeName(expected[i].second)) << i;
    }
    EXPECT_EQ(schedule.Starts[1].LoggedMs, At(10, 0, 1));
    const TScheduledStart& extra = schedule.Starts.back();
    EXPECT_EQ(extra.Outcome, TStartOutcome::Extra);
    EXPECT_EQ(extra.Name, "x.img");
    EXPECT_EQ(extra.DueMs, At(10, 0, 4, 500));
    EXPECT_EQ(schedule.Missing, 1);
    EXPECT_EQ(schedule.Extra, 1);
    // The planned starts run to the day's end; the show's next day has its own file.
    EXPECT_LT(schedule.Starts[schedule.Starts.size() - 2].DueMs, DayMs);

    // A day without a file: nothing recorded, so everything past is missing; a FIFO in its
    // place is refused without waiting for a writer.
    const TDaySchedule empty = ScheduleDate({folder.Prefix() + "day.lst"}, {2026, 5, 5, 0, 0, 0, 0},
                                            folder.Path().string(), passMs, 0, error);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(empty.Empty);
    ASSERT_EQ(::mkfifo((folder.Prefix() + "L260506.LOG").c_str(), 0600), 0);
    ScheduleDate({"day.lst"}, {2026, 5, 6, 0, 0, 0, 0}, folder.Path().string(), passMs, 0, error);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(DayScheduleTest, DateAndClockTextsAreReadStrictly) {
    EXPECT_EQ(ParseClockText("12:00:00.5"), At(12, 0, 0, 500));
    EXPECT_EQ(ParseClockText("8:05:09.125"), At(8, 5, 9, 125));
    EXPECT_EQ(ParseClockText("23:59:59"), At(23, 59, 59));
    for (const char* bad : {"12:00:00junk", "12:00:00.", "12:00:00.1234", "24:00:00", "12:60:00",
                            "12:00", " 12:00:00", "12:00:00 ", "-1:00:00", "12:00:00.-5"})
        EXPECT_FALSE(ParseClockText(bad)) << bad;
    ASSERT_TRUE(ParseDayText("2028-02-29"));
    EXPECT_EQ(ParseDayText("2028-02-29")->Day, 29);
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "2026-01-01x", "yesterday"})
        EXPECT_FALSE(ParseDayText(bad)) << bad;
}

}  // namespace
}  // namespace torvane
