#pragma once
// The directory search behind name patterns: finds the ordinary files named by a path whose last
// component may hold the wildcards '*' (any run of characters) and '?' (any one character). No
// other character is special; the folder part is taken literally. Folders, hidden files (names
// beginning with '.') and anything else that is not an ordinary file are skipped; read-only files
// are found like any other. A symbolic link counts as what it points to.
//
// Thread-safe: keeps no state.

#include <string>
#include <string_view>
#include <vector>

#include "platform/PathParts.h"

namespace torvane {

// The names (last component only, spelt as the folder lists them) of the files that match the
// pattern, sorted in byte order of the names (unsigned bytes, as memcmp compares). A relative
// pattern is looked up in the current directory. Empty when nothing matches, when the folder
// cannot be read, or when the pattern contains a NUL character.
std::vector<std::string> FindFiles(std::string_view pattern);

}  // namespace torvane
