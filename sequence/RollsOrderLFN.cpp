/*
 * Splits the open dialog's buffer into a folder prefix and its NUL-ended names, or takes it as one
 * name, and hands the result to AddNameGroup.
 */
#include "sequence/RollsOrderLFN.h"

#include <string>
#include <vector>

namespace torvane {

void TRollsOrderLFN::AddNames(std::string_view buffer, unsigned fileOffset) {
    if (buffer.empty() || buffer.front() == '\0') return;
    // The folder form needs a NUL just before fileOffset: "dir\0a\0b\0\0" with offset 4 gives
    // prefix "dir/" and names "a" and "b", and the empty name at index 8 ends the loop.
    const bool folderForm =
        fileOffset > 0 && fileOffset <= buffer.size() && buffer[fileOffset - 1] == '\0';
    if (!folderForm) {
        AddNameGroup({buffer.substr(0, buffer.find('\0'))}, {});
        return;
    }
    std::string prefix(buffer.substr(0, fileOffset - 1));
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::vector<std::string_view> names;
    for (size_t start = fileOffset; start < buffer.size();) {
        size_t end = buffer.find('\0', start);
        if (end == std::string_view::npos) end = buffer.size();
        if (end == start) break;
        names.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    AddNameGroup(names, prefix);
}

}  // namespace torvane
