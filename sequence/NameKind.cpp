#include "sequence/NameKind.h"

#include <strings.h>

#include "common/MovieKind.h"

namespace torvane {

uint8_t KindOfName(std::string_view name) {
    const auto lastPart = name.find_last_of("/\\");
    const std::string_view file =
        lastPart == std::string_view::npos ? name : name.substr(lastPart + 1);
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return rkNone;
    const std::string_view extension = file.substr(dot);
    if (extension.size() != 4) return rkNone;
    const auto is = [&](const char* known) {
        return ::strncasecmp(extension.data(), known, 4) == 0;
    };
    if (is(".img")) return rkIMG;
    if (is(".avi")) return rkAVI;
    if (is(".lst") || is(".txt")) return rkList;
    return rkNone;
}

}  // namespace torvane
