/*
 * Holds the registry that decoder kinds fill from static registrations, and finds a file's kind by
 * its name.
 */
#include "tools/torvane-tool/ToolDecoders.h"

#include "sequence/NameKind.h"

namespace torvane::tool {

std::vector<TDecoderKind>& DecoderKinds() {
    // A function-local static is built on first call, so registrations in other files' static
    // initializers find it ready.
    static std::vector<TDecoderKind> kinds;
    return kinds;
}

const TDecoderKind* DecoderKindFor(const std::string& fileName) {
    const uint8_t movieKind = KindOfName(fileName);
    for (const TDecoderKind& kind : DecoderKinds()) {
        if (movieKind == kind.Kind) return &kind;
    }
    return nullptr;
}

}  // namespace torvane::tool
