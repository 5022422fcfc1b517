/*
 * Runs the encode guard on the made movie and prints one check line per check made, each followed
 * by its failure lines, on standard output. It then reports on standard error when the made movie
 * fails where its source passed, naming a --dither choice that avoids this if the verdict has one.
 */
#include "tools/torvane-tool/EncodeCheckLines.h"

#include <cstdio>

#include "checks/CheckReport.h"
#include "tools/torvane-tool/EscapeName.h"
#include "workflow/EncodeGuard.h"

namespace torvane::tool {

void PrintEncodeCheck(const TEncodeOptions& made) {
    const TEncodeVerdict verdict = TEncodeGuard::Check(made);
    const std::string name = EscapeName(made.Output);
    for (const TGuardedCheck& check : verdict.Made) {
        // A check without a result is reported and skipped; the checks after it are still printed.
        if (!check.Result) {
            std::fprintf(stderr, "torvane-tool encode: cannot check %s\n", name.c_str());
            continue;
        }
        std::printf("%s\n", CheckLine(name, check.Options, *check.Result).c_str());
        for (const std::string& line : FailLines(*check.Result)) std::printf("%s\n", line.c_str());
    }
    // Standard output is flushed first so the check lines come before the warning when both
    // streams go to one place.
    std::fflush(stdout);
    if (!verdict.NewFailure()) return;
    if (verdict.Remedy)
        std::fprintf(stderr,
                     "torvane-tool encode: the made movie fails the check where its source "
                     "passes (the panel's colour steps and dithering made flashes); "
                     "--dither %s avoids it\n",
                     DitherName(*verdict.Remedy));
    else
        std::fprintf(stderr,
                     "torvane-tool encode: the made movie fails the check where its source "
                     "passes (the panel's colour steps and dithering made flashes); no --dither "
                     "choice avoids it\n");
}

}  // namespace torvane::tool
