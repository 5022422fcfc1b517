/*
 * FileNamePart is cut at FolderPart's length, so the two always split at the same last '/'. For
 * example, "a/b/c.txt" gives "a/b/" and "c.txt", and "c.txt" gives "" and "c.txt".
 */
#include "platform/PathParts.h"

namespace torvane {

std::string_view FolderPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view FileNamePart(std::string_view path) {
    return path.substr(FolderPart(path).size());
}

}  // namespace torvane
