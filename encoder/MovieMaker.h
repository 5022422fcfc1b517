#pragma once
// Makes an IMG movie from a video, picture or picture series: reads the input's pictures with
// their times, cuts them to the chosen part, scales them to the panel in linear light, gives each
// pixel a panel colour, lays the pictures on the tick grid and writes the IMG file in one piece.
//
// Timing: picture i covers input time [t(i), t(i+1)) (the last one its own duration; a single
// picture StillSeconds); its hold count is the difference of the rounded tick positions of those
// times, so rounding never accumulates. A picture whose hold rounds to 0 is left out.
//
// Nothing is written unless the whole movie is made: a refusal, a failure or a cancel leaves no
// output and no temporary file.
//
// Threads: Make runs on the caller's thread (a worker, for a window) and calls the hooks there;
// the input is decoded and scaled on threads of their own, a few pictures ahead
// (encoder/ScaleAhead.h).
// Cancel may be set from any thread; it is checked between pictures.

#include <atomic>
#include <functional>

#include "encoder/EncodeOptions.h"
#include "encoder/PanelPicture.h"

namespace torvane {

struct TEncodeHooks {
    // Seconds of input done and expected in all (total 0 when unknown), after every picture.
    std::function<void(double done, double total)> Progress;
    // Every frame as written, with its hold count.
    std::function<void(const TPanelPicture& picture, uint8_t hold)> Frame;
    // Set to stop; Make then throws TEncodeError (Cancelled).
    const std::atomic<bool>* Cancel = nullptr;
};

class TMovieMaker {
  public:
    // Throws TEncodeError: BadInput for an option out of range, an output that exists (without
    // Force), an input that is missing, not a video or without video, or a movie that does not
    // fit (the message says how much would); Failed when writing breaks down; Cancelled.
    static TEncodeResult Make(const TEncodeOptions& options, const TEncodeHooks& hooks = {});

    // Why the options cannot be used; empty when they can.
    static std::string CheckOptions(const TEncodeOptions& options);
};

}  // namespace torvane
