/*
 * Turns a day's log file back into timed movie passes, and names that file. ReadLoggedPasses reads
 * it line by line: "#Source: " lines are skipped but noted when they come before any movie,
 * "#ERROR" records are checked but not kept, and named records go through ParseTail. End times of
 * day become a running count of milliseconds across midnight. The first bad line clears every pass
 * and sets an error naming that line.
 */
#include "logs/LoggedPasses.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace torvane {
namespace {

constexpr int64_t DayMs = 86'400'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Up to maxDigits decimal digits (at least one) at the front of text, taken off it.
std::optional<int64_t> TakeNumber(std::string_view& text, size_t maxDigits) {
    size_t n = 0;
    int64_t value = 0;
    while (n < text.size() && IsDigit(text[n])) {
        // The digit is counted before it is added, so a longer run of digits fails instead of
        // being cut, and nine digits keep the value far inside int64_t.
        if (++n > maxDigits) return std::nullopt;
        value = value * 10 + (text[n - 1] - '0');
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// The tail of a movie record after the name's NUL: " <seconds.mmm><hour:3>:<m>:<s> #<number>".
// Returns why it is not one, or nothing when it is.
std::optional<std::string> ParseTail(std::string_view text, TLoggedPass& pass) {
    if (!TakeChar(text, ' ')) return "no blank after the name";
    const bool negative = TakeChar(text, '-');
    const auto whole = TakeNumber(text, 9);
    if (!whole || !TakeChar(text, '.')) return "the pass length is no decimal number";
    const auto fraction = TakeNumber(text, 3);
    // A fourth decimal, as in "1.2345", is refused here.
    if (!fraction || (!text.empty() && IsDigit(text.front())))
        return "the pass length is no decimal number with three decimals";
    // For example, "12.345" gives 12 * 1000 + 345 = 12345 ms.
    const int64_t ms = *whole * 1000 + *fraction;
    // A negative length is accepted only down to one second, e.g. "-0.500".
    if (ms > LongestLoggedPassMs || (negative && ms > 1000))
        return "the pass length is out of range";
    pass.ForMs = negative ? -ms : ms;
    if (!TakeChar(text, ' ')) return "no blank before the time";
    // The hour is printed in three columns, so blanks beyond the one required are skipped: hour 8
    // arrives as "  8".
    while (TakeChar(text, ' ')) {
    }
    const auto h = TakeNumber(text, 2);
    const bool m1 = TakeChar(text, ':');
    const auto m = TakeNumber(text, 2);
    const bool s1 = TakeChar(text, ':');
    const auto s = TakeNumber(text, 2);
    if (!h || !m1 || !m || !s1 || !s || *h > 23 || *m > 59 || *s > 59)
        return "the end time is no time of day";
    // For example, 08:00:30 gives (8 * 60 + 0) * 60 + 30 = 28830 s, that is 28830000 ms.
    pass.EndMs = ((*h * 60 + *m) * 60 + *s) * 1000;
    if (!TakeChar(text, ' ') || !TakeChar(text, '#')) return "no number after the time";
    const auto number = TakeNumber(text, 9);
    if (!number) return "no number after the time";
    pass.Number = static_cast<int32_t>(*number);
    if (!text.empty()) return "text after the number";
    return std::nullopt;
}

}  // namespace

std::string DayLogFileName(const TLocalTime& day) {
    char name[32];
    std::snprintf(name, sizeof name, "L%02d%02d%02d.LOG", day.Year % 100, day.Month, day.Day);
    return name;
}

TLogReading ReadLoggedPasses(std::istream& in) {
    TLogReading reading;
    bool seenMovie = false;
    int64_t dayOffset = 0;
    int64_t previousEnd = -1;  // within its day
    std::string line;
    for (int64_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto fail = [&](const std::string& why) {
            reading.Passes.clear();
            reading.Error = "line " + std::to_string(number) + ": " + why;
            return reading;
        };
        if (line.empty()) {
            // An empty line is accepted only when nothing follows it.
            if (in.peek() == std::char_traits<char>::eof()) break;  // the file's last line end
            return fail("an empty line");
        }
        if (line.rfind("#Source: ", 0) == 0) {
            if (!seenMovie) reading.SourceFirst = true;
            continue;
        }
        const size_t nul = line.find('\0');
        if (line.rfind("#ERROR ", 0) == 0 && nul == std::string::npos) {
            TLoggedPass unnamed;  // a pass of a position without an entry: nothing to compare
            // The offset 6 keeps the blank after "#ERROR", which ParseTail requires.
            if (auto why = ParseTail(std::string_view(line).substr(6), unnamed)) return fail(*why);
            continue;
        }
        if (nul == std::string::npos) return fail("not a logbook record");
        if (nul == 0) return fail("a movie record without a name");
        TLoggedPass pass;
        pass.Name = line.substr(0, nul);
        pass.Line = number;
        if (auto why = ParseTail(std::string_view(line).substr(nul + 1), pass)) return fail(*why);
        // An end more than half a day before the previous one counts as the next day: 23:59:00
        // (86340000) then 00:01:00 (60000) adds 86400000 to this and every later pass.
        if (previousEnd >= 0 && pass.EndMs < previousEnd - DayMs / 2) dayOffset += DayMs;
        previousEnd = pass.EndMs;
        pass.EndMs += dayOffset;
        pass.StartMs = pass.EndMs - pass.ForMs;
        seenMovie = true;
        reading.Passes.push_back(std::move(pass));
    }
    // Running out of lines is the normal end; only a stream failure is reported.
    if (in.bad()) reading.Error = "the file cannot be read";
    return reading;
}

}  // namespace torvane
