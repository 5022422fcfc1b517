/*
 * Runs the checks in a fixed order (exists, reachable, not a folder, ordinary, readable,
 * non-empty) and returns the sentence for the first one that fails. FullFileName makes relative
 * names absolute against the current folder.
 */
#include "platform/FileProblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace torvane {

std::string FileProblem(const std::string& path) {
    if (path.empty()) return {};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return "The file does not exist.";
        // errno is read straight after the failed stat, before any other call can change it.
        return std::string("The file cannot be reached: ") + std::strerror(errno) + ".";
    }
    if (S_ISDIR(info.st_mode)) return "It is a folder, not a file.";
    if (!S_ISREG(info.st_mode)) return "It is not an ordinary file.";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("The file cannot be read: ") + std::strerror(errno) + ".";
    if (info.st_size == 0) return "The file is empty.";
    return {};
}

std::string FullFileName(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // lexically_normal removes "." and ".." as text, so "/home/u/./a/../b" becomes "/home/u/b". On
    // error, the name is returned as given.
    return error ? path : full.lexically_normal().string();
}

}  // namespace torvane
