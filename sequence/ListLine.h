#pragma once
// The parts of one list-file line: a name, optionally followed by a time of day.
//
// The time is a run at the very end of the line (trailing blanks ignored) of characters taken only
// from the digits and ". / : \", preceded by at least one blank. The run holds up to four unsigned
// decimal numbers separated by non-digits: hours, minutes, seconds, milliseconds (numbers after
// the fourth are ignored). It is valid when hours <= 23 and minutes are present and <= 59;
// seconds above 59 or absent count as 0, milliseconds above 999 or absent count as 0. Numbers too
// large for 32 bits never wrap: they are simply too large.
//
// The name part is the text before the run when the time is valid, else the whole line; trailing
// blanks are removed, leading ones kept. A blank is a space or a tab. Thread-safe.

#include <cstddef>
#include <string_view>

namespace torvane {

struct TListLine {
    size_t NameLength = 0;  // the name is the line's first NameLength characters
    bool HasRun = false;    // a time run is present, valid or not
    bool HasTime = false;   // the run is a valid time
    double Time = 0;        // the time of day (fraction of a day) when HasTime
};

TListLine ParseListLine(std::string_view line);

}  // namespace torvane
