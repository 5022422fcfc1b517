#pragma once
// The lines in which the command-line check reports, one set per movie and rate:
//   check <name> rate <50|55.5> ticks <T> flashes <F> red <R> brightness <mean> <max> verdict
//     <pass|fail> measured <panel|source|shown>
//   fail <general|red> <from s> <to s> <flashes>        (one per failing stretch)
//   fail pattern <from s> <to s>                          (a regular pattern on show too long)
//   warn extended <from s> <to s> <flashes>               (extended flashing; verdict unchanged)
// Flashes are the most in any one-second window, a flash being two changes, so a count may end
// in ".5"; brightness in percent with one decimal; times in seconds with two decimals. For a
// movie measured from its source, ticks are its frames.
// Plain functions, any thread.

#include <string>
#include <vector>

#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"

namespace torvane {

// "3" for six changes, "3.5" for seven.
std::string FlashesText(int32_t transitions);
// The check line (without a line end); `name` is printed as given.
std::string CheckLine(const std::string& name, const TCheckOptions& options,
                      const TCheckResult& result);
// One fail line per stretch, then one warn line per extended stretch (without line ends).
std::vector<std::string> FailLines(const TCheckResult& result);
// "general", "red" or "pattern".
const char* FlashKindName(TFlashKind kind);
// "panel", "source" or "shown".
const char* MeasuredName(TMeasured measured);
// What to do about a failing stretch, in one plain sentence.
std::string AdviceText(const TFailStretch& stretch);

}  // namespace torvane
