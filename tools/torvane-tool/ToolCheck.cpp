// torvane-tool check: checks movies before a public showing, tick by tick as the roof shows them:
// general flashes, red flashes and brightness (checks/). Names as a drop: movies, list files,
// patterns. For each movie and rate:
//   check <name> rate <50|55.5> ticks <T> flashes <F> red <R> brightness <mean> <max> verdict
//   <pass|fail> fail <general|red> <from s> <to s> <flashes>        (one per failing stretch)
// Without --rate both rates are checked. Exit status 0 when everything passes, 1 when something
// fails, 2 when a movie cannot be read (or nothing is named). Progress goes to standard error
// when it is a terminal. Names are printed escaped (EscapeName.h).

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "checks/CheckNames.h"
#include "checks/CheckReport.h"
#include "checks/MovieChecker.h"
#include "common/IOError.h"
#include "tools/torvane-tool/EscapeName.h"
#include "tools/torvane-tool/Subcommands.h"

namespace torvane::tool {
namespace {

constexpr const char* CheckUsage = "check [--rate 50|55] [--area PCT] NAME...";

struct TCheckArgs {
    std::vector<int32_t> TickMs{20, 18};
    double AreaPercent = 25;
    std::vector<std::string> Names;
};

bool ParseArea(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value > 0 && value <= 100;
}

bool ParseCheck(const TArgs& args, TCheckArgs& parsed) {
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--rate" && hasValue && (args[i + 1] == "50" || args[i + 1] == "55")) {
            parsed.TickMs = {args[++i] == "50" ? 20 : 18};
        } else if (arg == "--area" && hasValue && ParseArea(args[i + 1], parsed.AreaPercent)) {
            ++i;
        } else {
            return false;
        }
    }
    parsed.Names.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return !parsed.Names.empty();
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

int RunCheck(const TArgs& args) {
    TCheckArgs parsed;
    if (!ParseCheck(args, parsed)) {
        std::fprintf(stderr, "usage: torvane-tool %s\n", CheckUsage);
        return 2;
    }
    // A name or list line that adds nothing is said and makes the status 2; the other movies are
    // checked all the same.
    std::vector<std::string> problems;
    const std::vector<TRollEntry> movies = ExpandNames(parsed.Names, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "torvane-tool check: %s\n", EscapeName(problem).c_str());
    if (movies.empty()) {
        std::fprintf(stderr, "torvane-tool check: no movie found\n");
        return 2;
    }

    int status = problems.empty() ? 0 : 2;
    TTerminalProgress progress;
    const std::size_t jobs = movies.size() * parsed.TickMs.size();
    std::size_t job = 0;
    for (const TRollEntry& movie : movies) {
        for (const int32_t tickMs : parsed.TickMs) {
            TCheckOptions options;
            options.TickMs = tickMs;
            options.AreaPercent = parsed.AreaPercent;
            const TMovieCheckOutcome outcome = TMovieChecker::Check(
                movie.Name, movie.Kind, options, progress.For(job++, jobs, movie.Name));
            if (!outcome.Result) {
                std::fprintf(stderr, "torvane-tool check: cannot read %s (error %d)\n",
                             EscapeName(movie.Name).c_str(), outcome.ErrorCode);
                status = 2;
                break;  // the other rate reads the same file
            }
            std::printf("%s\n",
                        CheckLine(EscapeName(movie.Name), options, *outcome.Result).c_str());
            for (const std::string& line : FailLines(*outcome.Result))
                std::printf("%s\n", line.c_str());
            if (!outcome.Result->Passes() && status == 0) status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}

const TRegistration Registration({"check", CheckUsage, &RunCheck});

}  // namespace
}  // namespace torvane::tool
