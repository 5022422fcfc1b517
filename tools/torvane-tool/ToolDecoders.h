#pragma once
// The decoders torvane-tool knows, chosen by a file's extension. Each decoder kind registers itself
// from a file of its own with a static TDecoderKindRegistration.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/MovieKind.h"
#include "decoders/DecoderMovie.h"

namespace torvane::tool {

struct TDecoderKind {
    uint8_t
        Kind;  // rkIMG or rkAVI: the files whose extension names that kind (sequence/NameKind.h)
    // A new decoder at the engine rate.
    std::unique_ptr<TDecoderMovie> (*Make)(float engineRate);
    // What the frames subcommand prints after "frame <n> hold <h> flags <f>" for a committed slot
    // (with its leading blank), or an empty text.
    std::string (*Details)(TDecoderMovie& decoder, const TFrameSlot& slot);
};

std::vector<TDecoderKind>& DecoderKinds();

struct TDecoderKindRegistration {
    explicit TDecoderKindRegistration(TDecoderKind kind) { DecoderKinds().push_back(kind); }
};

// The kind for a file name by its extension, as the sequence classifies names; null when no
// decoder knows it.
const TDecoderKind* DecoderKindFor(const std::string& fileName);

}  // namespace torvane::tool
