#pragma once
// What the file system has against reading a file, in one plain sentence for the user: it does
// not exist, it is a folder or not an ordinary file, it cannot be read, or it is empty.
//
// Thread-safe: keeps no state.

#include <string>

namespace torvane {

// The sentence (ending with a full stop); empty when the file is an ordinary, readable, non-empty
// file or the name is empty.
std::string FileProblem(const std::string& path);

// The full name of a file: absolute against the current folder, as written when it is absolute
// already or the current folder is unknown.
std::string FullFileName(const std::string& path);

}  // namespace torvane
