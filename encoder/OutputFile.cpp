#include "encoder/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "encoder/EncodeError.h"
#include "platform/PartFileName.h"

namespace torvane {

namespace {

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

std::string Folder(const std::string& target) {
    const std::string folder = std::filesystem::path(target).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

// Moves from to target; without replace it fails with EEXIST when target exists.
int MoveInPlace(const std::string& from, const std::string& target, bool replace) {
    if (replace) return ::rename(from.c_str(), target.c_str());
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the no-replace rename: a hard link also refuses to overwrite.
    if (::link(from.c_str(), target.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

void TOutputFile::Check(const std::string& target, bool replace) {
    if (target.empty()) throw TEncodeError(TEncodeError::BadInput, "no output name");
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw TEncodeError(TEncodeError::BadInput, Quoted(target) + ": not a regular file");
        if (!replace)
            throw TEncodeError(TEncodeError::BadInput,
                               Quoted(target) + ": exists (--force replaces it)");
    }
    const std::string folder = Folder(target);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw TEncodeError(TEncodeError::BadInput, Quoted(folder) + ": no such folder");
    if (::access(folder.c_str(), W_OK) != 0)
        throw TEncodeError(TEncodeError::BadInput, Quoted(folder) + ": cannot write here");
}

void TOutputFile::Write(const std::string& target, const std::vector<uint8_t>& bytes,
                        bool replace) {
    Check(target, replace);
    const std::filesystem::path path(target);
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        temporary = Folder(target) + "/" +
                    PartFileName(path.filename().string(), std::string(".part-") + suffix);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        throw TEncodeError(TEncodeError::Failed,
                           Quoted(target) + ": cannot write (" + std::strerror(errno) + ")");
    const bool written = WriteAll(fd, bytes);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        throw TEncodeError(TEncodeError::Failed, Quoted(target) + ": cannot write (" +
                                                     std::strerror(written ? errno : writeError) +
                                                     ")");
    }
    if (MoveInPlace(temporary, target, replace) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (error == EEXIST)
            throw TEncodeError(TEncodeError::BadInput,
                               Quoted(target) + ": exists (--force replaces it)");
        throw TEncodeError(TEncodeError::Failed,
                           Quoted(target) + ": cannot write (" + std::strerror(error) + ")");
    }
}

}  // namespace torvane
