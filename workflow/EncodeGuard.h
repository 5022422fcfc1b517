#pragma once
// Guards what the encoder made: checks the new IMG movie at 50 and at 55.5 ticks a second and,
// when it fails, whether its source (the same part of the input, measured from its pictures)
// passes. When the made movie fails where its source passes, the panel's colour steps or the
// dithering made the flashes: the guard then makes the movie again with each other dithering
// (into a temporary file, removed afterwards) and names the first that passes at both rates.
//
// It sits above the checks and the encoder, which know nothing of each other.
//
// Threads: the caller's (a worker, for a window), and a thread of its own for the check at 55.5
// beside the one at 50; blocks for the checks and encodes. `cancel`
// may be set from any thread; it stops the search for a remedy (checks already made stay).

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"
#include "encoder/EncodeOptions.h"

namespace torvane {

struct TGuardedCheck {
    TCheckOptions Options;
    std::optional<TCheckResult> Result;  // empty when the made movie cannot be read
};

struct TEncodeVerdict {
    std::vector<TGuardedCheck> Made;  // 50, then 55.5
    bool MadeFails = false;
    std::optional<bool> SourcePasses;  // checked only when the made movie fails
    bool NewFailure() const { return MadeFails && SourcePasses.value_or(false); }
    // The dithering that avoids a new failure (when one was found).
    std::optional<TDither> Remedy;
};

class TEncodeGuard {
  public:
    static TEncodeVerdict Check(const TEncodeOptions& made,
                                const std::atomic<bool>* cancel = nullptr);
};

// "none", "ordered" or "diffusion", as the tool's --dither names them.
const char* DitherName(TDither dither);

}  // namespace torvane
