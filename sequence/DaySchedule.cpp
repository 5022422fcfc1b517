/*
 * Builds a planned timeline from the names and walks it once. Each planned start is paired with
 * the earliest waiting log record of the same name, using per-name queues so that each record is
 * taken at most once. Records never paired become extra starts, appended after the planned ones.
 * ScheduleDate wraps ScheduleDay with the reading of one day's log file. The two parsers turn user
 * text into a calendar day, or into a time of day in milliseconds.
 */
#include "sequence/DaySchedule.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace torvane {
namespace {

// One second in milliseconds: a start recorded as 10:00:00 for a planned 10:00:00.800 is still on
// time.
constexpr int64_t Tolerance = 1000;  // the log keeps whole seconds

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 1 to maxDigits digits at text[at...]; at moves past them.
std::optional<int> Digits(const std::string& text, size_t& at, size_t maxDigits) {
    int value = 0;
    size_t n = 0;
    while (at < text.size() && IsDigit(text[at]) && n < maxDigits)
        value = value * 10 + (text[at++] - '0'), ++n;
    // A digit right after the last one taken fails the whole read: with maxDigits 2, "123" is
    // rejected rather than read as 12.
    if (n == 0 || (at < text.size() && IsDigit(text[at]))) return std::nullopt;
    return value;
}

// Where the timeline starts, and whether it goes on from the log's first movie.
struct TStartPoint {
    int64_t AtMs = 0;
    bool GoOn = false;
};

// A given start wins and never continues; with no start and no records the timeline begins at
// midnight; otherwise it begins at the first record's start, going on from it unless the log opens
// with a list-source record.
TStartPoint StartOf(std::optional<int64_t> startMs, const TLogReading& log) {
    if (startMs) return {*startMs, false};
    if (log.Passes.empty()) return {0, false};
    const TLoggedPass& first = log.Passes.front();
    // A first start before midnight begins at 0 and one past the day at DayMs - 1, since the lists
    // are read as at a moment within the day.
    return {std::clamp<int64_t>(first.StartMs, 0, DayMs - 1), !log.SourceFirst};
}

}  // namespace

// Due breaks out to the final return, which also names any value outside the enumerators.
const char* OutcomeName(TStartOutcome outcome) {
    switch (outcome) {
        case TStartOutcome::Played:
            return "played";
        case TStartOutcome::Late:
            return "late";
        case TStartOutcome::Missing:
            return "missing";
        case TStartOutcome::Extra:
            return "extra";
        case TStartOutcome::Due:
            break;
    }
    return "due";
}

TDaySchedule ScheduleDay(const std::vector<std::string>& names, std::optional<int64_t> startMs,
                         const TLogReading& log, const TDayTimeline::TPassLength& passLength,
                         std::optional<int64_t> knownUntilMs) {
    TDaySchedule result;
    const std::vector<TLoggedPass>& passes = log.Passes;
    const TStartPoint start = StartOf(startMs, log);
    TDayTimeline timeline(names, start.AtMs, passLength);
    if (start.GoOn) {
        const TLoggedPass& first = passes.front();
        // The result is ignored: when no entry has the first record's name, the timeline keeps the
        // entry the lists chose.
        timeline.ContinueWith(first.Name, first.Number, first.StartMs);
    }

    // The records compared, each name's in log order; the last start recorded.
    const int64_t lastDay = 2 * DayMs;
    std::vector<bool> used(passes.size(), false);
    std::unordered_map<std::string, std::deque<size_t>> byName;
    std::optional<int64_t> lastStart;
    for (size_t i = 0; i < passes.size(); ++i) {
        // Records at or after the end of the next day are marked used so the extra loop skips
        // them; they count only as left out.
        if (passes[i].StartMs >= lastDay) {
            used[i] = true;  // neither compared nor extra
            ++result.LeftOut;
            continue;
        }
        byName[passes[i].Name].push_back(i);
        // value_or seeds the maximum with the first record's own start.
        lastStart = std::max(lastStart.value_or(passes[i].StartMs), passes[i].StartMs);
    }
    const int64_t cycle = timeline.CycleMs();
    // Runs to the day's end, or later while the log does: one round plus a second past the last
    // recorded start, capped at the next day's end. Example: last start 90 000 000 and a 600 000
    // cycle give 90 601 000.
    const int64_t endMs =
        lastStart ? std::clamp(*lastStart + cycle + Tolerance, DayMs, lastDay) : DayMs;
    // A start counts as missing once a later record exists, or once the log is known complete past
    // its due moment plus its pass, because a movie is logged only when its pass has ended.
    const auto logGoesOnPast = [&](int64_t due, int64_t forMs) {
        return (lastStart && *lastStart > due) || (knownUntilMs && *knownUntilMs > due + forMs);
    };

    int64_t lateness = 0;  // at the last start matched: where the show stands against the plan
    while (auto planned = timeline.Next()) {
        // Next never ends by itself while some movie can be played, so this is the only way out of
        // the loop.
        if (planned->AtMs >= endMs) break;
        // Empty is cleared only when at least one planned start falls before endMs.
        result.Empty = false;
        TScheduledStart item{planned->AtMs, planned->Name, planned->ForMs, TStartOutcome::Due, {}};
        std::optional<size_t> match;
        if (auto queue = byName.find(planned->Name); queue != byName.end()) {
            std::deque<size_t>& waiting = queue->second;
            // Records too early for this start are too early for every later one: extra.
            while (!waiting.empty() && passes[waiting.front()].StartMs - planned->AtMs < -Tolerance)
                waiting.pop_front();
            // A record matches from one second before to less than one round after. When one movie
            // makes the whole round, the window widens to its pass plus a second. Example: planned
            // 3 600 000, pass 300 000, cycle 900 000: records from 3 599 000 to 4 499 999 match.
            if (!waiting.empty() && passes[waiting.front()].StartMs - planned->AtMs <
                                        std::max(cycle, planned->ForMs + Tolerance)) {
                match = waiting.front();
                waiting.pop_front();
            }
        }
        if (match) {
            used[*match] = true;
            const int64_t offset = passes[*match].StartMs - planned->AtMs;
            // An early record resets lateness to 0, so missing starts are judged against the
            // show's delay at the last match only.
            lateness = std::max<int64_t>(0, offset);
            item.LoggedMs = passes[*match].StartMs;
            // Exactly one second after the plan is still played; 1 001 ms after it is late.
            item.Outcome = offset > Tolerance ? TStartOutcome::Late : TStartOutcome::Played;
            ++result.Compared;
            if (offset > Tolerance) ++result.Late;
        } else if (logGoesOnPast(planned->AtMs + lateness + Tolerance, planned->ForMs)) {
            item.Outcome = TStartOutcome::Missing;
            ++result.Compared;
            ++result.Missing;
        }
        result.Starts.push_back(std::move(item));
    }
    // Records never paired become extra starts in log order, with the record's start as both due
    // and logged time.
    for (size_t i = 0; i < passes.size(); ++i) {
        if (used[i]) continue;
        result.Starts.push_back({passes[i].StartMs, passes[i].Name, passes[i].ForMs,
                                 TStartOutcome::Extra, passes[i].StartMs});
        ++result.Extra;
    }
    return result;
}

// A missing log file means no records, not an error. Any other non-regular type is refused without
// opening. An unreadable file sets error to the path and the reason and returns an empty schedule.
// nowMs becomes the moment up to which the log is complete.
TDaySchedule ScheduleDate(const std::vector<std::string>& names, const TLocalTime& day,
                          const std::string& logFolder, const TDayTimeline::TPassLength& passLength,
                          int64_t nowMs, std::string& error) {
    error.clear();
    const std::filesystem::path path = std::filesystem::path(logFolder) / DayLogFileName(day);
    TLogReading log;
    std::error_code status;
    // The error_code overload reports failure through the returned type instead of throwing.
    const auto kind = std::filesystem::status(path, status).type();
    if (kind == std::filesystem::file_type::regular) {
        std::ifstream in(path, std::ios::binary);
        log = in ? ReadLoggedPasses(in) : TLogReading{{}, false, "the file cannot be read"};
    } else if (kind != std::filesystem::file_type::not_found) {
        log.Error = "not a regular file";  // a FIFO would never end
    }
    if (!log.Error.empty()) {
        error = path.string() + ": " + log.Error;
        return {};
    }
    return ScheduleDay(names, std::nullopt, log, passLength, nowMs);
}

std::optional<TLocalTime> ParseDayText(const std::string& text) {
    // The shape is checked first (ten characters, dashes at 4 and 7), so each Digits call reads
    // exactly its field and the ++at steps skip the dashes.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    size_t at = 0;
    const auto y = Digits(text, at, 4);
    ++at;
    const auto m = Digits(text, at, 2);
    ++at;
    const auto d = Digits(text, at, 2);
    if (!y || !m || !d || at != text.size()) return std::nullopt;
    std::tm check{};
    // mktime normalizes out-of-range fields, so 2023-02-30 comes back as March 2 and fails the
    // comparison below; noon keeps an hour's clock shift from changing the day.
    check.tm_year = *y - 1900, check.tm_mon = *m - 1, check.tm_mday = *d, check.tm_hour = 12;
    const std::tm wanted = check;
    if (std::mktime(&check) == -1 || check.tm_mday != wanted.tm_mday ||
        check.tm_mon != wanted.tm_mon)
        return std::nullopt;
    TLocalTime day;
    day.Year = *y, day.Month = *m, day.Day = *d;
    return day;
}

std::optional<int64_t> ParseClockText(const std::string& text) {
    size_t at = 0;
    const auto h = Digits(text, at, 2);
    // Hours take one or two digits: "7:05:09" and "07:05:09" both parse.
    if (!h || at >= text.size() || text[at++] != ':') return std::nullopt;
    const auto m = Digits(text, at, 2);
    if (!m || at >= text.size() || text[at++] != ':') return std::nullopt;
    const auto s = Digits(text, at, 2);
    if (!s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    int64_t ms = 0;
    if (at < text.size()) {
        if (text[at++] != '.') return std::nullopt;
        // Each decimal weighs a tenth of the one before: ".5" gives 500 ms, ".25" 250, ".125" 125;
        // a fourth decimal stops the loop and fails the end check.
        int scale = 100;
        const size_t first = at;
        while (at < text.size() && IsDigit(text[at]) && at - first < 3)
            ms += (text[at++] - '0') * scale, scale /= 10;
        if (at == first || at != text.size()) return std::nullopt;
    }
    // Example: "1:02:03.5" gives ((1*60+2)*60+3)*1000+500 = 3 723 500.
    return ((*h * 60LL + *m) * 60 + *s) * 1000 + ms;
}

}  // namespace torvane
