#pragma once
// The engine's options as one value (TEngine::Options, SetOptions), and its play state.
// Plain value types; any thread.

#include "common/Panel.h"

namespace torvane {

struct TEngineOptions {
    TTickRate Rate = TTickRate::Rate50();  // ticks per second: 50, or 55 (18 ms)
    bool Gamma = true;                     // the panel's gamma correction, on both decoders
    bool FileBuffering = true;             // the decoders read a whole block ahead
    bool Backward = false;                 // the sequence plays from its end to its start
    bool ReplaceOnOpen = true;             // an addition replaces the sequence (off: appends)
    double SoundLevel = 1.0;               // 0..1, kept for the run

    bool operator==(const TEngineOptions&) const = default;
};

enum class TPlayState {
    Idle,     // no movie open
    Playing,  // a movie open and the ticks take its frames
    Paused,   // a movie open, the frame on show held
};

}  // namespace torvane
