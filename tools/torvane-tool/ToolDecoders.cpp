#include "tools/torvane-tool/ToolDecoders.h"

#include <algorithm>
#include <cctype>

namespace torvane::tool {

std::vector<TDecoderKind>& DecoderKinds() {
    static std::vector<TDecoderKind> kinds;
    return kinds;
}

const TDecoderKind* DecoderKindFor(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return nullptr;
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const TDecoderKind& kind : DecoderKinds()) {
        if (extension == kind.Extension) return &kind;
    }
    return nullptr;
}

}  // namespace torvane::tool
