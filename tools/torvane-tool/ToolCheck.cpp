// torvane-tool check: checks movies before a public showing: general flashes, red flashes,
// regular patterns and brightness (checks/). IMG movies tick by tick as the roof shows them, AVI
// movies from their source pictures at their own frame times (--as-shown: as the window draws
// them). Names as a drop: movies, list files, patterns. For each movie and rate the lines of
// checks/CheckReport.h (check, fail, warn); --json prints one JSON document instead, --csv FILE
// writes the measured steps ("-": to standard output), --plot FILE.png draws them
// (checks/CheckExport.h, CheckPlot.h); these files are written whole or not at all, and never
// over a file being checked, a FIFO or a device (refused at once, status 2; CheckOutputFile.h).
// --json prints its document also when nothing could be checked, with the errors in it.
// Without --rate both rates are checked. Exit status 0 when everything passes, 1 when something
// fails, 2 when a movie cannot be read (or nothing is named). Progress goes to standard error
// when it is a terminal. Names are printed escaped (EscapeName.h).

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "checks/CheckExport.h"
#include "checks/CheckNames.h"
#include "checks/CheckOutputFile.h"
#include "checks/CheckReport.h"
#include "checks/MovieCheck.h"
#include "checks/MovieChecker.h"
#include "common/IOError.h"
#include "platform/avi/FfmpegLog.h"
#include "tools/torvane-tool/CheckPlotFile.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"
#include "tools/torvane-tool/ToolOptions.h"

namespace torvane::tool {
namespace {

constexpr const char* CheckUsage =
    "check [--rate 50|55] [--area PCT] [--as-shown] [--csv FILE] [--json] [--plot FILE.png] "
    "NAME...";

struct TCheckArgs {
    std::vector<TTickRate> Rates{TTickRate::Rate50(), TTickRate::Rate55()};
    double AreaPercent = 25;
    bool AsShown = false;
    bool Json = false;
    std::string Csv;
    std::string Plot;
    std::vector<std::string> Names;
    // Names and list lines that added nothing, with why (for --json's errors).
    std::vector<std::pair<std::string, std::string>> Problems;
};

// The options into `parsed`; the exit status 2 when the line is wrong, or 0.
int ParseCheck(const TArgs& args, TCheckArgs& parsed) {
    std::optional<TTickRate> rate;
    TToolOptions line("check", CheckUsage);
    line.OptionsFirst()
        .Rate(rate)
        .Decimal("--area", parsed.AreaPercent, 0, 100)
        .Flag("--as-shown", parsed.AsShown)
        .Text("--csv", parsed.Csv, "a file")
        .Flag("--json", parsed.Json)
        .Text("--plot", parsed.Plot, "a file");
    if (!line.Parse(args)) return line.Refuse();
    if (rate) parsed.Rates = {*rate};
    parsed.Names = line.Names();
    if (parsed.Names.empty()) return line.Refuse({});
    return 0;
}

// Progress on standard error, only where someone watches it.
class TTerminalProgress {
  public:
    TTerminalProgress() : Shown_(::isatty(STDERR_FILENO) == 1) {}
    ~TTerminalProgress() {
        if (Shown_) std::fputs("\r\033[K", stderr);
    }
    TCheckProgress For(std::size_t job, std::size_t jobs, const std::string& name) {
        if (!Shown_) return {};
        return [=, shown = EscapeName(name)](double done) {
            std::fprintf(stderr, "\r\033[Kchecking %zu/%zu %3.0f%% %s", job + 1, jobs, done * 100.0,
                         shown.c_str());
            return true;
        };
    }

  private:
    bool Shown_;
};

struct TChecked {
    std::string Name;  // as given
    TCheckOptions Options;
    TCheckResult Result;
};

// Writes the data files asked for; false (with a message) when one cannot be written.
bool WriteOutputs(const TCheckArgs& parsed, const std::vector<TChecked>& checked) {
    std::optional<std::string> failure;
    if (!parsed.Csv.empty()) {
        std::vector<TCsvPart> parts;
        for (const TChecked& c : checked)
            parts.push_back({c.Name, c.Options.RateName(), &c.Result});
        failure = WriteOutputFile(parsed.Csv, CheckCsvOfMovies(parts));
    }
    if (!failure && !parsed.Plot.empty()) {
        std::vector<TPlotPart> parts;
        for (const TChecked& c : checked)
            parts.push_back({&c.Result, EscapeName(c.Name) + " at " + c.Options.RateName() +
                                            " ticks a second, measured " +
                                            MeasuredName(c.Result.Measured)});
        std::string png, error;
        failure = RenderCheckPlot(parts, png, error) ? WriteOutputFile(parsed.Plot, png) : error;
    }
    if (failure) std::fprintf(stderr, "torvane-tool check: %s\n", EscapeName(*failure).c_str());
    return !failure;
}

// The files named for output that may not be written (an input, a FIFO, a device): said, and
// false. Checked before the checking starts, which can take long.
bool OutputsAllowed(const TCheckArgs& parsed, const std::vector<TRollEntry>& movies) {
    std::vector<std::string> inputs = parsed.Names;  // list files too
    for (const TRollEntry& movie : movies) inputs.push_back(movie.Name);
    for (const std::string* target : {&parsed.Csv, &parsed.Plot}) {
        if (target->empty()) continue;
        if (auto refusal = OutputRefusal(*target, inputs)) {
            std::fprintf(stderr, "torvane-tool check: %s\n", EscapeName(*refusal).c_str());
            return false;
        }
    }
    if (!parsed.Csv.empty() && parsed.Csv == parsed.Plot && parsed.Csv != "-") {
        std::fprintf(stderr, "torvane-tool check: --csv and --plot name the same file\n");
        return false;
    }
    return true;
}

int CheckMovies(const TCheckArgs& parsed, const std::vector<TRollEntry>& movies) {
    RouteFfmpegMessages(nullptr);  // a movie that cannot be read gets its own line
    int status = 0;
    TTerminalProgress progress;
    const std::size_t jobs = movies.size() * parsed.Rates.size();
    std::size_t job = 0;
    std::vector<TChecked> checked;
    std::vector<std::string> json;
    std::vector<std::pair<std::string, std::string>> jsonErrors = parsed.Problems;
    for (const TRollEntry& movie : movies) {
        std::optional<TCheckResult> rateFree;  // a source measure is the same at either rate
        for (const TTickRate rate : parsed.Rates) {
            TCheckOptions options;
            options.Rate = rate;
            options.AreaPercent = parsed.AreaPercent;
            options.AsShown = parsed.AsShown;
            TMovieCheckOutcome outcome;
            if (rateFree) {
                outcome.Result = rateFree;
                outcome.Result->Ticks = TMovieCheck::TicksAt(rateFree->Seconds, rate);
                ++job;
            } else {
                outcome = TMovieChecker::Check(movie.Name, movie.Kind, options,
                                               progress.For(job++, jobs, movie.Name));
            }
            if (!outcome.Result) {
                std::fprintf(stderr, "torvane-tool check: cannot read %s (error %d)\n",
                             EscapeName(movie.Name).c_str(), outcome.ErrorCode);
                jsonErrors.emplace_back(
                    movie.Name, "cannot read (error " + std::to_string(outcome.ErrorCode) + ")");
                status = 2;
                break;  // the other rate reads the same file
            }
            if (outcome.Result->Measured == TMeasured::Source) rateFree = outcome.Result;
            if (parsed.Json) {
                json.push_back(CheckJsonObject(movie.Name, options, *outcome.Result));
            } else {
                std::printf("%s\n",
                            CheckLine(EscapeName(movie.Name), options, *outcome.Result).c_str());
                for (const std::string& line : FailLines(*outcome.Result))
                    std::printf("%s\n", line.c_str());
            }
            if (!outcome.Result->Passes() && status == 0) status = 1;
            if (!parsed.Csv.empty() || !parsed.Plot.empty())
                checked.push_back({movie.Name, options, *outcome.Result});
        }
        std::fflush(stdout);
    }
    if (parsed.Json) std::fputs(CheckJson(json, jsonErrors).c_str(), stdout);
    if (!WriteOutputs(parsed, checked)) return 2;
    return status;
}

int RunCheck(const TArgs& args) {
    TCheckArgs parsed;
    if (const int status = ParseCheck(args, parsed)) return status;
    // A name or list line that adds nothing is said and makes the status 2; the other movies are
    // checked all the same.
    std::vector<std::string> problems;
    const std::vector<TRollEntry> movies = ExpandNames(parsed.Names, problems);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "torvane-tool check: %s\n", EscapeName(problem).c_str());
        parsed.Problems.emplace_back("", problem);
    }
    if (movies.empty()) {
        std::fprintf(stderr, "torvane-tool check: no movie found\n");
        parsed.Problems.emplace_back("", "no movie found");
        // --json always answers with a document, also when there is nothing to check.
        if (parsed.Json) std::fputs(CheckJson({}, parsed.Problems).c_str(), stdout);
        return 2;
    }
    if (!OutputsAllowed(parsed, movies)) return 2;

    const int status = CheckMovies(parsed, movies);
    return problems.empty() ? status : 2;
}

const TRegistration Registration({"check", CheckUsage, &RunCheck});

}  // namespace
}  // namespace torvane::tool
