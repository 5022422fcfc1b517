// torvane-tool schedule: the day's timeline as torvane-tool show would play it. The names are
// read as the show reads them (a list's times of day choose the movie it starts with, nearest
// to the start time); then the movies follow one another, each for one pass (its hold counts at
// the tick rate), round the sequence, until the day ends. One line per start:
//   at HH:MM:SS.mmm play <name> for <seconds, 3 decimals>
// --date YYYY-MM-DD: the day (default today); --start HH:MM:SS[.mmm]: when the show starts that
// day (default 00:00:00, or with --log the first start the log records; a log that begins without
// a list-source record, the new day's file of a show running through midnight, goes on from the
// movie it records first). The timeline runs to midnight, and with --log on past it as long as
// the log goes on.
// --log FILE compares the timeline with what that day's logbook recorded, from the first logged
// start for as long as the log goes on, and prints a line for each difference and a summary:
//   missing at HH:MM:SS.mmm <name>
//   extra at HH:MM:SS.mmm <name>
//   late at HH:MM:SS.mmm <name> by <seconds>
//   compared <N> starts: <M> missing, <E> extra, <L> late
// (a logged start is the end time the record gives less its pass time; the log keeps whole
// seconds, so a start counts as late when it is more than a second after the timeline's; a
// logged start more than one round of the sequence after the planned one answers none).
// The timeline and the comparison are sequence/DaySchedule.h's.
// Exit status: 0; with --log 1 when there are differences; 2 for bad options or a log that cannot
// be read or holds a line that is no logbook record (named by its number); 1 when no movie could
// be played.

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "decoders/FrameIterator.h"
#include "logs/LoggedPasses.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"
#include "platform/TimeText.h"
#include "sequence/DaySchedule.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolDecoders.h"
#include "tools/torvane-tool/ToolErrorBox.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* ScheduleUsage =
    "schedule [--date YYYY-MM-DD] [--start HH:MM:SS[.fff]] [--rate 50|55] [--log FILE] NAME...";

struct TScheduleOptions {
    TLocalTime Day;
    std::optional<int64_t> StartMs;
    TTickRate Rate = TTickRate::Rate50();
    std::string Log;
    std::vector<std::string> Names;
};

// The options into `options`; the exit status 2 when the line is wrong, or 0.
int ParseScheduleOptions(const TArgs& args, TScheduleOptions& options) {
    options.Day = LocalNow();
    TToolOptions line("schedule", ScheduleUsage);
    line.Value("--date", "a date YYYY-MM-DD",
               [&options](const std::string& text) {
                   const auto day = ParseDayText(text);
                   if (day) options.Day = *day;
                   return day.has_value();
               })
        .Value("--start", "a time HH:MM:SS[.fff]",
               [&options](const std::string& text) {
                   options.StartMs = ParseClockText(text);
                   return options.StartMs.has_value();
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

// A time of day (a start before midnight or after the next one shows as that day's time).
std::string Clock(int64_t ms) {
    ms = (ms % DayMs + DayMs) % DayMs;
    return FormatTimeOfDayPrecise(static_cast<double>(ms) / DayMs);
}

// The log's records; false with a message when the file cannot be read or is no logbook.
bool ReadLog(const std::string& path, TLogReading& log, std::string& error) {
    std::string reason;
    const TFileDescriptor file = OpenRegularFile(path, O_RDONLY, reason);  // never a FIFO
    std::ifstream in;
    if (file) in.open(path, std::ios::binary);
    if (!file || !in) {
        error = "cannot read the log " + path + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    log = ReadLoggedPasses(in);
    if (log.Error.empty()) return true;
    error = path + ": " + log.Error;
    return false;
}

int PrintComparison(const TDaySchedule& schedule) {
    for (const TScheduledStart& s : schedule.Starts) {
        const std::string name = EscapeName(s.Name);
        if (s.Outcome == TStartOutcome::Missing)
            std::printf("missing at %s %s\n", Clock(s.DueMs).c_str(), name.c_str());
        else if (s.Outcome == TStartOutcome::Late)
            std::printf("late at %s %s by %.3f\n", Clock(s.DueMs).c_str(), name.c_str(),
                        static_cast<double>(*s.LoggedMs - s.DueMs) / 1000.0);
        else if (s.Outcome == TStartOutcome::Extra)
            std::printf("extra at %s %s\n", Clock(s.DueMs).c_str(), name.c_str());
    }
    if (schedule.LeftOut > 0)
        std::fprintf(stderr, "torvane-tool schedule: %lld records after the next day left out\n",
                     static_cast<long long>(schedule.LeftOut));
    std::printf("compared %lld starts: %lld missing, %lld extra, %lld late\n",
                static_cast<long long>(schedule.Compared), static_cast<long long>(schedule.Missing),
                static_cast<long long>(schedule.Extra), static_cast<long long>(schedule.Late));
    return schedule.HasDifferences() ? 1 : 0;
}

int RunSchedule(const TArgs& args) {
    TScheduleOptions options;
    if (const int status = ParseScheduleOptions(args, options)) return status;
    TLogReading log;
    if (!options.Log.empty()) {
        std::string error;
        if (!ReadLog(options.Log, log, error)) {
            std::fprintf(stderr, "torvane-tool schedule: %s\n", EscapeName(error).c_str());
            return 2;
        }
    }
    const TTickRate rate = options.Rate;
    const auto passMs = [rate](const TRollEntry& entry) {
        return PassTicks(entry.Name, entry.Kind, rate) * rate.TickMs();
    };
    const TDaySchedule schedule = ScheduleDay(options.Names, options.StartMs, log, passMs);
    if (schedule.Empty) {
        std::fprintf(stderr, "torvane-tool schedule: no movie could be played\n");
        return 1;
    }
    for (const TScheduledStart& s : schedule.Starts)
        if (s.Outcome != TStartOutcome::Extra)
            std::printf("at %s play %s for %.3f\n", Clock(s.DueMs).c_str(),
                        EscapeName(s.Name).c_str(), static_cast<double>(s.ForMs) / 1000.0);
    return options.Log.empty() ? 0 : PrintComparison(schedule);
}

const TRegistration Registration({"schedule", ScheduleUsage, RunSchedule});

}  // namespace
}  // namespace torvane::tool
