#pragma once
// The day's timeline set against what the logbook recorded: each planned start played on time,
// late, missing, or still to come, and the recorded starts that answer none (extra).
//
// A recorded start (the end the record gives less its pass) answers the planned start of the
// same name when it lies from one second before it to one round of the sequence after it (at
// least the pass and a second); starts are matched in order. The log keeps whole seconds, so a
// start is late only when it is more than a second after the planned one. A planned start that
// nothing answers is missing once the log goes on past the moment it was due (the planned time,
// plus how late the show ran at the last start matched, plus a second); before that it is due:
// a movie is recorded when its pass has ended.
//
// Without a start time the timeline begins where the log does: at the first recorded start with
// the movie the lists choose for that moment; a log that begins without a list-source record goes
// on from a show already running (after midnight, the show's new day's file), so the timeline
// goes on from that record's movie instead of choosing again. The timeline runs to the day's end,
// and on past it while the log does, up to the end of the next day; later records are left out.
//
// Linear in the records and the starts. Threads: one thread at a time; keeps no state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logs/LoggedPasses.h"
#include "platform/Clock.h"
#include "sequence/DayTimeline.h"

namespace torvane {

enum class TStartOutcome { Played, Late, Missing, Extra, Due };

// "played", "late", "missing", "extra", "due".
const char* OutcomeName(TStartOutcome outcome);

struct TScheduledStart {
    int64_t DueMs = 0;  // planned; for an extra start, the recorded one
    std::string Name;
    int64_t ForMs = 0;  // the planned pass; for an extra start, the recorded one
    TStartOutcome Outcome = TStartOutcome::Due;
    std::optional<int64_t> LoggedMs;  // the recorded start that answers it
};

struct TDaySchedule {
    std::vector<TScheduledStart> Starts;  // planned, in order, then the extra ones in log order
    int64_t Compared = 0;                 // planned starts judged (not due)
    int64_t Missing = 0, Extra = 0, Late = 0;
    int64_t LeftOut = 0;  // records after the end of the next day
    bool Empty = true;    // no movie could be played
    bool HasDifferences() const { return Missing + Extra + Late > 0; }
};

// names: as the show plays them; startMs: when the show starts (nothing: see above); log: the
// day's records; knownUntilMs: the log is complete up to then (a running show: now; a finished
// log: nothing, its last record).
TDaySchedule ScheduleDay(const std::vector<std::string>& names, std::optional<int64_t> startMs,
                         const TLogReading& log, const TDayTimeline::TPassLength& passLength,
                         std::optional<int64_t> knownUntilMs = std::nullopt);

// The same for a date from the logbook file of that day in logFolder (none there: no records),
// as a running show asks for it at nowMs (since that day's midnight). Error set when the log
// cannot be read.
TDaySchedule ScheduleDate(const std::vector<std::string>& names, const TLocalTime& day,
                          const std::string& logFolder, const TDayTimeline::TPassLength& passLength,
                          int64_t nowMs, std::string& error);

// "YYYY-MM-DD" as a day of the calendar; nothing when malformed or no such day.
std::optional<TLocalTime> ParseDayText(const std::string& text);
// "H:MM:SS" or "H:MM:SS.f" (up to three decimals: ".5" is half a second) as milliseconds since
// midnight; nothing when malformed, out of range or followed by anything.
std::optional<int64_t> ParseClockText(const std::string& text);

}  // namespace torvane
