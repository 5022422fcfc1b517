#pragma once
// The lines in which the command-line check reports, one set per movie and rate:
//   check <name> rate <50|55.5> ticks <T> flashes <F> red <R> brightness <mean> <max> verdict
//   <pass|fail> fail <general|red> <from s> <to s> <flashes>        (one per failing stretch)
// Flashes are the most in any one-second window, a flash being two changes, so a count may end
// in ".5"; brightness in percent with one decimal; times in seconds with two decimals.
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
// One fail line per stretch (without line ends).
std::vector<std::string> FailLines(const TCheckResult& result);
// "general" or "red".
const char* FlashKindName(TFlashKind kind);

}  // namespace torvane
