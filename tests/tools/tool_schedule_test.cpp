// torvane-tool schedule: the day's timeline from a list's times of day and the movies' lengths
// (worked out here from the hold counts the movies are built with), and its comparison with a
// logbook written in the logbook's record format.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/ImgBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolRun.h"

namespace torvane {
namespace {

using namespace std::string_literals;

test::TToolRun Schedule(const test::TScratchFolder& folder, const std::string& arguments) {
    const std::string err = folder.Prefix() + "stderr.txt";
    test::TToolRun run =
        test::RunCommand("cd " + folder.Path().string() + " && " TORVANE_TOOL " schedule " +
                         arguments + " 2>" + err);
    if (std::FILE* in = std::fopen(err.c_str(), "r")) {
        run.Err = test::ReadRest(in);
        std::fclose(in);
    }
    return run;
}

// A movie of `frames` frames each held `hold` ticks.
void WriteMovie(const test::TScratchFolder& folder, const std::string& name, int frames, int hold) {
    test::TImgBuilder builder;
    for (int i = 0; i < frames; ++i)
        builder.Frame(static_cast<uint8_t>(hold), 0, test::RunCodes(static_cast<uint8_t>(i), 64));
    const test::TBytes bytes = builder.Bytes();
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

class ToolScheduleTest : public ::testing::Test {
  protected:
    ToolScheduleTest() {
        WriteMovie(Folder, "a.img", 10, 5);   // 50 ticks: 1.000 s at 50, 0.900 s at 55.5
        WriteMovie(Folder, "b.img", 100, 3);  // 300 ticks: 6.000 s, 5.400 s
        WriteMovie(Folder, "c.img", 7, 1);    // 7 ticks: 0.140 s, 0.126 s
        Folder.Write("day.lst", "a.img 08:00\nb.img 12:00:00\nc.img 18:00\n");
    }
    test::TScratchFolder Folder;
};

TEST_F(ToolScheduleTest, TimelineStartsAtTheNearestTimeAndFollowsTheLengths) {
    struct TCase {
        const char* Arguments;
        std::vector<std::string> First;
    };
    const TCase cases[] = {
        {"--date 2026-05-04 --start 11:00:00 day.lst",
         {"at 11:00:00.000 play b.img for 6.000", "at 11:00:06.000 play c.img for 0.140",
          "at 11:00:06.140 play a.img for 1.000", "at 11:00:07.140 play b.img for 6.000"}},
        {"--date 2026-05-04 --start 17:00:00.500 --rate 55 day.lst",
         {"at 17:00:00.500 play c.img for 0.126", "at 17:00:00.626 play a.img for 0.900",
          "at 17:00:01.526 play b.img for 5.400"}},
        {"--date 2026-05-04 day.lst", {"at 00:00:00.000 play a.img for 1.000"}},
        {"--start 23:59:59 c.img a.img",
         {"at 23:59:59.000 play c.img for 0.140", "at 23:59:59.140 play a.img for 1.000"}},
        {"--start 12:00:00.5 c.img", {"at 12:00:00.500 play c.img for 0.140"}},
        {"--start 12:00:00.05 c.img", {"at 12:00:00.050 play c.img for 0.140"}},
    };
    for (const TCase& c : cases) {
        const test::TToolRun run = Schedule(Folder, c.Arguments);
        ASSERT_EQ(run.Status, 0) << c.Arguments << "\n" << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        ASSERT_GE(lines.size(), c.First.size()) << run.Out;
        for (size_t i = 0; i < c.First.size(); ++i) EXPECT_EQ(lines[i], c.First[i]) << c.Arguments;
    }
    // The day ends with the last start before midnight.
    const std::vector<std::string> day = Lines(Schedule(Folder, "--start 23:59:50 day.lst").Out);
    ASSERT_FALSE(day.empty());
    EXPECT_EQ(day.back().substr(0, 10), "at 23:59:5") << day.back();
}

TEST_F(ToolScheduleTest, LogComparisonFindsMissingExtraAndLate) {
    // The timeline from 11:00:00: b 11:00:00, c 11:00:06, a 11:00:06.140, b 11:00:07.140,
    // c 11:00:13.140, a 11:00:13.280, b 11:00:14.280 (one round: 7.140 s).
    // Records: "<name> NUL ' ' <seconds> <hour, 3 columns>:<mm>:<ss> #<number>" CR LF, the time
    // being the end of the pass.
    std::string log = "#Source: 1>day.lst\r\n";
    const auto record = [&log](const char* name, const char* seconds, const char* end, int n) {
        log += std::string(name) + '\0' + " " + seconds + end + " #" + std::to_string(n) + "\r\n";
    };
    record("b.img", "6.000", " 11:00:06", 2);  // on time
    record("c.img", "0.140", " 11:00:06", 3);  // on time (the log keeps whole seconds)
    // a.img at 11:00:06.140 is missing
    record("x.img", "1.000", " 11:00:08", 9);  // extra
    record("b.img", "6.000", " 11:00:16", 2);  // late: started 11:00:10, planned 11:00:07.140
    record("c.img", "0.140", " 11:00:16", 3);  // started 11:00:15.860: late by 2.720 s
    Folder.Write("L260504.LOG", log);
    const test::TToolRun run =
        Schedule(Folder, "--date 2026-05-04 --start 11:00:00 --log L260504.LOG day.lst");
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string& out = run.Out;
    EXPECT_NE(out.find("missing at 11:00:06.140 a.img\n"), std::string::npos) << out;
    EXPECT_NE(out.find("extra at 11:00:07.000 x.img\n"), std::string::npos) << out;
    EXPECT_NE(out.find("late at 11:00:07.140 b.img by 2.860\n"), std::string::npos) << out;
    EXPECT_NE(out.find("late at 11:00:13.140 c.img by 2.720\n"), std::string::npos) << out;
    EXPECT_NE(out.find("compared 5 starts: 1 missing, 1 extra, 2 late\n"), std::string::npos)
        << out.substr(out.find("missing"));

    // A log that matches: status 0.
    std::string good = "";
    log.swap(good);
    record("b.img", "6.000", " 11:00:06", 2);
    record("c.img", "0.140", " 11:00:06", 3);
    record("a.img", "1.000", " 11:00:07", 1);
    Folder.Write("L260505.LOG", log);
    const test::TToolRun clean = Schedule(Folder, "--date 2026-05-04 --log L260505.LOG day.lst");
    EXPECT_EQ(clean.Status, 0) << clean.Out;
    EXPECT_NE(clean.Out.find("compared 3 starts: 0 missing, 0 extra, 0 late\n"), std::string::npos)
        << clean.Out;
}

TEST_F(ToolScheduleTest, BadInputGetsStatusTwo) {
    const std::pair<const char*, const char*> cases[] = {
        {"--date 2026-02-30 day.lst", "--date needs a date YYYY-MM-DD, not 2026-02-30"},
        {"--date yesterday day.lst", "--date needs a date"},
        {"--start 25:00:00 day.lst", "--start needs a time"},
        {"--start 12:00:00junk day.lst", "--start needs a time"},
        {"--start 12:00:00.5x day.lst", "--start needs a time"},
        {"--start 12:00:00.1234 day.lst", "--start needs a time"},
        {"--rate 60 day.lst", "--rate needs 50 or 55, not 60"},
        {"--log missing.LOG day.lst", "cannot read the log missing.LOG"},
        {"--colour day.lst", "bad option '--colour'"},
        {"", "usage: torvane-tool schedule"},
    };
    for (const auto& [arguments, message] : cases) {
        const test::TToolRun run = Schedule(Folder, arguments);
        EXPECT_EQ(run.Status, 2) << arguments;
        EXPECT_NE(run.Err.find(message), std::string::npos) << arguments << "\n" << run.Err;
    }
    EXPECT_EQ(Schedule(Folder, "nothing-here.img").Status, 1);
}

// A show that runs through midnight, as the logbook records it (written here from the movies'
// lengths: each record ends a pass, in whole seconds): the show's own file of the first day
// (after its list-source record) and its file of the next day (no list-source record: the show
// only moves on to a new file), or one file going on past midnight (logging left on). Either day
// matches the timeline without a difference.
TEST_F(ToolScheduleTest, ShowRunningThroughMidnightMatchesOnBothDays) {
    constexpr int64_t Day = 86'400'000;
    // At 23:59:00 no list time is nearer than the day's end: the show starts with the first line.
    const std::vector<std::pair<const char*, int64_t>> round = {
        {"a.img", 1000}, {"b.img", 6000}, {"c.img", 140}};
    const int number[] = {1, 2, 3};
    std::string first = "#Source: 1>day.lst\r\n", second, whole = first;
    int records[2] = {0, 0};
    int64_t at = Day - 60'000;
    for (size_t i = 0; at < Day + 60'000; ++i) {
        const auto& [name, length] = round[i % 3];
        at += length;
        const int64_t end = at % Day / 1000;  // the end's time of day, whole seconds
        char tail[64];
        std::snprintf(tail, sizeof tail, " %lld.%03lld%3lld:%lld:%lld #%d\r\n",
                      static_cast<long long>(length / 1000), static_cast<long long>(length % 1000),
                      static_cast<long long>(end / 3600), static_cast<long long>(end / 60 % 60),
                      static_cast<long long>(end % 60), number[i % 3]);
        const std::string record = std::string(name) + '\0' + tail;
        (at < Day ? first : second) += record;
        whole += record;
        ++records[at < Day ? 0 : 1];
    }
    Folder.Write("L261231.LOG", first);
    Folder.Write("L270101.LOG", second);
    Folder.Write("whole.LOG", whole);
    const std::pair<std::string, int> cases[] = {
        {"--date 2026-12-31 --log L261231.LOG day.lst", records[0]},
        {"--date 2027-01-01 --log L270101.LOG day.lst", records[1]},
        {"--date 2026-12-31 --log whole.LOG day.lst", records[0] + records[1]},
    };
    for (const auto& [arguments, compared] : cases) {
        const test::TToolRun run = Schedule(Folder, arguments);
        EXPECT_EQ(run.Status, 0) << arguments << "\n" << run.Err;
        const std::string summary =
            "compared " + std::to_string(compared) + " starts: 0 missing, 0 extra, 0 late\n";
        std::string differences;  // the comparison's lines, after the timeline's
        for (const std::string& line : Lines(run.Out))
            if (line.rfind("at ", 0) != 0) differences += line + "\n";
        EXPECT_NE(run.Out.find(summary), std::string::npos) << arguments << "\n" << differences;
    }
}

// Lines that are no logbook record make the log unreadable, named by their line; nothing is
// compared. The first line is a good record each time.
TEST_F(ToolScheduleTest, LogWithBadRecordsIsRefusedNamingTheLine) {
    const std::string good = "a.img\0 1.000 11:0:1 #1\r\n"s;
    const std::string cases[] = {
        "a.img\0 99999999999999999999.000 11:0:2 #1\r\n"s,
        "a.img\0 1e300 11:0:2 #1\r\n"s,
        "a.img\0 nan 11:0:2 #1\r\n"s,
        "a.img\0 -1e6 11:0:2 #1\r\n"s,
        "a.img\0 -1000000.000 11:0:2 #1\r\n"s,
        "a.img\0 1.000 11:0:2 #99999999999\r\n"s,
        "a.img\0 1.000 24:0:2 #1\r\n"s,
        "a.img\0 1.000 11:0:2 #1 junk\r\n"s,
        "a.img 1.000 11:0:2 #1\r\n"s,
        "\x93\xfe\x01\0\x7f garbage\r\n"s,
    };
    for (const std::string& bad : cases) {
        Folder.Write("bad.LOG", good + bad + good);
        const test::TToolRun run = Schedule(Folder, "--date 2026-05-04 --log bad.LOG day.lst");
        EXPECT_EQ(run.Status, 2) << bad;
        EXPECT_NE(run.Err.find("bad.LOG: line 2: "), std::string::npos) << bad << run.Err;
        EXPECT_TRUE(run.Out.empty()) << bad << run.Out.substr(0, 200);
    }
    // Ten megabytes of random bytes (a fixed seed): refused, not "compared 0 starts".
    std::string noise(10 << 20, '\0');
    uint32_t state = 12345;
    for (char& c : noise) c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    Folder.Write("noise.LOG", noise);
    const test::TToolRun run = Schedule(Folder, "--date 2026-05-04 --log noise.LOG day.lst");
    EXPECT_EQ(run.Status, 2) << run.Out.substr(0, 200);
    EXPECT_NE(run.Err.find("noise.LOG: line "), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace torvane
