// torvane-tool sequence: builds a movie sequence from names as a drop on the player window does,
// selects the entry playback would start with, and prints the entries and the position:
//   entry <position> <kind> <number> <HH:MM:SS.mmm> <name>
//   current <Index>
// --at fixes the time of day "now" (the entries' times, the opening time of list files); --log
// switches logging on first, so list files read are recorded in the day's log file. Names are
// escaped (EscapeName.h). When the addition ends in an error (a list that cannot be read, a log
// that cannot be written, too many entries), the entries added before it are printed all the
// same, then the error goes to stderr and the exit status is 1.

#include <cstdio>
#include <optional>
#include <string>

#include <stdexcept>

#include "logs/LogBook.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"
#include "sequence/RollsOrderLFN.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* SequenceUsage = "sequence [--at HH:MM[:SS[.mmm]]] [--log] NAME...";

// Reads exactly `digits` decimal digits at text[at...].
std::optional<int> Digits(const std::string& text, size_t at, size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "H:MM", "HH:MM", optionally ":SS" and then ".mmm".
std::optional<TLocalTime> ParseAt(const std::string& text, TLocalTime day) {
    const size_t colon = text.find(':');
    if (colon != 1 && colon != 2) return std::nullopt;
    const auto hour = Digits(text, 0, colon);
    const auto minute = Digits(text, colon + 1, 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    day.Hour = *hour;
    day.Minute = *minute;
    day.Second = 0;
    day.Millisecond = 0;
    size_t at = colon + 3;
    if (at < text.size()) {
        const auto second = text[at] == ':' ? Digits(text, at + 1, 2) : std::nullopt;
        if (!second || *second > 59) return std::nullopt;
        day.Second = *second;
        at += 3;
    }
    if (at < text.size()) {
        const auto ms = text[at] == '.' ? Digits(text, at + 1, 3) : std::nullopt;
        if (!ms || at + 4 != text.size()) return std::nullopt;
        day.Millisecond = *ms;
    }
    return day;
}

void PrintSequence(TRollsOrder& sequence) {
    std::string name;
    sequence.SelectCurrent(name);
    for (int32_t position = 1; position <= sequence.Count(); ++position) {
        const TRollEntry& entry = *sequence.EntryAt(position);
        std::printf("entry %d %u %d %s %s\n", position, static_cast<unsigned>(entry.Kind),
                    entry.Number, FormatTimeOfDayPrecise(entry.Time).c_str(),
                    EscapeName(entry.Name).c_str());
    }
    std::printf("current %d\n", sequence.Index);
}

int RunSequence(const TArgs& args) {
    bool log = false;
    std::optional<TLocalTime> at;
    TToolOptions line("sequence", SequenceUsage);
    line.OptionsFirst()
        .Flag("--log", log)
        .Value("--at", "a time HH:MM[:SS[.mmm]]", [&at](const std::string& text) {
            at = ParseAt(text, LocalNow());
            return at.has_value();
        });
    if (!line.Parse(args)) return line.Refuse();
    if (at) SetLocalTimeSource([fixed = *at] { return fixed; });

    TLogBook logBook;
    TRollsOrderLFN sequence;
    sequence.LogBook = &logBook;
    sequence.AutoClear = true;
    if (log && !logBook.OpenLog()) {
        std::fprintf(stderr, "torvane-tool sequence: %s; logging stays off\n",
                     EscapeName(logBook.OpenError()).c_str());
    }
    std::string failure;
    try {
        sequence.AddDropped(line.Names());
    } catch (const std::runtime_error& error) {
        failure = error.what();  // the entries added before it stay
    }
    PrintSequence(sequence);
    if (failure.empty()) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "torvane-tool sequence: %s\n", EscapeName(failure).c_str());
    return 1;
}

const TRegistration Registration({"sequence", SequenceUsage, &RunSequence});

}  // namespace
}  // namespace torvane::tool
