#include "platform/DirectorySearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace torvane {
namespace {

bool HasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool IsOrdinaryFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// fnmatch(3) knows bracket expressions too; with FNM_NOESCAPE a '[' written as "[[]" stands for
// itself, which leaves '*' and '?' as the only wildcards.
std::string LiteralBrackets(std::string_view name) {
    std::string pattern;
    pattern.reserve(name.size());
    for (const char c : name) {
        if (c == '[') {
            pattern += "[[]";
        } else {
            pattern += c;
        }
    }
    return pattern;
}

struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> ScanFolder(const std::string& folder, std::string_view name) {
    std::vector<std::string> found;
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return found;
    const std::string pattern = LiteralBrackets(name);
    while (const dirent* item = ::readdir(dir.get())) {
        const char* entryName = item->d_name;
        if (entryName[0] == '.' || ::fnmatch(pattern.c_str(), entryName, FNM_NOESCAPE) != 0) {
            continue;
        }
        const bool regular =
            item->d_type == DT_REG || ((item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) &&
                                       IsOrdinaryFile(folder + entryName));
        if (regular) found.emplace_back(entryName);
    }
    // Byte order of the names: std::string compares its characters as unsigned bytes.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::string> FindFiles(std::string_view pattern) {
    if (pattern.find('\0') != std::string_view::npos) return {};
    const std::string folder(FolderPart(pattern));
    const std::string_view name = FileNamePart(pattern);
    if (name.empty() || name.front() == '.') return {};
    if (HasWildcards(name)) return ScanFolder(folder, name);
    if (IsOrdinaryFile(std::string(pattern))) return {std::string(name)};
    return {};
}

}  // namespace torvane
