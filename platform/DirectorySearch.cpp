/*
 * FindFiles splits the pattern into folder and name. A name with '*' or '?' is matched with
 * fnmatch against the listing from ListFolder, and a plain name is checked with stat. Either way
 * only ordinary files are kept, and matches are sorted. The two-step pair ListFolder and
 * MatchListed lets a caller list a folder once and then match it many times.
 */
#include "platform/DirectorySearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace torvane {
namespace {

// fnmatch(3) knows bracket expressions too; with FNM_NOESCAPE a '[' written as "[[]" stands for
// itself, which leaves '*' and '?' as the only wildcards.
std::string LiteralBrackets(std::string_view name) {
    std::string pattern;
    pattern.reserve(name.size());
    for (const char c : name) {
        if (c == '[') {
            // For example, "a[1]" becomes "a[[]1]": fnmatch reads "[[]" as a class holding only
            // '[', and the ']' that follows, opening no class, matches itself.
            pattern += "[[]";
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Used as a unique_ptr deleter, so the directory is closed on every path out of ListFolder.
struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool HasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool IsOrdinaryFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<TFolderItem> ListFolder(const std::string& folder) {
    std::vector<TFolderItem> items;
    // FolderPart leaves the folder with its trailing '/', which opendir accepts. An empty folder
    // part means the current directory.
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return items;
    while (const dirent* item = ::readdir(dir.get())) {
        // A leading '.' skips ".", ".." and every hidden name at once.
        if (item->d_name[0] == '.') continue;
        items.push_back({item->d_name, item->d_type});
    }
    return items;
}

std::vector<std::string> MatchListed(const std::vector<TFolderItem>& items,
                                     const std::string& folder, std::string_view name) {
    std::vector<std::string> found;
    const std::string pattern = LiteralBrackets(name);
    for (const TFolderItem& item : items) {
        if (::fnmatch(pattern.c_str(), item.Name.c_str(), FNM_NOESCAPE) != 0) continue;
        // A link or a DT_UNKNOWN entry (some file systems report no type) needs stat to learn what
        // it is. folder + item.Name forms a valid path because the folder part is either empty or
        // ends in '/'.
        const bool regular =
            item.Type == DT_REG || ((item.Type == DT_LNK || item.Type == DT_UNKNOWN) &&
                                    IsOrdinaryFile(folder + item.Name));
        if (regular) found.push_back(item.Name);
    }
    // Byte order of the names: std::string compares its characters as unsigned bytes.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> FindFiles(std::string_view pattern) {
    // A NUL would cut short the C string handed to stat and fnmatch, so such a pattern finds
    // nothing.
    if (pattern.find('\0') != std::string_view::npos) return {};
    const std::string folder(FolderPart(pattern));
    const std::string_view name = FileNamePart(pattern);
    // Hidden names are never searched, so ".*" or ".profile" gives an empty result, matching
    // ListFolder's skipping of them.
    if (name.empty() || name.front() == '.') return {};
    if (HasWildcards(name)) return MatchListed(ListFolder(folder), folder, name);
    // Without wildcards, the whole pattern is checked with stat. The name is returned as it is
    // written in the pattern.
    if (IsOrdinaryFile(std::string(pattern))) return {std::string(name)};
    return {};
}

}  // namespace torvane
