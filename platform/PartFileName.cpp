#include "platform/PartFileName.h"

#include <algorithm>
#include <climits>

namespace torvane {

std::string PartFileName(const std::string& fileName, const std::string& suffix) {
    const std::size_t room = NAME_MAX > suffix.size() + 1 ? NAME_MAX - suffix.size() - 1 : 0;
    std::size_t keep = std::min(fileName.size(), room);
    // Never cut a UTF-8 character in two: step back over its continuation bytes.
    if (keep < fileName.size()) {
        while (keep > 0 && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80) --keep;
    }
    return "." + fileName.substr(0, keep) + suffix;
}

}  // namespace torvane
