#pragma once
// TEngineFailure: a failure the engine met that the input or the world caused, as a value: what
// happened, and for a movie its code, its file and the reason in plain words. The engine shows
// nothing itself; it hands the value to its events (engine/EngineEvents.h) on the show's thread,
// and each host says it in its own way: the window shows a box (FailureText), a tool prints a
// line (FailureLine), a remote client gets an event.
//
// Plain value type; any thread.

#include <cstdint>
#include <string>

#include "common/MovieKind.h"
#include "decoders/DecodeError.h"

namespace torvane {

struct TEngineFailure {
    enum class TKind : uint8_t {
        BadMovie,       // the file is there but is no movie the decoder can play
        CannotOpen,     // the file is missing, not an ordinary file, or not readable
        ReaderStopped,  // the reader thread ended on an unexpected error; Error.Reason says which
        NoTimer,        // the tick timer could not be started
    };
    TKind Kind = TKind::BadMovie;
    uint8_t MovieKind = rkNone;  // BadMovie, CannotOpen: rkIMG or rkAVI
    TDecodeError Error;          // BadMovie, CannotOpen: code, file, reason; otherwise the reason
    // Met by the reader while the show played on (it goes on with the next readable movie);
    // false: met by the operation the show's thread asked for, which then failed.
    bool DuringShow = false;

    // A movie's error: CannotOpen when the file system refuses the name, BadMovie otherwise.
    static TEngineFailure OfMovie(const TDecodeError& error, uint8_t movieKind, bool duringShow);

    bool operator==(const TEngineFailure&) const = default;
};

// What a box says about a failure: a title naming what happened ("Bad IMG file"), a text with
// the file's full name and the reason, and a detail with the code ("Error #10").
struct TFailureText {
    std::string Title;
    std::string Text;
    std::string Detail;
    bool Warning = false;  // a warning rather than an error (the timer)
};
TFailureText FailureText(const TEngineFailure& failure);

// The failure on one line, for a tool's output: "bad IMG file: NAME: reason (#10)".
std::string FailureLine(const TEngineFailure& failure);

}  // namespace torvane
