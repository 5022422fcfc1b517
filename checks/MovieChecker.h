#pragma once
// Checks one movie file at one rate. An AVI movie is measured from its source pictures at its own
// frame times (checks/SourcePictures.h), the same at either rate; with TCheckOptions::AsShown, and
// for IMG movies, through the player's own decoders, driven as the engine drives them: prepare,
// commit into a ring slot (hold count and, for AVI, the pacing at the engine rate), take the slot's
// picture as the window draws it, release. One pass from the first frame to the frame that ends it,
// then the start again for the windows across the return.
//
// A decoder error is not shown in a box: the check gives the error code instead, as "cannot be
// read". Any thread; each check has decoders of its own, so checks may run beside the player.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "checks/CheckOptions.h"
#include "checks/CheckResult.h"

namespace torvane {

// Called now and then on the checking thread with the share of the pass done (0..1); false
// stops the check.
using TCheckProgress = std::function<bool(double done)>;

struct TMovieCheckOutcome {
    std::optional<TCheckResult> Result;  // empty when the movie cannot be read or was stopped
    int32_t ErrorCode = 0;               // the decoder's error code; 0 with a result
    bool Stopped = false;                // the progress callback asked to stop
};

class TMovieChecker {
  public:
    // kind: rkIMG or rkAVI (sequence/NameKind.h decides by the name); any other kind cannot be
    // read (error code -1).
    static TMovieCheckOutcome Check(const std::string& file, uint8_t kind,
                                    const TCheckOptions& options,
                                    const TCheckProgress& progress = {});
    // Measures any video the encoder reads from its source pictures, from `start` seconds for
    // `duration` (0: to the end), as Check measures an AVI movie. Throws TMediaError
    // (media/MediaError.h) when the input cannot be read.
    static TMovieCheckOutcome CheckVideo(const std::string& file, double start, double duration,
                                         const TCheckOptions& options,
                                         const TCheckProgress& progress = {});
};

}  // namespace torvane
