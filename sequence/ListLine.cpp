#include "sequence/ListLine.h"

#include <array>
#include <cstdint>

namespace torvane {
namespace {

constexpr uint64_t TooLarge = uint64_t{1} << 32;  // any value from here on has no 32-bit form

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Lists written on Linux often hold a tab where a Windows editor wrote a space.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsRunChar(char c) {
    return IsDigit(c) || c == '.' || c == '/' || c == ':' || c == '\\';
}

size_t TrimmedLength(std::string_view text) {
    size_t length = text.size();
    while (length > 0 && IsBlank(text[length - 1])) --length;
    return length;
}

struct TRunNumbers {
    std::array<uint64_t, 4> Values{};  // saturated at TooLarge
    size_t Count = 0;
};

TRunNumbers ReadNumbers(std::string_view run) {
    TRunNumbers numbers;
    size_t i = 0;
    while (i < run.size() && numbers.Count < numbers.Values.size()) {
        if (!IsDigit(run[i])) {
            ++i;
            continue;
        }
        uint64_t value = 0;
        for (; i < run.size() && IsDigit(run[i]); ++i) {
            value = value * 10 + static_cast<uint64_t>(run[i] - '0');
            if (value > TooLarge) value = TooLarge;
        }
        numbers.Values[numbers.Count++] = value;
    }
    return numbers;
}

// The time of day of a run, or a negative value when the run is not a valid time.
double RunTime(std::string_view run) {
    const TRunNumbers numbers = ReadNumbers(run);
    if (numbers.Count < 2) return -1;
    const uint64_t hours = numbers.Values[0];
    const uint64_t minutes = numbers.Values[1];
    if (hours > 23 || minutes > 59) return -1;
    const uint64_t seconds = numbers.Count > 2 && numbers.Values[2] <= 59 ? numbers.Values[2] : 0;
    const uint64_t ms = numbers.Count > 3 && numbers.Values[3] <= 999 ? numbers.Values[3] : 0;
    const uint64_t total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
    return static_cast<double>(total) / 86400000.0;
}

}  // namespace

TListLine ParseListLine(std::string_view line) {
    TListLine parts;
    const size_t end = TrimmedLength(line);
    parts.NameLength = end;
    size_t start = end;
    while (start > 0 && IsRunChar(line[start - 1])) --start;
    if (start == end || start == 0 || !IsBlank(line[start - 1])) return parts;
    parts.HasRun = true;
    const double time = RunTime(line.substr(start, end - start));
    if (time < 0) return parts;
    parts.HasTime = true;
    parts.Time = time;
    const size_t nameLength = TrimmedLength(line.substr(0, start - 1));
    if (nameLength > 0) parts.NameLength = nameLength;
    return parts;
}

}  // namespace torvane
