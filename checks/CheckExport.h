#pragma once
// A check's findings as data for other programs:
// - CSV: a header line, then one row per measured step:
//     seconds,mean_luminance,flash_area_percent,transitions,red_transitions,brightness,result
//   result is "pass", "fail" (a failing window ends there or a failing pattern is on show) or
//   "warn" (within extended flashing).
// - JSON: one object per movie and rate with the check line's figures, its stretches, warnings
//   and steps; CheckJson wraps a list of them as {"movies": [...]}.
// Plain functions, any thread.

#include <string>
#include <utility>
#include <vector>

#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"

namespace torvane {

// The header line and the rows, each ending in a line end.
std::string CheckCsv(const TCheckResult& result);
// One movie's object; `name` is the movie's name as the user gave it (escaped for JSON here).
std::string CheckJsonObject(const std::string& name, const TCheckOptions& options,
                            const TCheckResult& result);
// The whole document for the objects, with a final line end. errors: the names that could not be
// checked and why, as "errors": [{"name": ..., "error": ...}] (the member is always there).
std::string CheckJson(const std::vector<std::string>& objects,
                      const std::vector<std::pair<std::string, std::string>>& errors = {});

// Several checks in one CSV: the header with "movie,rate," in front, then each check's rows with
// its movie's name (quoted when it holds a comma, a quote or a line end) and rate in front.
struct TCsvPart {
    std::string Name;  // as the user gave it
    std::string Rate;  // as the check line writes it ("50", "55.5")
    const TCheckResult* Result = nullptr;
};
std::string CheckCsvOfMovies(const std::vector<TCsvPart>& parts);

}  // namespace torvane
