#pragma once
// The one place that splits a path into its folder part and its file-name part. '/' is the folder
// separator. Thread-safe.

#include <string_view>

namespace torvane {

// The folder part of a path: everything up to and including the last '/'; empty when none.
std::string_view FolderPart(std::string_view path);

// The last component of a path: everything after the last '/'.
std::string_view FileNamePart(std::string_view path);

}  // namespace torvane
