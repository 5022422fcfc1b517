// The name and time parts of one list-file line.

#include <gtest/gtest.h>

#include <cmath>

#include "sequence/ListLine.h"

namespace torvane {
namespace {

struct TLineCase {
    const char* Line;
    const char* Name;
    bool HasRun;
    bool HasTime;
    int64_t Ms;  // the time of day in ms when HasTime
};

constexpr int64_t At(int64_t h, int64_t m, int64_t s = 0, int64_t ms = 0) {
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

const TLineCase LineCases[] = {
    // valid times
    {"a.img 12:30", "a.img", true, true, At(12, 30)},
    {"b.avi 7.05.30", "b.avi", true, true, At(7, 5, 30)},
    {"c.img 18:00:00.500", "c.img", true, true, At(18, 0, 0, 500)},
    {"a.img 0:0", "a.img", true, true, 0},
    {"a.img 23:59:59.999", "a.img", true, true, At(23, 59, 59, 999)},
    {"a.img 12/30\\15", "a.img", true, true, At(12, 30, 15)},
    {"a.img 1::2", "a.img", true, true, At(1, 2)},
    {"a.img 23:59:60", "a.img", true, true, At(23, 59)},                   // seconds above 59: 0
    {"a.img 1:2:3.1000", "a.img", true, true, At(1, 2, 3)},                // ms above 999: 0
    {"a.img 12:30:4294967301", "a.img", true, true, At(12, 30)},           // no 32-bit wrap to 5
    {"a.img 12:30:05.4294967296", "a.img", true, true, At(12, 30, 5)},     // no wrap to 0
    {"x.img 12:30:15.250.999", "x.img", true, true, At(12, 30, 15, 250)},  // fifth ignored
    // invalid runs: the whole line is the name
    {"a.img 24:00", "a.img 24:00", true, false, 0},
    {"a.img 12", "a.img 12", true, false, 0},
    {"a.img 12:60", "a.img 12:60", true, false, 0},
    {"a.img 4294967296:00", "a.img 4294967296:00", true, false, 0},  // would wrap to 0:00
    {"a.img 12:4294967326", "a.img 12:4294967326", true, false, 0},  // would wrap to 12:30
    {"a.img 99999999999999999999999:00", "a.img 99999999999999999999999:00", true, false, 0},
    {"a.img ::", "a.img ::", true, false, 0},
    // blanks
    {"a.img 12:30   ", "a.img", true, true, At(12, 30)},
    {"a.img    12:30", "a.img", true, true, At(12, 30)},
    {"   a.img", "   a.img", false, false, 0},
    {"a.img   ", "a.img", false, false, 0},
    {"   a.img 08:00 ", "   a.img", true, true, At(8, 0)},
    {"  12:30", "  12:30", true, true, At(12, 30)},  // empty name part: line stays whole
    // a tab is a blank like a space
    {"a.img\t12:30", "a.img", true, true, At(12, 30)},
    {"a.img \t 12:30\t", "a.img", true, true, At(12, 30)},
    {"a.img\t", "a.img", false, false, 0},
    {"\ta.img", "\ta.img", false, false, 0},
    {"a.img\t24:00", "a.img\t24:00", true, false, 0},
    // no run
    {"12:30", "12:30", false, false, 0},
    {"a.img12:30", "a.img12:30", false, false, 0},
    {"dir 2/a.img", "dir 2/a.img", false, false, 0},
    {"", "", false, false, 0},
    {"     ", "", false, false, 0},
};

TEST(ListLine, NamesAndTimesFollowTheLineRules) {
    for (const TLineCase& c : LineCases) {
        SCOPED_TRACE(c.Line);
        const std::string_view line = c.Line;
        const TListLine parts = ParseListLine(line);
        EXPECT_EQ(line.substr(0, parts.NameLength), c.Name);
        EXPECT_EQ(parts.HasRun, c.HasRun);
        EXPECT_EQ(parts.HasTime, c.HasTime);
        if (c.HasTime) {
            EXPECT_EQ(std::llround(parts.Time * 86400000.0), c.Ms);
        }
    }
}

TEST(ListLine, BytesAboveAsciiAndNulAreOrdinaryNameCharacters) {
    const std::string line("caf\xe9\0.img 10:00", 15);
    const TListLine parts = ParseListLine(line);
    EXPECT_TRUE(parts.HasTime);
    EXPECT_EQ(line.substr(0, parts.NameLength), std::string("caf\xe9\0.img", 9));
}

}  // namespace
}  // namespace torvane
