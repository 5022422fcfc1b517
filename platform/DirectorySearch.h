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

// The same search in two steps, for callers that search one folder many times: the folder's
// listing, read once, then the matches of a name pattern among it.
struct TFolderItem {
    std::string Name;        // hidden names (beginning with '.') are not listed
    unsigned char Type = 0;  // the folder's d_type for it (DT_REG, DT_LNK, DT_UNKNOWN, ...)
};
// The items of a folder (empty folder part: the current directory), in the folder's order; empty
// when it cannot be read.
std::vector<TFolderItem> ListFolder(const std::string& folder);
// The names of the listed ordinary files that match name (the last component of a pattern, with
// '*' and '?'), sorted as FindFiles sorts them. folder is the listing's folder part, for looking
// at links and items of unknown type.
std::vector<std::string> MatchListed(const std::vector<TFolderItem>& items,
                                     const std::string& folder, std::string_view name);
// Whether the last component of a pattern holds a wildcard.
bool HasWildcards(std::string_view name);
// Whether the path names an ordinary file (a link counts as what it points to).
bool IsOrdinaryFile(const std::string& path);

}  // namespace torvane
