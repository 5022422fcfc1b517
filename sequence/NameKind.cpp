/*
 * Takes the name's last component, splitting at a backslash as well, and compares its final
 * extension of exactly four characters, dot included, ignoring case, against the known kinds.
 */
#include "sequence/NameKind.h"

#include <strings.h>

#include "common/MovieKind.h"
#include "platform/PathParts.h"

namespace torvane {

uint8_t KindOfName(std::string_view name) {
    std::string_view file = FileNamePart(name);
    file.remove_prefix(file.rfind('\\') + 1);  // a folder written on Windows; npos + 1 is 0
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return rkNone;
    const std::string_view extension = file.substr(dot);
    // Example: "a.jpeg" and "a." give rkNone here.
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
