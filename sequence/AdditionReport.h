#pragma once
// Why a name given to the sequence added nothing, in a plain sentence for the user (the second
// start's standard error, the answer to a bus request). Thread-safe; looks at the file system.

#include <string>

namespace torvane {

// A pattern that matches nothing, a file that is missing or cannot be read, a name that is no
// movie or list file, or a list file that named nothing that could be found.
std::string NothingAddedReason(const std::string& name);

}  // namespace torvane
