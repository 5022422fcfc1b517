#pragma once
// Reading a logbook file back (the format TLogBook writes): the movie records as passes, in the
// file's order. Strict: a line that is neither a list-source record ("#Source: ..."), an
// "#ERROR" record nor a well-formed movie record makes the whole reading fail, naming the line,
// so that a damaged or foreign file is never taken for a day without shows.
//
// A movie record gives the time of day its pass ended in whole seconds and the pass's length;
// the pass started that length earlier. A log that goes on past midnight (logging left on) keeps
// its day's file, so its times of day start again from 0: an end more than twelve hours before
// the one of the record before it is read as the next day's.
//
// Thread-safe: keeps no state.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace torvane {

// The logbook file of a day: "L" + YYMMDD + ".LOG".
std::string DayLogFileName(const TLocalTime& day);

struct TLoggedPass {
    std::string Name;     // the movie entry's name as recorded
    int32_t Number = 0;   // its line in its list, or its position in its group
    int64_t StartMs = 0;  // since the midnight that starts the log's day; negative: the day before
    int64_t EndMs = 0;    // likewise; whole seconds, as recorded
    int64_t ForMs = 0;    // the pass's length
    int64_t Line = 0;     // 1-based line of the record in the file
};

struct TLogReading {
    std::vector<TLoggedPass> Passes;
    // A list-source record comes before the first movie record: the show read its lists when
    // this log began (otherwise the log goes on from a show already running).
    bool SourceFirst = false;
    std::string Error;  // empty when the file was read whole; else "line N: why"
};

// The longest pass a record may give: a week.
constexpr int64_t LongestLoggedPassMs = 7LL * 86'400'000;

TLogReading ReadLoggedPasses(std::istream& in);

}  // namespace torvane
