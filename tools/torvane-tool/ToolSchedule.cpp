// torvane-tool schedule: the day's timeline as torvane-tool show would play it. The names are
// read as the show reads them (a list's times of day choose the movie it starts with, nearest
// to the start time); then the movies follow one another, each for one pass (its hold counts at
// the tick rate), round the sequence, until the day ends. One line per start:
//   at HH:MM:SS.mmm play <name> for <seconds, 3 decimals>
// --date YYYY-MM-DD: the day (default today); --start HH:MM:SS[.mmm]: when the show starts that
// day (default 00:00:00, or with --log the first start the log records).
// --log FILE compares the timeline with what that day's logbook recorded, from the first logged
// start for as long as the log goes on, and prints a line for each difference and a summary:
//   missing at HH:MM:SS.mmm <name>
//   extra at HH:MM:SS.mmm <name>
//   late at HH:MM:SS.mmm <name> by <seconds>
//   compared <N> starts: <M> missing, <E> extra, <L> late
// (a logged start is the end time the record gives less its pass time; the log keeps whole
// seconds, so a start counts as late when it is more than a second after the timeline's; a
// logged start more than one round of the sequence after the planned one answers none).
// Exit status: 0; with --log 1 when there are differences; 2 for bad options or an unreadable
// log; 1 when no movie could be played.

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoders/FrameIterator.h"
#include "engine/DecodeErrorBox.h"
#include "platform/Clock.h"
#include "platform/TimeText.h"
#include "sequence/RollsOrderLFN.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolDecoders.h"
#include "tools/torvane-tool/ToolErrorBox.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* ScheduleUsage =
    "schedule [--date YYYY-MM-DD] [--start HH:MM:SS] [--rate 50|55] [--log FILE] NAME...";
constexpr int64_t DayMs = 86'400'000;

struct TScheduleOptions {
    TLocalTime Day;
    std::optional<int64_t> StartMs;
    TTickRate Rate = TTickRate::Rate50();
    std::string Log;
    std::vector<std::string> Names;
};

struct TStart {
    int64_t AtMs;  // since midnight
    std::string Name;
    int64_t ForMs;
};

bool ParseDate(const std::string& text, TLocalTime& day) {
    int y = 0, m = 0, d = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3) return false;
    std::tm check{};
    check.tm_year = y - 1900, check.tm_mon = m - 1, check.tm_mday = d, check.tm_hour = 12;
    const std::tm wanted = check;
    if (std::mktime(&check) == -1 || check.tm_mday != wanted.tm_mday ||
        check.tm_mon != wanted.tm_mon)
        return false;
    day.Year = y, day.Month = m, day.Day = d;
    return true;
}

bool ParseClock(const std::string& text, int64_t& ms) {
    int h = 0, m = 0, s = 0, milli = 0;
    char extra = 0;
    const int n = std::sscanf(text.c_str(), "%2d:%2d:%2d.%3d%c", &h, &m, &s, &milli, &extra);
    if (n != 3 && n != 4) return false;
    if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || milli < 0) return false;
    ms = ((h * 60 + m) * 60 + s) * 1000LL + milli;
    return true;
}

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParseScheduleOptions(const TArgs& args, TScheduleOptions& options) {
    options.Day = LocalNow();
    TToolOptions line("schedule", ScheduleUsage);
    line.Value("--date", "a date YYYY-MM-DD",
               [&options](const std::string& text) { return ParseDate(text, options.Day); })
        .Value("--start", "a time HH:MM:SS[.mmm]",
               [&options](const std::string& text) {
                   int64_t ms = 0;
                   if (!ParseClock(text, ms)) return false;
                   options.StartMs = ms;
                   return true;
               })
        .Rate(options.Rate)
        .Text("--log", options.Log, "a file");
    if (!line.Parse(args)) return line.Refuse();
    options.Names = line.Names();
    if (options.Names.empty()) return line.Refuse({});
    return 0;
}

// One pass of a movie in ticks, as the engine's decoder gives it; 0 when it cannot be played.
int64_t PassTicks(const std::string& name, uint8_t kind, TTickRate rate) {
    TToolErrorBox box;  // a decoder's error goes here, not to a terminal box
    for (const TDecoderKind& known : DecoderKinds()) {
        if (known.Kind != kind) continue;
        TFrameIterator frames(known.Make(rate.DecoderRate()));
        if (!frames.Open(name)) {
            ShowDecodeError(*frames.Error());
            return 0;
        }
        int64_t ticks = 0;
        for (int64_t shown = 0; shown < 10'000'000 && frames.Next(); ++shown) {
            ticks += std::max(1, static_cast<int>(frames.Slot().HoldCount));
            if (frames.PassEnds()) return ticks;
        }
        if (frames.Error()) ShowDecodeError(*frames.Error());
        return ticks;
    }
    return 0;
}

std::string Clock(int64_t ms) {
    return FormatTimeOfDayPrecise(static_cast<double>(ms) / DayMs);
}

// cycleMs: one round of the sequence.
std::vector<TStart> Timeline(const TScheduleOptions& options, int64_t startMs, int64_t& cycleMs) {
    TLocalTime at = options.Day;
    at.Hour = static_cast<int>(startMs / 3'600'000);
    at.Minute = static_cast<int>(startMs / 60'000 % 60);
    at.Second = static_cast<int>(startMs / 1000 % 60);
    at.Millisecond = static_cast<int>(startMs % 1000);
    SetLocalTimeSource([at] { return at; });  // the list's times compete with the start time
    TRollsOrderLFN sequence;
    sequence.AddDropped(options.Names);
    SetLocalTimeSource({});
    std::vector<TStart> timeline;
    if (sequence.Count() == 0) return timeline;
    const int tickMs = options.Rate.TickMs();
    std::map<std::string, int64_t> passMs;
    cycleMs = 0;
    for (int32_t p = 1; p <= sequence.Count(); ++p) {
        const TRollEntry* entry = sequence.EntryAt(p);
        auto known = passMs.find(entry->Name);
        if (known == passMs.end())
            known = passMs
                        .emplace(entry->Name,
                                 PassTicks(entry->Name, entry->Kind, options.Rate) * tickMs)
                        .first;
        cycleMs += known->second;
    }
    int32_t position =
        sequence.Index >= 1 && sequence.Index <= sequence.Count() ? sequence.Index : 1;
    int64_t now = startMs;
    int unplayable = 0;
    while (now < DayMs && unplayable < sequence.Count()) {
        const TRollEntry* entry = sequence.EntryAt(position);
        const auto known = passMs.find(entry->Name);
        if (known->second > 0) {
            timeline.push_back({now, entry->Name, known->second});
            now += known->second;
            unplayable = 0;
        } else {
            ++unplayable;  // the show passes it by
        }
        position = position % sequence.Count() + 1;
    }
    return timeline;
}

// The logbook's movie records: "<name> NUL ' ' <seconds> <h>:<mm>:<ss> #<number>".
bool ReadLog(const std::string& path, std::vector<TStart>& logged, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the log " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t nul = line.find('\0');
        if (nul == std::string::npos) continue;  // a list-source record or a broken line
        double seconds = 0;
        int h = 0, m = 0, s = 0;
        if (std::sscanf(line.c_str() + nul + 1, " %lf %d:%d:%d", &seconds, &h, &m, &s) != 4)
            continue;
        const int64_t endMs = ((h * 60 + m) * 60 + s) * 1000LL;
        const int64_t forMs = std::llround(seconds * 1000);
        logged.push_back({endMs - forMs, line.substr(0, nul), forMs});
    }
    return true;
}

// A logged start answers the planned start of the same name when it lies from one second before
// it to one round of the sequence after it; starts are matched in order.
int Compare(const std::vector<TStart>& timeline, const std::vector<TStart>& logged,
            int64_t cycleMs) {
    std::vector<bool> used(logged.size(), false);
    int compared = 0, missing = 0, late = 0;
    int64_t lateness = 0;  // of the last start matched: where the show stands against the timeline
    for (const TStart& planned : timeline) {
        std::optional<size_t> match;
        for (size_t i = 0; i < logged.size() && !match; ++i) {
            if (used[i] || logged[i].Name != planned.Name) continue;
            const int64_t offset = logged[i].AtMs - planned.AtMs;
            if (offset >= -1000 && offset < std::max(cycleMs, planned.ForMs + 1000)) match = i;
        }
        if (!match) {
            // Missing only while the log goes on past the moment it was due; a movie is logged
            // when its pass has ended, so the log knows nothing of the starts after its last one.
            const int64_t due = planned.AtMs + lateness + 1000;
            bool logGoesOn = false;
            for (const TStart& entry : logged) logGoesOn |= entry.AtMs > due;
            if (!logGoesOn) break;
            ++compared;
            std::printf("missing at %s %s\n", Clock(planned.AtMs).c_str(),
                        EscapeName(planned.Name).c_str());
            ++missing;
            continue;
        }
        ++compared;
        used[*match] = true;
        const int64_t offset = logged[*match].AtMs - planned.AtMs;
        lateness = std::max<int64_t>(0, offset);
        if (offset > 1000) {
            std::printf("late at %s %s by %.3f\n", Clock(planned.AtMs).c_str(),
                        EscapeName(planned.Name).c_str(), offset / 1000.0);
            ++late;
        }
    }
    int extra = 0;
    for (size_t i = 0; i < logged.size(); ++i) {
        if (used[i]) continue;
        std::printf("extra at %s %s\n", Clock(logged[i].AtMs).c_str(),
                    EscapeName(logged[i].Name).c_str());
        ++extra;
    }
    std::printf("compared %d starts: %d missing, %d extra, %d late\n", compared, missing, extra,
                late);
    return missing + extra + late > 0 ? 1 : 0;
}

int RunSchedule(const TArgs& args) {
    TScheduleOptions options;
    if (const int status = ParseScheduleOptions(args, options)) return status;
    std::vector<TStart> logged;
    if (!options.Log.empty()) {
        std::string error;
        if (!ReadLog(options.Log, logged, error)) {
            std::fprintf(stderr, "torvane-tool schedule: %s\n", EscapeName(error).c_str());
            return 2;
        }
    }
    const int64_t start = options.StartMs  ? *options.StartMs
                          : logged.empty() ? 0
                                           : std::max<int64_t>(0, logged.front().AtMs);
    int64_t cycleMs = 0;
    const std::vector<TStart> timeline = Timeline(options, start, cycleMs);
    if (timeline.empty()) {
        std::fprintf(stderr, "torvane-tool schedule: no movie could be played\n");
        return 1;
    }
    for (const TStart& s : timeline)
        std::printf("at %s play %s for %.3f\n", Clock(s.AtMs).c_str(), EscapeName(s.Name).c_str(),
                    s.ForMs / 1000.0);
    return options.Log.empty() ? 0 : Compare(timeline, logged, cycleMs);
}

const TRegistration Registration({"schedule", ScheduleUsage, RunSchedule});

}  // namespace
}  // namespace torvane::tool
